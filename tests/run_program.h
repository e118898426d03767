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

// How a program is started, beyond its arguments.
struct RunSetup {
  std::string input;                     // on standard input
  std::string in_file;                   // standard input from this file instead
  std::vector<std::string> environment;  // "NAME=value" each, added
  bool out_on_terminal = false;          // standard output on a pseudo-terminal
  bool err_on_terminal = false;          // standard error on another one
  std::vector<int> closed;               // descriptors closed (0, 1, 2) before it starts
  std::string out_file;                  // standard output to this file instead (not read back)
  std::string err_file;                  // standard error to this file instead (not read back)
  bool out_append = false;               // out_file and err_file opened to append, not emptied
  long file_size_limit = -1;             // RLIMIT_FSIZE in bytes, -1: none set
  long memory_limit = -1;                // RLIMIT_AS in bytes, -1: none set
  long stack_limit = -1;                 // RLIMIT_STACK in bytes, -1: none set
  bool without_file_privileges = false;  // as root: without the privileges that override file permissions
};

// Runs `argv` (argv[0] is the program's path) in `directory` (which may be
// longer than PATH_MAX) as `setup` says, and collects what it wrote. A pseudo-terminal is in raw mode, so
// the bytes arrive as written.
ProgramRun run_program(const std::vector<std::string> &argv, const std::string &directory,
                       const RunSetup &setup);

// The same with an empty standard input.
ProgramRun run_program(const std::vector<std::string> &argv, const std::string &directory);

// The same with the extra `environment`.
ProgramRun run_with_environment(const std::vector<std::string> &argv, const std::string &directory,
                                const std::vector<std::string> &environment);

// The same with `input` on standard input.
ProgramRun run_with_input(const std::vector<std::string> &argv, const std::string &directory,
                          const std::string &input);

// The same with standard output on a terminal.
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
