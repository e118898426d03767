#!/usr/bin/env bash
# The manual pages list exactly the options of each program's --help, and
# render without a warning.
# usage: man_pages_test.sh MAN_DIR PROGRAM...
set -euo pipefail
man_dir=$1
failures=0

# The options a --help text lists: every -x and --name (with its '=', not
# with an optional value's "[="), each line's first and those after it.
help_options() {
  "$1" --help | grep -oE '^ +-[-a-zA-Z][^ ]*(, -[-a-zA-Z][^ ]*)*' | grep -oE -- '-[a-zA-Z]\b|--[a-z-]+=?' | sort -u
}

# The options a page describes: the tags of its .TP paragraphs.
page_options() {
  grep -A1 '^\.TP' "$1" | grep -v '^\.TP\|^--$' | sed 's/\\-/-/g' |
    grep -oE -- '(^|[ "])(-[a-zA-Z]\b|--[a-z-]+=?)' | tr -d ' "' | sort -u
}

for program in "${@:2}"; do
  page=$man_dir/$(basename "$program").1
  if [ "$(help_options "$program")" != "$(page_options "$page")" ]; then
    echo "$page and $(basename "$program") --help list other options:"
    diff <(help_options "$program") <(page_options "$page") || true
    failures=$((failures + 1))
  fi
done

for page in "$man_dir"/*.1; do
  if command -v mandoc >/dev/null && ! mandoc -T lint -W warning "$page"; then
    failures=$((failures + 1))
  fi
  warnings=$(groff -ww -z -man "$page" 2>&1 || true)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
