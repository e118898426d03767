// tq5_image: writes the benchmark's images. The plain one of WORDS words (a
// multiple of 128, at most 65536): two code sections of arithmetic and logic
// words from address 0, then a symbol every 64 words; with EVERY, the word
// in the middle of every EVERY words changed, for comparing with the plain
// image. The other shapes, each a cost of its own:
//   --labelled WORDS    the plain image with a symbol on every word;
//   --sections N        N sections (even, up to 32768): code sections of
//                       four words, each followed by a symbol;
//   --one-word N        N code sections of one word (up to 1,000,000), the
//                       Nth at address N, wrapping past FFFF;
//   --one-word-named N  the same, each followed by a symbol.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_image.h"

namespace {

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

// `text` as a whole decimal number, or 0.
unsigned long number(const char *text) {
  char *end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  return end != text && *end == '\0' ? value : 0;
}

bool plain_words(unsigned long words) { return words > 0 && words <= 65536 && words % 128 == 0; }

int usage() {
  std::fprintf(stderr,
               "usage: tq5_image WORDS OBJECT [EVERY]\n"
               "       tq5_image --labelled WORDS OBJECT\n"
               "       tq5_image --sections N OBJECT\n"
               "       tq5_image --one-word N OBJECT\n"
               "       tq5_image --one-word-named N OBJECT\n"
               "WORDS is a multiple of 128 from 128 to 65536; EVERY, from 2 to 65536;\n"
               "N, an even number from 2 to 32768 with --sections, from 1 to 1000000 with\n"
               "--one-word and --one-word-named.\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && argv[1][0] == '-') {
    const char *shape = argv[1], *path = argv[3];
    unsigned long n = number(argv[2]);
    if (std::strcmp(shape, "--labelled") == 0 && plain_words(n))
      return write_image(object_writer::bench_image(static_cast<uint32_t>(n), 0, 1), path);
    if (std::strcmp(shape, "--sections") == 0 && n > 0 && n % 2 == 0 && n <= 32768)
      return write_image(object_writer::sections_image(static_cast<uint32_t>(n)), path);
    bool named = std::strcmp(shape, "--one-word-named") == 0;
    if ((named || std::strcmp(shape, "--one-word") == 0) && n > 0 && n <= 1000000)
      return write_image(object_writer::one_word_image(static_cast<uint32_t>(n), named), path);
    return usage();
  }
  unsigned long words = argc == 3 || argc == 4 ? number(argv[1]) : 0;
  unsigned long every = argc == 4 ? number(argv[3]) : 0;
  if (!plain_words(words) || (argc == 4 && (every < 2 || every > 65536))) return usage();
  return write_image(object_writer::bench_image(static_cast<uint32_t>(words), static_cast<uint32_t>(every)),
                     argv[2]);
}
