// What the programs say and hold stays bounded and unambiguous whatever an
// attacker gives them: characters that reorder text or break a line reach
// no terminal, file names that are no UTF-8 keep their bytes in JSON, a
// file's warnings are capped, counts read right, and tq5_diff --sections
// holds memory by the pieces, not the bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "malformed.h"
#include "programs.h"
#include "run_program.h"

namespace {

// A label of every character that reorders text or breaks a line but the
// embeddings, overrides and isolates (already escaped before): U+061C,
// U+200E, U+200F, U+2028, U+2029.
const std::string kMarks = "\xD8\x9C|\xE2\x80\x8E|\xE2\x80\x8F|\xE2\x80\xA8|\xE2\x80\xA9";

// `count` runs of one stray word, each before an empty code section: a
// warning every 8 bytes.
std::string stray_words(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += bytes_of({0x00, 0x42, 0xCA, 0xDE, 0x00, 0x00, 0x00, 0x00});
  return bytes;
}

// The first `shown` warnings that `program` gives of stray_words() in `file`.
std::string stray_warnings(const std::string &program, const std::string &file, int shown) {
  std::string lines;
  for (int i = 0; i < shown; ++i) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "%s: %s: warning: byte 0x%04X: word 0042 is no section header; passed over\n",
                  program.c_str(), file.c_str(), 8 * i);
    lines += line;
  }
  return lines;
}

// The entry of tq5_listing --sections --format=json for overview.obj named
// "caf" + `byte` + ".obj", a byte that is no UTF-8.
std::string overview_entry(const std::string &hex) {
  return "  {\"file\": \"caf\xEF\xBF\xBD.obj\", \"file_bytes\": \"636166" + hex +
         "2E6F626A\", \"bytes\": 22, \"sections\": [\n"
         "    {\"offset\": 0, \"size\": 12, \"kind\": \"code\", \"address\": 0, \"count\": 3, \"held\": 3},\n"
         "    {\"offset\": 12, \"size\": 10, \"kind\": \"symbol\", \"address\": 0, \"count\": 4, \"held\": "
         "4, "
         "\"name\": \"MAIN\"}\n"
         "  ], \"warnings\": [], \"more_warnings\": 0, \"error\": null}";
}

// The start of every document of tq5_diff comparing caf\xE9.obj with caf\xE8.obj.
const std::string kNames =
    "{\"old\": \"caf\xEF\xBF\xBD.obj\", \"old_bytes\": \"636166E92E6F626A\", "
    "\"new\": \"caf\xEF\xBF\xBD.obj\", \"new_bytes\": \"636166E82E6F626A\", ";

