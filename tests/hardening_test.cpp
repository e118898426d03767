// The programs against careless use and hostile input: an output that is
// an input, output files that fail or are interrupted half-way, closed
// standard streams, bytes that would drive a terminal, and too little memory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../tools/bench_image.h"
#include "programs.h"
#include "run_program.h"

namespace {

using namespace std::string_literals;

const std::string kOverview = file_text(example("overview.obj"));
const std::string kOverviewListing = file_text(example("overview.lst"));

// The temporary files an output left in `directory`.
std::vector<std::string> temporaries(const std::string &directory) {
  std::vector<std::string> names;
  DIR *dir = opendir(directory.c_str());
  for (struct dirent *entry; dir != nullptr && (entry = readdir(dir)) != nullptr;)
    if (std::string(entry->d_name).rfind(".tq5_output.", 0) == 0) names.push_back(entry->d_name);
  if (dir != nullptr) closedir(dir);
  return names;
}

ProgramRun run(const std::string &program, std::vector<std::string> args, const std::string &directory,
               RunSetup setup = RunSetup()) {
  args.insert(args.begin(), program);
  return run_program(args, directory, setup);
}

// A directory holding overview.obj as io.obj, its hard link hard.obj, a
// symbolic link to it, and a text form io.tq5.
std::string inputs_directory() {
  std::string directory = fresh_directory();
  write_file(directory + "/io.obj", kOverview);
  write_file(directory + "/io.tq5", "code 0\n  1234\n");
  link((directory + "/io.obj").c_str(), (directory + "/hard.obj").c_str());
  symlink("io.obj", (directory + "/soft.obj").c_str());
  return directory;
}

TEST(Outputs, AreNeverAnInput) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string shown;  // the output's name in the message
    bool to_standard_output = false;
  } cases[] = {
      {kListing, {"-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"--sections", "-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"--sections", "-t", "-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"--sections", "--format=json", "-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"-t", "--format=json", "-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"-o", "io.obj", example("formats.obj"), "io.obj"}, "io.obj"},
      {kListing, {"-o", "./io.obj", "io.obj"}, "./io.obj"},
      {kListing, {"-o", "hard.obj", "io.obj"}, "hard.obj"},
      {kListing, {"-o", "soft.obj", "io.obj"}, "soft.obj"},
      {kListing, {"-o", "io.obj", "-"}, "io.obj"},
      {kListing, {"--sections", "io.obj"}, "standard output", true},
      {kObjmake, {"io.tq5", "io.tq5"}, "io.tq5"},
      {kObjmake, {"--dump", "io.obj", "hard.obj"}, "hard.obj"},
      {kObjmake, {"--dump", "io.obj", "./soft.obj"}, "./soft.obj"},
      {kObjmake, {"--dump", "io.obj"}, "standard output", true},
  };
  for (const Case &c : cases) {
    std::string directory = inputs_directory();
    RunSetup setup;
    setup.in_file = directory + "/io.obj";  // for "-"
    if (c.to_standard_output) {
      setup.out_file = directory + "/io.obj";
      setup.out_append = true;
    }
    ProgramRun result = run(c.program, c.args, directory, setup);
    std::string name = c.program.substr(c.program.rfind('/') + 1);
    std::string what = name + " " + c.args[0] + " " + c.args[1];
    EXPECT_EQ(result.status, 1) << what;
    EXPECT_EQ(result.out, "") << what;
    EXPECT_EQ(result.err, name + ": " + c.shown + ": is also an input; not overwritten\n") << what;
    EXPECT_EQ(file_text(directory + "/io.obj"), kOverview) << what;
    EXPECT_EQ(file_text(directory + "/io.tq5"), "code 0\n  1234\n") << what;
    EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << what;
  }
}

// Each case writes OUT (which holds OLD) and fails half-way or at the end:
// OLD stays, and no temporary file is left.
TEST(Outputs, StayAsTheyWereWhenWritingFails) {
  struct Case {
    const char *name;
    std::string program;
    std::vector<std::string> args;
    long file_size_limit;
    std::string err;
  } cases[] = {
      {"listing past the size limit",
       kListing,
       {"-o", "out", example("formats.obj")},
       100,
       "tq5_listing: out: cannot write: File too large\n"},
      {"sections past the size limit",
       kListing,
       {"--sections", "-o", "out", example("formats.obj")},
       100,
       "tq5_listing: out: cannot write: File too large\n"},
      {"sections of a file that fails",
       kListing,
       {"--sections", "-o", "out", example("labels.obj")},
       -1,
       "for_symbol malloc fails\ntq5_listing: " + example("labels.obj") +
           ": a symbol names an address that no code or data section filled\n"},
      {"a hard-linked output past the size limit",
       kListing,
       {"-o", "linked", example("formats.obj")},
       100,
       "tq5_listing: linked: cannot write: File too large\n"},
      {"object file past the size limit",
       kObjmake,
       {example("formats.tq5"), "out"},
       64,
       "tq5_objmake: out: cannot write: File too large\n"},
      {"dump past the size limit",
       kObjmake,
       {"--dump", example("formats.obj"), "out"},
       100,
       "tq5_objmake: out: cannot write: File too large\n"},
  };
  for (const Case &c : cases) {
    std::string directory = fresh_directory();
    write_file(directory + "/out", "OLD");
    link((directory + "/out").c_str(), (directory + "/linked").c_str());
    RunSetup setup;
    setup.file_size_limit = c.file_size_limit;
    ProgramRun result = run(c.program, c.args, directory, setup);
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(file_text(directory + "/out"), "OLD") << c.name;
    EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << c.name;
  }
}

// A replaced file keeps its mode, its owner and group and its other names;
// one the user may not write is refused as opening it would be.
TEST(Outputs, KeepWhatTheOldFileWas) {
  const bool root = getuid() == 0;
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string made;
  } cases[] = {
      {kListing, {"-o", "out", "overview.obj"}, kOverviewListing},
      {kListing, {"--sections", "-o", "out", "overview.obj"}, ""},
      {kObjmake,
       {"--dump", "overview.obj", "out"},
       run(kObjmake, {"--dump", example("overview.obj")}, "/tmp").out},
      {kObjmake, {"overview.tq5", "out"}, kOverview},
  };
  for (const Case &c : cases) {
    std::string directory = fresh_directory();
    write_file(directory + "/overview.obj", kOverview);
    write_file(directory + "/overview.tq5", file_text(example("overview.tq5")));
    std::string out = directory + "/out";
    write_file(out, "OLD");
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    ASSERT_EQ(link(out.c_str(), (directory + "/other").c_str()), 0);
    // As root, the file belongs to someone else, whose it stays.
    if (root) {
      ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
    }
    ProgramRun result = run(c.program, c.args, directory);
    EXPECT_EQ(result.status, 0) << c.args[0] << ": " << result.err;
    struct stat status;
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << c.args[0];
    EXPECT_EQ(status.st_nlink, 2u) << c.args[0];
    if (root) {
      EXPECT_EQ(status.st_uid, 65534u) << c.args[0];
    }
    if (!c.made.empty()) {
      EXPECT_EQ(file_text(out), c.made) << c.args[0];
    }
    EXPECT_EQ(file_text(directory + "/other"), file_text(out)) << c.args[0];

    // Read-only: refused, to its owner or to root without the privileges
    // that override file permissions (the file is nobody's then).
    ASSERT_EQ(chmod(out.c_str(), 0444), 0);
    std::string name = c.program.substr(c.program.rfind('/') + 1);
    RunSetup setup;
    setup.without_file_privileges = true;
    ProgramRun refused = run(c.program, c.args, directory, setup);
    EXPECT_EQ(refused.status, 1) << c.args[0];
    EXPECT_EQ(refused.err, name + ": out: cannot write: Permission denied\n") << c.args[0];
    EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << c.args[0];
  }
}

