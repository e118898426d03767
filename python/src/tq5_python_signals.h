// Ctrl-C during a call that runs without the interpreter's lock: the
// interpreter's signal handlers run (in the main thread alone, as the
// interpreter runs them) between the pieces of the work, and what they
// raise stops it and is raised by the call.
#ifndef TQ5_PYTHON_SIGNALS_H
#define TQ5_PYTHON_SIGNALS_H

#include <Python.h>
#include <time.h>

#include "tq5_python_reading.h"

class PendingSignals {
 public:
  // `main_thread`: whether the call runs in the interpreter's main thread,
  // the only one whose handlers run; elsewhere nothing is ever asked.
  explicit PendingSignals(bool main_thread);
  ~PendingSignals();
  PendingSignals(const PendingSignals &) = delete;
  PendingSignals &operator=(const PendingSignals &) = delete;

  // What asks, without the lock: the handlers are run at most every 20 ms,
  // and at once when a signal has just cut a wait short.
  Interruption interruption();

  // With the lock: whether a handler raised; if so, its exception is set
  // again (for pybind11::error_already_set).
  bool restore();

 private:
  static bool requested(void *self, bool signalled);
  bool main_thread_;
  bool raised_ = false;
  struct timespec last_ = {0, 0};
  PyObject *type_ = nullptr, *value_ = nullptr, *traceback_ = nullptr;
};

#endif
