#!/usr/bin/env bash
# Runs the fuzz target for a bounded time from seeds made of the examples.
# usage: fuzz/run.sh FUZZER SECONDS [CORPUS] [libFuzzer options...]
# Fails on any finding; the crashing input is left in the working directory.
set -euo pipefail
fuzzer=$1
seconds=$2
corpus=${3:-$(mktemp -d)}
shift $(( $# < 3 ? $# : 3 ))
here=$(cd "$(dirname "$0")" && pwd)

seeds=$(mktemp -d)
examples=("$here"/../examples/*.obj "$here"/../examples/grading/*.obj)
if [[ $(basename "$fuzzer") == *diff_fuzz ]]; then
  # A seed is a byte that picks the options (the top bit: address by
  # address), OLD's length in two bytes, then OLD and NEW: every pair of
  # examples.
  for old in "${examples[@]}"; do
    length=$(printf '\\x%02x\\x%02x' $(($(stat -c %s "$old") >> 8)) $(($(stat -c %s "$old") & 255)))
    for new in "${examples[@]}"; do
      for shape in 00 23 4b 7f 80 e3; do
        { printf "\\x$shape$length"; cat "$old" "$new"; } >"$seeds/$shape-$(basename "$old" .obj)-$(basename "$new")"
      done
    done
  done
else
  # A seed is one byte that picks the table shape, then an example object file.
  for object in "${examples[@]}"; do
    for shape in 00 0b 13 1c 21 34 41 6c; do
      { printf "\\x$shape"; cat "$object"; } >"$seeds/$shape-$(basename "$object")"
    done
  done
fi

mkdir -p "$corpus"
"$fuzzer" -max_total_time="$seconds" -dict="$here/tq5.dict" -max_len=70000 -timeout=10 \
  -print_final_stats=1 "$@" "$corpus" "$seeds"
