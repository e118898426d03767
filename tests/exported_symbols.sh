#!/usr/bin/env bash
# Each shared module exports exactly the functions its header declares as
# its interface (TQ5_API), and nothing else.
# usage: exported_symbols.sh SOURCE_DIR LIBRARY...
set -euo pipefail
source_dir=$1
shift
status=0
for library in "$@"; do
  module=$(basename "$library" | sed 's/^lib\(tq5_[a-z]*\)\.so.*/\1/')
  declared=$(grep -o 'TQ5_API [^(]*(' "$source_dir/$module.h" | sed 's/($//; s/.*[ *]//' | sort)
  exported=$(nm -D --defined-only "$library" | awk '{ print $3 }' | sort)
  if [ "$declared" != "$exported" ]; then
    echo "$library exports other symbols than $module.h declares:"
    diff <(echo "$declared") <(echo "$exported") || true
    status=1
  fi
done
exit $status
