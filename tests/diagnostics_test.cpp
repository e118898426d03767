// tq5_listing's warnings about irregular object files, --strict and the
// --sections view, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "programs.h"
#include "run_program.h"

namespace {

using nlohmann::json;
using namespace std::string_literals;

const std::string kOverview = bytes_of({0xCA, 0xDE, 0x00, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56, 0x78, 0x9A,
                                        0xBC, 0xC3, 0xB7, 0x00, 0x00, 0x00, 0x04, 0x4D, 0x41, 0x49, 0x4E});
const std::string kHeader = "<label>   <address>   <contents>   <assembly>\n";
const std::string kOverviewListing = kHeader +
                                     "MAIN0000        1234         ADD R1 R0 #-12\n"
                                     "           0001        5678         AND R3 R1 #-8\n"
                                     "           0002        9ABC         \n";

// A malformed file, the warnings it draws (each "byte 0xOFFSET: TEXT"), and
// the listing, which the warnings never change.
struct Malformed {
  const char *name;
  std::string bytes;
  std::vector<std::string> warnings;
  std::string listing;
};

const Malformed kMalformed[] = {
    // stray words: one warning a run
    {"a stray word first",
     bytes_of({0x00, 0x42}) + kOverview,
     {"byte 0x0000: word 0042 is no section header; passed over"},
     kOverviewListing},
    {"a run of stray words between sections",
     kOverview.substr(0, 12) + bytes_of({0x12, 0x34, 0xCA, 0xFE, 0x00, 0x00}) + kOverview.substr(12),
     {"byte 0x000C: 3 words from 1234 on are no section header; passed over"},
     kOverviewListing},
    // sections that the end of the file cuts short
    {"code section holding fewer words than it declares",
     bytes_of({0xCA, 0xDE, 0x30, 0x00, 0x00, 0x05, 0x12, 0x83, 0x12, 0x8B}),
     {"byte 0x0000: code section at 3000 declares 5 words, the file holds 2; 2 loaded"},
     kHeader + "           3000        1283         ADD R1 R2 R3\n           3001        128B         MUL R1 "
               "R2 R3\n"},
    {"data section ending inside a word",
     kOverview + bytes_of({0xDA, 0xDA, 0x00, 0x10, 0x00, 0x02, 0x00, 0x40, 0x00}),
     {"byte 0x0016: data section at 0010 declares 2 words, the file holds 1; 1 loaded"},
     kOverviewListing + "           0010        0040         \n"},
    {"code section ending before its count",
     kOverview + bytes_of({0xCA, 0xDE, 0x00, 0x10, 0x00}),
     {"byte 0x0016: code section at 0010 cut short before its count; no word loaded"},
     kOverviewListing},
    {"data section ending before its address",
     kOverview + bytes_of({0xDA, 0xDA}),
     {"byte 0x0016: data section cut short before its address; no word loaded"},
     kOverviewListing},
    {"symbol name cut short",
     kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, 0x05, 'S', 'T', 'A'}),
     {"byte 0x0016: symbol at 0001 declares a name of 5 bytes, the file holds 3; symbol dropped"},
     kOverviewListing},
    {"symbol ending before its length",
     kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01}),
     {"byte 0x0016: symbol at 0001 cut short before its name's length; symbol dropped"},
     kOverviewListing},
    {"symbol ending before its address",
     kOverview + bytes_of({0xC3, 0xB7, 0x00}),
     {"byte 0x0016: symbol section cut short before its address; symbol dropped"},
     kOverviewListing},
    // a zero byte inside a name, a lone byte at the end
    {"zero byte inside a name",
     kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, 0x04, 'N', 'X', 0x00, 'T'}),
     {"byte 0x0016: symbol at 0001 has a zero byte in its name; the label is the 2 bytes before it"},
     kHeader + "MAIN0000        1234         ADD R1 R0 #-12\nNX0001        5678         AND R3 R1 #-8\n" +
         "           0002        9ABC         \n"},
    {"lone byte after the last section",
     kOverview + bytes_of({0xCA}),
     {"byte 0x0016: lone byte CA after the last whole word; passed over"},
     kOverviewListing},
    {"stray word, then a lone byte",
     kOverview + bytes_of({0x00, 0x01, 0x02}),
     {"byte 0x0016: word 0001 is no section header; passed over",
      "byte 0x0018: lone byte 02 after the last whole word; passed over"},
     kOverviewListing},
    // several in one file, in file order
    {"every kind at once",
     bytes_of({0x77, 0x77}) + kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x02, 0x00, 0x01, 0x00}) +
         bytes_of({0xCA, 0xDE, 0x00, 0x03, 0x00, 0x02, 0x50, 0x00}),
     {"byte 0x0000: word 7777 is no section header; passed over",
      "byte 0x0018: symbol at 0002 has a zero byte in its name; the label is the 0 bytes before it",
      "byte 0x001F: code section at 0003 declares 2 words, the file holds 1; 1 loaded"},
     kHeader +
         "MAIN0000        1234         ADD R1 R0 #-12\n           0001        5678         AND R3 R1 #-8\n" +
         "0002        9ABC         \n           0003        5000         \n"},
};

