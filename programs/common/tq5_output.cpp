#include "tq5_output.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "tq5_streams.h"

OutputTesting output_testing;

// Files without a name until linked into a directory (O_TMPFILE), where the
// system has them; WebAssembly's file system has neither them nor signals.
#if defined(O_TMPFILE) && defined(AT_EMPTY_PATH) && !defined(__EMSCRIPTEN__)
#define TQ5_UNNAMED_FILES 1
#endif

namespace {

// The most symbolic links followed to a target, as the kernel follows them.
const int kMostLinks = 40;

// What the signal handler needs: the outputs whose temporary files have
// names, removed should a signal end the program before they take their
// places; and the actions it stands in for.
OutputFile *volatile named_outputs[kOutputsAtOnce];
struct sigaction saved_actions[NSIG];
bool replaced_actions[NSIG];

// Whether the default action of the signal ends the program.
bool ends_program(int number) {
  static const int kEnding[] = {
      SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
      SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPOLL
      SIGPOLL,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
  };
  for (int ending : kEnding)
    if (number == ending) return true;
#if defined(SIGRTMIN) && !defined(__EMSCRIPTEN__)
  if (number >= SIGRTMIN && number <= SIGRTMAX) return true;
#endif
  return false;
}

void remove_and_die(int signal_number) {
  for (OutputFile *volatile &output : named_outputs)
    if (output != NULL) unlinkat(output->directory, output->temporary, 0);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Holds back every signal that can be blocked, and returns the mask to
// restore with release_signals.
sigset_t hold_signals() {
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved);
  return saved;
}

void release_signals(const sigset_t &saved) { sigprocmask(SIG_SETMASK, &saved, NULL); }

// The number of temporaries the handler watches.
size_t watched() {
  size_t count = 0;
  for (OutputFile *volatile &output : named_outputs) count += output != NULL;
  return count;
}

// The handler takes every signal that would end the program as it stands,
// or gives them back as they were.
void watch_signals(bool watch) {
  struct sigaction removing = {};
  removing.sa_handler = remove_and_die;
  sigfillset(&removing.sa_mask);
  for (int number = 1; number < NSIG; ++number) {
    if (!ends_program(number)) continue;
    if (!watch) {
      if (replaced_actions[number]) sigaction(number, &saved_actions[number], NULL);
      replaced_actions[number] = false;
      continue;
    }
    replaced_actions[number] = sigaction(number, NULL, &saved_actions[number]) == 0 &&
                               !(saved_actions[number].sa_flags & SA_SIGINFO) &&
                               saved_actions[number].sa_handler == SIG_DFL &&
                               sigaction(number, &removing, NULL) == 0;
  }
}

// Writes into `name` a name for a temporary file, ".tq5_output." and six
// letters or digits, different at each call.
void temporary_name(char *name) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long state;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  state = state * 6364136223846793005ULL + 1442695040888963407ULL +
          static_cast<unsigned long long>(now.tv_nsec) + static_cast<unsigned long long>(getpid());
  unsigned long long bits = state >> 16;
  memcpy(name, ".tq5_output.", 12);
  for (int i = 0; i < 6; ++i, bits /= sizeof kLetters - 1)
    name[12 + i] = kLetters[bits % (sizeof kLetters - 1)];
  name[18] = '\0';
}

