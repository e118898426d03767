#include "tq5_block_devices.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tq5_buffer.h"
#include "tq5_outcome.h"

namespace {

// Reads the text of the file `below` in the directory of the block device
// `device` in /sys into `text` (of `size` bytes), without its last newline.
bool read_device_file(dev_t device, const char *below, char *text, size_t size) {
  char path[sizeof "/sys/dev/block/4294967295:4294967295/" + 32];
  snprintf(path, sizeof path, "/sys/dev/block/%u:%u/%s", major(device), minor(device), below);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1) return false;
  ssize_t got = read(fd, text, size - 1);
  close_quietly(&fd);
  if (got <= 0) return false;
  if (text[got - 1] == '\n') --got;
  text[got] = '\0';
  return true;
}

// The disk that the block device `device` is a partition of, or `device`
// itself when it is none.
dev_t whole_disk(dev_t device) {
  char text[32];
  unsigned disk_major, disk_minor;
  if (major(device) == 0 || !read_device_file(device, "partition", text, sizeof text) ||
      !read_device_file(device, "../dev", text, sizeof text) ||
      sscanf(text, "%u:%u", &disk_major, &disk_minor) != 2)
    return device;
  return makedev(disk_major, disk_minor);
}

// Whether the block devices `one` and `other` hold some of the same bytes:
// the same device, or a disk and one of its partitions.
bool overlap(dev_t one, dev_t other) {
  return one == other || whole_disk(one) == other || whole_disk(other) == one;
}

// Whether the block device `device` is a loop device, or a partition of
// one, backed by the file that `file` describes.
bool backed_by(dev_t device, const struct stat &file) {
  if (!S_ISREG(file.st_mode) || major(device) == 0) return false;
  Buffer<char> path;
  struct stat backing;
  return path.resize(PATH_MAX + 1) &&
         read_device_file(whole_disk(device), "loop/backing_file", path.data(), path.size()) &&
         stat(path.data(), &backing) == 0 && backing.st_dev == file.st_dev && backing.st_ino == file.st_ino;
}

}  // namespace

bool writing_changes(const struct stat &output, const struct stat &input) {
  if (output.st_dev == input.st_dev && output.st_ino == input.st_ino) return true;
  if (S_ISBLK(output.st_mode)) {
    if (S_ISBLK(input.st_mode)) return overlap(output.st_rdev, input.st_rdev);
    return overlap(output.st_rdev, input.st_dev) || backed_by(output.st_rdev, input);
  }
  return S_ISBLK(input.st_mode) && backed_by(input.st_rdev, output);
}
