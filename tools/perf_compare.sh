#!/usr/bin/env bash
# Measures tq5_listing's views on the full-memory benchmark image beside
# programs that do comparable work: tq5_floor_listing (the same bytes with
# the modules' structures done tightly, the floor), tq5_reference_listing
# (the same bytes from a flat array, without those structures), and od and
# xxd dumping the same file a word a line; the listing, the floor and the
# flat array on the other shapes of file a user meets (every word labelled,
# 100,000 one-word sections, the same each with a symbol), and -t against
# loading alone on every word labelled; tq5_diff comparing the image with
# one that differs in every 64th word; --sections on 10,000 small sections
# as text and as JSON; and the listing at 1K to 64K words.
# Instructions are counted by callgrind; wall time is the median of RUNS
# runs of every row, the rows taking turns; peak resident memory as
# /usr/bin/time reports it. Every BUILD given is measured, named by the
# allocator its tq5_listing links, with its own floor. The floor's and the
# flat array's texts are checked to be the listing's, byte for byte, on
# every shape. Prints one Markdown table, a table of the shapes, then the
# ratios the goals are stated in.
# usage: tools/perf_compare.sh [-n RUNS] BUILD...
set -euo pipefail
export LC_ALL=C
runs=11
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: tools/perf_compare.sh [-n RUNS] BUILD..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=$1
for words in 1024 4096 16384 65536; do "$first/tools/tq5_image" "$words" "$work/image$words.obj"; done
"$first/tools/tq5_image" 65536 "$work/changed.obj" 64
"$first/tools/tq5_image" --sections 10000 "$work/sections.obj"
image=$work/image65536.obj
# The shapes of file, each a cost of its own: their names and files.
"$first/tools/tq5_image" --labelled 65536 "$work/labelled.obj"
"$first/tools/tq5_image" --one-word 100000 "$work/one-word.obj"
"$first/tools/tq5_image" --one-word-named 100000 "$work/one-word-named.obj"
shapes=("the benchmark image" "65,536 labels" "100,000 one-word sections" "the same, each with a symbol")
shape_files=("$image" "$work/labelled.obj" "$work/one-word.obj" "$work/one-word-named.obj")
# The rows' names for the listing, the floor and the flat array on shape I
# (the benchmark image's are the table's first rows).
shape_row() {
  local what=$1 i=$2 allocator=${3:-}
  local on=", ${shapes[i]}"
  [ "$i" -eq 0 ] && on=""
  case $what in
    listing) echo "tq5_listing$on ($allocator)" ;;
    floor) echo "floor: tq5_floor_listing$on ($allocator)" ;;
    flat) echo "flat array: tq5_reference_listing$on" ;;
  esac
}

# The rows: a name and a command each, in the order shown; a command is
# kept quoted, to be run with eval.
names=()
commands=()
add() {
  names+=("$1")
  commands+=("$(printf '%q ' "${@:2}")")
}

# The allocator that BUILD's tq5_listing links.
allocator_of() {
  case "$(ldd "$1/tq5_listing")" in
    *libmimalloc*) echo mimalloc ;;
    *) echo malloc ;;
  esac
}

