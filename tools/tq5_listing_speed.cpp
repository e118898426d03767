// The native tq5_listing in-process, warm, from bytes in memory, for
// tools/web_speed.mjs to set against the WebAssembly listing on the same
// terms: reads OBJECT once, then for each line read on standard input runs
// listing_main over those bytes once to warm the caches, then kTimedRuns
// times in a row (read through a memory stream as standard input, the
// output written into a memory stream, as the web entry keeps it), and
// prints the mean milliseconds of those runs; for a line "1", one run
// alone, timed as it comes.
// usage: tq5_listing_speed OBJECT [OPTION...]   (one measure for each line read)
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "tq5_listing_run.h"

namespace {

const int kTimedRuns = 10;

double now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The whole of the file at `path`; false when it cannot be read.
bool read_all(const char *path, std::vector<char> *bytes) {
  FILE *file = fopen(path, "rb");
  if (file == NULL) return false;
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  bool read = !ferror(file);
  fclose(file);
  return read;
}

// One run of the listing over `bytes` with the options; its exit status,
// or -1 when the streams cannot be made.
int run_once(std::vector<char> &bytes, std::vector<char *> &argv) {
  FILE *object = fmemopen(bytes.data(), bytes.size(), "rb");
  char *output = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&output, &size);
  if (object == NULL || out == NULL) return -1;
  FILE *standard_input = stdin;
  stdin = object;  // the loader reads OBJECT "-" from stdin, and closes it once read
  int status = listing_main(static_cast<int>(argv.size()) - 1, argv.data(), out, stderr);
  stdin = standard_input;
  fclose(out);
  free(output);
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<char> bytes;
  if (argc < 2 || !read_all(argv[1], &bytes)) {
    fprintf(stderr, "usage: tq5_listing_speed OBJECT [OPTION...]   (one measure for each line read)\n");
    return 2;
  }
  char program[] = "tq5_listing", dash[] = "-", end[] = "--";
  std::vector<char *> arguments = {program};
  for (int i = 2; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.insert(arguments.end(), {end, dash, NULL});
  // A line at a time on the descriptor itself: the stdin stream stands for OBJECT meanwhile.
  char line[8], byte;
  size_t length = 0;
  while (read(STDIN_FILENO, &byte, 1) == 1) {
    if (byte != '\n') {
      if (length < sizeof line) line[length++] = byte;
      continue;
    }
    const bool alone = length == 1 && line[0] == '1';
    length = 0;
    const int runs = alone ? 1 : kTimedRuns;
    int status = alone ? 0 : run_once(bytes, arguments);
    double started = now_ms();
    for (int run = 0; run < runs && status == 0; ++run) status = run_once(bytes, arguments);
    double took = (now_ms() - started) / runs;
    if (status != 0) {
      fprintf(stderr, "tq5_listing_speed: the listing ended with status %d\n", status);
      return 1;
    }
    printf("%.3f\n", took);
    fflush(stdout);
  }
  return 0;
}