TEST(Bounded, WhatAnAttackerGivesStaysBoundedAndUnambiguous) {
  std::string directory = fresh_directory();
  write_file(directory + "/marks.obj", kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, 0x12}) + kMarks);
  write_file(directory + "/line\xE2\x80\xA8.obj", bytes_of({0x00, 0x42}) + kOverview);
  write_file(directory + "/caf\xE9.obj", kOverview);
  write_file(directory + "/caf\xE8.obj", kOverview);
  write_file(directory + "/thousand.obj", stray_words(1000));
  write_file(directory + "/noisy.obj", stray_words(1001));
  write_file(directory + "/noisier.obj", stray_words(100000));
  RunSetup plain, terminal, endless;
  terminal.out_on_terminal = terminal.err_on_terminal = true;
  endless.in_file = "/dev/zero";
  const std::string listed = stray_warnings("tq5_listing", "noisy.obj", 1000);
  struct Case {
    const char *attack;
    std::string program;
    std::vector<std::string> args;
    const RunSetup &setup;
    int status;
    std::string out, err;
  } cases[] = {
      {"a label that reorders text and breaks lines, on a terminal",
       kListing,
       {"-t", "marks.obj"},
       terminal,
       0,
       "0000 MAIN\n0001 \\xD8\\x9C|\\xE2\\x80\\x8E|\\xE2\\x80\\x8F|\\xE2\\x80\\xA8|\\xE2\\x80\\xA9\n",
       ""},
      {"the same label in JSON on a terminal: the same string",
       kListing,
       {"-t", "--format=json", "marks.obj"},
       terminal,
       0,
       "{\"symbols\": [\n  {\"address\": 0, \"name\": \"MAIN\"},\n"
       "  {\"address\": 1, \"name\": \"\\u061c|\\u200e|\\u200f|\\u2028|\\u2029\"}\n]}\n",
       ""},
      {"the same label to a file: its bytes",
       kListing,
       {"-t", "marks.obj"},
       plain,
       0,
       "0000 MAIN\n0001 " + kMarks + "\n",
       ""},
      {"a file name that breaks a line, in a warning on a terminal",
       kListing,
       {"-o", "/dev/null", "line\xE2\x80\xA8.obj"},
       terminal,
       0,
       "",
       "tq5_listing: line\\xE2\\x80\\xA8.obj: warning: byte 0x0000: word 0042 is no section header; passed "
       "over\n"},
      {"the label in the text form: raw lines",
       kObjmake,
       {"--dump", "marks.obj"},
       plain,
       0,
       "code 0000\n  ADD R1 R0 #-12  # 1234\n  AND R3 R1 #-8   # 5678\n  9ABC\nsymbol 0000 MAIN\n"
       "raw C3B7 0001 0012 D8 9C 7C E2 80       # symbol at 0001 whose name holds a '#', a control "
       "character, "
       "bytes that are no UTF-8 or a blank at an end\nraw 8E 7C E2 80 8F 7C E2 80\nraw A8 7C E2 80 A9\n",
       ""},
      {"two file names that are no UTF-8, listed",
       kListing,
       {"--sections", "--format=json", "caf\xE9.obj", "caf\xE8.obj"},
       plain,
       0,
       "{\"files\": [\n" + overview_entry("E9") + ",\n" + overview_entry("E8") + "\n]}\n",
       ""},
      {"the two compared",
       kDiff,
       {"--format=json", "caf\xE9.obj", "caf\xE8.obj"},
       plain,
       0,
       kNames +
           "\"warnings\": [], \"more_warnings\": 0, \"differences\": [], \"moves\": [], "
           "\"summary\": {\"changed\": 0, \"removed\": 0, \"added\": 0, \"relabelled\": 0, \"moved\": 0}, "
           "\"similarity\": 100}\n",
       ""},
      {"the two compared address by address",
       kDiff,
       {"--format=json", "--by-address", "caf\xE9.obj", "caf\xE8.obj"},
       plain,
       0,
       kNames + "\"warnings\": [], \"more_warnings\": 0, \"differences\": [], \"summary\": {\"changed\": 0, "
                "\"removed\": 0, \"added\": 0, \"relabelled\": 0}, \"similarity\": 100}\n",
       ""},
      {"their layouts compared",
       kDiff,
       {"--format=json", "--sections", "caf\xE9.obj", "caf\xE8.obj"},
       plain,
       0,
       kNames +
           "\"warnings\": [], \"more_warnings\": 0, "
           "\"sections\": [], \"summary\": {\"changed\": 0, \"moved\": 0, \"removed\": 0, \"added\": 0}}\n",
       ""},
      {"one that cannot be compared, among many",
       kDiff,
       {"--format=json", "--from-file=caf\xE9.obj", "gone\xFF.obj"},
       plain,
       2,
       "{\"comparisons\": [\n{\"old\": \"caf\xEF\xBF\xBD.obj\", \"old_bytes\": \"636166E92E6F626A\", "
       "\"new\": \"gone\xEF\xBF\xBD.obj\", \"new_bytes\": \"676F6E65FF2E6F626A\", \"warnings\": [], "
       "\"more_warnings\": 0, \"error\": {\"file\": \"gone\xEF\xBF\xBD.obj\", \"file_bytes\": "
       "\"676F6E65FF2E6F626A\", "
       "\"text\": \"cannot open: No such file or directory\"}, \"status\": 2}\n]}\n",
       "error in open\ntq5_diff: gone\xFF.obj: cannot open: No such file or directory\n"},
      {"a file of 1000 warnings: all of them",
       kListing,
       {"-o", "/dev/null", "thousand.obj"},
       plain,
       0,
       "",
       stray_warnings("tq5_listing", "thousand.obj", 1000)},
      {"one more: the first 1000 and a count",
       kListing,
       {"-o", "/dev/null", "noisy.obj"},
       plain,
       0,
       "",
       listed + "tq5_listing: noisy.obj: 1 more warning not shown\n"},
      {"with --strict: the count before the failure",
       kListing,
       {"--strict", "-o", "/dev/null", "noisy.obj"},
       plain,
       1,
       "",
       listed + "tq5_listing: noisy.obj: 1 more warning not shown\n"
                "tq5_listing: noisy.obj: malformed object file (1001 warnings)\n"},
      {"with -w: nothing, the count neither",
       kListing,
       {"-w", "-o", "/dev/null", "noisy.obj"},
       plain,
       0,
       "",
       ""},
      {"100,000 warnings compared with 1001: each file bounded on its own",
       kDiff,
       {"-q", "noisier.obj", "noisy.obj"},
       plain,
       0,
       "",
       stray_warnings("tq5_diff", "noisier.obj", 1000) +
           "tq5_diff: noisier.obj: 99000 more warnings not shown\n" +
           stray_warnings("tq5_diff", "noisy.obj", 1000) + "tq5_diff: noisy.obj: 1 more warning not shown\n"},
      {"an endless input past a limit of one byte",
       kObjmake,
       {"--pipe-limit=1", "--dump", "-"},
       endless,
       1,
       "",
       "tq5_objmake: standard input: more than 1 byte, the most --dump copies of what is no regular file "
       "(--pipe-limit allows more)\n"},
      {"a segment past the one segment",
       kListing,
       {"--segments", "1", "--segment", "1", "marks.obj"},
       plain,
       2,
       "",
       "tq5_listing: --segment 1 is not below the 1 segment\n" + kHint},
  };
  for (const Case &c : cases) {
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin(), c.program);
    ProgramRun run = run_program(argv, directory, c.setup);
    EXPECT_EQ(run.status, c.status) << c.attack;
    EXPECT_EQ(run.out, c.out) << c.attack;
    EXPECT_EQ(run.err, c.err) << c.attack;
  }
}

