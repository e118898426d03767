#include "tq5_temporary.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "tq5_fatal_signals.h"
#include "tq5_literal.h"
#include "tq5_outcome.h"

// Files without a name until linked into a directory (O_TMPFILE), where the
// system has them; WebAssembly's file system has neither them nor signals.
#if defined(O_TMPFILE) && defined(AT_EMPTY_PATH) && !defined(__EMSCRIPTEN__)
#define TQ5_UNNAMED_FILES 1
#endif

namespace {

const Literal kNamePrefix = ".tq5_output.";

// How many names are tried before a temporary file is given up.
const int kNameTries = 100;

// The names that one making of a file tries in turn, each different.
struct Names {
  unsigned long long state;
  Names() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^
            (static_cast<unsigned long long>(now.tv_sec) << 30) ^ static_cast<unsigned long long>(getpid());
  }
  // Writes the next name into `name`: the prefix and six letters or digits.
  void next(char *name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const size_t letters = sizeof kLetters - 1;
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    unsigned long long bits = state >> 16;
    memcpy(name, kNamePrefix.text, kNamePrefix.length);
    for (size_t i = kNamePrefix.length; i < kTemporaryNameSize - 1; ++i, bits /= letters)
      name[i] = kLetters[bits % letters];
    name[kTemporaryNameSize - 1] = '\0';
  }
};

// Makes a file with a new name in `directory`, for reading and writing,
// readable by its owner alone. Its descriptor, or -1 with `name` empty.
int make_named_file(int directory, char *name) {
  Names names;
  int fd = -1;
  for (int tries = 0; tries < kNameTries && fd == -1; ++tries) {
    names.next(name);
    fd = openat(directory, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd == -1 && errno != EEXIST) break;
  }
  if (fd == -1) name[0] = '\0';
  return fd;
}

#ifdef TQ5_UNNAMED_FILES
// Whether the error of O_TMPFILE says that the file system (or the kernel)
// has no unnamed files.
bool without_unnamed_files(int reason) {
  return reason == EOPNOTSUPP || reason == EISDIR || reason == EINVAL;
}

// The path by which an unnamed file is linked into its directory.
void descriptor_path(int fd, char *path, size_t size) { snprintf(path, size, "/proc/self/fd/%d", fd); }
const size_t kDescriptorPathSize = sizeof "/proc/self/fd/-2147483648";

// An unnamed file in `directory`, or -1 (errno EOPNOTSUPP where there is
// none, or no way to link one in: /proc is not there).
int make_unnamed_file(int directory) {
  int fd = openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd == -1) return -1;
  char path[kDescriptorPathSize];
  descriptor_path(fd, path, sizeof path);
  struct stat by_path, by_descriptor;
  if (stat(path, &by_path) == 0 && fstat(fd, &by_descriptor) == 0 && by_path.st_ino == by_descriptor.st_ino)
    return fd;
  close(fd);
  errno = EOPNOTSUPP;
  return -1;
}

