// A program's output file, by one rule for every program: opened, and any
// refusal said, before the program reads its inputs (the way is decided by
// tq5_output_target.h); written; then committed, put in place whole, or
// abandoned. Until it is committed an old file is as it was, and a failure
// or a signal whose default action ends the program leaves it so and leaves
// no temporary file behind.
#ifndef TQ5_OUTPUT_H
#define TQ5_OUTPUT_H

#include <stdio.h>

#include "tq5_output_target.h"
#include "tq5_temporary.h"

// What went wrong, kept as its parts and put into words when it is reported.
struct OutputFailure {
  enum Kind {
    none,
    cannot_write,     // `reason` says why ("out of memory" for ENOMEM)
    no_scratch_file,  // the content cannot be held back in `scratch`, for `reason`
    cannot_reserve,   // `why` it would be overwritten in place, which its file system cannot do safely
  } kind = none;
  int reason = 0;
  const char *why = nullptr;
  const char *scratch = nullptr;
};

// An output file, from open_output to commit_output or abandon_output. It
// holds descriptors and a temporary file, and so cannot be copied.
struct OutputFile {
  const char *name = nullptr;  // the path as given, or "standard output"
  FILE *stream = nullptr;      // where to write, once opened

  // The rest is the functions' below.
  OutputTarget target;
  FILE *destination = nullptr;  // through a descriptor or written directly: where the output goes
  bool owns_destination = false;
  Temporary temporary;  // replaced: the new file
  OutputFailure failure;

  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
};

// Opens the output `path` ("-": `standard_output`) in `output` (new, or
// committed or abandoned). A file to be replaced is written into a new file
// in its directory; one to be overwritten in place is held in a scratch
// file (tq5_temporary.h) until commit_output; with `whole`, so is what goes
// through a descriptor or is written directly, so that a run that fails
// shows none of it. False, with errno saying why and the failure kept for
// report_output_failure, when it cannot be opened or is refused: nothing is
// then left open or made.
bool open_output(OutputFile *output, const char *path, FILE *standard_output, bool whole);

// Completes the output and puts it in place: a new file, synced to the
// disk, is renamed over the old one; one overwritten in place is so now.
// False, with errno saying why and the failure kept, when a write failed: a
// file is then as it was before. Either way `stream` is closed.
bool commit_output(OutputFile *output);

// Gives the output up, if it is open: a new file being made is removed, an
// old one stays as it was, and what was held back is dropped.
void abandon_output(OutputFile *output);

// Reports why open_output or commit_output failed, as "PROGRAM: NAME: " and
// "cannot write: " and the reason, "out of memory", or why the file is not
// overwritten, by the rule of tq5_report.h, however long it is.
void report_output_failure(FILE *err, const char *program, const OutputFile *output);

// Whether the output, once opened, goes to a terminal.
bool output_on_terminal(const OutputFile *output);

#endif
