#include "tq5_python_reading.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "tq5_loader.h"

namespace {

const size_t kPiece = 65536;
// How long a read waits for a file that has nothing yet before it asks again.
const int kWaitMilliseconds = 20;

// What a stream reads: a file (its descriptor) or bytes.
struct Source {
  int fd = -1;
  bool waits = false;  // a file that may have nothing yet: any but a regular file
  const char *data = nullptr;
  size_t size = 0, at = 0;
  Interruption interruption;

  bool stop(bool signalled) const {
    return interruption.requested != nullptr && interruption.requested(interruption.context, signalled);
  }
};

ssize_t read_file(const Source &source, char *buffer, size_t size) {
  bool signalled = false;
  for (;;) {
    if (source.stop(signalled)) {
      errno = EINTR;
      return -1;
    }
    signalled = false;
    if (source.waits) {
      struct pollfd ready = {source.fd, POLLIN, 0};
      int got = poll(&ready, 1, kWaitMilliseconds);
      if (got == 0) continue;
      if (got < 0) {
        if (errno != EINTR) return -1;
        signalled = true;
        continue;
      }
    }
    ssize_t got = read(source.fd, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR)
      signalled = true;
    else if (errno != EAGAIN && errno != EWOULDBLOCK)
      return -1;
  }
}

ssize_t read_source(void *cookie, char *buffer, size_t size) {
  Source *source = static_cast<Source *>(cookie);
  if (source->fd >= 0) return read_file(*source, buffer, size);
  if (source->stop(false)) {
    errno = EINTR;
    return -1;
  }
  size_t left = source->size - source->at;
  size_t taken = size < left ? size : left;
  memcpy(buffer, source->data + source->at, taken);
  source->at += taken;
  return static_cast<ssize_t>(taken);
}

// A file's position is its descriptor's (a pipe or a terminal has none, as
// a stream of its own would not); bytes have theirs.
int seek_source(void *cookie, off64_t *position, int whence) {
  Source *source = static_cast<Source *>(cookie);
  if (source->fd >= 0) {
    off64_t at = lseek64(source->fd, *position, whence);
    if (at < 0) return -1;
    *position = at;
    return 0;
  }
  long long base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<long long>(source->at)
                                        : static_cast<long long>(source->size);
  long long at = base + *position;
  if (at < 0 || at > static_cast<long long>(source->size)) {
    errno = EINVAL;
    return -1;
  }
  source->at = static_cast<size_t>(at);
  *position = at;
  return 0;
}

int close_source(void *cookie) {
  Source *source = static_cast<Source *>(cookie);
  int closed = source->fd >= 0 ? close(source->fd) : 0;
  delete source;
  return closed;
}

// The stream of `source`, which it owns from then on; null (the source
// closed and gone) when none can be made.
FILE *stream_of(Source *source) {
  cookie_io_functions_t functions = {read_source, nullptr, seek_source, close_source};
  FILE *stream = fopencookie(source, "rb", functions);
  if (stream == nullptr) {
    int why = errno;
    close_source(source);
    errno = why;
    return nullptr;
  }
  if (setvbuf(stream, nullptr, _IOFBF, kPiece) != 0) {
    fclose(stream);
    errno = ENOMEM;
    return nullptr;
  }
  return stream;
}

}  // namespace

FILE *open_interruptible(const char *path, const Interruption &interruption, long long *bytes) {
  *bytes = -1;
  int fd;
  do fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // The loader's own open says why, as it does in the programs (or, should
    // the file have come meanwhile, opens it).
    FILE *opened = open_file(path);
    if (opened == nullptr) return nullptr;
    fd = fcntl(fileno(opened), F_DUPFD_CLOEXEC, 0);
    int why = errno;
    fclose(opened);
    if (fd < 0) {
      errno = why;
      return nullptr;
    }
  }
  Source *source = new (std::nothrow) Source;
  struct stat status;
  if (source == nullptr || fstat(fd, &status) != 0) {
    int why = source == nullptr ? ENOMEM : errno;
    delete source;
    close(fd);
    errno = why;
    return nullptr;
  }
  source->fd = fd;
  source->waits = !S_ISREG(status.st_mode);
  source->interruption = interruption;
  if (S_ISREG(status.st_mode)) *bytes = static_cast<long long>(status.st_size);
  return stream_of(source);
}

FILE *open_bytes(const char *data, size_t size, const Interruption &interruption) {
  Source *source = new (std::nothrow) Source;
  if (source == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  source->data = data;
  source->size = size;
  source->interruption = interruption;
  return stream_of(source);
}