// Files that use the format as it is meant: no warning.
const Malformed kRegular[] = {
    {"wrap-around, a count of 0, an empty name, a replaced word and label",
     bytes_of(
         {0xDA, 0xDA, 0xFF, 0xFF, 0x00, 0x02, 0x11, 0x11, 0x22, 0x22, 0xCA, 0xDE, 0x00, 0x05, 0x00, 0x00}) +
         bytes_of({0xC3, 0xB7, 0xFF, 0xFF, 0x00, 0x00, 0xC3, 0xB7, 0x00, 0x00, 0x00, 0x01, 'A'}) +
         bytes_of({0xC3, 0xB7, 0x00, 0x00, 0x00, 0x01, 'B', 0xCA, 0xDE, 0x00, 0x00, 0x00, 0x01, 0x33, 0x33}),
     {},
     kHeader + "B0000        3333         \nFFFF        1111         \n"},
};

std::string warning_lines(const std::string &path, const std::vector<std::string> &warnings) {
  std::string lines;
  for (const std::string &warning : warnings)
    lines += "tq5_listing: " + path + ": warning: " + warning + "\n";
  return lines;
}

TEST(Warnings, NameWhatIsIrregularAndChangeNothingElse) {
  std::string directory = fresh_directory();
  std::vector<Malformed> cases(std::begin(kMalformed), std::end(kMalformed));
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
    EXPECT_EQ(stat((directory + "/out.lst").c_str(), &never) == 0, count == 0) << "case " << c.name;
  }
}

TEST(Warnings, ComeInArgumentOrderAndStrictStopsAtTheFirstMalformedFile) {
  std::string directory = fresh_directory();
  write_file(directory + "/a.obj", kOverview + bytes_of({0xCA}));
  write_file(directory + "/b.obj", bytes_of({0x00, 0x42}) + kOverview);
  ProgramRun run = listing({"a.obj", "b.obj"}, directory);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kOverviewListing);
  EXPECT_EQ(run.err,
            "tq5_listing: a.obj: warning: byte 0x0016: lone byte CA after the last whole word; passed over\n"
            "tq5_listing: b.obj: warning: byte 0x0000: word 0042 is no section header; passed over\n");
  // With -w the malformed file still fails, silently but for the reason.
  ProgramRun strict = listing({"--strict", "-w", "a.obj", "b.obj"}, directory);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, "");
  EXPECT_EQ(strict.err, "tq5_listing: a.obj: malformed object file (1 warning)\n");
}

TEST(Warnings, ShippedExamplesDrawOnlyTheStrayWordOfSegments) {
  for (const char *name : {"overview.obj", "formats.obj", "segments.obj", "library.obj"}) {
    ProgramRun run = listing({example(name)});
    EXPECT_EQ(run.err, std::string(name) == "segments.obj" ? segments_warning(example(name)) : "") << name;
  }
  ProgramRun both = listing({example("library.obj"), example("labels.obj")});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.err, "");
}

const std::string kSectionsTitle = "offset      kind    address  count   held  name\n";

TEST(Sections, ShowWhatTheLoaderReadFromTheExamples) {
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
    ProgramRun run = listing(args, kExamples);
    EXPECT_EQ(run.status, 0) << "case " << c.objects[0];
    EXPECT_EQ(run.out, c.out) << "case " << c.objects[0];
    EXPECT_EQ(run.err, c.err) << "case " << c.objects[0];
  }
}

