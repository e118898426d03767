// Output files opened together, held back, and interrupted once opened:
// each puts its own content in its own place, or leaves the old one as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "output_files.h"
#include "run_program.h"
#include "tq5_output.h"

namespace {

// It holds descriptors and a temporary file: no copy may close them twice.
static_assert(!std::is_copy_constructible<OutputFile>::value && !std::is_copy_assignable<OutputFile>::value,
              "an output file cannot be copied");

TEST(OutputFiles, SeveralOpenAtOnceEachReplaceTheirOwnTarget) {
  Directory directory;
  std::string first = directory / "first", second = directory / "second", third = directory / "third";
  write_file(first, "old first");
  OutputFile outputs[3];
  const std::string paths[3] = {first, second, third};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(open_output(&outputs[i], paths[i].c_str(), stdout, false)) << paths[i];
    fprintf(outputs[i].stream, "new %d", i);
  }
  // Put in place in another order than opened; one given up.
  ASSERT_TRUE(commit_output(&outputs[2]));
  abandon_output(&outputs[1]);
  ASSERT_TRUE(commit_output(&outputs[0]));
  EXPECT_EQ(file_text(first), "new 0");
  EXPECT_EQ(file_text(third), "new 2");
  EXPECT_EQ(names_in(directory.path), (std::set<std::string>{"first", "third"}));
}

// Standard output as a stream without a descriptor (a memory stream, as the
// page and the Python package give): written as it goes, or held back whole
// until committed and dropped when abandoned.
TEST(OutputFiles, HeldBackOutputReachesStandardOutputOnlyWhenCommitted) {
  struct Case {
    bool whole, commit;
    std::string shown;
  } cases[] = {
      {false, true, "new"},
      {false, false, "new"},
      {true, true, "new"},
      {true, false, ""},
  };
  for (const Case &c : cases) {
    char *memory = nullptr;
    size_t size = 0;
    FILE *standard_output = open_memstream(&memory, &size);
    OutputFile output;
    ASSERT_TRUE(open_output(&output, "-", standard_output, c.whole));
    EXPECT_STREQ(output.name, "standard output");
    EXPECT_FALSE(output_on_terminal(&output));
    fputs("new", output.stream);
    if (c.commit)
      EXPECT_TRUE(commit_output(&output));
    else
      abandon_output(&output);
    fclose(standard_output);
    EXPECT_EQ(std::string(memory, size), c.shown) << "whole " << c.whole << ", commit " << c.commit;
    free(memory);
  }
}

// A signal that ends the program once the output is open leaves the old
// file as it was and no temporary file, whatever the signal (and SIGKILL,
// where the new file has no name).
TEST(OutputFiles, InterruptedOnceOpenLeaveTheOldFile) {
  std::vector<int> signals = ending_signals();
  if (has_unnamed_files(Directory().path))
    signals.push_back(SIGKILL);
  else
    printf("SIGKILL left out: the file system of /tmp has no unnamed files\n");
  for (int signal_number : signals) {
    Directory directory;
    write_file(directory / "out", "OLD");
    int status = in_child([&] {
      OutputFile output;
      if (!open_output(&output, (directory / "out").c_str(), stdout, false)) _exit(100);
      fputs("NEW", output.stream);
      fflush(output.stream);
      raise(signal_number);
    });
    EXPECT_TRUE(ended_by(status, signal_number)) << strsignal(signal_number) << ": " << status;
    EXPECT_EQ(file_text(directory / "out"), "OLD") << strsignal(signal_number);
    EXPECT_EQ(names_in(directory.path), std::set<std::string>{"out"}) << strsignal(signal_number);
  }
}

}  // namespace
