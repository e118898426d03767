// The modules' own messages in a Python process. The modules write them to
// the C library's `stdout`; here they must neither reach the user's standard
// output nor be lost, so that the error that a call raises can carry them.
#ifndef TQ5_PYTHON_MESSAGES_H
#define TQ5_PYTHON_MESSAGES_H

#include <string>
#include <vector>

// Points the C library's `stdout` at an unbuffered stream that keeps what
// is written while the writing thread is inside a MessageCapture, and hands
// everything else on to the original standard output at once (so other C
// code in the process writes as before, only unbuffered). Once per process;
// false when the stream cannot be made (`stdout` is then unchanged).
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
