// tq5_diff's command line, its streams and its limits: usage errors,
// standard input, terminals, write errors and too little memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../tools/bench_image.h"
#include "diff_files.h"
#include "programs.h"
#include "run_program.h"

namespace {

const std::string kHint = "Try 'tq5_diff --help' for more information.\n";

TEST(DiffUsage, RefusesWhatItCannotCompare) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "tq5_diff: two files to compare, OLD and NEW, are needed; 0 given\n"},
      {{"a.obj"}, "tq5_diff: two files to compare, OLD and NEW, are needed; 1 given\n"},
      {{"a.obj", "b.obj", "c.obj"}, "tq5_diff: two files to compare, OLD and NEW, are needed; 3 given\n"},
      {{"-", "-"}, "tq5_diff: standard input (-) is given as both OLD and NEW\n"},
      {{"-U", "x", "a", "b"}, "tq5_diff: --unified takes a number of lines from 0 to 2147483647, not 'x'\n"},
      {{"-U", "-1", "a", "b"},
       "tq5_diff: --unified takes a number of lines from 0 to 2147483647, not '-1'\n"},
      {{"--unified=2147483648", "a", "b"},
       "tq5_diff: --unified takes a number of lines from 0 to 2147483647, not '2147483648'\n"},
      {{"-U"}, "tq5_diff: option '-U' needs a value\n"},
      {{"--color=blue", "a", "b"}, "tq5_diff: --color takes auto, always or never, not 'blue'\n"},
      {{"--format=xml", "a", "b"}, "tq5_diff: --format takes text, json, svg or html, not 'xml'\n"},
      {{"--start-address=10000", "a", "b"},
       "tq5_diff: --start-address takes a hexadecimal address from 0 to FFFF, not '10000'\n"},
      {{"--stop-address=0", "a", "b"},
       "tq5_diff: --stop-address takes a hexadecimal address from 1 to 10000, not '0'\n"},
      {{"--start-address=3000", "--stop-address=3000", "a", "b"},
       "tq5_diff: --start-address 3000 is not below --stop-address 3000\n"},
      {{"--st=1", "a", "b"},
       "tq5_diff: option '--st=1' is ambiguous: it could be --start-address, --stop-address, --stat or "
       "--strict\n"},
      {{"--stat=1", "a", "b"}, "tq5_diff: option '--stat' takes no value\n"},
      {{"-x", "a", "b"}, "tq5_diff: unknown option '-x'\n"},
      {{"--output=x", "a", "b"}, "tq5_diff: unknown option '--output=x'\n"},
      {{"--unified", "1", "a", "b"}, "tq5_diff: two files to compare, OLD and NEW, are needed; 3 given\n"},
      {{"--from-file=a"}, "tq5_diff: --from-file needs one file or more to compare with its own\n"},
      {{"--to-file", "a"}, "tq5_diff: --to-file needs one file or more to compare with its own\n"},
      {{"--from-file=a", "--to-file=b", "c"}, "tq5_diff: --from-file and --to-file cannot both be given\n"},
      {{"--from-file=-", "a", "-"}, "tq5_diff: standard input (-) is given more than once\n"},
      {{"--to-file=a", "-", "-"}, "tq5_diff: standard input (-) is given more than once\n"},
      {{"--only=text", "a", "b"}, "tq5_diff: --only takes code or data, not 'text'\n"},
      {{"-q", "--format=json", "a", "b"},
       "tq5_diff: -q and -s say only whether files differ: not with --format=json\n"},
      {{"--numstat", "-s", "a", "b"},
       "tq5_diff: -q and -s say only whether files differ: not with --numstat\n"},
      {{"--format=json", "--numstat", "a", "b"},
       "tq5_diff: --numstat and --format=json cannot both be given\n"},
      {{"--numstat", "--sections", "a", "b"}, "tq5_diff: --numstat counts words: not with --sections\n"},
      // a picture or a page shows the words compared, as a whole; a map, one pair
      {{"--format=svg", "--sections", "a", "b"},
       "tq5_diff: --sections and --format=svg cannot both be given\n"},
      {{"-q", "--format=html", "a", "b"},
       "tq5_diff: -q and -s say only whether files differ: not with --format=html\n"},
      {{"--format=svg", "-s", "a", "b"},
       "tq5_diff: -q and -s say only whether files differ: not with --format=svg\n"},
      {{"--numstat", "--format=html", "a", "b"},
       "tq5_diff: --numstat and --format=html cannot both be given\n"},
      {{"--format=svg", "--to-file=a", "b"}, "tq5_diff: --to-file and --format=svg cannot both be given\n"},
  };
  for (const auto &c : cases) {
    ProgramRun run = diff(c.args, "/tmp");
    const std::string name = c.args.empty() ? "no arguments" : c.args[0];
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(run.err, c.err + kHint) << name;
  }
}

