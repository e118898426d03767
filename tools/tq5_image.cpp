// tq5_image: writes the benchmark image of WORDS words (a multiple of 128, at
// most 65536): two code sections of arithmetic and logic words from address
// 0, then a symbol every 64 words; with EVERY, the word in the middle of
// every EVERY words changed, for comparing with the plain image.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_image.h"

int main(int argc, char **argv) {
  char *end = nullptr, *every_end = nullptr;
  unsigned long words = argc == 3 || argc == 4 ? std::strtoul(argv[1], &end, 10) : 0;
  unsigned long every = argc == 4 ? std::strtoul(argv[3], &every_end, 10) : 0;
  if (words == 0 || *end != '\0' || words > 65536 || words % 128 != 0 ||
      (argc == 4 && (*every_end != '\0' || every < 2 || every > 65536))) {
    std::fprintf(stderr,
                 "usage: tq5_image WORDS OBJECT [EVERY]\n"
                 "WORDS is a multiple of 128 from 128 to 65536; EVERY, from 2 to 65536.\n");
    return 2;
  }
  std::vector<uint8_t> image =
      object_writer::bench_image(static_cast<uint32_t>(words), static_cast<uint32_t>(every));
  FILE *out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "tq5_image: %s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
