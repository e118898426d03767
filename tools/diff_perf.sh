#!/usr/bin/env bash
# tq5_diff's figures on the full-memory benchmark image, in one run:
# instructions counted by callgrind for comparing the image with itself,
# with the image whose every 64th word changed (tools/tq5_image), with the
# image whose every word changed, and with labels alone changed (every word
# labelled, otherwise in each), aligned (the default) and address by
# address, as text and as JSON; each stated as its ratio to tq5_listing of
# the one image, and JSON's to the text's. The build's own tq5_listing,
# tq5_diff, tq5_objmake and tools/tq5_image are measured and used.
# usage: tools/diff_perf.sh [BUILD]   (BUILD: build)
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The image's text form (as tools/bench_image.h makes it), every word's
# value flipped in its lowest bit with FLIP=1; and symbols for every word,
# named PREFIX and the address.
image_text() {
  awk -v flip="$1" 'BEGIN {
    for (half = 0; half < 2; ++half) {
      printf "code %04X\n", half * 32768
      for (i = 0; i < 32768; ++i) {
        address = half * 32768 + i
        word = (address % 2 == 0 ? 4096 : 20480) + (address * 40503) % 4096
        if (flip) word += word % 2 == 1 ? -1 : 1
        printf "  %04X\n", word
      }
    }
    for (address = 0; address < 65536; address += 64) printf "symbol %04X L%d\n", address, address
  }'
}
every_label() {
  awk -v prefix="$1" 'BEGIN { for (address = 0; address < 65536; ++address) printf "symbol %04X %s%d\n", address, prefix, address }'
}

"$build/tools/tq5_image" 65536 "$work/image.obj"
"$build/tools/tq5_image" 65536 "$work/changed64.obj" 64
image_text 0 >"$work/plain.tq5"
"$build/tq5_objmake" "$work/plain.tq5" "$work/plain.obj"
# The text form makes the benchmark's image itself, byte for byte.
cmp "$work/plain.obj" "$work/image.obj"
image_text 1 >"$work/every.tq5"
"$build/tq5_objmake" "$work/every.tq5" "$work/every.obj"
for prefix in A B; do
  { cat "$work/plain.tq5"; every_label "$prefix"; } >"$work/labels$prefix.tq5"
  "$build/tq5_objmake" "$work/labels$prefix.tq5" "$work/labels$prefix.obj"
done

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>"$work/callgrind.err" ||
    [ $? -eq 1 ]
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.err"
}

listing=$(instructions "$build/tq5_listing" "$work/image.obj")
allocator=$(ldd "$build/tq5_diff" | grep -q libmimalloc && echo mimalloc || echo malloc)
echo "tq5_diff on the 64K-word image ($allocator), callgrind instructions and the ratio to"
printf '%-58s %13s %7s\n' "tq5_listing of the image" "$listing" "1.00"
row() {
  local name=$1 base=$2
  shift 2
  local count
  count=$(instructions "$@")
  printf '%-58s %13s %7s' "$name" "$count" "$(awk -v c="$count" -v l="$listing" 'BEGIN { printf "%.2f", c / l }')"
  if [ -n "$base" ]; then printf '   JSON/text %s' "$(awk -v c="$count" -v b="$base" 'BEGIN { printf "%.2f", c / b }')"; fi
  printf '\n'
  last=$count
}
printf '%-58s %13s\n' "tq5_listing of the image labelled at every word" "$(instructions "$build/tq5_listing" "$work/labelsA.obj")"
for match in "" --by-address; do
  mode=${match:-aligned}
  mode=${mode#--}
  row "equal images, $mode" "" "$build/tq5_diff" $match "$work/image.obj" "$work/plain.obj"
  row "every 64th word changed, $mode" "" "$build/tq5_diff" $match "$work/image.obj" "$work/changed64.obj"
  row "every word different, $mode" "" "$build/tq5_diff" $match "$work/image.obj" "$work/every.obj"
  row "every word different, $mode, JSON" "$last" "$build/tq5_diff" $match --format=json "$work/image.obj" "$work/every.obj"
  row "labels only, every word, $mode" "" "$build/tq5_diff" $match "$work/labelsA.obj" "$work/labelsB.obj"
  row "labels only, every word, $mode, JSON" "$last" "$build/tq5_diff" $match --format=json "$work/labelsA.obj" \
    "$work/labelsB.obj"
done
echo "Goals: every word different <= 2.00, labels only <= 2.50, JSON/text <= 1.30, equal images <= 1.00."
