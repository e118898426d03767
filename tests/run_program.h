// Running the built programs from tests, as a user would from a shell.
#ifndef TQ5_TESTS_RUN_PROGRAM_H
#define TQ5_TESTS_RUN_PROGRAM_H

#include <string>
#include <vector>

struct ProgramRun {
  int status;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] is the program's path) in `directory` with no
// standard input and the extra `environment` ("NAME=value" each), and
// collects what it wrote.
ProgramRun run_program(const std::vector<std::string> &argv, const std::string &directory,
                       const std::vector<std::string> &environment = {});

// A new empty directory under /tmp, for one run.
std::string fresh_directory();

// The whole content of the file at `path`; empty when it cannot be read.
std::string file_text(const std::string &path);

#endif