// Makes a file named as temporary_name() says in `directory`, for reading
// and writing, readable by its owner alone. Its descriptor, or -1.
int make_named_file(int directory, char *name) {
  int fd = -1;
  for (int tries = 0; tries < 100 && fd == -1; ++tries) {
    temporary_name(name);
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

// An unnamed file in `directory`, or -1 (errno EOPNOTSUPP where there is
// none, or no way to link one in: /proc is not there).
int make_unnamed_file(int directory) {
  if (output_testing.named_temporaries) {
    errno = EOPNOTSUPP;
    return -1;
  }
  int fd = openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd == -1) return -1;
  char path[32];
  descriptor_path(fd, path, sizeof path);
  struct stat by_path, by_descriptor;
  if (stat(path, &by_path) == 0 && fstat(fd, &by_descriptor) == 0 && by_path.st_ino == by_descriptor.st_ino)
    return fd;
  close(fd);
  errno = EOPNOTSUPP;
  return -1;
}
#endif

// Makes the output's temporary file in its target's directory: an unnamed
// one, or one with a name that the handler removes should a signal whose
// default action ends the program come. Returns its descriptor, or -1.
int make_temporary(OutputFile *output) {
  output->temporary[0] = '\0';
#ifdef TQ5_UNNAMED_FILES
  int unnamed = make_unnamed_file(output->directory);
  if (unnamed != -1 || !without_unnamed_files(errno)) return unnamed;
#endif
  sigset_t saved = hold_signals();
  OutputFile *volatile *slot = NULL;
  for (OutputFile *volatile &watched_output : named_outputs)
    if (watched_output == NULL && slot == NULL) slot = &watched_output;
  int fd = -1;
  if (slot == NULL)
    errno = EMFILE;
  else
    fd = make_named_file(output->directory, output->temporary);
  if (fd != -1) {
    if (watched() == 0) watch_signals(true);
    *slot = output;
  }
  int reason = errno;
  release_signals(saved);
  errno = reason;
  return fd;
}

// The output's named temporary file is gone or has taken its place: the
// handler forgets it, and when it was the last, the signals act as before.
void forget_temporary(OutputFile *output, bool remove) {
  if (output->temporary[0] == '\0') return;
  sigset_t saved = hold_signals();
  if (remove) unlinkat(output->directory, output->temporary, 0);
  for (OutputFile *volatile &watched_output : named_outputs)
    if (watched_output == output) watched_output = NULL;
  if (watched() == 0) watch_signals(false);
  output->temporary[0] = '\0';
  release_signals(saved);
}

// The permissions a new file gets: what the umask leaves of 0666.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Copies the whole of `from` (read from its start) to the descriptor `to`.
// At `point`, unless null, the tests are told once the first part is written.
bool copy_all(FILE *from, int to, const char *point) {
  if (fseek(from, 0, SEEK_SET) != 0) return false;
  static char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, from)) > 0) {
    for (size_t done = 0; done < got;) {
      ssize_t wrote = write(to, chunk + done, got - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return false;
      done += static_cast<size_t>(wrote);
    }
    if (point != NULL && output_testing.at != NULL) output_testing.at(point);
    point = NULL;
  }
  return !ferror(from);
}

// Copies the whole of `from` (read from its start) to the stream `to`:
// through its descriptor, or, for a stream without one (a memory stream),
// through the stream itself.
bool copy_to_stream(FILE *from, FILE *to) {
  if (fileno(to) >= 0) return flushed(to) && copy_all(from, fileno(to), NULL);
  if (fseek(from, 0, SEEK_SET) != 0) return false;
  static char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, from)) > 0)
    if (fwrite(chunk, 1, got, to) != got) return false;
  return !ferror(from);
}

