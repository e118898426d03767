#!/usr/bin/env bash
# The bash completion offers exactly the options that each program's --help
# lists, the values of --format that each program takes, the fixed values of
# --segments, and files elsewhere.
# usage: completion_test.sh COMPLETION TQ5_LISTING TQ5_OBJMAKE TQ5_DIFF
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
listing=$2
objmake=$3
diff=$4
failures=0

# What the completion function $1 offers for the words after it.
offered() {
  local function=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
  if [ "$2" != "$3" ]; then
    echo "$1: offered"; echo "$2"; echo "expected"; echo "$3"
    failures=$((failures + 1))
  fi
}

# The options a --help text lists: every -x and --name (with its '=', not
# with an optional value's "[="), each line's first and those after it.
options_of() {
  "$1" --help | grep -oE '^ +-[-a-zA-Z][^ ]*(, -[-a-zA-Z][^ ]*)*' | grep -oE -- '-[a-zA-Z]\b|--[a-z-]+=?' | sort -u
}

# The values of --format: those a program names when it refuses another.
format_values() {
  { "$1" --format=- x 2>&1 || true; } | sed -n "s/.*--format takes \(.*\), not '-'$/\1/p" | sed 's/ or /, /' |
    tr -d ' ' | tr ',' '\n' | sort
}

expect "tq5_listing options" "$(offered _tq5_listing tq5_listing -)" "$(options_of "$listing")"
expect "tq5_objmake options" "$(offered _tq5_objmake tq5_objmake -)" "$(options_of "$objmake")"
expect "tq5_diff options" "$(offered _tq5_diff tq5_diff -)" "$(options_of "$diff")"
expect "--color values" "$(offered _tq5_diff tq5_diff --color = a)" "$(printf 'always\nauto')"
expect "--color= in one word" "$(offered _tq5_diff tq5_diff --color=n)" "never"
expect "tq5_diff --format values" "$(offered _tq5_diff tq5_diff --format = t)" "text"
expect "--only values" "$(offered _tq5_diff tq5_diff --only = "")" "$(printf 'code\ndata')"
expect "no value offered for -U" "$(offered _tq5_diff tq5_diff -U "")" ""
expect "--format values" "$(offered _tq5_listing tq5_listing --format = j)" "json"
expect "--format= in one word" "$(offered _tq5_listing tq5_listing --format=)" "$(format_values "$listing")"
expect "tq5_diff --format= in one word" "$(offered _tq5_diff tq5_diff --format=)" "$(format_values "$diff")"
expect "the values --format takes" "$(format_values "$diff" | tr '\n' ' ')" "html json svg text "
expect "--segments values" "$(offered _tq5_listing tq5_listing --segments 409)" "4096"
expect "an abbreviation" "$(offered _tq5_listing tq5_listing --disa)" "--disassemble-all"
cd "$(mktemp -d)"
touch one.obj two.obj
expect "files" "$(offered _tq5_listing tq5_listing -t o)" "one.obj"
expect "output file" "$(offered _tq5_listing tq5_listing -o t)" "two.obj"
expect "objmake files" "$(offered _tq5_objmake tq5_objmake --dump tw)" "two.obj"
expect "diff files" "$(offered _tq5_diff tq5_diff -q one.obj t)" "two.obj"
expect "a file after --color, which takes a value only after '='" "$(offered _tq5_diff tq5_diff --color t)" "two.obj"
expect "the reference file" "$(offered _tq5_diff tq5_diff --from-file = t)" "two.obj"
exit $((failures > 0))
