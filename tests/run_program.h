// Running the built programs from tests, as a user would from a shell.
#ifndef TQ5_TESTS_RUN_PROGRAM_H
#define TQ5_TESTS_RUN_PROGRAM_H

#include <initializer_list>
#include <string>
#include <vector>

struct ProgramRun {
  int status;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] is the program's path) in `directory` with an empty
// standard input and the extra `environment` ("NAME=value" each), and
// collects what it wrote.
ProgramRun run_program(const std::vector<std::string> &argv, const std::string &directory,
                       const std::vector<std::string> &environment = {});

// The same with `input` on standard input.
ProgramRun run_with_input(const std::vector<std::string> &argv, const std::string &directory,
                          const std::string &input);

// The same with standard output on a terminal (a pseudo-terminal in raw
// mode, so the bytes arrive as written).
ProgramRun run_on_terminal(const std::vector<std::string> &argv, const std::string &directory);

// A new empty directory under /tmp, for one run.
std::string fresh_directory();

// The whole content of the file at `path`; empty when it cannot be read.
std::string file_text(const std::string &path);

// Writes `bytes` to the file at `path`, replacing it.
void write_file(const std::string &path, const std::string &bytes);

// The bytes given as numbers, for object files shown byte by byte.
std::string bytes_of(std::initializer_list<int> bytes);

#endif
