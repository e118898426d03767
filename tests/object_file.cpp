/*
 * Makes object files for tests as nameless temporary files and counts the open descriptors of the
 * process; what the system refuses is thrown as std::runtime_error.
 */
#include "object_file.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tq5_loader.h"

FILE *open_object(const Bytes &bytes) {
  char name[] = "/tmp/tq5_objectXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("no temporary object file");
  bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  FILE *file = written ? open_file(name) : nullptr;
  // An open file outlives its name, and a failed one leaves nothing in /tmp either.
  unlink(name);
  if (file == nullptr) throw std::runtime_error("temporary object file not written or opened");
  return file;
}

Bytes text_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes operator+(Bytes left, const Bytes &right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

int open_descriptors() {
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) throw std::runtime_error("no /proc/self/fd");
  // Includes the entries . and .. and the descriptor of `dir` itself, so only the difference
  // between two counts tells anything.
  int count = 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}