// Links the unnamed file `fd`, by its path `path`, to `name` in `directory`.
int link_unnamed(int fd, const char *path, int directory, const char *name) {
  if (linkat(AT_FDCWD, path, directory, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc, a process with the privilege links it by its descriptor.
  if (errno != ENOENT) return -1;
  return linkat(fd, "", directory, name, AT_EMPTY_PATH);
}

// Puts the complete unnamed file `fd` in the place of `target`: linked to
// it when it is not there; else given a name in its directory and renamed
// over it, with the signals held back in between so that no name is left
// behind.
bool link_and_rename(Temporary *temporary, int fd, const char *target) {
  sigset_t saved = hold_signals();
  char path[kDescriptorPathSize];
  descriptor_path(fd, path, sizeof path);
  Outcome placed;
  placed.check(link_unnamed(fd, path, temporary->directory, target) == 0);
  if (!placed.ok && errno == EEXIST && !temporary->one_step) {
    placed = Outcome();
    Names names;
    int linked = -1;
    for (int tries = 0; tries < kNameTries && linked != 0; ++tries) {
      names.next(temporary->name);
      linked = link_unnamed(fd, path, temporary->directory, temporary->name);
      if (linked != 0 && errno != EEXIST) break;
    }
    placed.check(linked == 0);
    if (placed.ok)
      placed.check(renameat(temporary->directory, temporary->name, temporary->directory, target) == 0);
    if (linked == 0 && !placed.ok) unlinkat(temporary->directory, temporary->name, 0);
  }
  temporary->name[0] = '\0';
  release_signals(&saved);
  return placed.result();
}
#endif

// Makes a named temporary file in `directory`, entered in the handler's
// table as it is made. Its descriptor, or -1.
int make_named_temporary(int directory, Temporary *temporary) {
  sigset_t saved = hold_signals();
  int fd = make_named_file(directory, temporary->name);
  if (fd != -1) {
    temporary->entry = remove_at_fatal_signal(directory, temporary->name);
    if (temporary->entry == -1) {
      int full = errno;
      unlinkat(directory, temporary->name, 0);
      close_quietly(&fd);
      temporary->name[0] = '\0';
      errno = full;
    }
  }
  int reason = errno;
  release_signals(&saved);
  errno = reason;
  return fd;
}

// The permissions a new file gets: what the umask leaves of 0666.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Gives the new file the old one's owner and group, or its group alone, as
// far as the process may set them.
void keep_owner(int fd, const struct stat &old) {
  bool kept = fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  (void)kept;  // what the process may not give away stays the user's own
}

}  // namespace

int make_temporary(int directory, TemporaryKind kind, const struct stat *old, Temporary *temporary) {
  *temporary = Temporary();
  temporary->directory = directory;
  int fd = -1;
  temporary->one_step = kind == TemporaryKind::unnamed_only;
#ifdef TQ5_UNNAMED_FILES
  if (kind != TemporaryKind::named) {
    fd = make_unnamed_file(directory);
    if (fd == -1 && !without_unnamed_files(errno)) return -1;
  }
#endif
  if (fd == -1 && temporary->one_step) {
    errno = EPERM;  // a name made there would stay
    return -1;
  }
  if (fd == -1) fd = make_named_temporary(directory, temporary);
  if (fd == -1) return -1;
  // The owner first: changing it may clear the set-id bits of the mode.
  if (old != NULL) keep_owner(fd, *old);
  if (fchmod(fd, old != NULL ? old->st_mode & 07777 : new_file_mode()) == 0) return fd;
  close_quietly(&fd);
  remove_temporary(temporary);
  return -1;
}

bool put_in_place(Temporary *temporary, int fd, const char *target) {
  if (!temporary_is_named(temporary)) {
#ifdef TQ5_UNNAMED_FILES
    return link_and_rename(temporary, fd, target);
#else
    (void)fd;
    errno = EINVAL;  // only named files are made here
    return false;
#endif
  }
  sigset_t saved = hold_signals();
  Outcome renamed;
  renamed.check(renameat(temporary->directory, temporary->name, temporary->directory, target) == 0);
  if (!renamed.ok) unlinkat(temporary->directory, temporary->name, 0);
  forget_at_fatal_signal(temporary->entry);
  temporary->entry = -1;
  temporary->name[0] = '\0';
  release_signals(&saved);
  return renamed.result();
}

void remove_temporary(Temporary *temporary) {
  if (!temporary_is_named(temporary)) return;
  sigset_t saved = hold_signals();
  unlinkat(temporary->directory, temporary->name, 0);
  forget_at_fatal_signal(temporary->entry);
  temporary->entry = -1;
  temporary->name[0] = '\0';
  release_signals(&saved);
}

const char *scratch_directory(void) {
  const char *directory = getenv("TMPDIR");
  return directory != NULL && *directory != '\0' ? directory : "/tmp";
}

FILE *scratch_file(void) {
  int directory = open(scratch_directory(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory == -1) return NULL;
  int fd = -1;
#ifdef TQ5_UNNAMED_FILES
  fd = make_unnamed_file(directory);
  if (fd == -1 && !without_unnamed_files(errno)) {
    close_quietly(&directory);
    return NULL;
  }
#endif
  if (fd == -1) {
    // Named only for as long as no signal can come.
    char name[kTemporaryNameSize];
    sigset_t saved = hold_signals();
    fd = make_named_file(directory, name);
    if (fd != -1) unlinkat(directory, name, 0);
    int reason = errno;
    release_signals(&saved);
    errno = reason;
  }
  close_quietly(&directory);
  if (fd == -1) return NULL;
  FILE *file = fdopen(fd, "w+");
  if (file == NULL) close_quietly(&fd);
  return file;
}
