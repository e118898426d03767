#include "tq5_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "tq5_memory.h"

#ifndef __EMSCRIPTEN__
FILE *start_program(void) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the closed one. Without /dev/null the
    // program cannot run safely, and has nowhere to say so.
    if (open("/dev/null", O_RDWR) == -1) _exit(1);
  }
  signal(SIGXFSZ, SIG_IGN);
  tq5_set_message_stream(stderr);
  return stdout;
}
#endif

void end_module_message(void) {
  if (tq5_message_stream() == stderr) putc('\n', stderr);
}

// A write that failed earlier left errno saying why, and a stream's
// buffer may have been given up with it: errno is kept, not cleared.
bool flushed(FILE *stream) {
  if (fflush(stream) == 0 && !ferror(stream)) return true;
  if (errno == 0) errno = EIO;
  return false;
}
