// Where a program's output goes, by one rule for every program:
//  - "-" is standard output;
//  - a regular file (or the one a symbolic link leads to) is written to a
//    new temporary file in its directory, which takes its place only once
//    complete and flushed, with the old file's mode and, where the process
//    may set them, its owner and group. A file with other hard links is
//    overwritten in place instead, once the new content is complete, so that
//    all its names keep it. Until then the old file is untouched, and no
//    temporary file is left behind by a failure, nor by SIGINT, SIGTERM or
//    SIGHUP;
//  - anything else (a terminal, a pipe, /dev/null) is written in place.
// A file that the user could not open for writing is refused, with the
// reason opening it would give. At most kOutputsAtOnce outputs may be open
// at once (opened and not yet committed or abandoned); an OutputFile must
// stay where it is while it is open, since the signal handler finds its
// temporary file through it.
#ifndef TQ5_OUTPUT_H
#define TQ5_OUTPUT_H

#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>

const int kOutputsAtOnce = 4;

struct OutputFile {
  const char *name = nullptr;  // the path as given, or "standard output"
  FILE *stream = nullptr;      // where to write, once opened
  // How the output is put in place when it is complete.
  enum Placing { standard, in_place, renamed, copied } placing = standard;
  FILE *destination = nullptr;         // where what was held back goes (`whole`)
  struct stat old;                     // the file replaced
  char target[PATH_MAX] = "";          // the file written or replaced
  char temporary[PATH_MAX + 32] = "";  // the new file beside it, until it takes its place
};

// Whether the output `path` ("-": standard output, when it is a regular
// file) is the same file (device and inode) as one of the `count` inputs
// ("-": standard input), so that writing it would destroy an input.
bool output_is_an_input(const char *path, char *const *inputs, int count);

// Opens the output `path` ("-": `standard_output`). With `whole`, what goes
// to standard output or to a file written in place is held back in an
// anonymous temporary file until commit_output, so that a run that fails
// shows none of it. False, with errno saying why, when it cannot be opened.
bool open_output(OutputFile *output, const char *path, FILE *standard_output, bool whole);

// Completes the output and puts it in place. False, with errno saying why,
// when a write failed: a file is then as it was before.
bool commit_output(OutputFile *output);

// Gives the output up: a new file being made is removed, an old one stays
// as it was.
void abandon_output(OutputFile *output);

#endif
