// libFuzzer target: the text form that tq5_objmake --dump writes for any
// bytes translates back to exactly those bytes, and holds no control
// character; the same bytes read as a text form end well or with a line's
// error.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "fuzz_support.h"
#include "tq5_escape.h"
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

// Whether each line of `text` is plain text by the terminal rule.
bool plain_lines(const std::string &text) {
  for (size_t begin = 0, end; begin < text.size(); begin = end + 1) {
    end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (!is_plain_text(text.data() + begin, end - begin)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return quiet_streams() == NULL; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *object = memory_file(data, size, "rb");
  FILE *text = memory_file("", 0, "w+b");
  if (object == NULL || text == NULL || object_to_text(object, text) != Dumped::done) abort();
  const std::string dumped = content(text);
  fclose(text);
  if (!plain_lines(dumped)) {
    fprintf(stderr, "broken: a control character in the text form\n");
    abort();
  }
  FILE *in = memory_file(dumped.data(), dumped.size(), "rb");
  FILE *out = memory_file("", 0, "w+b");
  TextError error;
  if (in == NULL || out == NULL || !text_to_object(in, out, error)) {
    fprintf(stderr, "broken: line %ld: %s\n%s", error.line,
            std::string(error.reason.data(), error.reason.size()).c_str(), dumped.c_str());
    abort();
  }
  const std::string rebuilt = content(out);
  fclose(in);
  fclose(out);
  if (rebuilt != std::string(reinterpret_cast<const char *>(data), size)) {
    fprintf(stderr, "broken: the dump rebuilds other bytes\n%s", dumped.c_str());
    abort();
  }
  // The bytes themselves as a text form: an error names a line of them.
  in = memory_file(data, size, "rb");
  out = memory_file("", 0, "w+b");
  TextError as_text;
  long lines = 1;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  if (!text_to_object(in, out, as_text) &&
      (as_text.line < 0 || as_text.line > lines || as_text.reason.empty()))
    abort();
  fclose(in);
  fclose(out);
  return 0;
}
