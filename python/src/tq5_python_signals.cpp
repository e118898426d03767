/*
 * Lets work done without the interpreter's lock notice signals: `requested` takes the lock
 * briefly, runs the handlers and stores what they raise, and `restore` later hands that exception
 * back to the interpreter.
 */
#include "tq5_python_signals.h"

namespace {

// How often the handlers are run while nothing else asks for it.
const long kEveryNanoseconds = 20 * 1000 * 1000;

long long nanoseconds(const struct timespec &time) {
  return static_cast<long long>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

PendingSignals::PendingSignals(bool main_thread) : main_thread_(main_thread) {
  // Counting starts here, so the first unsignalled check within 20 ms returns at once.
  clock_gettime(CLOCK_MONOTONIC_COARSE, &last_);
}

PendingSignals::~PendingSignals() {
  // An exception never restored is still owned here, and dropping it needs the lock.
  if (!raised_) return;
  PyGILState_STATE state = PyGILState_Ensure();
  Py_XDECREF(type_);
  Py_XDECREF(value_);
  Py_XDECREF(traceback_);
  PyGILState_Release(state);
}

Interruption PendingSignals::interruption() {
  Interruption interruption;
  if (main_thread_) {
    interruption.requested = requested;
    interruption.context = this;
  }
  return interruption;
}

bool PendingSignals::requested(void *self, bool signalled) {
  PendingSignals *signals = static_cast<PendingSignals *>(self);
  // Once raised, the answer stays true and no second exception overwrites the stored one.
  if (signals->raised_) return true;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  if (!signalled && nanoseconds(now) - nanoseconds(signals->last_) < kEveryNanoseconds) return false;
  signals->last_ = now;
  PyGILState_STATE state = PyGILState_Ensure();
  if (PyErr_CheckSignals() != 0) {
    PyErr_Fetch(&signals->type_, &signals->value_, &signals->traceback_);
    signals->raised_ = true;
  }
  PyGILState_Release(state);
  return signals->raised_;
}

bool PendingSignals::restore() {
  if (!raised_) return false;
  PyErr_Restore(type_, value_, traceback_);
  // PyErr_Restore took over the three references, so the destructor must not drop them again.
  type_ = value_ = traceback_ = nullptr;
  raised_ = false;
  return true;
}
