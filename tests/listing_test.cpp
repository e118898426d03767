// tq5_listing, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "programs.h"
#include "run_program.h"
#include "tq5_version.h"

namespace {

TEST(Examples, ListingMatchesTheShippedOne) {
  struct Case {
    std::vector<std::string> objects;
    const char *listing;
  } cases[] = {
      {{"overview.obj"}, "overview.lst"},
      {{"formats.obj"}, "formats.lst"},
      {{"segments.obj"}, "segments.lst"},
      {{"library.obj"}, "library.lst"},
      {{"library.obj", "labels.obj"}, "library_labels.lst"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args;
    for (const std::string &object : c.objects) args.push_back(example(object));
    // The empty string stands for a run without --segments. The segment count only divides the
    // addresses among segments, so the full listing must be the same for the default and for each
    // count, from the smallest allowed, 1, to the largest, 65536.
    for (const char *segments : {"", "1", "2", "16", "256", "4096", "65536"}) {
      std::vector<std::string> with = args;
      // The option is put into a copy of the arguments, so that each round starts again from the
      // objects alone.
      if (*segments != '\0') with.insert(with.begin(), {"--segments", segments});
      ProgramRun run = listing(with);
      EXPECT_EQ(run.status, 0) << "case " << c.listing << " segments " << segments;
      EXPECT_EQ(run.out, file_text(example(c.listing))) << "case " << c.listing << " segments " << segments;
      // Only segments.obj, which carries a stray word, draws a warning.
      std::string warnings;
      for (const std::string &object : c.objects)
        if (object == "segments.obj") warnings += segments_warning(example(object));
      EXPECT_EQ(run.err, warnings) << "case " << c.listing << " segments " << segments;
    }
  }
}

TEST(Listing, OneSegment) {
  // With 16 segments each spans 65536 / 16 = 4096 addresses: segment 0 is 0000 to 0FFF and segment
  // 15 is F000 to FFFF. The default of 4096 segments leaves 16 addresses each, so segment 4095 is
  // FFF0 to FFFF. One segment prints its rows without the header line, and an empty one prints a
  // sentence without a newline.
  const OutputCase cases[] = {
      {"segment of the bottom words",
       {"--segments", "16", "--segment", "0", example("segments.obj")},
       "           0000        1FC7         ADD R7 R7 R7\n"
       "BOTTOM0001        5FDF         XOR R7 R7 R7\n"},
      {"options in either order",
       {"--segment", "15", "--segments", "16", example("segments.obj")},
       "TOPFFFE        1111         \n"
       "           FFFF        5555         \n"},
      {"empty segment", {"--segments", "16", "--segment", "1", example("segments.obj")}, "The head is NULL."},
      {"default segments",
       {"--segment", "4095", example("segments.obj")},
       "TOPFFFE        1111         \n"
       "           FFFF        5555         \n"},
  };
  for (const OutputCase &c : cases) {
    ProgramRun run = listing(c.args);
    EXPECT_EQ(run.status, 0) << "case " << c.name;
    EXPECT_EQ(run.out, c.out) << "case " << c.name;
    // The warning is about loading the file, so it appears whichever segment is shown, even an
    // empty one.
    EXPECT_EQ(run.err, segments_warning(example("segments.obj"))) << "case " << c.name;
  }
}

TEST(Listing, WritesToTheOutputFile) {
  std::string directory = fresh_directory();
  for (const char *option : {"-o", "--output"}) {
    // The relative name is resolved in the fresh directory. The second round finds the first one's
    // file there and must leave the same contents.
    ProgramRun run = listing({option, "out.lst", example("formats.obj")}, directory);
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.out, "") << option;
    EXPECT_EQ(file_text(directory + "/out.lst"), file_text(example("formats.lst"))) << option;
  }
}

// "-" is standard input as an OBJECT and standard output for -o.
TEST(Listing, TakesDashForTheStandardStreams) {
  const std::string segments = file_text(example("segments.obj"));
  // The first dash is the value of -o and the second is the OBJECT. Unlike listing(), this helper
  // takes the program as the first element of the command.
  ProgramRun listed = run_with_input({kListing, "-o", "-", "-"}, "/tmp", segments);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, file_text(example("segments.lst")));
  EXPECT_EQ(listed.err, segments_warning("standard input"));
  ProgramRun sections = run_with_input({kListing, "--sections", "-w", "-"}, "/tmp", segments);
  // This takes the last line: the search starts at size - 2 to skip the final newline, and + 1
  // steps over the newline before the line. The 5 sections include the stray word, which is not
  // among the 7 words, 4 of data and 3 of code.
  EXPECT_EQ(sections.out.substr(sections.out.rfind('\n', sections.out.size() - 2) + 1),
            "standard input: 5 sections, 7 words, 2 symbols, 1 warning\n");
}

