#include "tq5_output.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tq5_streams.h"

namespace {

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
const size_t kSignals = sizeof kCleanupSignals / sizeof kCleanupSignals[0];

// What the signal handler needs: the temporary files being made, each the
// `temporary` of an open OutputFile, removed should a signal end the
// program before they take their places; and the actions it stands in for.
const char *volatile temporaries[kOutputsAtOnce];
struct sigaction saved_actions[kSignals];

void remove_and_die(int signal_number) {
  for (const char *volatile &path : temporaries)
    if (path != NULL) unlink(path);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Holds the cleanup signals back while the temporaries change hands.
void hold_signals(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kCleanupSignals) sigaddset(&set, number);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, NULL);
}

// The number of temporaries the handler watches.
size_t watched() {
  size_t count = 0;
  for (const char *volatile &path : temporaries) count += path != NULL;
  return count;
}

// The output's temporary file is gone or has taken its place: the handler
// forgets it, and when it was the last, the signals act as before.
void forget_temporary(OutputFile *output, bool remove) {
  hold_signals(true);
  if (remove) unlink(output->temporary);
  for (const char *volatile &path : temporaries)
    if (path == output->temporary) path = NULL;
  if (watched() == 0)
    for (size_t i = 0; i < kSignals; ++i) sigaction(kCleanupSignals[i], &saved_actions[i], NULL);
  hold_signals(false);
}

// Makes the output's temporary file beside its target, removed by the
// cleanup signals (unless the program ignores them). Returns its
// descriptor, or -1.
int make_temporary(OutputFile *output) {
  const char *slash = strrchr(output->target, '/');
  int directory = slash == NULL ? 0 : static_cast<int>(slash - output->target) + 1;
  if (snprintf(output->temporary, sizeof output->temporary, "%.*s.tq5_output.XXXXXX", directory,
               output->target) >= static_cast<int>(sizeof output->temporary)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  hold_signals(true);
  const char *volatile *slot = NULL;
  for (const char *volatile &path : temporaries)
    if (path == NULL && slot == NULL) slot = &path;
  if (slot == NULL) {
    hold_signals(false);
    errno = EMFILE;
    return -1;
  }
  if (watched() == 0) {
    struct sigaction removing = {};
    removing.sa_handler = remove_and_die;
    sigemptyset(&removing.sa_mask);
    for (size_t i = 0; i < kSignals; ++i) {
      sigaction(kCleanupSignals[i], NULL, &saved_actions[i]);
      if (saved_actions[i].sa_handler != SIG_IGN) sigaction(kCleanupSignals[i], &removing, NULL);
    }
  }
  int fd = mkstemp(output->temporary);
  if (fd != -1) *slot = output->temporary;
  hold_signals(false);
  if (fd == -1) {
    int reason = errno;
    forget_temporary(output, false);
    errno = reason;
  }
  return fd;
}

// The permissions a new file gets: what the umask leaves of 0666.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Copies the whole of `from` (read from its start) to the descriptor `to`.
bool copy_all(FILE *from, int to) {
  if (fseek(from, 0, SEEK_SET) != 0) return false;
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, from)) > 0) {
    for (size_t done = 0; done < got;) {
      ssize_t wrote = write(to, chunk + done, got - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return false;
      done += static_cast<size_t>(wrote);
    }
  }
  return !ferror(from);
}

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

// Gives the new file the old one's owner and group, or its group alone, as
// far as the process may set them.
void keep_owner(int fd, const struct stat &old) {
  bool kept = fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  (void)kept;  // what the process may not give away stays the user's own
}

