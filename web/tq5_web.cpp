// The entry of the WebAssembly build: tq5_listing itself, run over files in
// the in-memory file system, its output and diagnostics kept in files there
// for the page or node to read as bytes.
#include <stdio.h>

#include "tq5_listing_run.h"

namespace {
const char kOutput[] = "/tq5/output";
const char kDiagnostics[] = "/tq5/diagnostics";
const char kMessages[] = "/tq5/messages";
}  // namespace

// Runs tq5_listing with `argv`; what it shows goes to /tq5/output, its
// diagnostics to /tq5/diagnostics and the modules' own messages, which go to
// standard output, to /tq5/messages. Returns the exit status, or -1 when the
// files cannot be made.
extern "C" int tq5_web_run(int argc, char **argv) {
  FILE *out = fopen(kOutput, "wb");
  FILE *err = fopen(kDiagnostics, "wb");
  bool messages = freopen(kMessages, "wb", stdout) != NULL;
  int status = out != NULL && err != NULL && messages ? listing_main(argc, argv, out, err) : -1;
  if (out != NULL) fclose(out);
  if (err != NULL) fclose(err);
  fflush(stdout);
  return status;
}
