// tq5_listing's JSON documents, read back with a real JSON parser: the
// listing and the symbol table, -D, and the sections of good and failing
// files.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "malformed.h"
#include "programs.h"
#include "run_program.h"

namespace {

using nlohmann::json;

// What tq5_listing writes for `args`, which must succeed.
std::string shown(std::vector<std::string> args, const std::string &directory = kExamples) {
  // A failed check here does not stop the test: the output is returned whatever the status, so a
  // caller that parses it may then throw. Warnings on standard error do not matter as long as the
  // status is 0.
  ProgramRun run = listing(args, directory);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// The rows as JSON, from the JSON listing.
json rows_of(std::vector<std::string> args, const std::string &directory = kExamples) {
  args.insert(args.begin(), "--format=json");
  return json::parse(shown(args, directory))["rows"];
}

TEST(DisassembleAll, GivesEveryInstructionWordItsText) {
  std::string directory = fresh_directory();
  // A branch first: the walk ends at once, so the default listing has no text.
  write_file(directory + "/branch.obj",
             bytes_of({0xCA, 0xDE, 0x00, 0x00, 0x00, 0x04, 0x0E, 0x02, 0x12, 0x83, 0x9A,
                       0xBC, 0x5F, 0xFF, 0xDA, 0xDA, 0x20, 0x00, 0x00, 0x01, 0x1F, 0xC7}));
  // The file holds a code section at 0000 with four words and a data section at 2000 with one,
  // high byte first. The walk ends with 0E02 at 0000, so even 1283 right after it has an empty
  // text column.
  EXPECT_EQ(shown({"branch.obj"}, directory), kHeader +
                                                  "           0000        0E02         \n"
                                                  "           0001        1283         \n"
                                                  "           0002        9ABC         \n"
                                                  "           0003        5FFF         \n"
                                                  "           2000        1FC7         \n");
  // With -D a word no longer has to be reached by the walk: 1283 and 1FC7 are in group 1 and 5FFF
  // in group 5, so they gain text, the one in the data section too, while 0E02 and 9ABC stay
  // blank.
  EXPECT_EQ(shown({"-D", "branch.obj"}, directory), kHeader +
                                                        "           0000        0E02         \n"
                                                        "           0001        1283         ADD R1 R2 R3\n"
                                                        "           0002        9ABC         \n"
                                                        "           0003        5FFF         AND R7 R7 #-1\n"
                                                        "           2000        1FC7         ADD R7 R7 R7\n");
  // On the examples, every text the walk gives stays, and every other word
  // of the two groups gains the text the disassembler gives it.
  for (const char *name : {"overview.obj", "formats.obj", "segments.obj", "library.obj"}) {
    json walk = rows_of({name}), all = rows_of({"--disassemble-all", name});
    ASSERT_EQ(walk.size(), all.size()) << name;
    for (size_t i = 0; i < walk.size(); ++i) {
      // The group is the top four bits of the 16-bit word: 4739 is 0x1283, and shifted right by 12
      // it gives 1.
      int group = walk[i]["contents"].get<int>() >> 12;
      // A row with text from the walk must match as a whole, address and label included. Any other
      // row must be null exactly when its group is neither 1 nor 5, so a missing text and a
      // surplus one both fail.
      if (!walk[i]["assembly"].is_null())
        EXPECT_EQ(all[i], walk[i]) << name << " row " << i;
      else
        EXPECT_EQ(all[i]["assembly"].is_null(), group != 1 && group != 5) << name << " row " << i;
    }
  }
  EXPECT_EQ(rows_of({"-D", "formats.obj"})[13]["assembly"], "ADD R0 R0 R0");
}

TEST(Json, ListingAndSymbolsAsDocuments) {
  std::string directory = fresh_directory();
  // Two words at 3000, then a symbol for 3000 with a name of 7 bytes. FF is no UTF-8 and reads
  // back as U+FFFD, while C3 A9 is the one character U+00E9. The replacement loses the FF, so the
  // expected documents also carry the name in hex.
  write_file(directory + "/names.obj",
             bytes_of({0xCA, 0xDE, 0x30, 0x00, 0x00, 0x02, 0x12, 0x83, 0x12, 0x8B, 0xC3, 0xB7,
                       0x30, 0x00, 0x00, 0x07, 0x1B, '[',  'm',  0xFF, 0xC3, 0xA9, '\\'}));
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *document;
  } cases[] = {
      {"listing", {"names.obj"}, R"json({"rows": [
         {"address": 12288, "contents": 4739, "label": "\u001b[m\ufffd\u00e9\\", "label_bytes": "1B5B6DFFC3A95C", "assembly": "ADD R1 R2 R3"},
         {"address": 12289, "contents": 4747, "label": null, "assembly": "MUL R1 R2 R3"}]})json"},
      {"symbols",
       {"-t", "names.obj"},
       R"json({"symbols": [{"address": 12288, "name": "\u001b[m\ufffd\u00e9\\", "name_bytes": "1B5B6DFFC3A95C"}]})json"},
      {"range", {"--start-address=3001", "names.obj"}, R"json({"rows": [
         {"address": 12289, "contents": 4747, "label": null, "assembly": "MUL R1 R2 R3"}]})json"},
      {"empty range", {"--stop-address=3000", "names.obj"}, R"json({"rows": []})json"},
      {"segment", {"--segments", "16", "--segment", "3", "names.obj"}, R"json({"rows": [
         {"address": 12288, "contents": 4739, "label": "\u001b[m\ufffd\u00e9\\", "label_bytes": "1B5B6DFFC3A95C", "assembly": "ADD R1 R2 R3"},
         {"address": 12289, "contents": 4747, "label": null, "assembly": "MUL R1 R2 R3"}]})json"},
      {"empty segment",
       {"--segments", "16", "--segment", "4", "-t", "names.obj"},
       R"json({"symbols": []})json"},
      {"escaping asked for changes no JSON",
       {"--escape-labels", "-t", "names.obj"},
       R"json({"symbols": [{"address": 12288, "name": "\u001b[m\ufffd\u00e9\\", "name_bytes": "1B5B6DFFC3A95C"}]})json"},
      {"sections, then symbols", {"--sections", "-t", "--stop-address=1", example("overview.obj")}, nullptr},
  };
  // Addresses are hex in the options and decimal in the documents: 3001 is 12289. The start
  // address is included and the stop address is not, so --stop-address=3000 leaves no row of a
  // file that begins at 3000. Each of 16 segments spans 4096 addresses, which puts 3000 in segment
  // 3 and leaves segment 4 empty; the result is then an empty array under the usual key.
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--format=json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string out = shown(args, directory);
    json document = json::parse(out);  // throws, failing the test, when it is no JSON
    if (c.document != nullptr) {
      // Both sides are parsed, so white space and the order of the keys are free, but the order of
      // the array entries counts.
      EXPECT_EQ(document, json::parse(c.document)) << "case " << c.name;
    } else {
      // The two views share one document: files comes from --sections and symbols from -t. MAIN
      // lies at 0, below the stop address 1, and has no name_bytes, as its plain name loses
      // nothing in JSON.
      EXPECT_EQ(document["files"].size(), 1u) << "case " << c.name;
      EXPECT_EQ(document["symbols"], json::parse(R"json([{"address": 0, "name": "MAIN"}])json"))
          << "case " << c.name;
    }
  }
}