// `count` symbols at 0000 of 65535 bytes each after a word of code there,
// the last name ending in `last`.
std::string long_names(int count, char last) {
  std::string bytes = bytes_of({0xCA, 0xDE, 0x00, 0x00, 0x00, 0x01, 0x12, 0x34});
  const std::string symbol = bytes_of({0xC3, 0xB7, 0x00, 0x00, 0xFF, 0xFF}) + std::string(65535, 'N');
  for (int i = 0; i < count; ++i) bytes += symbol;
  bytes.back() = last;
  return bytes;
}

// Two files of 42 MB of names: compared in 64 MB of address space (when
// the names were held in memory it ran out), the same differences as when
// they are held in memory, and a scratch file that cannot take them said.
TEST(Bounded, SectionsOfLongNamesHoldLittleMemory) {
  std::string directory = fresh_directory();
  write_file(directory + "/old.obj", long_names(640, 'N'));
  write_file(directory + "/new.obj", long_names(640, 'O'));
  const std::vector<std::string> argv = {kDiff, "--sections", "old.obj", "new.obj"};
  RunSetup in_memory;
  in_memory.environment = {"TMPDIR=" + directory + "/none"};
  ProgramRun held = run_program(argv, directory, in_memory);
  ASSERT_EQ(held.status, 1) << held.err;
  // Three pieces of context, then the last name as it was and as it is.
  const std::string row = "   symbol  0000     65535  65535  " + std::string(65534, 'N');
  EXPECT_TRUE(held.out == "--- old.obj\n+++ new.obj\n@@ -638,4 +638,4 @@\n 0x27C0C74" + row +
                              "N\n 0x27D0C79" + row + "N\n 0x27E0C7E" + row + "N\n-0x27F0C83" + row +
                              "N\n+0x27F0C83" + row + "O\n")
      << held.out.substr(0, 200);
  EXPECT_EQ(held.err, "");
  RunSetup limited;
  limited.environment = {"TMPDIR=" + directory};
  // (The sanitizer runtime reserves more address space than any limit here.)
  if (!TQ5_SANITIZED) limited.memory_limit = 64000L * 1024;
  ProgramRun bounded = run_program(argv, directory, limited);
  EXPECT_EQ(bounded.status, 1) << bounded.err;
  EXPECT_TRUE(bounded.out == held.out);
  EXPECT_EQ(bounded.err, "");
  RunSetup small_files;
  small_files.environment = limited.environment;
  small_files.file_size_limit = 4L << 20;
  ProgramRun refused = run_program(argv, directory, small_files);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "tq5_diff: old.obj: cannot write its names to " + directory + ": File too large\n");
}

}  // namespace