// Writing to standard output fails: said, with status 1.
TEST(Outputs, FailuresOfStandardOutputAreReported) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {kListing, {example("formats.obj")}},
      {kListing, {"--sections", example("formats.obj")}},
      {kListing, {"--help"}},
      {kListing, {"--version"}},
      {kObjmake, {"--dump", example("formats.obj")}},
      {kObjmake, {example("formats.tq5"), "-"}},
      {kObjmake, {"--help"}},
      {kObjmake, {"--version"}},
  };
  for (const Case &c : cases) {
    RunSetup setup;
    setup.out_file = "/dev/full";
    ProgramRun result = run(c.program, c.args, "/tmp", setup);
    std::string name = c.program.substr(c.program.rfind('/') + 1);
    EXPECT_EQ(result.status, 1) << name << " " << c.args[0];
    EXPECT_EQ(result.err, name + ": standard output: cannot write: No space left on device\n")
        << name << " " << c.args[0];
  }
}

// Starts `argv` in `directory` reading standard input from a pipe that stays
// open, waits until its output's temporary file exists, and ends it with
// `signal_number`. Returns how it ended.
int interrupted(const std::vector<std::string> &argv, const std::string &directory, int signal_number) {
  int input[2];
  if (pipe(input) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    close(input[0]);
    close(input[1]);
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(input[0]);
  for (int tries = 0; temporaries(directory).empty() && tries < 500; ++tries) usleep(10000);
  kill(child, signal_number);
  int status = 0;
  waitpid(child, &status, 0);
  close(input[1]);
  return status;
}

TEST(Outputs, LeaveNoTemporaryFileWhenInterrupted) {
  const std::vector<std::vector<std::string>> commands = {
      {kListing, "--sections", "-o", "out", "-"},
      {kObjmake, "-", "out"},
      {kObjmake, "--dump", "-", "out"},
  };
  for (const std::vector<std::string> &command : commands) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      std::string directory = fresh_directory();
      write_file(directory + "/out", "OLD");
      int status = interrupted(command, directory, signal_number);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
          << command[1] << " " << signal_number;
      EXPECT_EQ(file_text(directory + "/out"), "OLD") << command[1] << " " << signal_number;
      EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << command[1] << " " << signal_number;
    }
  }
}