// The JSON document in `text`, or a failure that names the text.
json parsed(const std::string &text) {
  // An exception would end the test before its later checks, such as those on standard error.
  // Catching it records the failure and lets them run.
  try {
    return json::parse(text);
  } catch (const json::exception &error) {
    ADD_FAILURE() << "not JSON (" << error.what() << "): " << text;
    // Callers can still index this null value: the non-const operator[] turns null into an object
    // or an array, so taking "files" and then element 0 gives null again instead of throwing.
    return json();
  }
}

TEST(SectionsJson, DescribeTheExamplesAndMalformedFiles) {
  std::string directory = fresh_directory();
  // The entry is picked by its position, here and for the warnings below, while the expected
  // document spells out its contents. Another entry added after it in kMalformed would make this
  // test fail.
  write_file(directory + "/every.obj", kMalformed[std::size(kMalformed) - 1].bytes);
  // Names of every awkward kind: an escape sequence, a byte that is no
  // UTF-8, UTF-8 itself, a quote and a backslash; then a lone byte.
  write_file(directory + "/names.obj",
             kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, 0x0B, 0x1B, '[', '3', '1', 'm', 0xFF, 0xC3,
                                   0xA9, '"', '\\', 0xE2, 0xCA}));
  ProgramRun run =
      listing({"--sections", "--format=json", example("segments.obj"), "every.obj", "names.obj"}, directory);
  EXPECT_EQ(run.status, 0);
  // A section has a 6-byte header, then 2 bytes for each word or 1 for each byte of a name: BOTTOM
  // takes 6 + 6 = 12. Stray words and lone bytes count too, so the sizes add up to the file: 12 +
  // 10 + 17 + 1 = 40 for names.obj. The last section of every.obj declares 2 words but holds 1,
  // hence size 6 + 2 = 8. The 11-byte name ends in E2, a sequence cut short, which reads as
  // U+FFFD.
  EXPECT_EQ(parsed(run.out), json::parse(R"json({"files": [
    {"file": ")json" + example("segments.obj") +
                                         R"json(", "bytes": 49, "sections": [
      {"offset": 0, "size": 14, "kind": "data", "address": 65534, "count": 4, "held": 4},
      {"offset": 14, "size": 2, "kind": "stray", "address": null, "count": null, "held": 1},
      {"offset": 16, "size": 12, "kind": "code", "address": 32768, "count": 3, "held": 3},
      {"offset": 28, "size": 9, "kind": "symbol", "address": 65534, "count": 3, "held": 3, "name": "TOP"},
      {"offset": 37, "size": 12, "kind": "symbol", "address": 1, "count": 6, "held": 6, "name": "BOTTOM"}],
     "warnings": [{"offset": 14, "text": "word 0042 is no section header; passed over"}],
     "more_warnings": 0, "error": null},
    {"file": "every.obj", "bytes": 39, "sections": [
      {"offset": 0, "size": 2, "kind": "stray", "address": null, "count": null, "held": 1},
      {"offset": 2, "size": 12, "kind": "code", "address": 0, "count": 3, "held": 3},
      {"offset": 14, "size": 10, "kind": "symbol", "address": 0, "count": 4, "held": 4, "name": "MAIN"},
      {"offset": 24, "size": 7, "kind": "symbol", "address": 2, "count": 1, "held": 1, "name": "\u0000"},
      {"offset": 31, "size": 8, "kind": "code", "address": 3, "count": 2, "held": 1}],
     "warnings": [
      {"offset": 0, "text": "word 7777 is no section header; passed over"},
      {"offset": 24, "text": "symbol at 0002 has a zero byte in its name; the label is the 0 bytes before it"},
      {"offset": 31, "text": "code section at 0003 declares 2 words, the file holds 1; 1 loaded"}],
     "more_warnings": 0, "error": null},
    {"file": "names.obj", "bytes": 40, "sections": [
      {"offset": 0, "size": 12, "kind": "code", "address": 0, "count": 3, "held": 3},
      {"offset": 12, "size": 10, "kind": "symbol", "address": 0, "count": 4, "held": 4, "name": "MAIN"},
      {"offset": 22, "size": 17, "kind": "symbol", "address": 1, "count": 11, "held": 11,
       "name": "\u001b[31m\ufffd\u00e9\"\\\ufffd", "name_bytes": "1B5B33316DFFC3A9225CE2"},
      {"offset": 39, "size": 1, "kind": "byte", "address": null, "count": null, "held": 1}],
     "warnings": [{"offset": 39, "text": "lone byte CA after the last whole word; passed over"}],
     "more_warnings": 0, "error": null}]})json"));
  // The JSON format does not take the warnings off standard error. They come file by file in the
  // order of the arguments, with the offset in hex: 39 in the document is 0x0027 here.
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
      // The fixed columns take 41 characters. The name is added outside this buffer, because its
      // length is open and snprintf would cut it.
      char line[96];
      // Null becomes the dash that the text output shows, and is tested first because
      // get<unsigned>() throws on it. The stray word of segments.obj has neither address nor
      // count, so its row has a dash in both columns.
      auto field = [](const json &value, const char *format) {
        char text[16] = "-";
        if (!value.is_null()) std::snprintf(text, sizeof text, format, value.get<unsigned>());
        return std::string(text);
      };
      std::snprintf(line, sizeof line, "0x%04X      %-6s  %-7s  %5s  %5d", piece["offset"].get<unsigned>(),
                    piece["kind"].get<std::string>().c_str(), field(piece["address"], "%04X").c_str(),
                    field(piece["count"], "%u").c_str(), piece["held"].get<int>());
      // The contains test is needed because piece is const: operator[] on a const object requires
      // that the key exists, and entries such as code sections have no name.
      lines += line + (piece.contains("name") ? "  " + piece["name"].get<std::string>() : "") + "\n";
    }
    // The text output closes with a summary line that starts with the file's name. Searching from
    // the end finds that line, and only the table before it is compared.
    EXPECT_EQ(text.out.substr(0, text.out.rfind(name)), lines) << name;
  }
}

