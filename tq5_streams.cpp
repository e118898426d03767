#include "tq5_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

void open_closed_standard_streams(void) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the closed one. Without /dev/null the
    // program cannot run safely, and has nowhere to say so.
    if (open("/dev/null", O_RDWR) == -1) _exit(1);
  }
}

#ifndef __EMSCRIPTEN__
FILE *divert_module_messages(void) {
  FILE *shown = stdout;
  stdout = stderr;
  return shown;
}
#endif

void end_module_message(void) {
  if (stdout == stderr) putc('\n', stderr);
}

bool flushed(FILE *stream) {
  errno = 0;
  bool failed = fflush(stream) != 0;
  if (ferror(stream) && !failed) {
    failed = true;
    if (errno == 0) errno = EIO;
  }
  return !failed;
}
