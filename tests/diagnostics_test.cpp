// tq5_listing's warnings about irregular object files, --strict and the
// --sections view, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "malformed.h"
#include "programs.h"
#include "run_program.h"

namespace {

using namespace std::string_literals;

// Runs each case plainly, with both spellings of the quiet option, and with --strict. The listing
// must be the same in the first three runs, so a warning never alters what is loaded, and only
// standard error differs.
TEST(Warnings, NameWhatIsIrregularAndChangeNothingElse) {
  std::string directory = fresh_directory();
  std::vector<Malformed> cases(std::begin(kMalformed), std::end(kMalformed));
  // These cases go through the same checks. What is expected depends on c.warnings alone: a case
  // with an empty list must pass --strict and write its full listing.
  cases.insert(cases.end(), std::begin(kRegular), std::end(kRegular));
  for (const Malformed &c : cases) {
    write_file(directory + "/in.obj", c.bytes);
    const std::string warnings = warning_lines("in.obj", c.warnings);
    ProgramRun plain = listing({"in.obj"}, directory);
    EXPECT_EQ(plain.status, 0) << "case " << c.name;
    EXPECT_EQ(plain.out, c.listing) << "case " << c.name;
    EXPECT_EQ(plain.err, warnings) << "case " << c.name;
    for (const char *quiet : {"-w", "--no-warnings"}) {
      ProgramRun run = listing({quiet, "in.obj"}, directory);
      EXPECT_EQ(run.status, 0) << "case " << c.name << " " << quiet;
      EXPECT_EQ(run.out, c.listing) << "case " << c.name << " " << quiet;
      EXPECT_EQ(run.err, "") << "case " << c.name << " " << quiet;
    }
    // --strict fails the file: its warnings, then the reason; nothing written.
    std::remove((directory + "/out.lst").c_str());
    ProgramRun strict = listing({"--strict", "-o", "out.lst", "in.obj"}, directory);
    // The count decides the whole strict outcome: 0 gives status 0 and no message, 1 ends in "(1
    // warning)", and 2 ends in "(2 warnings)".
    const size_t count = c.warnings.size();
    EXPECT_EQ(strict.status, count == 0 ? 0 : 1) << "case " << c.name;
    EXPECT_EQ(strict.out, "") << "case " << c.name;
    EXPECT_EQ(strict.err, count == 0
                              ? ""
                              : warnings + "tq5_listing: in.obj: malformed object file (" +
                                    std::to_string(count) + (count == 1 ? " warning)\n" : " warnings)\n"))
        << "case " << c.name;
    EXPECT_EQ(file_text(directory + "/out.lst"), count == 0 ? c.listing : "") << "case " << c.name;
    struct stat never;
    // An empty file would also satisfy the text comparison above, so stat checks that a failed run
    // leaves no out.lst at all.
    EXPECT_EQ(stat((directory + "/out.lst").c_str(), &never) == 0, count == 0) << "case " << c.name;
  }
}

TEST(Warnings, ComeInArgumentOrderAndStrictStopsAtTheFirstMalformedFile) {
  std::string directory = fresh_directory();
  // The overview takes 22 bytes: a 6-byte header with 3 words, then a 6-byte header with the 4
  // letters of MAIN. The extra byte therefore sits at offset 0x0016.
  write_file(directory + "/a.obj", kOverview + bytes_of({0xCA}));
  write_file(directory + "/b.obj", bytes_of({0x00, 0x42}) + kOverview);
  ProgramRun run = listing({"a.obj", "b.obj"}, directory);
  EXPECT_EQ(run.status, 0);
  // Both files put the same words at the same addresses, so loading the second over the first
  // leaves the listing of one.
  EXPECT_EQ(run.out, kOverviewListing);
  EXPECT_EQ(run.err,
            "tq5_listing: a.obj: warning: byte 0x0016: lone byte CA after the last whole word; passed over\n"
            "tq5_listing: b.obj: warning: byte 0x0000: word 0042 is no section header; passed over\n");
  // With -w the malformed file still fails, silently but for the reason.
  ProgramRun strict = listing({"--strict", "-w", "a.obj", "b.obj"}, directory);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, "");
  // b.obj is irregular too, but no line names it, because the strict run ended at a.obj.
  EXPECT_EQ(strict.err, "tq5_listing: a.obj: malformed object file (1 warning)\n");
}

TEST(Warnings, ShippedExamplesDrawOnlyTheStrayWordOfSegments) {
  for (const char *name : {"overview.obj", "formats.obj", "segments.obj", "library.obj"}) {
    ProgramRun run = listing({example(name)});
    EXPECT_EQ(run.err, std::string(name) == "segments.obj" ? segments_warning(example(name)) : "") << name;
  }
  // labels.obj names addresses 0100, 0101 and 0103 but fills only 0101. library.obj fills 0100 to
  // 0103 and has to come first, so that each symbol finds its row.
  ProgramRun both = listing({example("library.obj"), example("labels.obj")});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.err, "");
}

