#include "tq5_fatal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

namespace {

// A file the handler removes.
struct Removed {
  bool used;
  int directory;
  char name[NAME_MAX + 1];
};

// What the handler reads. It is written only with every signal held back,
// so that the handler never sees an entry half made.
struct HandlerTable {
  Removed entries[kRemovedAtOnce];
  int used;
  sigset_t taken;  // the signals whose action is the handler's
};
HandlerTable table;

void remove_and_end(int number) {
  for (const Removed &entry : table.entries)
    if (entry.used) unlinkat(entry.directory, entry.name, 0);
  signal(number, SIG_DFL);
  raise(number);  // held until the handler returns, then the default action
}

// Takes every signal that ends the program and is at its default action.
void take_signals() {
  struct sigaction removing = {};
  removing.sa_handler = remove_and_end;
  sigfillset(&removing.sa_mask);
  sigemptyset(&table.taken);
  for (int number = 1; number < NSIG; ++number) {
    struct sigaction action;
    if (!ends_program(number) || sigaction(number, NULL, &action) != 0) continue;
    if ((action.sa_flags & SA_SIGINFO) || action.sa_handler != SIG_DFL) continue;
    if (sigaction(number, &removing, NULL) == 0) sigaddset(&table.taken, number);
  }
}

// Gives the signals the handler took their default action again.
void give_signals_back() {
  struct sigaction by_default = {};
  by_default.sa_handler = SIG_DFL;
  for (int number = 1; number < NSIG; ++number)
    if (sigismember(&table.taken, number) == 1) sigaction(number, &by_default, NULL);
  sigemptyset(&table.taken);
}

}  // namespace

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

sigset_t hold_signals(void) {
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved);
  return saved;
}

void release_signals(const sigset_t *saved) { sigprocmask(SIG_SETMASK, saved, NULL); }

int remove_at_fatal_signal(int directory, const char *name) {
  size_t length = strlen(name);
  if (length > NAME_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (int entry = 0; entry < kRemovedAtOnce; ++entry) {
    Removed &removed = table.entries[entry];
    if (removed.used) continue;
    removed.directory = directory;
    memcpy(removed.name, name, length + 1);
    removed.used = true;
    if (table.used++ == 0) take_signals();
    return entry;
  }
  errno = EMFILE;
  return -1;
}

void forget_at_fatal_signal(int entry) {
  if (entry < 0 || entry >= kRemovedAtOnce || !table.entries[entry].used) return;
  table.entries[entry].used = false;
  if (--table.used == 0) give_signals_back();
}
