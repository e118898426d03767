/*
 * Sends output into temporary files and reads it back whole, so that tests can compare exact
 * bytes. StdoutCapture points descriptor 1 at such a file until finish() restores the saved
 * descriptor; the other helpers work on ordinary streams.
 */
#include "capture.h"

#include <unistd.h>

#include <stdexcept>

std::string content_of(FILE *file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  return text;
}

StdoutCapture::StdoutCapture() : file_(std::tmpfile()), saved_fd_(-1) {
  if (file_ == nullptr) throw std::runtime_error("no temporary file for standard output");
  // Text buffered before the capture must reach the old descriptor now, or it would land in the
  // file.
  std::fflush(stdout);
  saved_fd_ = dup(STDOUT_FILENO);
  dup2(fileno(file_), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() { finish(); }

std::string StdoutCapture::finish() {
  // After an explicit finish() the destructor comes here again and gets an empty string.
  if (saved_fd_ < 0) return {};
  std::fflush(stdout);
  dup2(saved_fd_, STDOUT_FILENO);
  close(saved_fd_);
  saved_fd_ = -1;
  std::string text = content_of(file_);
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

FILE *file_holding(const std::string &bytes) {
  FILE *file = std::tmpfile();
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fseek(file, 0, SEEK_SET) != 0)
    throw std::runtime_error("no temporary file for the bytes");
  return file;
}

std::string written_to_stream(const std::function<void(FILE *)> &write) {
  FILE *file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("no temporary file for the listing");
  write(file);
  std::string text = content_of(file);
  std::fclose(file);
  return text;
}