TEST(Sections, ShowMalformedFilesAndStopAtAFailure) {
  std::string directory = fresh_directory();
  write_file(directory + "/every.obj", kMalformed[std::size(kMalformed) - 1].bytes);
  write_file(directory + "/short.obj", kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, 0x05, 'S', 'T'}));
  const std::string every =
      "0x0000      stray   -            -      1\n"
      "0x0002      code    0000         3      3\n"
      "0x000E      symbol  0000         4      4  MAIN\n"
      "0x0018      symbol  0002         1      1  \x00\n"s
      "0x001F      code    0003         2      1\n"
      "every.obj: 5 sections, 4 words, 2 symbols, 3 warnings\n";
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
  EXPECT_EQ(failing.out, kSectionsTitle + every +
                             "0x0000      code    0101         1      1\n"
                             "0x0008      symbol  0100         5      5  ENTRY\n"
                             "for_symbol malloc fails");
  EXPECT_EQ(failing.err, "tq5_listing: " + example("labels.obj") +
                             ": a symbol names an address that no code or data section filled\n");
}

// The JSON document in `text`, or a failure that names the text.
json parsed(const std::string &text) {
  try {
    return json::parse(text);
  } catch (const json::exception &error) {
    ADD_FAILURE() << "not JSON (" << error.what() << "): " << text;
    return json();
  }
}

TEST(SectionsJson, DescribeTheExamplesAndMalformedFiles) {
  std::string directory = fresh_directory();
  write_file(directory + "/every.obj", kMalformed[std::size(kMalformed) - 1].bytes);
  // Names of every awkward kind: an escape sequence, a byte that is no
  // UTF-8, UTF-8 itself, a quote and a backslash; then a lone byte.
  write_file(directory + "/names.obj",
             kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, 0x0B, 0x1B, '[', '3', '1', 'm', 0xFF, 0xC3,
                                   0xA9, '"', '\\', 0xE2, 0xCA}));
  ProgramRun run =
      listing({"--sections", "--format=json", example("segments.obj"), "every.obj", "names.obj"}, directory);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(parsed(run.out), json::parse(R"json({"files": [
    {"file": ")json" + example("segments.obj") +
                                         R"json(", "bytes": 49, "sections": [
      {"offset": 0, "kind": "data", "address": 65534, "count": 4, "held": 4},
      {"offset": 14, "kind": "stray", "address": null, "count": null, "held": 1},
      {"offset": 16, "kind": "code", "address": 32768, "count": 3, "held": 3},
      {"offset": 28, "kind": "symbol", "address": 65534, "count": 3, "held": 3, "name": "TOP"},
      {"offset": 37, "kind": "symbol", "address": 1, "count": 6, "held": 6, "name": "BOTTOM"}],
     "warnings": [{"offset": 14, "text": "word 0042 is no section header; passed over"}], "error": null},
    {"file": "every.obj", "bytes": 39, "sections": [
      {"offset": 0, "kind": "stray", "address": null, "count": null, "held": 1},
      {"offset": 2, "kind": "code", "address": 0, "count": 3, "held": 3},
      {"offset": 14, "kind": "symbol", "address": 0, "count": 4, "held": 4, "name": "MAIN"},
      {"offset": 24, "kind": "symbol", "address": 2, "count": 1, "held": 1, "name": "\u0000"},
      {"offset": 31, "kind": "code", "address": 3, "count": 2, "held": 1}],
     "warnings": [
      {"offset": 0, "text": "word 7777 is no section header; passed over"},
      {"offset": 24, "text": "symbol at 0002 has a zero byte in its name; the label is the 0 bytes before it"},
      {"offset": 31, "text": "code section at 0003 declares 2 words, the file holds 1; 1 loaded"}], "error": null},
    {"file": "names.obj", "bytes": 40, "sections": [
      {"offset": 0, "kind": "code", "address": 0, "count": 3, "held": 3},
      {"offset": 12, "kind": "symbol", "address": 0, "count": 4, "held": 4, "name": "MAIN"},
      {"offset": 22, "kind": "symbol", "address": 1, "count": 11, "held": 11,
       "name": "\u001b[31m\ufffd\u00e9\"\\\ufffd"},
      {"offset": 39, "kind": "byte", "address": null, "count": null, "held": 1}],
     "warnings": [{"offset": 39, "text": "lone byte CA after the last whole word; passed over"}],
     "error": null}]})json"));
  EXPECT_EQ(run.err, segments_warning(example("segments.obj")) +
                         warning_lines("every.obj", kMalformed[std::size(kMalformed) - 1].warnings) +
                         warning_lines("names.obj",
                                       {"byte 0x0027: lone byte CA after the last whole word; passed over"}));
}