TEST(DiffUsage, HelpAndVersion) {
  for (const char *option : {"-h", "--help"}) {
    ProgramRun run = diff({option}, "/tmp");
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.err, "") << option;
    for (const char *word : {"Usage: tq5_diff [OPTION]... OLD NEW", "--unified[=N]", "--from-file=REF",
                             "--sections", "Exit status"})
      EXPECT_NE(run.out.find(word), std::string::npos) << option << " lacks " << word;
  }
  // Written to a full disk: trouble, said.
  RunSetup full;
  full.out_file = "/dev/full";
  for (const char *option : {"--help", "--version"}) {
    ProgramRun run = diff({option}, "/tmp", full);
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_EQ(run.err, "tq5_diff: standard output: cannot write: No space left on device\n") << option;
  }
}

// Either file may be standard input, which is named so.
TEST(DiffUsage, ReadsStandardInputForOneSide) {
  std::string directory = fresh_directory();
  ASSERT_TRUE(make_object(directory, "ten", kTen));
  ASSERT_TRUE(make_object(directory, "other", kTen + "symbol 3001 X\n"));
  RunSetup setup;
  setup.in_file = directory + "/ten.obj";
  ProgramRun old_side = diff({"-q", "-", "other.obj"}, directory, setup);
  EXPECT_EQ(old_side.status, 1);
  EXPECT_EQ(old_side.out, "Files standard input and other.obj differ\n");
  ProgramRun new_side = diff({"-U", "0", "other.obj", "-"}, directory, setup);
  EXPECT_EQ(new_side.status, 1);
  EXPECT_EQ(new_side.out,
            "--- other.obj\n+++ standard input\n@@ -2,1 +2,1 @@ 3001-3001\n"
            "-3001  128B  MUL R1 R2 R3    \"X\"\n+3001  128B  MUL R1 R2 R3\n");
  EXPECT_EQ(diff({"ten.obj", "-"}, directory, setup).status, 0);
  // One of many is headed by the command that compares it.
  ProgramRun many = diff({"-U", "0", "--from-file=other.obj", "-"}, directory, setup);
  EXPECT_EQ(many.out.substr(0, many.out.find("@@")),
            "tq5_diff other.obj -\n--- other.obj\n+++ standard input\n");
}

// The output is never an input, and a write that fails, or has nowhere to
// go, is told by the status.
TEST(DiffUsage, WritesNoInputAndTellsWriteErrors) {
  std::string directory = fresh_directory();
  ASSERT_TRUE(make_object(directory, "ten", kTen));
  ASSERT_TRUE(make_object(directory, "other", kTen + "symbol 3001 X\n"));
  const std::string before = file_text(directory + "/ten.obj");
  RunSetup setup;
  setup.out_file = directory + "/ten.obj";
  setup.out_append = true;
  ProgramRun run = diff({"other.obj", "ten.obj"}, directory, setup);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tq5_diff: standard output: is also an input; not overwritten\n");
  EXPECT_EQ(file_text(directory + "/ten.obj"), before);
  setup.out_file = "/dev/full";
  ProgramRun full = diff({"other.obj", "ten.obj"}, directory, setup);
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "tq5_diff: standard output: cannot write: No space left on device\n");
  // With its standard streams closed, the status still tells.
  RunSetup closed;
  closed.closed = {0, 1, 2};
  EXPECT_EQ(diff({"other.obj", "ten.obj"}, directory, closed).status, 1);
  EXPECT_EQ(diff({"ten.obj", "ten.obj"}, directory, closed).status, 0);
  EXPECT_EQ(diff({"ten.obj", "missing.obj"}, directory, closed).status, 2);
  // The page of many pairs holds their sections back in TMPDIR, behind its
  // table: where it cannot, nothing is written.
  ProgramRun held = run_with_environment({kDiff, "--format=html", "--from-file=ten.obj", "other.obj"},
                                         directory, {"TMPDIR=" + directory + "/none"});
  EXPECT_EQ(held.status, 2);
  EXPECT_EQ(held.out, "");
  EXPECT_EQ(held.err, "tq5_diff: standard output: cannot make a temporary file in " + directory +
                          "/none: No such file or directory\n");
}