// With a standard descriptor closed, no file takes its place: nothing meant
// for standard output or error lands in a file the program writes.
TEST(StandardStreams, ClosedOnesTakeNoFilesPlace) {
  std::string directory = fresh_directory();
  const std::string sections = run(kListing, {"--sections", "-w", example("segments.obj")}, "/tmp").out;
  struct Case {
    const char *name;
    std::string program;
    std::vector<std::string> args;
    std::vector<int> closed;
    std::string written;  // what "out" holds afterwards
    int status;
  } cases[] = {
      {"a warning, standard error closed",
       kListing,
       {"--sections", "-o", "out", example("segments.obj")},
       {2},
       sections,
       0},
      {"a failure, standard output closed",
       kListing,
       {"--sections", "-o", "out", example("labels.obj")},
       {1},
       "OLD",
       1},
      {"a listing, standard output closed",
       kListing,
       {"-o", "out", example("formats.obj")},
       {1},
       file_text(example("formats.lst")),
       0},
      {"standard input closed",
       kListing,
       {"-o", "out", "-"},
       {0},
       "<label>   <address>   <contents>   <assembly>\n",
       0},
      {"all three closed", kListing, {"-o", "out", example("overview.obj")}, {0, 1, 2}, kOverviewListing, 0},
      {"all three closed, making an object",
       kObjmake,
       {example("overview.tq5"), "out"},
       {0, 1, 2},
       kOverview,
       0},
      {"all three closed, a dump", kObjmake, {"--dump", "-", "out"}, {0, 1, 2}, "", 0},
  };
  for (const Case &c : cases) {
    write_file(directory + "/out", "OLD");
    RunSetup setup;
    setup.closed = c.closed;
    EXPECT_EQ(run(c.program, c.args, directory, setup).status, c.status) << c.name;
    EXPECT_EQ(file_text(directory + "/out"), c.written) << c.name;
  }
}

// Files whose names and labels hold what a terminal acts on.
struct HostileFiles {
  std::string directory = fresh_directory();
  // a stray word first: one warning
  const std::string odd = "odd\x1B[2J.obj";
  const std::string missing = "\x1B]0;title\x07.obj";
  const std::string label = "\x1B[31m\x7F\x9B|\xC2\x9B|\xE2\x80\xAE|\xFF|\xC3\xA9\\";
  const std::string shown_label = "\\x1B[31m\\x7F\\x9B|\\xC2\\x9B|\\xE2\\x80\\xAE|\\xFF|\xC3\xA9\\\\";
  HostileFiles() {
    write_file(directory + "/" + odd, bytes_of({0x00, 0x42}) + kOverview);
    write_file(directory + "/evil.obj",
               kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, static_cast<int>(label.size())}) + label);
    write_file(directory + "/evil.tq5", "code 0\n\x1B[2Jzz\n");
  }
};

