// libFuzzer target: the text form that tq5_objmake --dump writes for any
// bytes translates back to exactly those bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "tq5_objmake_dump.h"
#include "tq5_objmake_text.h"

namespace {

// A file in memory holding `size` bytes, open from its start.
FILE *memory_file(const void *bytes, size_t size, const char *mode) {
  int fd = memfd_create("tq5_roundtrip", 0);
  if (fd < 0 || write(fd, bytes, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0) abort();
  return fdopen(fd, mode);
}

// Everything written to `file`, from its start.
std::string content(FILE *file) {
  std::string text;
  if (fflush(file) != 0 || fseek(file, 0, SEEK_SET) != 0) abort();
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The loader's messages go to standard output; keep the fuzzer's terminal quiet.
  return freopen("/dev/null", "w", stdout) == NULL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *object = memory_file(data, size, "rb");
  FILE *text = memory_file("", 0, "w+b");
  if (object == NULL || text == NULL || object_to_text(object, text) != Dumped::done) abort();
  const std::string dumped = content(text);
  fclose(text);
  FILE *in = memory_file(dumped.data(), dumped.size(), "rb");
  FILE *out = memory_file("", 0, "w+b");
  TextError error;
  if (in == NULL || out == NULL || !text_to_object(in, out, error)) {
    fprintf(stderr, "broken: line %ld: %s\n%s", error.line, error.reason.c_str(), dumped.c_str());
    abort();
  }
  const std::string rebuilt = content(out);
  fclose(in);
  fclose(out);
  if (rebuilt != std::string(reinterpret_cast<const char *>(data), size)) {
    fprintf(stderr, "broken: the dump rebuilds other bytes\n%s", dumped.c_str());
    abort();
  }
  return 0;
}