// On a terminal the text is in colour and every byte from outside that a
// terminal acts on is escaped; to a pipe, labels keep their bytes but for
// the C escapes that keep them inside their quotes. A file name that holds
// such bytes is quoted wherever the output goes.
TEST(DiffUsage, NothingFromOutsideDrivesATerminal) {
  std::string directory = fresh_directory();
  const std::string label = "\x1B[2J\xE2\x80\xAE\\";
  const std::string odd = "odd\x1B]0;.obj";
  ASSERT_TRUE(make_object(directory, "ten", kTen));
  ASSERT_TRUE(make_object(directory, "labelled", kTen + "symbol 3001 " + label + "\n"));
  ASSERT_EQ(std::rename((directory + "/labelled.obj").c_str(), (directory + "/" + odd).c_str()), 0);
  const std::vector<std::string> args = {"-U", "0", "ten.obj", odd};
  RunSetup terminal;
  terminal.out_on_terminal = terminal.err_on_terminal = true;
  ProgramRun shown = diff(args, directory, terminal);
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.out,
            "\033[1m--- ten.obj\033[m\n\033[1m+++ \"odd\\033]0;.obj\"\033[m\n\033[36m@@ -2,1 +2,1 @@ "
            "3001-3001\033[m\n"
            "\033[31m-3001  128B  MUL R1 R2 R3\033[m\n"
            "\033[32m+3001  128B  MUL R1 R2 R3    \"\\x1B[2J\\xE2\\x80\\xAE\\\\\"\033[m\n");
  ProgramRun piped = diff(args, directory);
  EXPECT_EQ(piped.out,
            "--- ten.obj\n+++ \"odd\\033]0;.obj\"\n@@ -2,1 +2,1 @@ 3001-3001\n-3001  128B  MUL R1 R2 R3\n"
            "+3001  128B  MUL R1 R2 R3    \"\x1B[2J\xE2\x80\xAE\\\\\"\n");
  ProgramRun never = diff({"--color=never", "-q", "ten.obj", odd}, directory, terminal);
  EXPECT_EQ(never.out, "Files ten.obj and \"odd\\033]0;.obj\" differ\n");
  ProgramRun missing = diff({"ten.obj", "\x1B[1m.obj"}, directory, terminal);
  EXPECT_EQ(missing.err, "error in open\ntq5_diff: \\x1B[1m.obj: cannot open: No such file or directory\n");
  // Labels escaped as asked, wherever the output goes; the last of the two
  // options holds, and file names are quoted whatever they say.
  const std::string escaped_line = "+3001  128B  MUL R1 R2 R3    \"\\x1B[2J\\xE2\\x80\\xAE\\\\\"\n";
  ProgramRun asked = diff({"--raw-labels", "--escape-labels", "-U", "0", "ten.obj", odd}, directory);
  EXPECT_EQ(asked.out.substr(asked.out.rfind("+3001")), escaped_line);
  ProgramRun raw = diff({"--escape-labels", "--raw-labels", "--color=never", "-U", "0", "ten.obj", odd},
                        directory, terminal);
  EXPECT_EQ(raw.out,
            "--- ten.obj\n+++ \"odd\\033]0;.obj\"\n@@ -2,1 +2,1 @@ 3001-3001\n-3001  128B  MUL R1 R2 R3\n"
            "+3001  128B  MUL R1 R2 R3    \"\x1B[2J\xE2\x80\xAE\\\\\"\n");
  ProgramRun json = diff({"--escape-labels", "--format=json", "ten.obj", odd}, directory);
  EXPECT_NE(json.out.find("\"label\": \"\\u001b[2J\\u202e\\\\\""), std::string::npos) << json.out;
}

