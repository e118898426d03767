// The built programs and the shipped examples, for tests that run them.
#ifndef TQ5_TESTS_PROGRAMS_H
#define TQ5_TESTS_PROGRAMS_H

#include <string>
#include <vector>

#include "run_program.h"

inline const std::string kListing = TQ5_LISTING;
inline const std::string kObjmake = TQ5_OBJMAKE;
inline const std::string kDiff = TQ5_DIFF;
inline const std::string kExamples = TQ5_EXAMPLES;
inline const std::string kHint = "Try 'tq5_listing --help' for more information.\n";

inline std::string example(const std::string &name) { return kExamples + "/" + name; }

// A case of a table: a command line and the standard output it must give.
struct OutputCase {
  const char *name;
  std::vector<std::string> args;
  std::string out;
};

// Runs tq5_listing with `args` in `directory`.
inline ProgramRun listing(std::vector<std::string> args, const std::string &directory = "/tmp") {
  args.insert(args.begin(), kListing);
  return run_program(args, directory);
}

// Runs tq5_diff with `args` in `directory`.
inline ProgramRun diff(std::vector<std::string> args, const std::string &directory,
                       const RunSetup &setup = RunSetup()) {
  args.insert(args.begin(), kDiff);
  return run_program(args, directory, setup);
}

// The one warning of the shipped examples: segments.obj carries a stray word.
inline std::string segments_warning(const std::string &path) {
  return "tq5_listing: " + path + ": warning: byte 0x000E: word 0042 is no section header; passed over\n";
}

#endif