// A file's entry lists its first 1000 warnings and counts the others, so
// that it takes bounded memory however irregular the file; standard error
// has every one.
TEST(SectionsJson, ListTheFirstWarningsAndCountTheOthers) {
  std::string directory = fresh_directory();
  std::string irregular;
  // Each round adds 8 bytes: the stray word 0042, then a code section at 0000 that declares no
  // words. That is two sections and one warning a round, so 3000 sections and 1500 warnings in
  // all.
  for (int i = 0; i < 1500; ++i) irregular += bytes_of({0x00, 0x42, 0xCA, 0xDE, 0x00, 0x00, 0x00, 0x00});
  write_file(directory + "/irregular.obj", irregular);
  struct Case {
    std::vector<std::string> args;
    int status;
    json error;
  } cases[] = {
      {{}, 0, nullptr},
      {{"--strict"}, 1, "malformed object file (1500 warnings)"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--sections", "--format=json", "irregular.obj"};
    args.insert(args.begin(), c.args.begin(), c.args.end());
    ProgramRun run = listing(args, directory);
    EXPECT_EQ(run.status, c.status);
    json file = parsed(run.out)["files"][0];
    EXPECT_EQ(file["sections"].size(), 3000u);
    ASSERT_EQ(file["warnings"].size(), 1000u);
    // The last warning listed comes from round 999, counted from 0: 999 * 8 = 7992, which standard
    // error shows as 0x1F38. The other 1500 - 1000 = 500 are only counted.
    EXPECT_EQ(file["warnings"][999],
              json::parse(R"({"offset": 7992, "text": "word 0042 is no section header; passed over"})"));
    EXPECT_EQ(file["more_warnings"], 500);
    EXPECT_EQ(file["error"], c.error);
    // Standard error has the same first 1000, then the count of the others.
    size_t lines = 0;
    // The pattern has a colon on both sides, so the closing lines about 500 more warnings and 1500
    // warnings do not count. Without ++at, find would return the same match for ever.
    for (size_t at = 0; (at = run.err.find(": warning: ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1000u);
    const std::string end =
        "tq5_listing: irregular.obj: warning: byte 0x1F38: word 0042 is no section header; passed over\n"
        "tq5_listing: irregular.obj: 500 more warnings not shown\n" +
        std::string(c.status == 0 ? ""
                                  : "tq5_listing: irregular.obj: malformed object file (1500 warnings)\n");
    // This check is fatal because the subtraction below would wrap around on a shorter text and
    // substr would throw.
    ASSERT_GE(run.err.size(), end.size());
    EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end);
  }
}

// A run that fails still writes one valid document, and the modules' own
// messages go to standard error, on their own line.
TEST(SectionsJson, ReportTheFileThatFailed) {
  std::string directory = fresh_directory();
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string document;
    std::string err;
  } cases[] = {
      {"symbol without its word",
       {example("labels.obj")},
       R"json({"files": [{"file": ")json" + example("labels.obj") + R"json(", "bytes": 42, "sections": [
          {"offset": 0, "size": 8, "kind": "code", "address": 257, "count": 1, "held": 1},
          {"offset": 8, "size": 11, "kind": "symbol", "address": 256, "count": 5, "held": 5, "name": "ENTRY"}],
          "warnings": [], "more_warnings": 0,
          "error": "a symbol names an address that no code or data section filled"}]})json",
       "for_symbol malloc fails\ntq5_listing: " + example("labels.obj") +
           ": a symbol names an address that no code or data section filled\n"},
      {"missing file after a good one",
       {example("overview.obj"), "missing.obj", example("formats.obj")},
       R"json({"files": [{"file": ")json" + example("overview.obj") + R"json(", "bytes": 22, "sections": [
          {"offset": 0, "size": 12, "kind": "code", "address": 0, "count": 3, "held": 3},
          {"offset": 12, "size": 10, "kind": "symbol", "address": 0, "count": 4, "held": 4, "name": "MAIN"}],
          "warnings": [], "more_warnings": 0, "error": null},
         {"file": "missing.obj", "bytes": null, "sections": [], "warnings": [],
          "more_warnings": 0, "error": "cannot open: No such file or directory"}]})json",
       "error in open\ntq5_listing: missing.obj: cannot open: No such file or directory\n"},
      {"strict",
       {"--strict", example("segments.obj")},
       R"json({"files": [{"file": ")json" + example("segments.obj") + R"json(", "bytes": 49, "sections": [
          {"offset": 0, "size": 14, "kind": "data", "address": 65534, "count": 4, "held": 4},
          {"offset": 14, "size": 2, "kind": "stray", "address": null, "count": null, "held": 1},
          {"offset": 16, "size": 12, "kind": "code", "address": 32768, "count": 3, "held": 3},
          {"offset": 28, "size": 9, "kind": "symbol", "address": 65534, "count": 3, "held": 3, "name": "TOP"},
          {"offset": 37, "size": 12, "kind": "symbol", "address": 1, "count": 6, "held": 6, "name": "BOTTOM"}],
          "warnings": [{"offset": 14, "text": "word 0042 is no section header; passed over"}],
          "more_warnings": 0, "error": "malformed object file (1 warning)"}]})json",
       segments_warning(example("segments.obj")) + "tq5_listing: " + example("segments.obj") +
           ": malformed object file (1 warning)\n"},
      {"directory",
       {directory},
       R"json({"files": [{"file": ")json" + directory +
           R"json(", "bytes": null, "sections": [], "warnings": [],
          "more_warnings": 0, "error": "cannot read: Is a directory"}]})json",
       "tq5_listing: " + directory + ": cannot read: Is a directory\n"},
  };
  // The first failure ends the run, so formats.obj, named after missing.obj, has no entry. The
  // failing file keeps what was read up to the error: labels.obj shows its word at 257 and the
  // symbol for 256, which no word fills, 19 of its 42 bytes. A file that cannot be opened or read
  // has null for bytes and no sections. Under --strict all of segments.obj is listed, and the
  // error is set as well.
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--sections", "--format=json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramRun run = listing(args, directory);
    EXPECT_EQ(run.status, 1) << "case " << c.name;
    EXPECT_EQ(parsed(run.out), json::parse(c.document)) << "case " << c.name;
    // The whole text is compared, so order counts: a module's message or a warning comes before
    // the program's own error line.
    EXPECT_EQ(run.err, c.err) << "case " << c.name;
  }
}

}  // namespace