// Syncs the file to the disk; a file that cannot be synced (EINVAL) is
// taken as written.
bool synced(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

// The first failure of a sequence of steps, and errno as it left it.
struct Outcome {
  bool ok = true;
  int reason = 0;
  void check(bool step) {
    if (!step && ok) {
      ok = false;
      reason = errno;
    }
  }
  bool result() {
    if (!ok) errno = reason;
    return ok;
  }
};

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

// Closes a descriptor that may not be open, keeping errno.
void close_quietly(int *fd) {
  if (*fd == -1) return;
  int reason = errno;
  close(*fd);
  errno = reason;
  *fd = -1;
}

// Gives the new file the old one's owner and group, or its group alone, as
// far as the process may set them.
void keep_owner(int fd, const struct stat &old) {
  bool kept = fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  (void)kept;  // what the process may not give away stays the user's own
}

// Says why the output fails, unless that is said already.
bool fail(OutputFile *output) {
  int reason = errno;
  if (output->failure[0] == '\0') {
    if (reason == ENOMEM)
      snprintf(output->failure, sizeof output->failure, "out of memory");
    else
      snprintf(output->failure, sizeof output->failure, "cannot write: %s", strerror(reason));
  }
  errno = reason;
  return false;
}

// Whether `path` names a descriptor: /dev/fd/N and the like, or
// /dev/stdin, /dev/stdout or /dev/stderr. Its number goes to *fd.
bool names_descriptor(const char *path, int *fd) {
  static const char *const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  static const char *const kDirectories[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"};
  for (int i = 0; i < 3; ++i) {
    if (strcmp(path, kStandard[i]) != 0) continue;
    *fd = i;
    return true;
  }
  for (const char *directory : kDirectories) {
    size_t length = strlen(directory);
    if (strncmp(path, directory, length) != 0) continue;
    const char *digits = path + length;
    if (*digits == '\0' || strspn(digits, "0123456789") != strlen(digits) || strlen(digits) > 9) return false;
    *fd = atoi(digits);
    return true;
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
    if (fstat(fd, &open_file) == 0 && open_file.st_dev == file.st_dev && open_file.st_ino == file.st_ino)
      return fd;
  return -1;
}

// Opens the output through the descriptor `fd`; standard output is
// `standard_output`, whatever its descriptor.
bool open_descriptor(OutputFile *output, int fd, FILE *standard_output) {
  output->placing = OutputFile::descriptor;
  int writer = fd == STDOUT_FILENO ? fileno(standard_output) : fd;
  int flags = writer < 0 ? -1 : fcntl(writer, F_GETFL);
  if (flags != -1 && (flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return false;
  }
  if (fd == STDOUT_FILENO) {
    output->destination = standard_output;
    return true;
  }
  int copy = dup(fd);
  if (copy == -1) return false;
  output->destination = fdopen(copy, "w");
  if (output->destination == NULL) {
    close_quietly(&copy);
    return false;
  }
  output->owns_destination = true;
  return true;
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

// Follows the symbolic links at the end of `path`, as opening it would
// (without a path longer than the system's limit, so that a deep working
// directory does not matter), to the directory and name of the file it
// leads to. *exists tells whether that is there; it is a regular file.
bool find_target(OutputFile *output, const char *path, bool *exists) {
  static char link[PATH_MAX];
  if (!open_directory_of(AT_FDCWD, path, &output->directory, output->target)) return false;
  for (int links = 0;; ++links) {
    if (fstatat(output->directory, output->target, &output->old, AT_SYMLINK_NOFOLLOW) != 0) {
      *exists = false;
      return errno == ENOENT;
    }
    if (!S_ISLNK(output->old.st_mode)) {
      *exists = true;
      if (S_ISREG(output->old.st_mode)) return true;
      errno = S_ISDIR(output->old.st_mode) ? EISDIR : EAGAIN;  // it changed since it was looked at
      return false;
    }
    if (links == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    ssize_t length = readlinkat(output->directory, output->target, link, sizeof link);
    if (length < 0) return false;
    if (static_cast<size_t>(length) == sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    link[length] = '\0';
    int next;
    if (!open_directory_of(output->directory, link, &next, output->target)) return false;
    close(output->directory);
    output->directory = next;
  }
}

// Whether the target, found in `directory`, is mounted there (a file bound
// over another), which no rename can replace.
bool is_mount_point(const OutputFile &output, const struct stat &directory) {
  if (output.old.st_dev != directory.st_dev) return true;
#if defined(STATX_ATTR_MOUNT_ROOT) && !defined(__EMSCRIPTEN__)
  // A file bound from the same file system has the same device.
  struct statx file;
  if (statx(output.directory, output.target, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &file) == 0 &&
      (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
  return false;
}

// Makes the temporary file in TMPDIR where the output is held back; false,
// with the reason said, when none can be made.
bool hold_back(OutputFile *output) {
  output->stream = scratch_file();
  if (output->stream != NULL) return true;
  int reason = errno;
  if (reason != ENOMEM)
    snprintf(output->failure, sizeof output->failure, "cannot make a temporary file in %s: %s",
             scratch_directory(), strerror(reason));
  errno = reason;
  return false;
}

// Opens the output to be written in place, for the reason `why`: its
// content is held in TMPDIR meanwhile. Refused where the space for it
// cannot be reserved when it is complete.
bool open_in_place(OutputFile *output, const char *why) {
  output->placing = OutputFile::copied;
  // Reserving the first byte of the file (often a block it has) tells
  // whether the file system can; it changes no byte of the file.
  if (!reserved(output->target_fd, 1) && (errno == EOPNOTSUPP || errno == ENOSYS)) {
    snprintf(output->failure, sizeof output->failure,
             "%s, and its file system cannot reserve the space to overwrite it safely; not overwritten", why);
    return false;
  }
  return hold_back(output);
}

// Opens a regular file, or one to be made, through a temporary file; or in
// place, where it cannot be replaced.
bool open_replacement(OutputFile *output, const char *path) {
  bool exists = false;
  if (!find_target(output, path, &exists)) return false;
  if (exists) {
    output->target_fd =
        openat(output->directory, output->target, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    struct stat directory;
    if (output->target_fd == -1 || fstat(output->target_fd, &output->old) != 0 ||
        fstat(output->directory, &directory) != 0)
      return false;
    uid_t user = geteuid();
    if (output->old.st_nlink > 1) return open_in_place(output, "has other hard links");
    if (is_mount_point(*output, directory)) return open_in_place(output, "is a mount point");
    if ((directory.st_mode & S_ISVTX) && output->old.st_uid != user && directory.st_uid != user)
      return open_in_place(output, "cannot be replaced in its sticky directory");
  }
  int fd = make_temporary(output);
  if (fd == -1 && exists && (errno == EACCES || errno == EPERM))
    return open_in_place(output, "cannot be replaced: its directory takes no new file");
  if (fd == -1) return false;
  close_quietly(&output->target_fd);
  // The owner first: changing it may clear the set-id bits of the mode.
  if (exists) keep_owner(fd, output->old);
  output->placing = OutputFile::renamed;
  if (fchmod(fd, exists ? output->old.st_mode & 07777 : new_file_mode()) == 0 &&
      (output->stream = fdopen(fd, "w")) != NULL)
    return true;
  close_quietly(&fd);
  forget_temporary(output, true);
  return false;
}

// Opens the output `path`, which is no descriptor's.
bool open_path(OutputFile *output, const char *path) {
  struct stat status;
  if (stat(path, &status) != 0) {
    if (errno != ENOENT) return false;
  } else if (!S_ISREG(status.st_mode)) {
    output->placing = OutputFile::in_place;
    output->destination = fopen(path, "w");
    output->owns_destination = output->destination != NULL;
    return output->owns_destination;
  }
  return open_replacement(output, path);
}

#ifdef TQ5_UNNAMED_FILES
// Gives the complete unnamed file `fd` a temporary name and renames it over
// the target, with the signals held back in between so that no name is
// left behind.
bool link_into_place(OutputFile *output, int fd) {
  sigset_t saved = hold_signals();
  char path[32];
  descriptor_path(fd, path, sizeof path);
  int linked = -1;
  for (int tries = 0; tries < 100 && linked != 0; ++tries) {
    temporary_name(output->temporary);
    linked = linkat(AT_FDCWD, path, output->directory, output->temporary, AT_SYMLINK_FOLLOW);
    // Without /proc, a process with the privilege links it by its descriptor.
    if (linked != 0 && errno == ENOENT)
      linked = linkat(fd, "", output->directory, output->temporary, AT_EMPTY_PATH);
    if (linked != 0 && errno != EEXIST) break;
  }
  Outcome placed;
  placed.check(linked == 0);
  if (placed.ok)
    placed.check(renameat(output->directory, output->temporary, output->directory, output->target) == 0);
  if (linked == 0 && !placed.ok) unlinkat(output->directory, output->temporary, 0);
  output->temporary[0] = '\0';
  release_signals(saved);
  return placed.result();
}
#endif

// Puts the complete new file in the target's place.
bool rename_into_place(OutputFile *output, FILE *stream) {
  Outcome renamed;
  renamed.check(synced(fileno(stream)));
  if (output->temporary[0] == '\0') {
#ifdef TQ5_UNNAMED_FILES
    if (renamed.ok) renamed.check(link_into_place(output, fileno(stream)));
#endif
    renamed.check(fclose(stream) == 0);
    return renamed.result();
  }
  renamed.check(fclose(stream) == 0);
  if (renamed.ok)
    renamed.check(renameat(output->directory, output->temporary, output->directory, output->target) == 0);
  forget_temporary(output, !renamed.ok);
  return renamed.result();
}

// Overwrites the target with the complete content of `stream`. The space
// is reserved first, so that the copy does not fail half-way for want of
// it, and no signal that can be held back comes between its first and its
// last byte.
bool copy_in_place(const OutputFile &output, FILE *stream) {
  off_t size = ftello(stream);
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(size) > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  if (size < 0) return false;
  if (size > 0 && !reserved(output.target_fd, size)) return false;
  sigset_t saved = hold_signals();
  Outcome copied;
  copied.check(lseek(output.target_fd, 0, SEEK_SET) == 0);
  if (copied.ok) copied.check(copy_all(stream, output.target_fd, "copying"));
  if (copied.ok) copied.check(ftruncate(output.target_fd, size) == 0);
  if (copied.ok) copied.check(synced(output.target_fd));
  release_signals(saved);
  return copied.result();
}

}  // namespace

const char *scratch_directory(void) {
  const char *directory = getenv("TMPDIR");
  return directory != NULL && *directory != '\0' ? directory : "/tmp";
}

FILE *scratch_file(void) {
  const char *path = scratch_directory();
  int directory = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    char name[32];
    sigset_t saved = hold_signals();
    fd = make_named_file(directory, name);
    if (fd != -1) unlinkat(directory, name, 0);
    int reason = errno;
    release_signals(saved);
    errno = reason;
  }
  close_quietly(&directory);
  if (fd == -1) return NULL;
  FILE *file = fdopen(fd, "w+");
  if (file == NULL) close_quietly(&fd);
  return file;
}

bool output_is_an_input(const char *path, char *const *inputs, int count) {
  struct stat output;
  bool standard = strcmp(path, "-") == 0;
  if (standard ? fstat(STDOUT_FILENO, &output) != 0 : stat(path, &output) != 0) return false;
  if (!S_ISREG(output.st_mode) && !S_ISBLK(output.st_mode)) return false;
  for (int i = 0; i < count; ++i) {
    struct stat input;
    bool read = strcmp(inputs[i], "-") == 0 ? fstat(STDIN_FILENO, &input) == 0 : stat(inputs[i], &input) == 0;
    if (read && input.st_dev == output.st_dev && input.st_ino == output.st_ino) return true;
  }
  return false;
}

bool open_output(OutputFile *output, const char *path, FILE *standard_output, bool whole) {
  *output = OutputFile();
  bool standard = strcmp(path, "-") == 0;
  output->name = standard ? "standard output" : path;
  int fd = standard ? STDOUT_FILENO : descriptor_of(path);
  bool opened = fd >= 0 ? open_descriptor(output, fd, standard_output) : fd == -1 && open_path(output, path);
  if (opened && output->stream == NULL) {
    if (!whole) {
      output->stream = output->destination;
    } else if (!hold_back(output)) {
      int reason = errno;
      if (output->owns_destination) fclose(output->destination);
      output->destination = NULL;
      errno = reason;
      opened = false;
    }
  }
  if (!opened) {
    int reason = errno;
    close_quietly(&output->target_fd);
    close_quietly(&output->directory);
    errno = reason;
    return fail(output);
  }
  if (output_testing.at != NULL) output_testing.at("opened");
  return true;
}

bool commit_output(OutputFile *output) {
  FILE *stream = output->stream, *destination = output->destination;
  output->stream = NULL;
  Outcome written;
  written.check(flushed(stream));
  switch (output->placing) {
    case OutputFile::renamed:
      if (written.ok) {
        written.check(rename_into_place(output, stream));
      } else {
        fclose(stream);
        forget_temporary(output, true);
      }
      break;
    case OutputFile::copied:
      if (written.ok) written.check(copy_in_place(*output, stream));
      fclose(stream);
      written.check(close(output->target_fd) == 0);
      output->target_fd = -1;
      break;
    case OutputFile::descriptor:
    case OutputFile::in_place:
      if (stream != destination) {
        if (written.ok) written.check(copy_to_stream(stream, destination));
        fclose(stream);
      }
      written.check(flushed(destination));
      if (output->owns_destination) written.check(fclose(destination) == 0);
      break;
  }
  close_quietly(&output->directory);
  if (written.result()) return true;
  return fail(output);
}

void abandon_output(OutputFile *output) {
  if (output->stream == NULL) return;
  switch (output->placing) {
    case OutputFile::renamed:
      fclose(output->stream);
      forget_temporary(output, true);
      break;
    case OutputFile::copied:
      fclose(output->stream);
      close_quietly(&output->target_fd);
      break;
    case OutputFile::descriptor:
    case OutputFile::in_place:
      if (output->stream != output->destination) fclose(output->stream);
      if (output->owns_destination)
        fclose(output->destination);
      else
        fflush(output->destination);
      break;
  }
  close_quietly(&output->directory);
  output->stream = NULL;
}

const char *output_failure(const OutputFile *output) { return output->failure; }

bool output_on_terminal(const OutputFile *output) {
  return output->destination != NULL && isatty(fileno(output->destination)) != 0;
}
