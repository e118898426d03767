#include "tq5_objmake_copy.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t kChunk = 65536;

// A new file in `directory` that has no name: made so where the file system
// allows, otherwise named and removed at once. -1, with errno, on failure.
int anonymous_file(const char *directory) {
#ifdef O_TMPFILE
  int fd = open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Other errors than these say that the directory itself cannot be used.
  if (fd != -1 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#else
  int fd;
#endif
  size_t size = strlen(directory) + sizeof "/.tq5_objmake.XXXXXX";
  char *path = static_cast<char *>(malloc(size));
  if (path == NULL) return -1;
  snprintf(path, size, "%s/.tq5_objmake.XXXXXX", directory);
  fd = mkstemp(path);
  if (fd != -1) unlink(path);
  int reason = errno;
  free(path);
  errno = reason;
  return fd;
}

bool write_all(int fd, const char *bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    ssize_t wrote = write(fd, bytes + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Copies the rest of `input` to `fd`, at most `limit` bytes.
Copied copy_into(FILE *input, int fd, long limit) {
  char *chunk = static_cast<char *>(malloc(kChunk));
  if (chunk == NULL) return Copied::write_failed;
  Copied result = Copied::done;
  long copied = 0;
  for (;;) {
    size_t got = fread(chunk, 1, kChunk, input);
    if (got == 0) {
      if (ferror(input)) result = Copied::read_failed;
      break;
    }
    if (static_cast<long>(got) > limit - copied) {
      result = Copied::too_long;
      break;
    }
    copied += static_cast<long>(got);
    if (!write_all(fd, chunk, got)) {
      result = Copied::write_failed;
      break;
    }
  }
  int reason = errno;
  free(chunk);
  errno = reason;
  return result;
}

}  // namespace

const char *copy_directory(void) {
  const char *directory = getenv("TMPDIR");
  return directory != NULL && directory[0] != '\0' ? directory : "/tmp";
}

Copied regular_copy(FILE *input, long limit, FILE **object) {
  *object = NULL;
  struct stat status;
  if (fstat(fileno(input), &status) == 0 && S_ISREG(status.st_mode)) {
    *object = input;
    return Copied::done;
  }
  int fd = anonymous_file(copy_directory());
  if (fd == -1) return Copied::write_failed;
  Copied result = copy_into(input, fd, limit);
  if (result == Copied::done && lseek(fd, 0, SEEK_SET) != 0) result = Copied::write_failed;
  if (result == Copied::done && (*object = fdopen(fd, "rb")) == NULL) result = Copied::write_failed;
  if (result != Copied::done) {
    int reason = errno;
    close(fd);
    errno = reason;
  }
  return result;
}
