// The modules' own messages in a Python process: they must neither reach
// the user's standard output nor be lost, so that the error that a call
// raises can carry them.
#ifndef TQ5_PYTHON_MESSAGES_H
#define TQ5_PYTHON_MESSAGES_H

#include <string>
#include <vector>

// Sends the modules' messages to an unbuffered stream that keeps what is
// written while the writing thread is inside a MessageCapture, and hands
// anything else on to the C library's `stdout` at once. The process's
// `stdout` is left as it is. Once per process; false when the stream cannot
// be made (the messages then go to `stdout`).
bool take_module_messages();

// While it lives, what the modules write on this thread is kept in
// `messages`, one entry per write.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture &) = delete;
  MessageCapture &operator=(const MessageCapture &) = delete;
  std::vector<std::string> messages;

 private:
  MessageCapture *outer_;
};

#endif
