#!/usr/bin/env bash
# Compares tq5_listing's views on the full-memory benchmark image with a
# plain direct-indexed listing of the same text (tq5_reference_listing) and
# with od and xxd dumping the same file, and tq5_diff comparing the image
# with one that differs in every 64th word: instructions counted by
# callgrind, median wall time of several runs, and peak resident memory.
# Every BUILD given is measured, named by the allocator its tq5_listing
# links.
# usage: tools/perf_compare.sh [-n RUNS] BUILD...
set -euo pipefail
runs=11
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: tools/perf_compare.sh [-n RUNS] BUILD..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1/tools/tq5_image" 65536 "$work/image65536.obj"
"$1/tools/tq5_image" 4096 "$work/image4096.obj"
"$1/tools/tq5_image" 65536 "$work/changed65536.obj" 64
image=$work/image65536.obj
changed=$work/changed65536.obj

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>"$work/callgrind.err"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.err"
}

median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.2f", t[int((NR + 1) / 2)] / 1000 }'
}

peak_kb() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

row() {
  local name=$1
  shift
  printf '%-44s %13s %10s %9s\n' "$name" "$(instructions "$@")" "$(median_ms "$@")" "$(peak_kb "$@")"
}

# The reference must say what tq5_listing says.
"$1/tools/tq5_reference_listing" "$image" | cmp - <("$1/tq5_listing" "$image")

printf '%-44s %13s %10s %9s\n' "64K-word image" instructions "median ms" "peak KB"
for build in "$@"; do
  allocator=$(ldd "$build/tq5_listing" | grep -q libmimalloc && echo mimalloc || echo malloc)
  listing=("$build/tq5_listing")
  row "tq5_listing ($allocator)" "${listing[@]}" "$image"
  row "tq5_listing -D ($allocator)" "${listing[@]}" -D "$image"
  row "tq5_listing -t ($allocator)" "${listing[@]}" -t "$image"
  row "tq5_listing, loading alone ($allocator)" "${listing[@]}" -t --start-address=FFFF "$image"
  row "tq5_listing --sections ($allocator)" "${listing[@]}" --sections "$image"
  row "tq5_listing --format=json ($allocator)" "${listing[@]}" --format=json "$image"
  row "tq5_diff, every 64th word changed ($allocator)" "$build/tq5_diff" "$image" "$changed"
done
row "reference (array, snprintf, one buffer)" "$1/tools/tq5_reference_listing" "$image"
row "od" od -An -v -tx2 --endian=big -w2 "$image"
row "xxd" xxd "$image"
small=$(instructions "$1/tq5_listing" "$work/image4096.obj")
large=$(instructions "$1/tq5_listing" "$image")
echo "tq5_listing 64K / 4K instructions: $(awk -v l="$large" -v s="$small" 'BEGIN { printf "%.2f", l / s }')"
compared=$(instructions "$1/tq5_diff" "$image" "$changed")
echo "tq5_diff / tq5_listing instructions: $(awk -v d="$compared" -v l="$large" 'BEGIN { printf "%.2f", d / l }')"
