// The list demonstration program, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "run_program.h"

namespace {

const std::string kDemo = TQ5_MEMORY_DEMO;
const std::string kExpected = TQ5_TEST_DATA;

TEST(MemoryDemo, DumpsEveryStageToStandardOutputAndItsFile) {
  std::string directory = fresh_directory();
  ProgramRun run = run_program({kDemo}, directory);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, file_text(kExpected + "/demo_stdout.txt"));
  EXPECT_EQ(run.err, "");
  // The directory is new for this test, so part1.txt can only come from this run.
  EXPECT_EQ(file_text(directory + "/part1.txt"), file_text(kExpected + "/demo_part1.txt"));
}

TEST(MemoryDemo, StopsWhenItsFileCannotBeWritten) {
  std::string directory = fresh_directory();
  // A directory already holding the name part1.txt makes opening it for writing fail whatever the
  // user's rights, where permission bits alone would not stop a privileged user.
  ASSERT_EQ(mkdir((directory + "/part1.txt").c_str(), 0700), 0);
  ProgramRun run = run_program({kDemo}, directory);
  EXPECT_EQ(run.status, 254);
  EXPECT_EQ(run.out, "Error: nothing!");
  EXPECT_EQ(run.err, "");
}

}  // namespace
