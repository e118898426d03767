// libFuzzer target: the text form that tq5_objmake --dump writes for any
// bytes translates back to exactly those bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "tq5_objmake_dump.h"
#include "tq5_objmake_text.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The loader's messages go to standard output; keep the fuzzer's terminal quiet.
  return freopen("/dev/null", "w", stdout) == NULL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> object(data, data + size);
  std::string text;
  if (!object_to_text(object, text)) abort();
  std::istringstream in(text);
  std::vector<uint8_t> rebuilt;
  TextError error;
  if (!text_to_object(in, rebuilt, error)) {
    fprintf(stderr, "broken: line %ld: %s\n%s", error.line, error.reason.c_str(), text.c_str());
    abort();
  }
  if (rebuilt != object) {
    fprintf(stderr, "broken: the dump rebuilds other bytes\n%s", text.c_str());
    abort();
  }
  return 0;
}
