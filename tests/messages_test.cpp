// Where the modules' own messages go: the stream the caller names, or
// standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "alloc_injector.h"
#include "capture.h"
#include "object_file.h"
#include "tables.h"
#include "tq5_loader.h"

namespace {

// The messages go to `stream` while it lives, then to standard output again.
struct MessagesTo {
  explicit MessagesTo(FILE *stream) { tq5_set_message_stream(stream); }
  ~MessagesTo() { tq5_set_message_stream(nullptr); }
  MessagesTo(const MessagesTo &) = delete;
  MessagesTo &operator=(const MessagesTo &) = delete;
};

// What the descriptor under `file` holds, whatever the stream still buffers.
std::string on_descriptor(FILE *file) {
  char bytes[256];
  ssize_t got = pread(fileno(file), bytes, sizeof bytes, 0);
  return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : std::string();
}

void create_failing(int buckets, long failing) {
  injector::Armed fail(failing, injector::Mode::once);
  EXPECT_EQ(create_hash_table(buckets, to_zero), nullptr);
}

// Parses `bytes` into a one-bucket table with allocation `failing` of the
// parse refused (0: none); the parse must fail.
void parse_failing(const Bytes &bytes, long failing) {
  Table table(1, to_zero);
  FILE *file = open_object(bytes);
  int result;
  {
    injector::Armed fail(failing, injector::Mode::once);
    result = parse_file(file, table.t);
  }
  EXPECT_EQ(result, 1);
  if (result != 0) std::fclose(file);
}

// One word at 0, and the symbol MAIN for it.
const Bytes kLabelled =
    Bytes{0xCA, 0xDE, 0x00, 0x00, 0x00, 0x01, 0x12, 0x34, 0xC3, 0xB7, 0x00, 0x00, 0x00, 0x04} +
    text_bytes("MAIN");

// Every message of the modules, and what makes it.
struct Site {
  const char *name;
  std::function<void()> fail;
  const char *message;
  bool flushed;  // out on the descriptor when the call returns
};
const Site kSites[] = {
    {"table record", [] { create_failing(4, 1); }, "malloc fials for my_table", false},
    {"buckets", [] { create_failing(4, 2); }, "malloc fials for buckets", false},
    {"negative count", [] { create_failing(-1, 0); }, "malloc fials for buckets", false},
    {"open", [] { EXPECT_EQ(open_file("/nonexistent/object.obj"), nullptr); }, "error in open", false},
    {"symbol's name", [] { parse_failing(kLabelled, 2); }, "temp_char malloc fails", true},
    {"symbol without a row",
     [] {
       parse_failing(Bytes{0xC3, 0xB7, 0x00, 0x00, 0x00, 0x01, 'A'}, 0);
     },
     "for_symbol malloc fails", true},
};

TEST(MessageStream, TakesEveryMessageOffStandardOutput) {
  for (const Site &site : kSites) {
    FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // Fully buffered: only a flush puts the message on the descriptor.
    static char buffer[BUFSIZ];
    std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    StdoutCapture out;
    std::string flushed;
    {
      MessagesTo messages(stream);
      EXPECT_EQ(tq5_message_stream(), stream) << site.name;
      site.fail();
      flushed = on_descriptor(stream);
    }
    EXPECT_EQ(out.finish(), "") << site.name;
    EXPECT_EQ(content_of(stream), site.message) << site.name;
    if (site.flushed) {
      EXPECT_EQ(flushed, site.message) << site.name;
    }
    std::fclose(stream);
  }
}

// Null names standard output as it stands at each message: a caller that
// points the C library's `stdout` elsewhere moves the messages with it.
TEST(MessageStream, NullIsStandardOutputAtEachMessage) {
  EXPECT_EQ(tq5_message_stream(), stdout);
  FILE *other = std::tmpfile();
  ASSERT_NE(other, nullptr);
  for (const Site &site : kSites) {
    tq5_set_message_stream(other);
    tq5_set_message_stream(nullptr);
    EXPECT_EQ(tq5_message_stream(), stdout) << site.name;
    StdoutCapture out;
    site.fail();
    EXPECT_EQ(out.finish(), site.message) << site.name;

    FILE *moved = std::tmpfile();
    ASSERT_NE(moved, nullptr);
    FILE *standard = stdout;
    stdout = moved;
    site.fail();
    stdout = standard;
    EXPECT_EQ(content_of(moved), site.message) << site.name;
    std::fclose(moved);
  }
  EXPECT_EQ(content_of(other), "");
  std::fclose(other);
}

}  // namespace
