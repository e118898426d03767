/*
 * Gives the caller a file it can seek in. A regular file is passed through as it stands, position
 * included; any other input goes chunk by chunk into a scratch file, which is flushed and rewound,
 * or closed again on failure.
 */
#include "tq5_objmake_copy.h"

#include <errno.h>
#include <sys/stat.h>

#include "tq5_buffer.h"
#include "tq5_temporary.h"

namespace {

const size_t kChunk = 65536;

// Copies the rest of `input` to `copy`, at most `limit` bytes, and leaves
// the copy flushed at its start.
Copied copy_into(FILE *input, FILE *copy, long limit) {
  Buffer<char> chunk;
  if (!chunk.resize(kChunk)) return Copied::write_failed;
  Copied result = Copied::done;
  long copied = 0;
  for (;;) {
    size_t got = fread(chunk.data(), 1, kChunk, input);
    if (got == 0) {
      if (ferror(input)) result = Copied::read_failed;
      break;
    }
    // Tested before the write, and by subtraction so that no sum can overflow: with a limit of
    // 100000, a first chunk of 65536 leaves 34464.
    if (static_cast<long>(got) > limit - copied) {
      result = Copied::too_long;
      break;
    }
    copied += static_cast<long>(got);
    if (fwrite(chunk.data(), 1, got, copy) != got) {
      result = Copied::write_failed;
      break;
    }
  }
  if (result == Copied::done && (fflush(copy) != 0 || fseek(copy, 0, SEEK_SET) != 0))
    result = Copied::write_failed;
  return result;
}

}  // namespace

Copied regular_copy(FILE *input, long limit, FILE **object) {
  *object = NULL;
  struct stat status;
  if (fstat(fileno(input), &status) == 0 && S_ISREG(status.st_mode)) {
    *object = input;
    return Copied::done;
  }
  FILE *copy = scratch_file();
  if (copy == NULL) return Copied::write_failed;
  Copied result = copy_into(input, copy, limit);
  if (result == Copied::done) {
    *object = copy;
  } else {
    // fclose may change errno, which tells the caller the cause.
    int reason = errno;
    fclose(copy);
    errno = reason;
  }
  return result;
}
