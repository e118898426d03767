// Capturing what the modules write, as exact bytes.
#ifndef TQ5_TESTS_CAPTURE_H
#define TQ5_TESTS_CAPTURE_H

#include <cstdio>
#include <functional>
#include <string>

// Everything written to standard output (by stdio or to descriptor 1) while
// the object lives; finish() ends the capture and returns it.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  std::string finish();
  StdoutCapture(const StdoutCapture &) = delete;
  StdoutCapture &operator=(const StdoutCapture &) = delete;

 private:
  FILE *file_;
  int saved_fd_;
};

// What `write` puts on a real FILE stream, read back byte for byte.
std::string written_to_stream(const std::function<void(FILE *)> &write);

// The whole content of an open stream from its start.
std::string content_of(FILE *file);

// A temporary file that holds `bytes`, open for reading from its start.
FILE *file_holding(const std::string &bytes);

#endif
