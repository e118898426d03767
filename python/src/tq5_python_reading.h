// The inputs of a load, read through streams that ask between their reads
// whether to stop, so that a long load (a device that never ends, a FIFO
// or a terminal that waits, hundreds of megabytes of bytes) can be stopped,
// giving up everything it made. Plain C++, run without the interpreter's
// lock.
#ifndef TQ5_PYTHON_READING_H
#define TQ5_PYTHON_READING_H

#include <stddef.h>
#include <stdio.h>

// Who is asked whether to stop: before each read and while a read waits,
// with `signalled` true when a signal has just cut a wait short. True stops
// the reading: the read fails with errno EINTR. A null `requested` never
// stops it.
struct Interruption {
  bool (*requested)(void *context, bool signalled) = nullptr;
  void *context = nullptr;
};

// The streams seek where their files do (a regular file, bytes), so that
// the loader reads ahead in them as it does in the programs' streams.

// Opens the file at `path` for reading in pieces of 64 KB. The open never
// waits (a FIFO without a writer yet waits in its first read, as long as
// the interruption lets it); a file that cannot be opened is said as the
// loader's open_file says it (its message, errno telling why) and gives
// null. `bytes` is set to the size of a regular file, -1 for any other.
FILE *open_interruptible(const char *path, const Interruption &interruption, long long *bytes);

// A stream of the `size` bytes at `data`, read in pieces of 64 KB; null
// when out of memory.
FILE *open_bytes(const char *data, size_t size, const Interruption &interruption);

#endif
