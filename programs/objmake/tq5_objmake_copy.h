// What --dump reads when its input is no regular file (a pipe, a terminal,
// a device): a copy in a temporary file without a name in TMPDIR (the
// scratch file of tq5_temporary.h), which the dump can read again by offsets.
// The copy is bounded, so that an endless stream fills neither the disk nor
// memory.
#ifndef TQ5_OBJMAKE_COPY_H
#define TQ5_OBJMAKE_COPY_H

#include <stdio.h>

// The most bytes copied unless the user allows more: far more than any
// object file needs (a whole memory is 128 KiB).
const long kDefaultCopyLimit = 256L << 20;

enum class Copied {
  done,
  too_long,      // the input holds more than the limit
  read_failed,   // errno says why
  write_failed,  // the copy could not be made or written; errno says why
};

// Sets *object to `input` itself when it is a regular file; otherwise
// copies the rest of `input`, at most `limit` bytes, into a new temporary
// file and sets *object to it, open for reading from its start (the caller
// closes it). On any other result *object is null and nothing is left
// behind.
Copied regular_copy(FILE *input, long limit, FILE **object);

#endif