const std::string kOddWarning = "warning: byte 0x0000: word 0042 is no section header; passed over\n";

// The text form of evil.obj: its hostile label as raw bytes.
const std::string kEvilDump =
    "code 0000\n  ADD R1 R0 #-12  # 1234\n  AND R3 R1 #-8   # 5678\n  9ABC\nsymbol 0000 MAIN\n"
    "raw C3B7 0001 0014 1B 5B 33 31 6D       # symbol at 0001 whose name holds a '#', a control character, "
    "bytes that are no UTF-8 or a blank at an end\nraw 7F 9B 7C C2 9B 7C E2 80\nraw AE 7C FF 7C C3 A9 5C\n";

// On a terminal, every byte from outside goes through the one escaping
// rule, on standard output and standard error alike; to a file or a pipe,
// labels and file names keep their bytes. The text form holds no control
// character anywhere, and an object file reaches a terminal only when the
// user insists.
TEST(Terminal, NothingFromOutsideDrivesIt) {
  HostileFiles files;
  const std::string &odd = files.odd, &label = files.label, &shown = files.shown_label;
  const std::string odd_shown = "odd\\x1B[2J.obj",
                    listing_head = "<label>   <address>   <contents>   <assembly>\n";
  struct Case {
    const char *name;
    std::string program;
    std::vector<std::string> args;
    std::string out, err;                      // on terminals
    std::string out_elsewhere, err_elsewhere;  // to files
  } cases[] = {
      {"a warning names the file",
       kListing,
       {"-o", "/dev/null", odd},
       "",
       "tq5_listing: " + odd_shown + ": " + kOddWarning,
       "",
       "tq5_listing: " + odd + ": " + kOddWarning},
      {"a file that cannot be opened",
       kListing,
       {files.missing},
       "",
       "error in open\ntq5_listing: \\x1B]0;title\\x07.obj: cannot open: No such file or directory\n",
       "",
       "error in open\ntq5_listing: " + files.missing + ": cannot open: No such file or directory\n"},
      {"--strict",
       kListing,
       {"--strict", "-w", odd},
       "",
       "tq5_listing: " + odd_shown + ": malformed object file (1 warning)\n",
       "",
       "tq5_listing: " + odd + ": malformed object file (1 warning)\n"},
      {"the sections' summary, whatever the labels",
       kListing,
       {"--sections", "-w", "--raw-labels", odd},
       "offset      kind    address  count   held  name\n0x0000      stray   -            -      1\n"
       "0x0002      code    0000         3      3\n0x000E      symbol  0000         4      4  MAIN\n" +
           odd_shown + ": 3 sections, 3 words, 1 symbol, 1 warning\n",
       "",
       "offset      kind    address  count   held  name\n0x0000      stray   -            -      1\n"
       "0x0002      code    0000         3      3\n0x000E      symbol  0000         4      4  MAIN\n" +
           odd + ": 3 sections, 3 words, 1 symbol, 1 warning\n",
       ""},
      {"an option's value",
       kListing,
       {"--segments=\x1B[31m", "x"},
       "",
       "tq5_listing: --segments takes a power of two from 1 to 65536, not '\\x1B[31m'\n" + kHint,
       "",
       "tq5_listing: --segments takes a power of two from 1 to 65536, not '\x1B[31m'\n" + kHint},
      {"an unknown option",
       kListing,
       {"--\xC2\x9B"
        "2J",
        "x"},
       "",
       "tq5_listing: unknown option '--\\xC2\\x9B2J'\n" + kHint,
       "",
       "tq5_listing: unknown option '--\xC2\x9B"
       "2J'\n" +
           kHint},
      {"a long value, cut",
       kListing,
       {"--format=" + std::string(100, 'x'), "x"},
       "",
       "tq5_listing: --format takes text or json, not '" + std::string(64, 'x') + "...'\n" + kHint,
       "",
       "tq5_listing: --format takes text or json, not '" + std::string(64, 'x') + "...'\n" + kHint},
      {"a line of a text form",
       kObjmake,
       {"evil.tq5", "out.obj"},
       "",
       "tq5_objmake: evil.tq5:2: unexpected '\\x1B[2Jzz'\n",
       "",
       "tq5_objmake: evil.tq5:2: unexpected '\x1B[2Jzz'\n"},
      {"labels in the listing",
       kListing,
       {"evil.obj"},
       listing_head + "MAIN0000        1234         ADD R1 R0 #-12\n" + shown +
           "0001        5678         AND R3 R1 #-8\n           0002        9ABC         \n",
       "",
       listing_head + "MAIN0000        1234         ADD R1 R0 #-12\n" + label +
           "0001        5678         AND R3 R1 #-8\n           0002        9ABC         \n",
       ""},
      {"labels in the symbol table",
       kListing,
       {"-t", "evil.obj"},
       "0000 MAIN\n0001 " + shown + "\n",
       "",
       "0000 MAIN\n0001 " + label + "\n",
       ""},
      {"labels in the sections",
       kListing,
       {"--sections", "evil.obj"},
       "offset      kind    address  count   held  name\n0x0000      code    0000         3      3\n"
       "0x000C      symbol  0000         4      4  MAIN\n0x0016      symbol  0001        20     20  " +
           shown + "\nevil.obj: 3 sections, 3 words, 2 symbols, 0 warnings\n",
       "",
       "offset      kind    address  count   held  name\n0x0000      code    0000         3      3\n"
       "0x000C      symbol  0000         4      4  MAIN\n0x0016      symbol  0001        20     20  " +
           label + "\nevil.obj: 3 sections, 3 words, 2 symbols, 0 warnings\n",
       ""},
      {"labels in the text form: raw lines", kObjmake, {"--dump", "evil.obj"}, kEvilDump, "", kEvilDump, ""},
      {"an object file",
       kObjmake,
       {example("overview.tq5"), "-"},
       "",
       "tq5_objmake: standard output: an object file is not written to a terminal (--force writes it)\n",
       kOverview,
       ""},
      {"labels in JSON: the same strings",
       kListing,
       {"-t", "--format=json", "evil.obj"},
       "{\"symbols\": [\n  {\"address\": 0, \"name\": \"MAIN\"},\n"
       "  {\"address\": 1, \"name\": "
       "\"\\u001b[31m\\u007f\xEF\xBF\xBD|\\u009b|\\u202e|\xEF\xBF\xBD|\xC3\xA9\\\\\"}\n]}\n",
       "",
       "{\"symbols\": [\n  {\"address\": 0, \"name\": \"MAIN\"},\n"
       "  {\"address\": 1, \"name\": "
       "\"\\u001b[31m\x7F\xEF\xBF\xBD|\xC2\x9B|\xE2\x80\xAE|\xEF\xBF\xBD|\xC3\xA9\\\\\"}\n]}\n",
       ""},
  };
  for (const Case &c : cases) {
    RunSetup terminal;
    terminal.out_on_terminal = terminal.err_on_terminal = true;
    ProgramRun shown_run = run(c.program, c.args, files.directory, terminal);
    EXPECT_EQ(shown_run.out, c.out) << c.name;
    EXPECT_EQ(shown_run.err, c.err) << c.name;
    ProgramRun written = run(c.program, c.args, files.directory);
    EXPECT_EQ(written.out, c.out_elsewhere) << c.name;
    EXPECT_EQ(written.err, c.err_elsewhere) << c.name;
  }
  // Standard error is escaped on a terminal whatever standard output is.
  RunSetup err_only;
  err_only.err_on_terminal = true;
  ProgramRun mixed = run(kListing, {odd}, files.directory, err_only);
  EXPECT_EQ(mixed.err, "tq5_listing: " + odd_shown + ": " + kOddWarning);
  RunSetup out_only;
  out_only.out_on_terminal = true;
  ProgramRun forced = run(kObjmake, {"--force", example("overview.tq5"), "-"}, files.directory, out_only);
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.out, kOverview);
}

