#!/usr/bin/env bash
# Measures tq5_objmake both ways: the instructions (callgrind) of making the
# full-memory benchmark image back from its text form against those of
# --dump of it, the same for 100,000 one-word sections (tools/tq5_image
# --one-word), and the wall time of rebuilding 100 MB of stray words from
# their text form against xxd -r -p rebuilding the same 100 MB from xxd -p's
# hexadecimal, in RUNS pairs whose order alternates (the median of the
# pairs' ratios). Every rebuilt file is checked to be the original.
# usage: tools/objmake_perf.sh [-n RUNS] BUILD
set -euo pipefail
export LC_ALL=C
runs=7
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
[ $# -eq 1 ] || { echo "usage: tools/objmake_perf.sh [-n RUNS] BUILD" >&2; exit 2; }
objmake=$1/tq5_objmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Callgrind's instruction count of a command, its output thrown away.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
grouped() { printf '%s' "$1" | rev | sed 's/\([0-9]\{3\}\)/\1,/g; s/,$//' | rev; }

"$1/tools/tq5_image" 65536 "$work/image.obj"
"$1/tools/tq5_image" --one-word 100000 "$work/sections.obj"
echo "| | instructions | against the dump |"
echo "|---|---:|---:|"
# Both ways for an object file: its text made by --dump, checked to make
# the file again, then each way's instructions.
both_ways() {
  local name=$1 object=$work/$2.obj
  "$objmake" --dump "$object" "$work/$2.tq5"
  "$objmake" "$work/$2.tq5" "$work/rebuilt.obj"
  cmp "$object" "$work/rebuilt.obj"
  make=$(instructions "$objmake" "$work/$2.tq5" "$work/made.obj")
  dump=$(instructions "$objmake" --dump "$object" "$work/dumped.tq5")
  printf '| %s: the text (%s bytes) to its object file | %s | %s |\n' "$name" \
    "$(grouped "$(wc -c <"$work/$2.tq5")")" "$(grouped "$make")" \
    "$(awk -v a="$make" -v b="$dump" 'BEGIN { printf "%.2f", a / b }')"
  printf '| `--dump` of that object file | %s | 1 |\n' "$(grouped "$dump")"
  goals+=("--dump / text to object instructions, $name: $(awk -v a="$dump" -v b="$make" 'BEGIN { printf "%.3f", a / b }')")
}
goals=()
both_ways "64K-word image" image
both_ways "100,000 one-word sections" sections
echo
printf '%s\n' "${goals[@]}"
echo

# The 100 MB rebuild, both ways, in turns.
head -c 100000000 /dev/zero >"$work/zeros.obj"
"$objmake" --dump "$work/zeros.obj" "$work/zeros.tq5"
xxd -p "$work/zeros.obj" >"$work/zeros.hex"
seconds() {
  local start=$EPOCHREALTIME
  "$@"
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", e - s }'
}
ours=() theirs=() ratios=()
for ((run = 0; run < runs; run++)); do
  if ((run % 2 == 0)); then
    a=$(seconds "$objmake" "$work/zeros.tq5" "$work/ours.obj")
    b=$(seconds sh -c 'xxd -r -p "$1" >"$2"' sh "$work/zeros.hex" "$work/theirs.obj")
  else
    b=$(seconds sh -c 'xxd -r -p "$1" >"$2"' sh "$work/zeros.hex" "$work/theirs.obj")
    a=$(seconds "$objmake" "$work/zeros.tq5" "$work/ours.obj")
  fi
  ours+=("$a") theirs+=("$b") ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
done
cmp "$work/zeros.obj" "$work/ours.obj"
cmp "$work/zeros.obj" "$work/theirs.obj"
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "100 MB of stray words rebuilt, median of $runs pairs in alternating order:" \
  "tq5_objmake from its $(grouped "$(wc -c <"$work/zeros.tq5")")-byte text $(median "${ours[@]}") s," \
  "xxd -r -p from its $(grouped "$(wc -c <"$work/zeros.hex")")-byte hexadecimal $(median "${theirs[@]}") s," \
  "ratio $(median "${ratios[@]}") (median of the pairs')"
