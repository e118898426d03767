#include "tq5_python_messages.h"

#include <stdio.h>
#include <sys/types.h>

namespace {

// The capture of the calling thread, innermost first; null outside any call.
thread_local MessageCapture *current = nullptr;

FILE *original_stdout = nullptr;

ssize_t write_message(void *, const char *bytes, size_t size) {
  if (current != nullptr) {
    current->messages.emplace_back(bytes, size);
    return static_cast<ssize_t>(size);
  }
  // Written at once: whoever flushes `stdout` expects it out.
  size_t written = fwrite(bytes, 1, size, original_stdout);
  fflush(original_stdout);
  return written == size ? static_cast<ssize_t>(size) : -1;
}

}  // namespace

bool take_module_messages() {
  if (original_stdout != nullptr) return true;
  cookie_io_functions_t functions = {nullptr, write_message, nullptr, nullptr};
  FILE *stream = fopencookie(nullptr, "w", functions);
  if (stream == nullptr) return false;
  setvbuf(stream, nullptr, _IONBF, 0);
  fflush(stdout);
  original_stdout = stdout;
  stdout = stream;
  return true;
}

MessageCapture::MessageCapture() : outer_(current) { current = this; }

MessageCapture::~MessageCapture() { current = outer_; }