// For every shipped example the JSON gives what the text gives.
TEST(SectionsJson, AgreeWithTheTextOnTheExamples) {
  for (const char *name : {"overview.obj", "formats.obj", "segments.obj", "library.obj"}) {
    ProgramRun text = listing({"--sections", "-w", name}, kExamples);
    ProgramRun run = listing({"--sections", "-w", "--format=json", name}, kExamples);
    ASSERT_EQ(run.status, 0) << name;
    json file = parsed(run.out)["files"][0];
    EXPECT_EQ(file["file"], name);
    EXPECT_EQ(file["bytes"], file_text(example(name)).size()) << name;
    EXPECT_EQ(file["error"], nullptr) << name;
    std::string lines = kSectionsTitle;
    for (const json &piece : file["sections"]) {
      char line[96];
      auto field = [](const json &value, const char *format) {
        char text[16] = "-";
        if (!value.is_null()) std::snprintf(text, sizeof text, format, value.get<unsigned>());
        return std::string(text);
      };
      std::snprintf(line, sizeof line, "0x%04X      %-6s  %-7s  %5s  %5d", piece["offset"].get<unsigned>(),
                    piece["kind"].get<std::string>().c_str(), field(piece["address"], "%04X").c_str(),
                    field(piece["count"], "%u").c_str(), piece["held"].get<int>());
      lines += line + (piece.contains("name") ? "  " + piece["name"].get<std::string>() : "") + "\n";
    }
    EXPECT_EQ(text.out.substr(0, text.out.rfind(name)), lines) << name;
  }
}

TEST(SectionsJson, ReportTheFileThatFailed) {
  std::string directory = fresh_directory();
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string document;  // what the -o file holds
    std::string err;
  } cases[] = {
      {"symbol without its word",
       {example("labels.obj")},
       R"json({"files": [{"file": ")json" + example("labels.obj") + R"json(", "bytes": 42, "sections": [
          {"offset": 0, "kind": "code", "address": 257, "count": 1, "held": 1},
          {"offset": 8, "kind": "symbol", "address": 256, "count": 5, "held": 5, "name": "ENTRY"}],
          "warnings": [], "error": "a symbol names an address that no code or data section filled"}]})json",
       "tq5_listing: " + example("labels.obj") +
           ": a symbol names an address that no code or data section filled\n"},
      {"missing file after a good one",
       {example("overview.obj"), "missing.obj", example("formats.obj")},
       R"json({"files": [{"file": ")json" + example("overview.obj") + R"json(", "bytes": 22, "sections": [
          {"offset": 0, "kind": "code", "address": 0, "count": 3, "held": 3},
          {"offset": 12, "kind": "symbol", "address": 0, "count": 4, "held": 4, "name": "MAIN"}],
          "warnings": [], "error": null},
         {"file": "missing.obj", "bytes": null, "sections": [], "warnings": [],
          "error": "cannot open: No such file or directory"}]})json",
       "tq5_listing: missing.obj: cannot open: No such file or directory\n"},
      {"strict",
       {"--strict", example("segments.obj")},
       R"json({"files": [{"file": ")json" + example("segments.obj") + R"json(", "bytes": 49, "sections": [
          {"offset": 0, "kind": "data", "address": 65534, "count": 4, "held": 4},
          {"offset": 14, "kind": "stray", "address": null, "count": null, "held": 1},
          {"offset": 16, "kind": "code", "address": 32768, "count": 3, "held": 3},
          {"offset": 28, "kind": "symbol", "address": 65534, "count": 3, "held": 3, "name": "TOP"},
          {"offset": 37, "kind": "symbol", "address": 1, "count": 6, "held": 6, "name": "BOTTOM"}],
          "warnings": [{"offset": 14, "text": "word 0042 is no section header; passed over"}],
          "error": "malformed object file (1 warning)"}]})json",
       segments_warning(example("segments.obj")) + "tq5_listing: " + example("segments.obj") +
           ": malformed object file (1 warning)\n"},
      {"directory",
       {directory},
       R"json({"files": [{"file": ")json" + directory +
           R"json(", "bytes": null, "sections": [], "warnings": [],
          "error": "cannot read: Is a directory"}]})json",
       "tq5_listing: " + directory + ": cannot read: Is a directory\n"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--sections", "--format=json", "-o", "out.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramRun run = listing(args, directory);
    EXPECT_EQ(run.status, 1) << "case " << c.name;
    EXPECT_EQ(parsed(file_text(directory + "/out.json")), json::parse(c.document)) << "case " << c.name;
    EXPECT_EQ(run.err, c.err) << "case " << c.name;
  }
}

}  // namespace