TEST(Sections, ShowWhatTheLoaderReadFromTheExamples) {
  // Each row gives the byte offset, kind, address, declared count, count actually read and symbol
  // name. Offsets follow from the sizes: in formats.obj, 6 header bytes and 14 words make 34, so
  // the data starts at 0x0022. The 5 letters of START take 11 bytes with their header, moving
  // 0x002E to 0x0039 without padding. In segments.obj the stray word counts as a section but not
  // among the 7 words, and the data at FFFE wraps round to 0001, where BOTTOM points.
  struct Case {
    std::vector<std::string> objects;
    std::string out;
    std::string err;
  } cases[] = {
      {{"overview.obj"},
       kSectionsTitle + "0x0000      code    0000         3      3\n"
                        "0x000C      symbol  0000         4      4  MAIN\n"
                        "overview.obj: 2 sections, 3 words, 1 symbol, 0 warnings\n",
       ""},
      {{"formats.obj"},
       kSectionsTitle + "0x0000      code    3000        14     14\n"
                        "0x0022      data    4000         3      3\n"
                        "0x002E      symbol  3000         5      5  START\n"
                        "0x0039      symbol  3004         4      4  LOOP\n"
                        "0x0043      symbol  300C         3      3  END\n"
                        "0x004C      symbol  4000         5      5  TABLE\n"
                        "formats.obj: 6 sections, 17 words, 4 symbols, 0 warnings\n",
       ""},
      {{"segments.obj"},
       kSectionsTitle + "0x0000      data    FFFE         4      4\n"
                        "0x000E      stray   -            -      1\n"
                        "0x0010      code    8000         3      3\n"
                        "0x001C      symbol  FFFE         3      3  TOP\n"
                        "0x0025      symbol  0001         6      6  BOTTOM\n"
                        "segments.obj: 5 sections, 7 words, 2 symbols, 1 warning\n",
       segments_warning("segments.obj")},
      {{"library.obj", "labels.obj"},
       kSectionsTitle + "0x0000      code    0100         4      4\n"
                        "library.obj: 1 section, 4 words, 0 symbols, 0 warnings\n"
                        "0x0000      code    0101         1      1\n"
                        "0x0008      symbol  0100         5      5  ENTRY\n"
                        "0x0013      symbol  0101         7      7  PATCHED\n"
                        "0x0020      symbol  0103         4      4  EXIT\n"
                        "labels.obj: 4 sections, 1 word, 3 symbols, 0 warnings\n",
       ""},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--sections"};
    args.insert(args.end(), c.objects.begin(), c.objects.end());
    // Running inside the examples directory lets the bare names serve as arguments, and the
    // summaries and warnings repeat them as given.
    ProgramRun run = listing(args, kExamples);
    EXPECT_EQ(run.status, 0) << "case " << c.objects[0];
    EXPECT_EQ(run.out, c.out) << "case " << c.objects[0];
    EXPECT_EQ(run.err, c.err) << "case " << c.objects[0];
  }
}

TEST(Sections, ShowMalformedFilesAndStopAtAFailure) {
  std::string directory = fresh_directory();
  // Takes the last entry of kMalformed, which the rows in `every` describe, so a case appended to
  // that array would break this test.
  write_file(directory + "/every.obj", kMalformed[std::size(kMalformed) - 1].bytes);
  // The symbol declares 5 letters but the file ends after 2. Its row shows 5 and 2 with no name,
  // and the summary leaves it out of the symbol count.
  write_file(directory + "/short.obj", kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, 0x05, 'S', 'T'}));
  // One symbol's name is a single zero byte. The s suffix applies to all the joined literals and
  // keeps their full length; as a plain C string the text would stop at that byte.
  const std::string every =
      "0x0000      stray   -            -      1\n"
      "0x0002      code    0000         3      3\n"
      "0x000E      symbol  0000         4      4  MAIN\n"
      "0x0018      symbol  0002         1      1  \x00\n"s
      "0x001F      code    0003         2      1\n"
      "every.obj: 5 sections, 4 words, 2 symbols, 3 warnings\n";
  // With -w the warning lines vanish from standard error, but the summaries still count them.
  ProgramRun run = listing({"--sections", "-w", "every.obj", "short.obj"}, directory);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kSectionsTitle + every +
                         "0x0000      code    0000         3      3\n"
                         "0x000C      symbol  0000         4      4  MAIN\n"
                         "0x0016      symbol  0001         5      2\n"
                         "short.obj: 3 sections, 3 words, 1 symbol, 1 warning\n");
  EXPECT_EQ(run.err, "");
  // A failing file shows what was read up to the failure and fails as
  // always; the files after it are not read.
  ProgramRun failing =
      listing({"--sections", "-w", "every.obj", example("labels.obj"), "short.obj"}, directory);
  EXPECT_EQ(failing.status, 1);
  // Without library.obj nothing fills 0100, so ENTRY fails. Its row is already out, but labels.obj
  // gets no summary line, and short.obj has no rows.
  EXPECT_EQ(failing.out, kSectionsTitle + every +
                             "0x0000      code    0101         1      1\n"
                             "0x0008      symbol  0100         5      5  ENTRY\n");
  // The reason for the failure is printed despite -w, which silences warnings only.
  EXPECT_EQ(failing.err, "for_symbol malloc fails\ntq5_listing: " + example("labels.obj") +
                             ": a symbol names an address that no code or data section filled\n");
}

}  // namespace