// Out of memory: a clean end with the program's own words, never an abort,
// and no output file.
TEST(OutOfMemory, EndsEveryProgramCleanly) {
  if (TQ5_SANITIZED) GTEST_SKIP() << "the sanitizer runtime owns the allocator and reserves its own memory";
  std::string directory = fresh_directory();
  const std::vector<std::vector<std::string>> commands = {
      {kObjmake, example("formats.tq5"), "out"},
      {kObjmake, "--dump", example("segments.obj"), "out"},
      {kObjmake, "--dump", example("formats.obj")},
  };
  for (const std::vector<std::string> &command : commands) {
    int failures = 0;
    for (int k = 1; k < 1000; ++k) {
      std::remove((directory + "/out").c_str());
      const std::string name = command[1] + ", from allocation " + std::to_string(k);
      ProgramRun result = run_with_environment(
          command, directory, {"LD_PRELOAD=" TQ5_FAIL_ALLOC, "TQ5_FAIL_FROM=" + std::to_string(k)});
      if (result.status == 0) break;
      ++failures;
      EXPECT_EQ(result.status, 1) << name << ": " << result.err;
      EXPECT_NE(result.err.find("out of memory\n"), std::string::npos) << name << ": " << result.err;
      EXPECT_EQ(result.out, "") << name;
      EXPECT_EQ(file_text(directory + "/out"), "") << name;
      EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << name;
    }
    EXPECT_GT(failures, 2) << command[1];
  }
}

