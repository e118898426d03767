#include "tq5_output_target.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tq5_block_devices.h"
#include "tq5_buffer.h"
#include "tq5_literal.h"
#include "tq5_outcome.h"
#include "tq5_overwrite.h"

namespace {

// The most symbolic links followed to a target, as the kernel follows them.
const int kMostLinks = 40;

// Why a file is overwritten in place rather than replaced.
const char kOtherLinks[] = "has other hard links";
const char kMountPoint[] = "is a mount point";
const char kStickyDirectory[] = "cannot be replaced in its sticky directory";
const char kNoNewFile[] = "cannot be replaced: its directory takes no new file";
const char kAppendOnly[] = "cannot be replaced in its append-only directory";
const char kAccessNotKept[] = "has an access control list that a new file cannot keep";
const char kNoName[] = "has no name to be replaced by";
const char kBlockDevice[] = "is a block device";

// Whether two descriptions (by stat) are of the same file.
bool same_file(const struct stat &one, const struct stat &other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether `digits` is a descriptor's number, put into *fd.
bool descriptor_number(const char *digits, int *fd) {
  if (*digits == '\0' || strspn(digits, "0123456789") != strlen(digits) || strlen(digits) > 9) return false;
  *fd = atoi(digits);
  return true;
}

// Whether `path` names a descriptor: /dev/fd/N and the like, or
// /dev/stdin, /dev/stdout or /dev/stderr. Its number goes to *fd.
bool names_descriptor(const char *path, int *fd) {
  static const char *const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  static const Literal kDirectories[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"};
  for (int i = 0; i < 3; ++i) {
    if (strcmp(path, kStandard[i]) != 0) continue;
    *fd = i;
    return true;
  }
  for (const Literal &directory : kDirectories) {
    if (!starts_with(path, directory)) continue;
    return descriptor_number(path + directory.length, fd);
  }
  return false;
}

// The descriptor that the output `path` is written through: one it names,
// or standard output or standard error when it is the same file. -1 when
// there is none; -2, with errno, for a descriptor named that is not open.
int descriptor_of(const char *path) {
  int fd;
  if (names_descriptor(path, &fd)) {
    if (fcntl(fd, F_GETFL) != -1) return fd;
    errno = EBADF;
    return -2;
  }
  struct stat file, open_file;
  if (stat(path, &file) != 0) return -1;
  for (fd = STDOUT_FILENO; fd <= STDERR_FILENO; ++fd)
    if (fstat(fd, &open_file) == 0 && same_file(open_file, file)) return fd;
  return -1;
}

OutputWay refuse(OutputTarget *target, int error) {
  target->way = OutputWay::refused;
  target->error = error;
  return target->way;
}

// The target is written through the descriptor `fd`, which standard output
// is written through `standard_output` (-1: none), unless it is open for
// reading only.
OutputWay through_descriptor(OutputTarget *target, int fd, int standard_output) {
  int writer = fd == STDOUT_FILENO ? standard_output : fd;
  int flags = writer < 0 ? -1 : fcntl(writer, F_GETFL);
  if (flags != -1 && (flags & O_ACCMODE) == O_RDONLY) return refuse(target, EBADF);
  target->way = OutputWay::through_descriptor;
  target->descriptor = fd;
  return target->way;
}

// Opens, as a path-only descriptor in *directory, the directory of `path`
// (relative to `base` when `path` is), and copies its last part into
// `name`, of NAME_MAX + 1 bytes.
bool open_directory_of(int base, const char *path, int *directory, char *name) {
  const char *slash = strrchr(path, '/');
  const char *last = slash == NULL ? path : slash + 1;
  size_t length = strlen(last);
  if (length == 0) {
    errno = *path == '\0' ? ENOENT : EISDIR;
    return false;
  }
  if (length > NAME_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  memcpy(name, last, length + 1);
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  if (slash == NULL) {
    *directory = openat(base, ".", flags);
  } else if (slash == path) {
    *directory = open("/", flags);
  } else {
    char *part = strndup(path, static_cast<size_t>(slash - path));
    if (part == NULL) return false;
    *directory = openat(base, part, flags);
    free(part);
  }
  return *directory != -1;
}

// Follows the symbolic links from the target's directory and name, as
// opening it would, to the directory and name of the file it leads to,
// with `link` (empty until a link is met) to read them into. `exists`
// tells whether that is there; it is a regular file.
bool follow_links(OutputTarget *target, Buffer<char> *link) {
  for (int links = 0;; ++links) {
    if (fstatat(target->directory, target->name, &target->old, AT_SYMLINK_NOFOLLOW) != 0) {
      target->exists = false;
      return errno == ENOENT;
    }
    if (!S_ISLNK(target->old.st_mode)) {
      target->exists = true;
      if (S_ISREG(target->old.st_mode)) return true;
      errno = S_ISDIR(target->old.st_mode) ? EISDIR : EAGAIN;  // it changed since it was looked at
      return false;
    }
    if (links == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    if (link->empty() && !link->resize(PATH_MAX)) return false;
    ssize_t length = readlinkat(target->directory, target->name, link->data(), PATH_MAX);
    if (length < 0) return false;
    if (length == PATH_MAX) {
      errno = ENAMETOOLONG;
      return false;
    }
    (*link)[length] = '\0';
    int next;
    if (!open_directory_of(target->directory, link->data(), &next, target->name)) return false;
    close(target->directory);
    target->directory = next;
  }
}

// Finds the file at the end of `path` as opening it would (without a path
// longer than the system's limit, so that a deep working directory does not
// matter): its directory and name in the target.
bool find_file(const char *path, OutputTarget *target) {
  if (!open_directory_of(AT_FDCWD, path, &target->directory, target->name)) return false;
  Buffer<char> link;
  return follow_links(target, &link);
}

// Whether the target, found in its directory (`directory`), is mounted there
// (a file bound over another), which no rename can replace.
bool is_mount_point(const OutputTarget &target, const struct stat &directory) {
  if (target.old.st_dev != directory.st_dev) return true;
#if defined(STATX_ATTR_MOUNT_ROOT) && !defined(__EMSCRIPTEN__)
  // A file bound from the same file system has the same device.
  struct statx file;
  if (statx(target.directory, target.name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &file) == 0 &&
      (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
  return false;
}

// Whether the target's directory refuses the user a new file, as far as
// asking tells (making one may still be refused, for other reasons).
bool takes_no_new_file(const OutputTarget &target) {
#ifdef AT_EACCESS
  return faccessat(target.directory, ".", W_OK | X_OK, AT_EACCESS) != 0 && errno == EACCES;
#else
  (void)target;
  return false;
#endif
}

// Whether the target's directory is append-only (chattr +a): it takes new
// files, but no name made in it can be removed or renamed over.
bool is_append_only(const OutputTarget &target) {
#if defined(STATX_ATTR_APPEND) && !defined(__EMSCRIPTEN__)
  struct statx directory;
  return statx(target.directory, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &directory) == 0 &&
         (directory.stx_attributes_mask & STATX_ATTR_APPEND) &&
         (directory.stx_attributes & STATX_ATTR_APPEND);
#else
  (void)target;
  return false;
#endif
}

// How far the system refuses opening to write a file that another user
// left in a sticky directory anyone may write (fs.protected_regular): 0
// not at all, 1 in a directory anyone may write, 2 also in one its group
// may write.
int protected_regular_level() {
  char text[8] = "";
  int fd = open("/proc/sys/fs/protected_regular", O_RDONLY | O_CLOEXEC);
  if (fd == -1) return 0;
  ssize_t got = read(fd, text, sizeof text - 1);
  close_quietly(&fd);
  return got > 0 ? atoi(text) : 0;
}

// Whether the system would refuse the user's shell opening the old file of
// the target to write it, as it refuses a file that someone other than the
// user and the directory's owner planted in a sticky directory that others
// may write, when fs.protected_regular says so.
bool is_protected(const OutputTarget &target, const struct stat &directory, uid_t user) {
  if (!(directory.st_mode & S_ISVTX) || target.old.st_uid == directory.st_uid || target.old.st_uid == user)
    return false;
  if (!(directory.st_mode & (S_IWOTH | S_IWGRP))) return false;
  int level = protected_regular_level();
  return (directory.st_mode & S_IWOTH) ? level >= 1 : level >= 2;
}

// The target will be overwritten in place, for the reason `why`, unless its
// file system cannot reserve the space for it.
OutputWay overwrite_instead(OutputTarget *target, const char *why) {
  target->why = why;
  if (cannot_reserve(target->file)) return refuse(target, errno);
  target->way = OutputWay::overwritten_in_place;
  return target->way;
}

// The number N of a descriptor's link /proc/P/fd/N (P a process or a
// task of one), or -1 for any other path.
int proc_descriptor(const char *path) {
  static const Literal kProc = "/proc/", kDescriptors = "/fd/";
  if (!starts_with(path, kProc)) return -1;
  const char *descriptors = strstr(path + kProc.length, kDescriptors.text);
  int number;
  if (descriptors == NULL || !descriptor_number(descriptors + kDescriptors.length, &number)) return -1;
  return number;
}

// Decides for a path that leads to a regular file with no name (deleted,
// or never named), which only a descriptor's link in /proc reaches: written
// through the program's own descriptor of that number when that is this
// file and open for writing; else opened by the path and overwritten in
// place. Never by the link's text, which names no file ("x (deleted)").
OutputWay reached_by_descriptor(const char *path, const struct stat &file, int standard_output,
                                OutputTarget *target) {
  int fd = proc_descriptor(path);
  struct stat open_file;
  int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
  if (flags != -1 && (flags & O_ACCMODE) != O_RDONLY && fstat(fd, &open_file) == 0 &&
      same_file(open_file, file))
    return through_descriptor(target, fd, standard_output);
  target->file = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (target->file == -1 || fstat(target->file, &target->old) != 0) return refuse(target, errno);
  if (!S_ISREG(target->old.st_mode) || !same_file(target->old, file)) return refuse(target, EAGAIN);
  target->exists = true;
  return overwrite_instead(target, kNoName);
}

// Decides for a regular file, or one to be made; `file` is what the path
// leads to as opening it would follow it, when it is there (null when not).
OutputWay regular_file(const char *path, const struct stat *file, int standard_output, OutputTarget *target) {
  if (file != NULL && file->st_nlink == 0) return reached_by_descriptor(path, *file, standard_output, target);
  if (!find_file(path, target)) return refuse(target, errno);
  const bool append_only = is_append_only(*target);
  if (target->exists) {
    target->file = openat(target->directory, target->name, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    struct stat directory;
    if (target->file == -1 || fstat(target->file, &target->old) != 0 ||
        fstat(target->directory, &directory) != 0)
      return refuse(target, errno);
    uid_t user = geteuid();
    if (is_protected(*target, directory, user)) return refuse(target, EACCES);
    if (target->old.st_nlink > 1) return overwrite_instead(target, kOtherLinks);
    if (is_mount_point(*target, directory)) return overwrite_instead(target, kMountPoint);
    if ((directory.st_mode & S_ISVTX) && target->old.st_uid != user && directory.st_uid != user)
      return overwrite_instead(target, kStickyDirectory);
    if (append_only) return overwrite_instead(target, kAppendOnly);
  }
  target->way = OutputWay::replaced;
  if (takes_no_new_file(*target)) return no_new_file_taken(target, EACCES);
  target->one_step = append_only;
  return target->way;
}

// Decides for a block device: overwritten in place from its start, once the
// whole content is known to fit.
OutputWay block_device(const char *path, OutputTarget *target) {
  target->file = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (target->file == -1 || fstat(target->file, &target->old) != 0) return refuse(target, errno);
  if (!S_ISBLK(target->old.st_mode)) return refuse(target, EAGAIN);  // it changed since it was looked at
  target->exists = true;
  return overwrite_instead(target, kBlockDevice);
}

}  // namespace

OutputWay find_output_target(const char *path, int standard_output, OutputTarget *target) {
  *target = OutputTarget();
  if (strcmp(path, "-") == 0) return through_descriptor(target, STDOUT_FILENO, standard_output);
  int fd = descriptor_of(path);
  if (fd >= 0) return through_descriptor(target, fd, standard_output);
  if (fd == -2) return refuse(target, errno);
  struct stat status;
  if (stat(path, &status) != 0) {
    if (errno != ENOENT) return refuse(target, errno);
    return regular_file(path, NULL, standard_output, target);
  }
  if (S_ISDIR(status.st_mode)) return refuse(target, EISDIR);
  if (S_ISBLK(status.st_mode)) return block_device(path, target);
  if (!S_ISREG(status.st_mode)) {
    target->way = OutputWay::written_directly;
    return target->way;
  }
  return regular_file(path, &status, standard_output, target);
}

OutputWay no_new_file_taken(OutputTarget *target, int error) {
  if (!target->exists) return refuse(target, error);
  return overwrite_instead(target, kNoNewFile);
}

OutputWay access_not_kept(OutputTarget *target) { return overwrite_instead(target, kAccessNotKept); }

void release_output_target(OutputTarget *target) {
  close_quietly(&target->file);
  close_quietly(&target->directory);
}

bool output_is_an_input(const char *path, char *const *inputs, int count) {
  struct stat output;
  bool standard = strcmp(path, "-") == 0;
  if (standard ? fstat(STDOUT_FILENO, &output) != 0 : stat(path, &output) != 0) return false;
  if (!S_ISREG(output.st_mode) && !S_ISBLK(output.st_mode)) return false;
  for (int i = 0; i < count; ++i) {
    struct stat input;
    bool read = strcmp(inputs[i], "-") == 0 ? fstat(STDIN_FILENO, &input) == 0 : stat(inputs[i], &input) == 0;
    if (read && writing_changes(output, input)) return true;
  }
  return false;
}
