// tq5_image: writes the benchmark image of WORDS words (a multiple of 128, at
// most 65536): two code sections of arithmetic and logic words from address
// 0, then a symbol every 64 words; with EVERY, the word in the middle of
// every EVERY words changed, for comparing with the plain image. With
// --sections, an image of N sections (even, up to 32768): code sections of
// four words, each followed by a symbol.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_image.h"

// Writes `image` to `path`; the exit status.
int write_image(const std::vector<uint8_t> &image, const char *path) {
  FILE *out = std::fopen(path, "wb");
  if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "tq5_image: %s: cannot write\n", path);
    return 1;
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--sections") == 0) {
    char *end = nullptr;
    unsigned long sections = std::strtoul(argv[2], &end, 10);
    if (*end == '\0' && sections > 0 && sections % 2 == 0 && sections <= 32768)
      return write_image(object_writer::sections_image(static_cast<uint32_t>(sections)), argv[3]);
    std::fprintf(stderr, "tq5_image: --sections takes an even number from 2 to 32768\n");
    return 2;
  }
  char *end = nullptr, *every_end = nullptr;
  unsigned long words = argc == 3 || argc == 4 ? std::strtoul(argv[1], &end, 10) : 0;
  unsigned long every = argc == 4 ? std::strtoul(argv[3], &every_end, 10) : 0;
  if (words == 0 || *end != '\0' || words > 65536 || words % 128 != 0 ||
      (argc == 4 && (*every_end != '\0' || every < 2 || every > 65536))) {
    std::fprintf(stderr,
                 "usage: tq5_image WORDS OBJECT [EVERY]\n"
                 "       tq5_image --sections N OBJECT\n"
                 "WORDS is a multiple of 128 from 128 to 65536; EVERY, from 2 to 65536;\n"
                 "N, an even number from 2 to 32768.\n");
    return 2;
  }
  return write_image(object_writer::bench_image(static_cast<uint32_t>(words), static_cast<uint32_t>(every)),
                     argv[2]);
}