// What users of diff, git and cmp type: --color alone (always, as git),
// --no-color, -u, --quiet, --unified without a number, and colour left off
// on a terminal by NO_COLOR and TERM=dumb.
TEST(DiffUsage, TakesTheHabitsOfOtherTools) {
  std::string directory = fresh_directory();
  ASSERT_TRUE(make_object(directory, "old", kTen));
  ASSERT_TRUE(make_object(directory, "new", kTen + "symbol 3001 X\n"));
  const std::string plain = diff({"old.obj", "new.obj"}, directory).out;
  const std::string colored = diff({"--color=always", "old.obj", "new.obj"}, directory).out;
  ASSERT_NE(plain, colored);
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    bool on_terminal;
    std::string out;
  } cases[] = {
      {{"--color", "old.obj", "new.obj"}, {}, false, colored},
      {{"--color=auto", "old.obj", "new.obj"}, {}, true, colored},
      {{"--no-color", "old.obj", "new.obj"}, {}, true, plain},
      {{"--color=always", "--no-color", "old.obj", "new.obj"}, {}, false, plain},
      {{"old.obj", "new.obj"}, {"NO_COLOR=1"}, true, plain},
      {{"old.obj", "new.obj"}, {"NO_COLOR="}, true, colored},
      {{"old.obj", "new.obj"}, {"TERM=dumb"}, true, plain},
      {{"--color=always", "old.obj", "new.obj"}, {"NO_COLOR=1", "TERM=dumb"}, false, colored},
      {{"-u", "old.obj", "new.obj"}, {}, false, plain},
      {{"--unified", "old.obj", "new.obj"}, {}, false, plain},
      {{"-U", "1", "--unified", "old.obj", "new.obj"}, {}, false, plain},
      {{"--quiet", "old.obj", "new.obj"}, {}, false, "Files old.obj and new.obj differ\n"},
  };
  for (const auto &c : cases) {
    RunSetup setup;
    setup.environment = c.environment;
    setup.out_on_terminal = c.on_terminal;
    ProgramRun run = diff(c.args, directory, setup);
    std::string name = c.args[0] + (c.environment.empty() ? "" : " with " + c.environment[0]);
    EXPECT_EQ(run.status, 1) << name << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << name;
  }
}

// No label and no file name can end a line, or forge one: off a terminal
// a label's line breaks, tabs, quotes and backslashes are C-escaped inside
// its quotes, and a name that needs it is quoted as diff quotes it.
TEST(DiffUsage, NoLabelOrNameSplitsALine) {
  std::string directory = fresh_directory();
  const std::string forged = "x\"\n-3005  1E2F  ADD R7 R0 #15\r\t\\";
  ASSERT_TRUE(make_object(directory, "old", kTen));
  // kTen's bytes, and a symbol that no text form can hold.
  std::string bytes = file_text(directory + "/old.obj");
  std::vector<uint8_t> symbol;
  object_writer::put_symbol(symbol, 0x3001, forged);
  const std::string name = "we\nname \"2\".obj";
  write_file(directory + "/" + name, bytes + std::string(symbol.begin(), symbol.end()));
  ProgramRun run = diff({"-U", "0", "old.obj", name}, directory);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.out,
      "--- old.obj\n+++ \"we\\nname \\\"2\\\".obj\"\n@@ -2,1 +2,1 @@ 3001-3001\n-3001  128B  MUL R1 R2 R3\n"
      "+3001  128B  MUL R1 R2 R3    \"x\\\"\\n-3005  1E2F  ADD R7 R0 #15\\r\\t\\\\\"\n");
  EXPECT_EQ(diff({"-q", "old.obj", name}, directory).out,
            "Files old.obj and \"we\\nname \\\"2\\\".obj\" differ\n");
  // The layouts' names alike.
  ProgramRun sections = diff({"--sections", "-U", "0", "old.obj", name}, directory);
  EXPECT_EQ(sections.out.substr(sections.out.find("\n+0x")),
            "\n+0x002F      symbol  3001        32     32  x\\\"\\n-3005  1E2F  ADD R7 R0 #15\\r\\t\\\\\n");
}

