// Object files for tq5_diff's tests: OLD and NEW written from their text
// form by tq5_objmake.
#ifndef TQ5_TESTS_DIFF_FILES_H
#define TQ5_TESTS_DIFF_FILES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "programs.h"
#include "run_program.h"

// Writes `directory`/NAME.obj from the text form `text`, in place of any
// earlier one; a failure is the caller's to stop at (ASSERT_TRUE).
inline ::testing::AssertionResult make_object(const std::string &directory, const std::string &name,
                                              const std::string &text) {
  const std::string object = directory + "/" + name + ".obj";
  std::remove(object.c_str());
  write_file(directory + "/" + name + ".tq5", text);
  ProgramRun made = run_program({kObjmake, name + ".tq5", name + ".obj"}, directory);
  if (made.status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ".tq5 did not build: " << made.err;
}

// Ten words of code from 3000, two of them labelled: the OLD of most cases.
inline const std::string kTen =
    "code 3000\n"
    "  1283 128B 1293 129B 14F0 1E2F 5283 528B 5293 529B\n"
    "symbol 3000 START\n"
    "symbol 3004 LOOP\n";

// The lines of kTen's words in a hunk, context marked.
inline const std::string kTenLines[] = {
    "3000  1283  ADD R1 R2 R3    \"START\"\n",
    "3001  128B  MUL R1 R2 R3\n",
    "3002  1293  SUB R1 R2 R3\n",
    "3003  129B  DIV R1 R2 R3\n",
    "3004  14F0  ADD R2 R3 #-16  \"LOOP\"\n",
    "3005  1E2F  ADD R7 R0 #15\n",
    "3006  5283  AND R1 R2 R3\n",
    "3007  528B  NOT R1 R2 R3\n",
    "3008  5293  OR R1 R2 R3\n",
    "3009  529B  XOR R1 R2 R3\n",
};

// The context line of kTen's word at 3000 + `i`.
inline std::string ten(int i) { return " " + kTenLines[i]; }

inline const std::string kDiffHeader = "--- old.obj\n+++ new.obj\n";

#endif
