// The whole road of a listing (load, disassemble, print to a null stream,
// release) over full-memory images of arithmetic and logic words with a
// label every 64 words, by image size and segment count; and the same road
// with the listing's rows written as JSON.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <vector>

#include "../tools/bench_image.h"
#include "tq5_disassembler.h"
#include "tq5_hash.h"
#include "tq5_listing_options.h"
#include "tq5_listing_views.h"
#include "tq5_loader.h"

namespace {

// Equal segments in address order, as tq5_listing makes them.
int segment_of(void *table, void *address) {
  uint32_t segments = static_cast<uint32_t>(static_cast<tq5_memory_segmented *>(table)->num_of_buckets);
  return static_cast<int>((*static_cast<uint16_t *>(address) * segments) >> 16);
}

// Loads, disassembles and writes the image with `write`, for each iteration.
template <typename Write>
void Road(benchmark::State &state, Write write) {
  const uint32_t words = static_cast<uint32_t>(state.range(0));
  const int segments = static_cast<int>(state.range(1));
  std::vector<uint8_t> image = object_writer::bench_image(words);
  FILE *null_stream = fopen("/dev/null", "w");
  for (auto _ : state) {
    tq5_memory_segmented *memory = create_hash_table(segments, segment_of);
    FILE *file = fmemopen(image.data(), image.size(), "rb");
    if (memory == NULL || file == NULL || parse_file(file, memory) != 0 || reverse_assemble(memory) != 0) {
      state.SkipWithError("the image did not load");
      break;
    }
    write(memory, null_stream);
    delete_table(memory);
  }
  fclose(null_stream);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * words);
}

void Listing(benchmark::State &state) { Road(state, print_table); }

void ListingJson(benchmark::State &state) {
  ListingOptions options;
  Road(state, [&](tq5_memory_segmented *memory, FILE *out) { write_rows_json(options, memory, false, out); });
}

void Sizes(benchmark::internal::Benchmark *bench) {
  for (int64_t words : {1024, 4096, 16384, 65536})
    for (int64_t segments : {1, 16, 256, 4096, 65536})
      if (segments > 1 || words <= 4096) bench->Args({words, segments});
}

}  // namespace

BENCHMARK(Listing)->ArgNames({"words", "segments"})->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListingJson)->ArgNames({"words", "segments"})->Args({65536, 4096})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
