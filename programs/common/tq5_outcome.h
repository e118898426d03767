// Steps of which the first failure, with errno as it left it, is the one
// reported: the later steps (closing, removing) must not change what it says.
#ifndef TQ5_OUTCOME_H
#define TQ5_OUTCOME_H

#include <errno.h>
#include <unistd.h>

// The first failure of a sequence of steps, and errno as that step left it.
struct Outcome {
  bool ok = true;
  int reason = 0;
  void check(bool step) {
    if (!step && ok) {
      ok = false;
      reason = errno;
    }
  }
  // Whether every step succeeded; errno is the first failure's when not.
  bool result() {
    if (!ok) errno = reason;
    return ok;
  }
};

// Closes *fd unless it is -1, keeping errno, and leaves -1 there.
inline void close_quietly(int *fd) {
  if (*fd == -1) return;
  int reason = errno;
  close(*fd);
  errno = reason;
  *fd = -1;
}

#endif
