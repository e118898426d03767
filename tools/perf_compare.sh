#!/usr/bin/env bash
# Compares tq5_listing on the full-memory benchmark image with od and xxd on
# the same file: instructions counted by callgrind, median wall time of
# several runs, and peak resident memory.
# usage: tools/perf_compare.sh BUILD_DIR [RUNS] [tq5_listing options...]
set -euo pipefail
build=$1
runs=${2:-11}
shift $(( $# < 2 ? $# : 2 ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/tq5_image" 65536 "$work/image65536.obj"
"$build/tools/tq5_image" 4096 "$work/image4096.obj"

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

listing=("$build/tq5_listing" "$@")
od=(od -An -v -tx2 --endian=big -w2)
printf '%-32s %15s %10s %10s\n' "command (64K-word image)" instructions "median ms" "peak KB"
for name in listing od xxd; do
  case $name in
    listing) command=("${listing[@]}") ;;
    od) command=("${od[@]}") ;;
    xxd) command=(xxd) ;;
  esac
  printf '%-32s %15s %10s %10s\n' "$name" "$(instructions "${command[@]}" "$work/image65536.obj")" \
    "$(median_ms "${command[@]}" "$work/image65536.obj")" "$(peak_kb "${command[@]}" "$work/image65536.obj")"
done
small=$(instructions "${listing[@]}" "$work/image4096.obj")
large=$(instructions "${listing[@]}" "$work/image65536.obj")
echo "listing 64K / 4K instructions: $(awk -v l="$large" -v s="$small" 'BEGIN { printf "%.2f", l / s }')"
