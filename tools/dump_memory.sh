#!/usr/bin/env bash
# Peak resident memory of tq5_objmake --dump and of making the object file
# back from its text, for files of stray words (zero bytes) of 1, 10 and
# 100 MB: a figure that stays flat, since both stream a section at a time.
# usage: tools/dump_memory.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-10s %18s %18s\n' "zero bytes" "dump peak KB" "make peak KB"
for megabytes in 1 10 100; do
  head -c $((megabytes * 1000 * 1000)) /dev/zero >"$work/zeros.obj"
  dump=$(/usr/bin/time -f %M "$build/tq5_objmake" --dump "$work/zeros.obj" "$work/zeros.tq5" 2>&1)
  make=$(/usr/bin/time -f %M "$build/tq5_objmake" "$work/zeros.tq5" "$work/rebuilt.obj" 2>&1)
  cmp "$work/zeros.obj" "$work/rebuilt.obj"
  printf '%-10s %18s %18s\n' "${megabytes} MB" "$dump" "$make"
done