// Two full images that differ in every 64th word: each difference is a
// hunk of its own, and --stat counts them.
TEST(DiffUsage, ComparesFullMemories) {
  std::string directory = fresh_directory();
  const std::vector<uint8_t> old_image = object_writer::bench_image(65536);
  const std::vector<uint8_t> new_image = object_writer::bench_image(65536, 64);
  write_file(directory + "/old.obj", std::string(old_image.begin(), old_image.end()));
  write_file(directory + "/new.obj", std::string(new_image.begin(), new_image.end()));
  ProgramRun run = diff({"--stat", "old.obj", "new.obj"}, directory);
  EXPECT_EQ(run.status, 1);
  size_t hunks = 0;
  for (size_t at = run.out.find("\n@@ "); at != std::string::npos; at = run.out.find("\n@@ ", at + 1))
    ++hunks;
  EXPECT_EQ(hunks, 1024u);
  EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
            "1024 words changed, 0 only in OLD, 0 only in NEW, 0 labels changed, 0 moved, similarity 98%\n");
  EXPECT_EQ(diff({"-s", "old.obj", "old.obj"}, directory).status, 0);
}

// Every allocation failing from the kth on, k = 1, 2, ... up to the first
// run that succeeds: each ends as trouble that names the lack of memory.
TEST(DiffUsage, RunsOutOfMemoryCleanly) {
  if (TQ5_SANITIZED) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
  std::string directory = fresh_directory();
  ASSERT_TRUE(make_object(directory, "old", kTen));
  ASSERT_TRUE(make_object(directory, "new", kTen + "data 4000\n  0001\nsymbol 3001 X\n"));
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--stat", "old.obj", "new.obj"},
        {"--format=json", "old.obj", "new.obj"},
        {"--by-address", "old.obj", "new.obj"},
        {"--sections", "old.obj", "new.obj"},
        {"--format=svg", "--stop-address=3010", "old.obj", "new.obj"},
        {"--format=html", "old.obj", "new.obj"},
        {"--from-file=old.obj", "--format=json", "new.obj", "old.obj"},
        {"--from-file=old.obj", "--format=html", "new.obj", "old.obj"}}) {
    // Of many pairs, those compared before memory ran out are shown.
    const bool many = args[0].rfind("--from-file", 0) == 0;
    std::vector<std::string> argv = {kDiff};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramRun expected = run_program(argv, directory);
    ASSERT_EQ(expected.status, 1) << expected.err;
    int failures = 0;
    for (int k = 1; k < 1000; ++k) {
      const std::string name = args[0] + ", from allocation " + std::to_string(k);
      ProgramRun run = run_with_environment(
          argv, directory, {"LD_PRELOAD=" TQ5_FAIL_ALLOC, "TQ5_FAIL_FROM=" + std::to_string(k)});
      if (run.status != 2) {
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.out, expected.out) << name;
        EXPECT_EQ(run.err, expected.err) << name;
        break;
      }
      ++failures;
      // A pair alone shows nothing, or as JSON or a page that memory ran out.
      const bool said =
          args[0] == "--format=json"
              ? run.out.find("\"text\": \"out of memory\"}, \"status\": 2}\n") != std::string::npos
              : args[0] == "--format=html" &&
                    run.out.find("<p class=\"error\">Not compared: out of memory.</p>") != std::string::npos;
      if (!many) {
        EXPECT_TRUE(run.out.empty() || said) << name << ": " << run.out;
      }
      bool names_memory = run.err.find("out of memory\n") != std::string::npos ||
                          run.err.find("Cannot allocate memory\n") != std::string::npos;
      EXPECT_TRUE(names_memory) << name << ": " << run.err;
    }
    EXPECT_GT(failures, 10) << args[0];
  }
}

}  // namespace
