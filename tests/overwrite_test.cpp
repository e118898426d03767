// Files overwritten in place, whole even when a signal comes during the
// copy, and the copy loop to a descriptor or to a stream without one.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "capture.h"
#include "output_files.h"
#include "run_program.h"
#include "tq5_overwrite.h"

namespace {

// A content read through a stream that raises `signal_number` once it is
// read past its middle: then part of it is copied, and part not yet.
struct Interrupting {
  std::string content;
  int signal_number;
  size_t at = 0;
};

ssize_t read_interrupting(void *cookie, char *buffer, size_t size) {
  Interrupting &source = *static_cast<Interrupting *>(cookie);
  if (source.at > source.content.size() / 2) raise(source.signal_number);
  size_t got = std::min(size, source.content.size() - source.at);
  memcpy(buffer, source.content.data() + source.at, got);
  source.at += got;
  return static_cast<ssize_t>(got);
}

int seek_interrupting(void *cookie, off64_t *offset, int whence) {
  Interrupting &source = *static_cast<Interrupting *>(cookie);
  if (whence != SEEK_SET || *offset < 0) return -1;
  source.at = static_cast<size_t>(*offset);
  return 0;
}

std::string numbers(size_t size) {
  std::string content;
  for (int i = 0; content.size() < size; ++i) content += std::to_string(i) + "\n";
  return content;
}

// A signal during the copy into a file with other hard links waits until
// the copy is whole: both names hold all of the new content.
TEST(Overwrites, AreWholeWhenASignalComesDuringTheCopy) {
  Directory directory;
  const std::string content = numbers(300000);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM}) {
    for (const char *name : {"out", "other"}) unlink((directory / name).c_str());
    write_file(directory / "out", std::string(500000, 'o'));
    ASSERT_EQ(link((directory / "out").c_str(), (directory / "other").c_str()), 0);
    int status = in_child([&] {
      Interrupting source = {content, signal_number};
      cookie_io_functions_t functions = {read_interrupting, nullptr, seek_interrupting, nullptr};
      FILE *stream = fopencookie(&source, "r", functions);
      int fd = open((directory / "out").c_str(), O_WRONLY);
      if (stream == nullptr || fd == -1) _exit(100);
      overwrite_in_place(fd, stream, static_cast<off_t>(content.size()));
      _exit(101);  // not reached: the signal acts once the copy is whole
    });
    EXPECT_TRUE(ended_by(status, signal_number)) << strsignal(signal_number) << ": " << status;
    EXPECT_TRUE(file_text(directory / "out") == content) << strsignal(signal_number);
    EXPECT_TRUE(file_text(directory / "other") == content) << strsignal(signal_number);
    EXPECT_EQ(names_in(directory.path), (std::set<std::string>{"other", "out"})) << strsignal(signal_number);
  }
}

// The file keeps its inode and takes the new content exactly: cut when it
// was longer, grown when shorter, emptied by nothing.
TEST(Overwrites, LeaveTheNewContentExactlyInTheSameFile) {
  Directory directory;
  struct Case {
    const char *name;
    std::string old, content;
  } cases[] = {
      {"cut", std::string(100000, 'o'), "short"},
      {"grown", "short", numbers(200000)},
      {"emptied", "old", ""},
  };
  for (const Case &c : cases) {
    write_file(directory / "out", c.old);
    struct stat before, after;
    ASSERT_EQ(stat((directory / "out").c_str(), &before), 0);
    FILE *content = file_holding(c.content);
    int fd = open((directory / "out").c_str(), O_WRONLY);
    ASSERT_NE(fd, -1);
    EXPECT_TRUE(overwrite_in_place(fd, content, static_cast<off_t>(c.content.size())))
        << c.name << ": " << strerror(errno);
    close(fd);
    fclose(content);
    EXPECT_TRUE(file_text(directory / "out") == c.content) << c.name;
    ASSERT_EQ(stat((directory / "out").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
  }
}

// A held-back content reaches a stream with a descriptor after what the
// stream held unflushed, and a memory stream, which has none, through the
// stream.
TEST(Overwrites, CopyWholeToADescriptorOrAStreamWithoutOne) {
  const std::string content = numbers(200000);
  std::string written = written_to_stream([&](FILE *to) {
    fputs("head\n", to);
    FILE *from = file_holding(content);
    EXPECT_TRUE(copy_whole(from, to)) << strerror(errno);
    fclose(from);
  });
  EXPECT_TRUE(written == "head\n" + content);
  char *memory = nullptr;
  size_t size = 0;
  FILE *to = open_memstream(&memory, &size);
  ASSERT_EQ(fileno(to), -1);
  FILE *from = file_holding(content);
  EXPECT_TRUE(copy_whole(from, to)) << strerror(errno);
  fclose(from);
  fclose(to);
  EXPECT_TRUE(std::string(memory, size) == content);
  free(memory);
}

}  // namespace
