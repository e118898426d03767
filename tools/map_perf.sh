#!/usr/bin/env bash
# The maps' and the page's figures, in one run: instructions counted by
# callgrind for tq5_listing --format=svg on the full-memory benchmark image
# (tools/tq5_image) beside the listing of the same image and its loading
# alone, and the bytes of the map on that image and on the shapes that make
# the most runs: 100,000 one-word sections each labelled (wrapping past
# FFFF; tools/tq5_image --one-word-named), words of code and data by turns with every other pair loaded twice
# and every third labelled, and two-word sections whose outlines break on
# every row; then tq5_diff's map and page of the image against the image
# whose every 64th word changed, beside its text. The build's own programs
# are measured and used.
# usage: tools/map_perf.sh [BUILD]   (BUILD: build)
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tools/tq5_image" 65536 "$work/image.obj"
"$build/tools/tq5_image" 65536 "$work/changed64.obj" 64
"$build/tools/tq5_image" --one-word-named 100000 "$work/named.obj"
# The shapes crafted for runs, as text forms for tq5_objmake.
awk 'BEGIN {
  for (a = 0; a < 65536; ++a) printf "%s %04X\n  %04X\n", a % 2 ? "code" : "data", a, a
  for (a = 0; a < 65536; ++a) if (a % 4 < 2) printf "%s %04X\n  0001\n", a % 2 ? "code" : "data", a
  for (a = 0; a < 65536; a += 3) printf "symbol %04X L\n", a
}' >"$work/turns.tq5"
awk 'BEGIN {
  for (a = 0; a < 65536; a += 2) printf "%s %04X\n  0001 0002\n", a % 4 ? "code" : "data", (a + int(a / 256) % 2) % 65536
  for (a = 1; a < 65536; a += 2) printf "symbol %04X y\n", a
}' >"$work/rows.tq5"
for shape in turns rows; do "$build/tq5_objmake" "$work/$shape.tq5" "$work/$shape.obj"; done

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>"$work/callgrind.err" ||
    [ $? -eq 1 ]
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.err"
}
bytes() { "$@" 2>/dev/null | wc -c; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

listing=$(instructions "$build/tq5_listing" "$work/image.obj")
allocator=$(ldd "$build/tq5_listing" | grep -q libmimalloc && echo mimalloc || echo malloc)
echo "The maps on the 64K-word image ($allocator): callgrind instructions, the ratio to the listing, bytes"
printf '%-62s %12s %6s %10s\n' "tq5_listing of the image" "$listing" "1.000" "$(bytes "$build/tq5_listing" "$work/image.obj")"
row() {
  local name=$1 base=$2
  shift 2
  local count
  count=$(instructions "$@")
  printf '%-62s %12s %6s %10s\n' "$name" "$count" "$(ratio "$count" "$base")" "$(bytes "$@")"
}
row "loading alone: -t --start-address=FFFF" "$listing" "$build/tq5_listing" -t --start-address=FFFF "$work/image.obj"
row "--format=svg" "$listing" "$build/tq5_listing" --format=svg "$work/image.obj"
row "--format=svg --start-address=3000 --stop-address=3100" "$listing" "$build/tq5_listing" --format=svg \
  --start-address=3000 --stop-address=3100 "$work/image.obj"
echo
echo "The map's bytes on the shapes of the most runs (-w)"
for shape in named turns rows; do
  printf '%-62s %10s\n' "$shape.obj" "$(bytes "$build/tq5_listing" -w --format=svg "$work/$shape.obj")"
done
echo
diff=$(instructions "$build/tq5_diff" "$work/image.obj" "$work/changed64.obj")
echo "tq5_diff, the image against every 64th word changed: instructions, the ratio to its text, bytes"
printf '%-62s %12s %6s %10s\n' "the text" "$diff" "1.000" "$(bytes "$build/tq5_diff" "$work/image.obj" "$work/changed64.obj")"
row "--format=svg" "$diff" "$build/tq5_diff" --format=svg "$work/image.obj" "$work/changed64.obj"
row "--format=html" "$diff" "$build/tq5_diff" --format=html "$work/image.obj" "$work/changed64.obj"
echo "Goals: the map of the image <= 0.5 of the listing and under 200 KB; every map under 2 MB."
