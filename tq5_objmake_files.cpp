/*
 * Reads and writes whole files through POSIX descriptors. Writing first finds out what the path
 * leads to: a new or regular file is built as a temporary file and renamed into place, while a
 * device or pipe is opened and written directly. Failures come back as false with a reason made
 * from errno, so the reason must be built before any cleanup call can change errno.
 */
#include "tq5_objmake_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool failed(std::string &reason, const char *what) {
  reason = std::string(what) + ": " + std::strerror(errno);
  return false;
}

// Writes all of `bytes` to the descriptor `fd`.
bool write_all(int fd, const std::string &bytes) {
  // write may take fewer bytes than asked, so the loop goes on from what is done.
  for (size_t done = 0; done < bytes.size();) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// The permissions a new file gets: what the umask leaves of 0666.
mode_t new_file_mode() {
  // umask can only be read by setting it, hence the second call that restores it. A mask of 022
  // gives 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes a complete new file beside `target` and puts it in its place.
bool replace_file(const std::string &target, mode_t mode, const std::string &bytes, std::string &reason) {
  // The temporary file shares the target's directory because rename cannot cross file systems:
  // out/a.obj gives out/.tq5_objmake.XXXXXX.
  size_t slash = target.rfind('/');
  std::string temporary =
      (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".tq5_objmake.XXXXXX";
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) return failed(reason, "cannot write");
  // mkstemp gives access to the owner alone, so the wanted mode is set before the rename.
  bool written = write_all(fd, bytes) && fchmod(fd, mode) == 0;
  // close stands first in the condition so that it runs even after a failed write.
  written = close(fd) == 0 && written;
  if (written && rename(temporary.c_str(), target.c_str()) == 0) return true;
  failed(reason, "cannot write");
  unlink(temporary.c_str());
  return false;
}

}  // namespace

std::string shown_name(const std::string &path, bool output) {
  if (path != "-") return path;
  return output ? "standard output" : "standard input";
}

bool read_whole_file(const std::string &path, std::string &bytes, std::string &reason) {
  int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY);
  if (fd < 0) return failed(reason, "cannot open");
  bytes.clear();
  char chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed(reason, "cannot read");
      if (fd != STDIN_FILENO) close(fd);
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(got));
  }
  if (fd != STDIN_FILENO) close(fd);
  return true;
}

bool write_whole_file(const std::string &path, const std::string &bytes, std::string &reason) {
  if (path == "-") return write_all(STDOUT_FILENO, bytes) || failed(reason, "cannot write");
  char resolved[PATH_MAX];
  struct stat status;
  // realpath follows links, so the file a link leads to is replaced and the link itself stays.
  if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &status) != 0)
    return replace_file(path, new_file_mode(), bytes, reason);  // a new file
  if (S_ISREG(status.st_mode)) return replace_file(resolved, status.st_mode & 07777, bytes, reason);
  // A device or a pipe is written as it is.
  int fd = open(resolved, O_WRONLY | O_TRUNC);
  if (fd < 0) return failed(reason, "cannot write");
  bool written = write_all(fd, bytes);
  written = close(fd) == 0 && written;
  return written || failed(reason, "cannot write");
}
