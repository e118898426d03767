// What the fuzz targets share: the modules' messages kept quiet, an
// invariant that does not hold ends the run as a finding, and what a
// writer puts on a stream is read back whole.
#ifndef TQ5_FUZZ_SUPPORT_H
#define TQ5_FUZZ_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "tq5_memory.h"

// Returns a stream that discards what is written to it, or null, and sends
// the modules' messages there, away from the fuzzer's terminal.
inline FILE *quiet_streams() {
  FILE *discarded = fopen("/dev/null", "w");
  if (discarded != NULL) tq5_set_message_stream(discarded);
  return discarded;
}

inline void check(bool holds, const char *what) {
  if (holds) return;
  fprintf(stderr, "broken: %s\n", what);
  abort();
}

// What `write` puts on a stream.
template <typename Write>
std::string written(Write write) {
  char *text = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  if (out == NULL) abort();
  write(out);
  fclose(out);
  std::string shown(text, size);
  free(text);
  return shown;
}

#endif
