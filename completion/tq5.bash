# bash completion for tq5_listing and tq5_objmake: their options, the values
# of the options that take one of a fixed set, and files otherwise.

_tq5_files() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$1"))
  compopt -o filenames 2>/dev/null
}

_tq5_listing() {
  local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
  local options="-o --output --segments --segment --start-address= --stop-address= -t --syms --sections
    -D --disassemble-all --format= -w --no-warnings --strict --escape-labels --raw-labels -h --help --version"
  # bash splits --option=value at the '=' when '=' is in COMP_WORDBREAKS.
  if [[ $current == = ]]; then current=""; fi
  if [[ $previous == = ]]; then previous=${COMP_WORDS[COMP_CWORD - 2]}; fi
  case $previous in
    -o | --output) _tq5_files "$current"; return ;;
    --segments) COMPREPLY=($(compgen -W "1 2 4 8 16 32 64 128 256 512 1024 2048 4096 8192 16384 32768 65536" -- "$current")); return ;;
    --segment | --start-address | --stop-address) COMPREPLY=(); return ;;
    --format) COMPREPLY=($(compgen -W "text json" -- "$current")); return ;;
  esac
  case $current in
    --format=*) COMPREPLY=($(compgen -W "text json" -- "${current#--format=}")); return ;;
    -*)
      COMPREPLY=($(compgen -W "$options" -- "$current"))
      [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
      return
      ;;
  esac
  _tq5_files "$current"
}

_tq5_objmake() {
  local current=${COMP_WORDS[COMP_CWORD]}
  if [[ $current == -* ]]; then
    COMPREPLY=($(compgen -W "-d --dump -h --help --version" -- "$current"))
    return
  fi
  _tq5_files "$current"
}

complete -F _tq5_listing tq5_listing
complete -F _tq5_objmake tq5_objmake
