# bash completion for tq5_listing, tq5_diff and tq5_objmake: their options,
# the values of the options that take one of a fixed set, and files
# otherwise.

_tq5_files() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$1"))
  compopt -o filenames 2>/dev/null
}

# Sets the caller's `current` and `previous` words, and `attached` when
# the current word is the value after the previous one's '='. bash splits
# --option=value at the '=' when '=' is in COMP_WORDBREAKS.
_tq5_words() {
  current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]} attached=""
  if [[ $current == = ]]; then current="" attached=1 previous=${COMP_WORDS[COMP_CWORD - 1]}; fi
  if [[ $previous == = ]]; then previous=${COMP_WORDS[COMP_CWORD - 2]} attached=1; fi
}

# The words of $1 that $2 begins.
_tq5_values() {
  COMPREPLY=($(compgen -W "$1" -- "$2"))
}

# The options of $1 that $2 begins, with no space after one that ends in '='.
_tq5_options() {
  _tq5_values "$1" "$2"
  [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
}

_tq5_listing() {
  local current previous attached
  _tq5_words
  local options="-o --output --segments --segment --start-address= --stop-address= -t --syms --sections
    -D --disassemble-all --format= -w --no-warnings --strict --escape-labels --raw-labels -h --help --version"
  case $previous in
    -o | --output) _tq5_files "$current"; return ;;
    --segments) _tq5_values "1 2 4 8 16 32 64 128 256 512 1024 2048 4096 8192 16384 32768 65536" "$current"; return ;;
    --segment | --start-address | --stop-address) COMPREPLY=(); return ;;
    --format) _tq5_values "text json svg" "$current"; return ;;
  esac
  case $current in
    --format=*) _tq5_values "text json svg" "${current#--format=}"; return ;;
    -*) _tq5_options "$options" "$current"; return ;;
  esac
  _tq5_files "$current"
}

_tq5_diff() {
  local current previous attached
  _tq5_words
  local options="--align --by-address --ignore-labels --only= -U --unified -u --start-address= --stop-address=
    --sections --from-file= --to-file= --format= --color --no-color --stat --numstat -q --brief --quiet -s --silent
    -w --no-warnings --strict --escape-labels --raw-labels -h --help --version"
  # --color and --unified take a value only after their '='.
  case $previous in
    -U | --start-address | --stop-address) COMPREPLY=(); return ;;
    --unified) if [[ -n $attached ]]; then COMPREPLY=(); return; fi ;;
    --from-file | --to-file) _tq5_files "$current"; return ;;
    --format) _tq5_values "text json svg html" "$current"; return ;;
    --only) _tq5_values "code data" "$current"; return ;;
    --color) if [[ -n $attached ]]; then _tq5_values "auto always never" "$current"; return; fi ;;
  esac
  case $current in
    --format=*) _tq5_values "text json svg html" "${current#--format=}"; return ;;
    --only=*) _tq5_values "code data" "${current#--only=}"; return ;;
    --color=*) _tq5_values "auto always never" "${current#--color=}"; return ;;
    -*) _tq5_options "$options" "$current"; return ;;
  esac
  _tq5_files "$current"
}

_tq5_objmake() {
  local current previous
  _tq5_words
  case $previous in
    --pipe-limit) COMPREPLY=(); return ;;
  esac
  case $current in
    -*) _tq5_options "-d --dump -f --force --pipe-limit= -h --help --version" "$current"; return ;;
  esac
  _tq5_files "$current"
}

complete -F _tq5_listing tq5_listing
complete -F _tq5_diff tq5_diff
complete -F _tq5_objmake tq5_objmake