for build in "$@"; do
  allocator=$(allocator_of "$build")
  listing=$build/tq5_listing
  # The floor and the flat array must say what tq5_listing says.
  for object in "$work/image4096.obj" "${shape_files[@]}"; do
    "$listing" "$object" >"$work/listing.txt"
    "$build/tools/tq5_floor_listing" "$object" | cmp - "$work/listing.txt"
    "$build/tools/tq5_reference_listing" "$object" | cmp - "$work/listing.txt"
  done
  add "$(shape_row listing 0 "$allocator")" "$listing" "$image"
  add "$(shape_row floor 0 "$allocator")" "$build/tools/tq5_floor_listing" "$image"
  add "tq5_listing -D ($allocator)" "$listing" -D "$image"
  add "tq5_listing -t ($allocator)" "$listing" -t "$image"
  add "tq5_listing, loading alone: -t --start-address=FFFF ($allocator)" "$listing" -t --start-address=FFFF "$image"
  add "tq5_listing --sections ($allocator)" "$listing" --sections "$image"
  add "tq5_listing --format=json ($allocator)" "$listing" --format=json "$image"
  add "tq5_diff, every 64th word changed ($allocator)" "$build/tq5_diff" "$image" "$work/changed.obj"
  add "tq5_listing --sections, 10,000 sections ($allocator)" "$listing" --sections "$work/sections.obj"
  add "tq5_listing --sections --format=json, 10,000 sections ($allocator)" \
    "$listing" --sections --format=json "$work/sections.obj"
  for ((s = 1; s < ${#shapes[@]}; s++)); do
    add "$(shape_row listing "$s" "$allocator")" "$listing" "${shape_files[s]}"
    add "$(shape_row floor "$s" "$allocator")" "$build/tools/tq5_floor_listing" "${shape_files[s]}"
  done
  add "tq5_listing -t, 65,536 labels ($allocator)" "$listing" -t "$work/labelled.obj"
  add "tq5_listing, loading alone: -t --start-address=FFFF, 65,536 labels ($allocator)" \
    "$listing" -t --start-address=FFFF "$work/labelled.obj"
done
for ((s = 0; s < ${#shapes[@]}; s++)); do
  add "$(shape_row flat "$s")" "$first/tools/tq5_reference_listing" "${shape_files[s]}"
done
add "od -An -v -tx2 --endian=big -w2" od -An -v -tx2 --endian=big -w2 "$image"
add "xxd -c2" xxd -c2 "$image"
for words in 1024 4096 16384; do add "tq5_listing, $words words" "$first/tq5_listing" "$work/image$words.obj"; done

count=${#names[@]}
instructions=()
bytes=()
peaks=()
for ((i = 0; i < count; i++)); do
  # tq5_diff ends with status 1 when the files differ, as here.
  eval "valgrind --tool=callgrind --callgrind-out-file=/dev/null ${commands[i]}" >/dev/null \
    2>"$work/callgrind.err" || true
  instructions[i]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.err")
  bytes[i]=$( (eval "${commands[i]}" 2>/dev/null || true) | wc -c)
  peaks[i]=$( (eval "/usr/bin/time -f %M ${commands[i]}" 2>&1 >/dev/null || true) | tail -n 1)
done

# Wall times: every row once a round, RUNS rounds, so that a slower spell
# of the machine falls on all of them alike.
times=()
for ((round = 0; round < runs; round++)); do
  for ((i = 0; i < count; i++)); do
    start=${EPOCHREALTIME/./}
    eval "${commands[i]}" >/dev/null 2>&1 || true
    end=${EPOCHREALTIME/./}
    times[i]+="$((end - start)) "
  done
done
median_ms() {
  tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{ t[NR] = $1 } END { printf "%.2f", t[int((NR + 1) / 2)] / 1000 }'
}

# Thousands separated by commas.
grouped() { printf '%s' "$1" | rev | sed 's/\([0-9]\{3\}\)/\1,/g; s/,$//' | rev; }

echo "| 64K-word image unless said | instructions | per output byte | output bytes | median ms | peak KB |"
echo "|---|---:|---:|---:|---:|---:|"
for ((i = 0; i < count; i++)); do
  # A few bytes (loading alone) make no figure per byte.
  per_byte=$(awk -v n="${instructions[i]}" -v b="${bytes[i]}" 'BEGIN { if (b >= 1000) printf "%.2f", n / b; else printf "-" }')
  printf '| %s | %s | %s | %s | %s | %s |\n' "${names[i]}" "$(grouped "${instructions[i]}")" "$per_byte" \
    "$(grouped "${bytes[i]}")" "$(median_ms "${times[i]}")" "$(grouped "${peaks[i]}")"
done
echo

# The ratios, from the instructions above.
instructions_of() {
  for ((i = 0; i < count; i++)); do [ "${names[i]}" = "$1" ] && echo "${instructions[i]}"; done
}
ratio() { awk -v a="$(instructions_of "$1")" -v b="$(instructions_of "$2")" 'BEGIN { printf "%.3f", a / b }'; }

# The shapes, the listing of each against the floor and the flat array.
for build in "$@"; do
  allocator=$(allocator_of "$build")
  echo "| input (byte-identical output, $allocator) | listing | / floor | / flat array |"
  echo "|---|---:|---:|---:|"
  for ((s = 0; s < ${#shapes[@]}; s++)); do
    listing_row=$(shape_row listing "$s" "$allocator")
    printf '| %s | %s | %.2f | %.2f |\n' "${shapes[s]}" "$(grouped "$(instructions_of "$listing_row")")" \
      "$(ratio "$listing_row" "$(shape_row floor "$s" "$allocator")")" "$(ratio "$listing_row" "$(shape_row flat "$s")")"
  done
  echo
done

for build in "$@"; do
  allocator=$(allocator_of "$build")
  for ((s = 0; s < ${#shapes[@]}; s++)); do
    echo "tq5_listing / floor instructions ($allocator), ${shapes[s]}: $(ratio \
      "$(shape_row listing "$s" "$allocator")" "$(shape_row floor "$s" "$allocator")")"
  done
  echo "tq5_listing -t / loading alone instructions on 65,536 labels ($allocator): $(ratio \
    "tq5_listing -t, 65,536 labels ($allocator)" \
    "tq5_listing, loading alone: -t --start-address=FFFF, 65,536 labels ($allocator)")"
  echo "--sections text / JSON instructions on 10,000 sections ($allocator): $(ratio \
    "tq5_listing --sections, 10,000 sections ($allocator)" \
    "tq5_listing --sections --format=json, 10,000 sections ($allocator)")"
  echo "tq5_diff / tq5_listing instructions ($allocator): $(ratio \
    "tq5_diff, every 64th word changed ($allocator)" "tq5_listing ($allocator)")"
done
first_allocator=$(allocator_of "$first")
for words in 1024 4096 16384; do
  echo "tq5_listing 64K / ${words} words instructions: $(ratio "tq5_listing ($first_allocator)" \
    "tq5_listing, $words words")"
done