TEST(Listing, HelpExplainsEveryOption) {
  for (const char *option : {"-h", "--help"}) {
    ProgramRun run = listing({option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Only these words are looked for, so the rest of the help text can change freely.
    for (const char *word :
         {"Usage: tq5_listing", "--output", "--segments N", "--segment K", "--help", "Exit status"})
      EXPECT_NE(run.out.find(word), std::string::npos) << option << " lacks " << word;
  }
}

// Built with mimalloc, the programs allocate with it: it answers for their
// heap when asked to show its statistics.
TEST(Programs, AllocateWithMimallocWhenBuiltWithIt) {
  if (!TQ5_PROGRAMS_USE_MIMALLOC) GTEST_SKIP() << "the programs allocate with the C library's malloc";
  // The first element names its type because the compiler cannot deduce one for the loop from bare
  // nested braces.
  for (const std::vector<std::string> &command :
       {std::vector<std::string>{kListing, example("formats.obj")},
        {kObjmake, "--dump", example("formats.obj")},
        {kDiff, "-s", example("formats.obj"), example("overview.obj")}}) {
    // The two files given to kDiff differ, and it reports that with status 1, so 1 is no failure
    // there.
    const int status = command[0] == kDiff ? 1 : 0;
    ProgramRun run = run_with_environment(command, "/tmp", {"MIMALLOC_SHOW_STATS=1"});
    EXPECT_EQ(run.status, status) << command[0];
    EXPECT_NE(run.err.find("heap stats"), std::string::npos) << command[0] << ": " << run.err;
  }
}

TEST(Programs, SayTheirVersion) {
  for (const std::string &program : {kListing, kObjmake, kDiff}) {
    ProgramRun run = run_program({program, "--version"}, "/tmp");
    const std::string name = program.substr(program.rfind('/') + 1);
    EXPECT_EQ(run.status, 0) << name;
    // The literals around TQ5_VERSION_STRING are joined at compile time, so the macro has to be a
    // string literal.
    EXPECT_EQ(run.out, name + " " TQ5_VERSION_STRING "\n");
    EXPECT_EQ(run.err, "") << name;
  }
}

TEST(Listing, RefusesBadSegmentCounts) {
  // 131072 is a power of two but above the limit. The last value is 2^64 + 16, which would pass as
  // 16 if it wrapped around in 64 bits. Signs, a leading space, trailing letters and an empty
  // value are refused as well, although some number parsers accept them.
  for (const char *value : {"3", "0", "131072", "+16", "-16", "16x", " 16", "", "18446744073709551632"}) {
    // The form with = keeps an empty value or one that starts with a dash attached to its option.
    // Status 2 shows that the usage is checked before x is opened, since a missing file gives 1.
    ProgramRun run = listing({std::string("--segments=") + value, "x"});
    EXPECT_EQ(run.status, 2) << "value '" << value << "'";
    EXPECT_EQ(run.out, "") << "value '" << value << "'";
    EXPECT_EQ(run.err, "tq5_listing: --segments takes a power of two from 1 to 65536, not '" +
                           std::string(value) + "'\n" + kHint)
        << "value '" << value << "'";
  }
  // The separate-argument form takes the same check.
  EXPECT_EQ(listing({"--segments", "3", "x"}).status, 2);
}

TEST(Listing, ReportsEachFailure) {
  std::string directory = fresh_directory();
  // The "directory as object" case below needs this directory, so the test stops if it cannot be
  // made.
  ASSERT_EQ(mkdir((directory + "/objects").c_str(), 0700), 0);
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      // the files
      {"missing object",
       {"missing.obj"},
       1,
       "",
       "error in open\ntq5_listing: missing.obj: cannot open: No such file or directory\n"},
      {"missing second object",
       {example("library.obj"), "missing.obj"},
       1,
       "",
       "error in open\ntq5_listing: missing.obj: cannot open: No such file or directory\n"},
      {"directory as object", {"objects"}, 1, "", "tq5_listing: objects: cannot read: Is a directory\n"},
      {"symbol without its word",
       {example("labels.obj")},
       1,
       "",
       "for_symbol malloc fails\ntq5_listing: " + example("labels.obj") +
           ": a symbol names an address that no code or data section filled\n"},
      {"output cannot be opened",
       {"-o", "nowhere/out.lst", example("overview.obj")},
       1,
       "",
       "tq5_listing: nowhere/out.lst: cannot write: No such file or directory\n"},
      {"output cannot be written",
       {"-o", "/dev/full", example("overview.obj")},
       1,
       "",
       "tq5_listing: /dev/full: cannot write: No space left on device\n"},
      {"no listing when a later load fails",
       {"-o", "never.lst", example("overview.obj"), "missing.obj"},
       1,
       "",
       "error in open\ntq5_listing: missing.obj: cannot open: No such file or directory\n"},
      // usage
      {"no object", {}, 2, "", "tq5_listing: no OBJECT given\n" + kHint},
      {"unknown long option", {"--bogus", "x"}, 2, "", "tq5_listing: unknown option '--bogus'\n" + kHint},
      {"unknown short option", {"-x", "x"}, 2, "", "tq5_listing: unknown option '-x'\n" + kHint},
      {"missing value",
       {"x", "--segments"},
       2,
       "",
       "tq5_listing: option '--segments' needs a value\n" + kHint},
      {"missing output", {"-o"}, 2, "", "tq5_listing: option '-o' needs a value\n" + kHint},
      {"segment past the last",
       {"--segments", "16", "--segment", "16", "x"},
       2,
       "",
       "tq5_listing: --segment 16 is not below the 16 segments\n" + kHint},
      {"segment past the default",
       {"--segment", "65535", "x"},
       2,
       "",
       "tq5_listing: --segment 65535 is not below the 4096 segments\n" + kHint},
      {"segment negative",
       {"--segment", "-1", "x"},
       2,
       "",
       "tq5_listing: --segment takes a segment number, not '-1'\n" + kHint},
  };
  // Status 1 means that a file failed and 2 that the command line was wrong. Standard output is
  // empty in each case, even when library.obj loaded well before missing.obj failed. On Linux
  // /dev/full can be opened but refuses the data, so that case reaches the error of the write and
  // not of the opening.
  for (const Case &c : cases) {
    ProgramRun run = listing(c.args, directory);
    EXPECT_EQ(run.status, c.status) << "case " << c.name;
    EXPECT_EQ(run.out, c.out) << "case " << c.name;
    EXPECT_EQ(run.err, c.err) << "case " << c.name;
  }
  struct stat never;
  // The output file may be opened only after all objects are loaded; opened earlier, it would be
  // left behind here by the failure of missing.obj.
  EXPECT_NE(stat((directory + "/never.lst").c_str(), &never), 0) << "a failed load created the output file";
}

// Every allocation of the program failing from the kth on, for k = 1, 2, ...
// up to the first run that succeeds: each ends with an error naming the lack
// of memory, never with a crash or a partial output. Each view allocates in
// its own way.
TEST(Listing, RunsOutOfMemoryCleanly) {
  if (TQ5_SANITIZED) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
  const std::vector<std::vector<std::string>> views = {
      {example("library.obj"), example("labels.obj")},
      {"-D", "--escape-labels", example("segments.obj"), example("formats.obj")},
      {"--sections", "--format=json", "-t", example("segments.obj"), example("overview.obj")},
      {"--format=json", "--start-address=3004", example("formats.obj")},
      {"-t", "--escape-labels", example("library.obj"), example("labels.obj")},
      {"--format=svg", "--stop-address=4010", example("segments.obj"), example("formats.obj")},
  };
  for (const std::vector<std::string> &view : views) {
    std::vector<std::string> argv = {kListing};
    argv.insert(argv.end(), view.begin(), view.end());
    // This run with a working allocator gives the output and the messages that the first
    // successful run below must repeat.
    const ProgramRun expected = run_program(argv, "/tmp");
    ASSERT_EQ(expected.status, 0) << expected.err;
    int failures = 0;
    // The bound keeps the loop finite if no run ever succeeds.
    for (int k = 1; k < 1000; ++k) {
      const std::string name = view[0] + ", from allocation " + std::to_string(k);
      // LD_PRELOAD makes the dynamic linker load the failing allocator ahead of the C library, and
      // TQ5_FAIL_FROM tells it the first allocation to refuse.
      ProgramRun run = run_with_environment(
          argv, "/tmp", {"LD_PRELOAD=" TQ5_FAIL_ALLOC, "TQ5_FAIL_FROM=" + std::to_string(k)});
      // Success means that k lies past the last allocation the program needs, so larger values
      // would add nothing. The comparison also catches a run that ignored a failed allocation and
      // exited with 0 but lost output.
      if (run.status == 0) {
        EXPECT_EQ(run.out, expected.out) << name;
        EXPECT_EQ(run.err, expected.err) << name;
        break;
      }
      ++failures;
      EXPECT_EQ(run.status, 1) << name << ": " << run.err;
      // Either wording will do: the second is the system's own text for ENOMEM. The newline in the
      // pattern requires the message to end its line.
      bool names_memory = run.err.find("out of memory\n") != std::string::npos ||
                          run.err.find("Cannot allocate memory\n") != std::string::npos;
      EXPECT_TRUE(names_memory) << name << ": " << run.err;
    }
    // If the failing allocator were not loaded, the run for k = 1 would succeed at once and leave
    // 0 failures, and the loop would have tested nothing.
    EXPECT_GT(failures, 10) << view[0];
  }
}

}  // namespace