// Opens a regular file, or one to be made, through a temporary file.
bool open_replacement(OutputFile *output, const char *path) {
  bool exists = realpath(path, output->target) != NULL && stat(output->target, &output->old) == 0;
  if (exists && faccessat(AT_FDCWD, output->target, W_OK, AT_EACCESS) != 0) return false;
  if (!exists && snprintf(output->target, sizeof output->target, "%s", path) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  int fd = make_temporary(output);
  if (fd == -1) return false;
  // The owner first: changing it may clear the set-id bits of the mode.
  if (exists) keep_owner(fd, output->old);
  Outcome opened;
  opened.check(fchmod(fd, exists ? output->old.st_mode & 07777 : new_file_mode()) == 0);
  if (opened.ok) opened.check((output->stream = fdopen(fd, "w+")) != NULL);
  if (!opened.ok) {
    close(fd);
    forget_temporary(output, true);
    return opened.result();
  }
  output->placing = exists && output->old.st_nlink > 1 ? OutputFile::copied : OutputFile::renamed;
  return true;
}

// Overwrites the target, which has other hard links, with the complete
// content of `stream`. Room for it is taken first where the file system
// can, so that the copy does not fail half-way for want of space.
bool copy_in_place(const OutputFile &output, FILE *stream) {
  off_t size = ftello(stream);
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(size) > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  int fd = open(output.target, O_WRONLY);
  if (fd == -1) return false;
  Outcome copied;
  copied.check(size >= 0);
#ifndef __EMSCRIPTEN__  // whose file system has no such call
  if (copied.ok && size > output.old.st_size && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0)
    copied.check(errno == EOPNOTSUPP);
#endif
  if (copied.ok) copied.check(copy_all(stream, fd));
  if (copied.ok) copied.check(ftruncate(fd, size) == 0);
  copied.check(close(fd) == 0);
  return copied.result();
}

}  // namespace

bool output_is_an_input(const char *path, char *const *inputs, int count) {
  struct stat output;
  bool standard = strcmp(path, "-") == 0;
  if (standard ? fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode) : stat(path, &output) != 0)
    return false;
  for (int i = 0; i < count; ++i) {
    struct stat input;
    bool read = strcmp(inputs[i], "-") == 0 ? fstat(STDIN_FILENO, &input) == 0 : stat(inputs[i], &input) == 0;
    if (read && input.st_dev == output.st_dev && input.st_ino == output.st_ino) return true;
  }
  return false;
}

bool open_output(OutputFile *output, const char *path, FILE *standard_output, bool whole) {
  output->name = strcmp(path, "-") == 0 ? "standard output" : path;
  output->stream = NULL;
  output->destination = NULL;
  struct stat status;
  if (strcmp(path, "-") == 0) {
    output->placing = OutputFile::standard;
    output->destination = standard_output;
  } else if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
    output->placing = OutputFile::in_place;
    output->destination = fopen(path, "w");
    if (output->destination == NULL) return false;
  } else {
    return open_replacement(output, path);
  }
  output->stream = whole ? tmpfile() : output->destination;
  if (output->stream != NULL) return true;
  int reason = errno;
  if (output->placing == OutputFile::in_place) fclose(output->destination);
  errno = reason;
  return false;
}

bool commit_output(OutputFile *output) {
  FILE *stream = output->stream, *destination = output->destination;
  output->stream = NULL;
  Outcome written;
  written.check(flushed(stream));
  switch (output->placing) {
    case OutputFile::renamed:
      written.check(fclose(stream) == 0);
      if (written.ok) written.check(rename(output->temporary, output->target) == 0);
      forget_temporary(output, !written.ok);
      break;
    case OutputFile::copied:
      if (written.ok) written.check(copy_in_place(*output, stream));
      fclose(stream);
      forget_temporary(output, true);
      break;
    case OutputFile::standard:
    case OutputFile::in_place:
      if (stream != destination) {
        if (written.ok) written.check(flushed(destination) && copy_all(stream, fileno(destination)));
        fclose(stream);
      }
      written.check(flushed(destination));
      if (output->placing == OutputFile::in_place) written.check(fclose(destination) == 0);
      break;
  }
  return written.result();
}

void abandon_output(OutputFile *output) {
  if (output->stream == NULL) return;
  switch (output->placing) {
    case OutputFile::renamed:
    case OutputFile::copied:
      fclose(output->stream);
      forget_temporary(output, true);
      break;
    case OutputFile::standard:
    case OutputFile::in_place:
      if (output->stream != output->destination) fclose(output->stream);
      if (output->placing == OutputFile::in_place)
        fclose(output->destination);
      else
        fflush(output->destination);
      break;
  }
  output->stream = NULL;
}
