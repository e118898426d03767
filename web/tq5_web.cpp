// The entry of the WebAssembly build: tq5_listing itself, run over files in
// the in-memory file system. Its output and diagnostics are kept in memory
// streams, which the page or node reads straight from the module's memory;
// the modules' own messages are kept apart in a file.
#include <stdio.h>
#include <stdlib.h>

#include "tq5_listing_run.h"

namespace {
const char kMessages[] = "/tq5/messages";

// What one stream of the last run holds.
struct Captured {
  char *bytes = NULL;
  size_t size = 0;
};
Captured captured[2];  // the output, the diagnostics

// Points the modules' own messages at kMessages, whichever standard stream
// they use, unbuffered so that they keep their order.
bool capture_messages() {
  FILE *empty = fopen(kMessages, "wb");
  if (empty == NULL) return false;
  fclose(empty);
  if (freopen(kMessages, "ab", stdout) == NULL || freopen(kMessages, "ab", stderr) == NULL) return false;
  setvbuf(stdout, NULL, _IONBF, 0);
  return true;
}
}  // namespace

// Runs tq5_listing with `argv`; what it shows and its diagnostics are kept
// for tq5_web_bytes(0) and tq5_web_bytes(1), the modules' messages go to
// /tq5/messages. Returns the exit status, or -1 when the streams cannot be
// made.
extern "C" int tq5_web_run(int argc, char **argv) {
  for (Captured &stream : captured) {
    free(stream.bytes);
    stream = Captured();
  }
  FILE *out = open_memstream(&captured[0].bytes, &captured[0].size);
  FILE *err = open_memstream(&captured[1].bytes, &captured[1].size);
  int status = out != NULL && err != NULL && capture_messages() ? listing_main(argc, argv, out, err) : -1;
  if (out != NULL) fclose(out);
  if (err != NULL) fclose(err);
  return status;
}

// The bytes of the last run's output (0) or diagnostics (1), their count in
// tq5_web_size(which); they stay until the next run.
extern "C" const char *tq5_web_bytes(int which) { return captured[which].bytes; }
extern "C" size_t tq5_web_size(int which) { return captured[which].size; }