// Under a limit on the address space: the dump of a large file streams in
// bounded memory (reading it whole, as it once did, took 285 MB), and what
// cannot fit ends as out of memory. The limit leaves room for the address
// space that an allocator such as mimalloc reserves at its start.
TEST(OutOfMemory, BoundedUnderAnAddressSpaceLimit) {
  if (TQ5_SANITIZED) GTEST_SKIP() << "the sanitizer runtime reserves more address space than any limit here";
  std::string directory = fresh_directory();
  write_file(directory + "/zeros.obj", std::string(10 * 1000 * 1000, '\0'));
  write_file(directory + "/token.tq5", "code 0\n" + std::string(40 * 1000 * 1000, 'A') + "\n");
  write_file(directory + "/comment.tq5", "code 0\n# " + std::string(40 * 1000 * 1000, 'A') + "\n  1234\n");
  const std::string dumped = run(kObjmake, {"--dump", "zeros.obj"}, directory).out;
  RunSetup limited;
  limited.memory_limit = 64000L * 1024;
  ProgramRun dump = run(kObjmake, {"--dump", "zeros.obj", "zeros.tq5"}, directory, limited);
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_TRUE(file_text(directory + "/zeros.tq5") == dumped);
  ProgramRun make = run(kObjmake, {"zeros.tq5", "rebuilt.obj"}, directory, limited);
  EXPECT_EQ(make.status, 0) << make.err;
  EXPECT_TRUE(file_text(directory + "/rebuilt.obj") == file_text(directory + "/zeros.obj"));
  write_file(directory + "/out", "OLD");
  ProgramRun token = run(kObjmake, {"token.tq5", "out"}, directory, limited);
  EXPECT_EQ(token.status, 1);
  EXPECT_EQ(token.err, "tq5_objmake: token.tq5:2: line too long\n");
  EXPECT_EQ(file_text(directory + "/out"), "OLD");
  ProgramRun comment = run(kObjmake, {"comment.tq5", "out"}, directory, limited);
  EXPECT_EQ(comment.status, 0) << comment.err;
  EXPECT_EQ(file_text(directory + "/out"), "\xCA\xDE\x00\x00\x00\x01\x12\x34"s);
  // The listing of a full memory, at limits from too small to start up to enough.
  std::vector<uint8_t> image = object_writer::bench_image(65536);
  write_file(directory + "/image.obj", std::string(image.begin(), image.end()));
  int out_of_memory = 0;
  for (long limit = 2000; limit <= 64000; limit += 2000) {
    limited.memory_limit = limit * 1024;
    ProgramRun listed =
        run(kListing, {"--segments", "65536", "-o", "out.lst", "image.obj"}, directory, limited);
    if (listed.status == 127) continue;  // too little to load the program at all
    if (listed.status == 0) break;
    ++out_of_memory;
    EXPECT_EQ(listed.status, 1) << limit;
    EXPECT_NE(listed.err.find("out of memory\n"), std::string::npos) << limit << ": " << listed.err;
  }
  EXPECT_GT(out_of_memory, 0);
}

}  // namespace
