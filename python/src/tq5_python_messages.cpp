#include "tq5_python_messages.h"

#include <stdio.h>
#include <sys/types.h>

#include "tq5_memory.h"

namespace {

// The capture of the calling thread, innermost first; null outside any call.
thread_local MessageCapture *current = nullptr;

FILE *messages = nullptr;

ssize_t write_message(void *, const char *bytes, size_t size) {
  if (current != nullptr) {
    current->messages.emplace_back(bytes, size);
    return static_cast<ssize_t>(size);
  }
  // Written at once, as the modules flush what they write.
  size_t written = fwrite(bytes, 1, size, stdout);
  fflush(stdout);
  return written == size ? static_cast<ssize_t>(size) : -1;
}

}  // namespace

bool take_module_messages() {
  if (messages != nullptr) return true;
  cookie_io_functions_t functions = {nullptr, write_message, nullptr, nullptr};
  messages = fopencookie(nullptr, "w", functions);
  if (messages == nullptr) return false;
  setvbuf(messages, nullptr, _IONBF, 0);
  tq5_set_message_stream(messages);
  return true;
}

MessageCapture::MessageCapture() : outer_(current) { current = this; }

MessageCapture::~MessageCapture() { current = outer_; }
