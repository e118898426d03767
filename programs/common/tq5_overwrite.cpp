#include "tq5_overwrite.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef __EMSCRIPTEN__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "tq5_buffer.h"
#include "tq5_fatal_signals.h"
#include "tq5_outcome.h"
#include "tq5_streams.h"

namespace {

// The bytes a copy moves at a time, in a block of the heap: a program may
// run on a small stack.
const size_t kChunk = 65536;

// Where a copy writes: a descriptor, or when it is -1 a stream.
struct Sink {
  int fd;
  FILE *stream;
  bool put(const char *bytes, size_t size) const {
    if (fd == -1) return fwrite(bytes, 1, size, stream) == size;
    for (size_t done = 0; done < size;) {
      ssize_t wrote = write(fd, bytes + done, size - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return false;
      done += static_cast<size_t>(wrote);
    }
    return true;
  }
};

// The copy loop: the whole of `from`, read from its start, into `to`,
// through `chunk` (kChunk bytes).
bool copy_from_start(FILE *from, const Sink &to, char *chunk) {
  if (fseek(from, 0, SEEK_SET) != 0) return false;
  size_t got;
  while ((got = fread(chunk, 1, kChunk, from)) > 0)
    if (!to.put(chunk, got)) return false;
  return !ferror(from);
}

// Reserves the space for the first `size` bytes of the file, without
// changing its size or any of its bytes.
bool reserved(int fd, off_t size) {
#ifdef __EMSCRIPTEN__  // whose file system has no such call, and no other writer
  (void)fd;
  (void)size;
  return true;
#else
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0;
#endif
}

// Whether the file `fd` is a block device.
bool is_block_device(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISBLK(status.st_mode);
}

// Whether the block device `fd` holds at least `size` bytes; ENOSPC when it
// is smaller.
bool device_holds(int fd, off_t size) {
#ifdef __EMSCRIPTEN__
  (void)fd;
  (void)size;
  return true;
#else
  unsigned long long bytes = 0;
  if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) return false;
  if (static_cast<unsigned long long>(size) <= bytes) return true;
  errno = ENOSPC;
  return false;
#endif
}

// Whether a file of `size` bytes is past the process's limit on file sizes.
bool past_size_limit(off_t size) {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         static_cast<rlim_t>(size) > limit.rlim_cur;
}

}  // namespace

bool cannot_reserve(int fd) {
  // Reserving the first byte of the file (often a block it has) tells
  // whether the file system can.
  return !is_block_device(fd) && !reserved(fd, 1) && (errno == EOPNOTSUPP || errno == ENOSYS);
}

bool overwrite_in_place(int fd, FILE *content, off_t size) {
  if (size < 0) {
    errno = EINVAL;
    return false;
  }
  if (past_size_limit(size)) {
    errno = EFBIG;
    return false;
  }
  Buffer<char> chunk;
  if (!chunk.resize(kChunk)) return false;
  const bool device = is_block_device(fd);
  Outcome copied;
  if (device)
    copied.check(device_holds(fd, size));
  else if (size > 0)
    copied.check(reserved(fd, size));
  if (copied.ok) {
    sigset_t saved = hold_signals();
    copied.check(lseek(fd, 0, SEEK_SET) == 0);
    if (copied.ok) copied.check(copy_from_start(content, Sink{fd, NULL}, chunk.data()));
    if (copied.ok && !device) copied.check(ftruncate(fd, size) == 0);
    if (copied.ok) copied.check(synced(fd));
    release_signals(&saved);
  }
  return copied.result();
}

bool copy_whole(FILE *from, FILE *to) {
  int fd = fileno(to);
  if (fd >= 0 && !flushed(to)) return false;
  Buffer<char> chunk;
  if (!chunk.resize(kChunk)) return false;
  return copy_from_start(from, Sink{fd >= 0 ? fd : -1, to}, chunk.data());
}

bool synced(int fd) { return fsync(fd) == 0 || errno == EINVAL; }
