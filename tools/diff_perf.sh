#!/usr/bin/env bash
# tq5_diff's figures, in one run: instructions counted by callgrind for
# comparing pairs of 64K-word memories, each stated as its ratio to
# tq5_listing of the longer side of its pair (the peeling chain's to NEW's),
# and the aligned script's '-' and '+' lines beside GNU diff's over the two
# word dumps (a line a word, its contents and label). The pairs: the
# benchmark image with itself, with every 64th word changed (tools/tq5_image)
# and with every word's lowest bit flipped, address by address too and as
# JSON; then those of tools/diff_pairs.h, made by tools/tq5_diff_pair. The
# build's own programs and tools are measured and used.
# usage: tools/diff_perf.sh [BUILD]   (BUILD: build)
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The image's text form (as tools/bench_image.h makes it), every word's
# value flipped in its lowest bit with FLIP=1.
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

"$build/tools/tq5_image" 65536 "$work/image.obj"
"$build/tools/tq5_image" 65536 "$work/changed64.obj" 64
image_text 0 >"$work/plain.tq5"
"$build/tq5_objmake" "$work/plain.tq5" "$work/plain.obj"
# The text form makes the benchmark's image itself, byte for byte.
cmp "$work/plain.obj" "$work/image.obj"
image_text 1 >"$work/every.tq5"
"$build/tq5_objmake" "$work/every.tq5" "$work/every.obj"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>"$work/callgrind.err" ||
    [ $? -eq 1 ]
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.err"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
listing=$(instructions "$build/tq5_listing" "$work/image.obj")

allocator=$(ldd "$build/tq5_diff" | grep -q libmimalloc && echo mimalloc || echo malloc)
echo "tq5_diff on 64K-word memories ($allocator), callgrind instructions and the ratio to tq5_listing"
printf '%-52s %13s %6s\n' "tq5_listing of the benchmark image" "$listing" "1.00"
for match in "" --by-address; do
  mode=${match:-aligned}
  mode=${mode#--}
  for pair in "equal images:plain" "every 64th word changed:changed64" "every word different:every"; do
    count=$(instructions "$build/tq5_diff" $match "$work/image.obj" "$work/${pair#*:}.obj")
    printf '%-52s %13s %6s\n' "${pair%%:*}, $mode" "$count" "$(ratio "$count" "$listing")"
    if [ "${pair#*:}" = every ]; then
      json=$(instructions "$build/tq5_diff" $match --format=json "$work/image.obj" "$work/every.obj")
      printf '%-52s %13s %6s   JSON/text %s\n' "${pair%%:*}, $mode, JSON" "$json" "$(ratio "$json" "$listing")" \
        "$(ratio "$json" "$count")"
    fi
  done
done

echo
echo "pairs of tools/diff_pairs.h, aligned: ratio to the listing of the longer side; the script's lines"
printf '%-40s %13s %6s %9s %9s\n' pair instructions ratio lines "GNU diff"
declare -A measured
# NAME N: the pair, and what the tool takes.
while read -r name n title; do
  old=$work/$name$n.old new=$work/$name$n.new
  "$build/tools/tq5_diff_pair" "$name" "$n" "$old.obj" "$new.obj" "$old.dump" "$new.dump"
  if [ "$name" = chain ]; then
    longer=$(instructions "$build/tq5_listing" "$new.obj")
  else
    old_listing=$(instructions "$build/tq5_listing" "$old.obj")
    new_listing=$(instructions "$build/tq5_listing" "$new.obj")
    longer=$((old_listing > new_listing ? old_listing : new_listing))
  fi
  count=$(instructions "$build/tq5_diff" "$old.obj" "$new.obj")
  lines=$("$build/tq5_diff" -U 0 "$old.obj" "$new.obj" | grep -c '^[-+][0-9A-F]' || true)
  gnu=$(diff "$old.dump" "$new.dump" | grep -c '^[<>]' || true)
  printf '%-40s %13s %6s %9s %9s\n' "$title" "$count" "$(ratio "$count" "$longer")" "$lines" "$gnu"
  measured[$name]=$count
done <<'PAIRS'
disjoint 0 disjoint: no word in common
random 0 random: the image's values
random16 0 random 16-bit words
reversed 0 reversed
values 2 two values, 1,000 words inserted
values 4 four values, 1,000 words inserted
values-apart 2 two values, drawn apart
values-apart 4 four values, drawn apart
block 0 a block of 10,000 words moved
inserts 1000 1,000 words inserted here and there
edits 1 1 edit
edits 10 10 edits
edits 100 100 edits
edits 1000 1,000 edits
edits 8000 8,000 edits
labels 0 labels only, every word (A, B)
crafted 0 labels only, crafted to one hash chain
chain 32767 the peeling chain, k = 32,767 (to NEW)
PAIRS
echo "crafted labels against labels only (A, B): $(ratio "${measured[crafted]}" "${measured[labels]}")"
echo "Goals: every pair <= 3.00 but the chain <= 4.00; crafted labels <= 2 times labels only (A, B);"
echo "the lines never more than GNU diff's."
