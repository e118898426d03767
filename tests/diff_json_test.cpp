// tq5_diff's JSON documents, read back with a real JSON parser: the words'
// differences and the layouts', for any bytes in a label.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "diff_files.h"
#include "programs.h"
#include "run_program.h"

namespace {

using nlohmann::json;

// The document tq5_diff writes for `args` on old.obj and new.obj, which
// must end with `status`.
json document(const std::string &directory, std::vector<std::string> args, int status,
              const RunSetup &setup = RunSetup()) {
  args.insert(args.begin(), "--format=json");
  args.insert(args.end(), {"old.obj", "new.obj"});
  ProgramRun run = diff(args, directory, setup);
  EXPECT_EQ(run.status, status) << run.err;
  try {
    return json::parse(run.out);
  } catch (const json::exception &error) {
    ADD_FAILURE() << "not JSON (" << error.what() << "): " << run.out;
    return json();
  }
}

TEST(DiffJson, TheWordsDifferencesAddressByAddress) {
  std::string directory = fresh_directory();
  ASSERT_TRUE(make_object(directory, "old", kTen));
  // 3003 changed, 3004 relabelled, 3009 gone, 4000 new.
  ASSERT_TRUE(make_object(directory, "new",
                          "code 3000\n  1283 128B 1293 129C 14F0 1E2F 5283 528B 5293\ndata 4000\n  0040\n"
                          "symbol 3000 START\nsymbol 3004 AGAIN\n"));
  const json expected = json::parse(R"json({"old": "old.obj", "new": "new.obj", "differences": [
    {"address": 12291, "old": {"contents": 4763, "label": null, "assembly": "DIV R1 R2 R3"},
                       "new": {"contents": 4764, "label": null, "assembly": "DIV R1 R2 R4"}},
    {"address": 12292, "old": {"contents": 5360, "label": "LOOP", "assembly": "ADD R2 R3 #-16"},
                       "new": {"contents": 5360, "label": "AGAIN", "assembly": "ADD R2 R3 #-16"}},
    {"address": 12297, "old": {"contents": 21147, "label": null, "assembly": "XOR R1 R2 R3"}, "new": null},
    {"address": 16384, "old": null, "new": {"contents": 64, "label": null, "assembly": null}}],
   "summary": {"changed": 1, "removed": 1, "added": 1, "relabelled": 1}, "similarity": 70,
   "warnings": [], "more_warnings": 0})json");
  EXPECT_EQ(document(directory, {"--by-address"}, 1), expected);
  // Context and colour are the text's: the document stays the same.
  EXPECT_EQ(document(directory, {"--by-address", "-U", "0", "--color=always", "--stat"}, 1), expected);
  // The range selects the differences and what they count.
  json range = document(directory, {"--by-address", "--start-address=3004", "--stop-address=300A"}, 1);
  EXPECT_EQ(range["differences"].size(), 2u);
  EXPECT_EQ(range["summary"],
            json::parse(R"json({"changed": 0, "removed": 1, "added": 0, "relabelled": 1})json"));
  ASSERT_TRUE(make_object(directory, "new", kTen));
  EXPECT_EQ(document(directory, {"--by-address"}, 0), json::parse(R"json({"old": "old.obj", "new": "new.obj",
    "warnings": [], "more_warnings": 0, "differences": [],
    "summary": {"changed": 0, "removed": 0, "added": 0, "relabelled": 0}, "similarity": 100})json"));
}

TEST(DiffJson, TheWordsAligned) {
  std::string directory = fresh_directory();
  // A word inserted at 3002, the rest moved by one with their labels, the
  // last of them changed, and a table at 4000 moved to 4010.
  ASSERT_TRUE(make_object(directory, "old", kTen + "data 4000\n  0040 0041\n"));
  ASSERT_TRUE(make_object(
      directory, "new",
      "code 3000\n  1283 128B 0007 1293 129B 14F0 1E2F 5283 528B 5293 529C\ndata 4010\n  0040 0041\n"
      "symbol 3000 START\nsymbol 3005 LOOP\n"));
  EXPECT_EQ(document(directory, {}, 1),
            json::parse(R"json({"old": "old.obj", "new": "new.obj", "differences": [
    {"change": "added", "old": null,
     "new": {"address": 12290, "contents": 7, "label": null, "assembly": null}},
    {"change": "changed", "old": {"address": 12297, "contents": 21147, "label": null, "assembly": "XOR R1 R2 R3"},
                          "new": {"address": 12298, "contents": 21148, "label": null, "assembly": "XOR R1 R2 R4"}}],
   "moves": [{"old": 12290, "new": 12291, "count": 7, "by": 1}, {"old": 16384, "new": 16400, "count": 2, "by": 16}],
   "summary": {"changed": 1, "removed": 0, "added": 1, "relabelled": 0, "moved": 9}, "similarity": 84,
   "warnings": [], "more_warnings": 0})json"));
  // The same memory: nothing moved, nothing differs.
  ASSERT_TRUE(make_object(directory, "new", kTen + "data 4000\n  0040 0041\n"));
  EXPECT_EQ(document(directory, {}, 0), json::parse(R"json({"old": "old.obj", "new": "new.obj",
    "warnings": [], "more_warnings": 0, "differences": [], "moves": [],
    "summary": {"changed": 0, "removed": 0, "added": 0, "relabelled": 0, "moved": 0}, "similarity": 100})json"));
}

// Any bytes in a label and a file name give valid JSON, the same strings
// to a parser on a terminal and elsewhere; a label that is no UTF-8 keeps
// its bytes too, so that two labels never read the same.
TEST(DiffJson, ValidForAnyBytes) {
  std::string directory = fresh_directory();
  ASSERT_TRUE(make_object(directory, "old", kTen + "symbol 3002 A\xFE\n"));
  std::string label = "\x1B[31m\x7F|\xC2\x9B|\xE2\x80\xAE|\xFF|\xC3\xA9\\\"";
  ASSERT_TRUE(make_object(directory, "new", kTen + "symbol 3001 " + label + "\nsymbol 3002 A\xFF\n"));
  const json expected = {{"address", 12289},
                         {"contents", 4747},
                         {"label", "\u001b[31m\u007f|\u009b|\u202e|\ufffd|\u00e9\\\""},
                         {"label_bytes", "1B5B33316D7F7CC29B7CE280AE7CFF7CC3A95C22"},
                         {"assembly", "MUL R1 R2 R3"}};
  RunSetup terminal;
  terminal.out_on_terminal = true;
  for (bool on_terminal : {false, true}) {
    json found = document(directory, {}, 1, on_terminal ? terminal : RunSetup());
    ASSERT_EQ(found["differences"].size(), 2u) << found;
    EXPECT_EQ(found["differences"][0]["new"], expected) << on_terminal;
    const json &relabelled = found["differences"][1];
    EXPECT_EQ(relabelled["old"]["label"], relabelled["new"]["label"]);
    EXPECT_EQ(relabelled["old"]["label_bytes"], "41FE");
    EXPECT_EQ(relabelled["new"]["label_bytes"], "41FF");
  }
  // The pieces' names alike.
  json sections = document(directory, {"--sections", "-U", "0"}, 1);
  ASSERT_EQ(sections["sections"].size(), 2u) << sections;
  EXPECT_EQ(sections["sections"][1]["old"]["name_bytes"], "41FE");
  EXPECT_EQ(sections["sections"][1]["new"]["name_bytes"], "41FF");
}

// Each pair with the warnings of both its files, and a pair that could not
// be compared with the reason said on standard error and the file it names.
TEST(DiffJson, EachPairSaysItsFilesWarningsOrWhyItFailed) {
  std::string directory = fresh_directory();
  ASSERT_TRUE(make_object(directory, "old", kTen + "raw 0042\n"));
  ASSERT_TRUE(make_object(directory, "new", kTen));
  ASSERT_TRUE(make_object(directory, "empty", ""));
  const json stray = {
      {"file", "old.obj"}, {"offset", 47}, {"text", "word 0042 is no section header; passed over"}};
  const json holds_none = {{"file", "empty.obj"}, {"offset", nullptr}, {"text", "holds no section"}};
  ProgramRun run =
      diff({"--format=json", "-w", "--from-file=old.obj", "new.obj", "missing.obj", "empty.obj"}, directory);
  EXPECT_EQ(run.status, 2);
  const json pairs = json::parse(run.out)["comparisons"];
  ASSERT_EQ(pairs.size(), 3u) << run.out;
  EXPECT_EQ(pairs[0]["warnings"], json::array({stray}));
  EXPECT_EQ(pairs[0]["similarity"], 100);
  EXPECT_EQ(pairs[0]["status"], 0);
  EXPECT_EQ(pairs[1], json::parse(R"json({"old": "old.obj", "new": "missing.obj",
    "warnings": [{"file": "old.obj", "offset": 47, "text": "word 0042 is no section header; passed over"}],
    "more_warnings": 0, "error": {"file": "missing.obj", "text": "cannot open: No such file or directory"},
    "status": 2})json"));
  EXPECT_EQ(pairs[2]["warnings"], json::array({stray, holds_none}));
  EXPECT_EQ(pairs[2]["summary"]["removed"], 10);
  // With --strict a file that warns is refused, its warnings said.
  ProgramRun strict = diff({"--format=json", "--strict", "-w", "new.obj", "empty.obj"}, directory);
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(json::parse(strict.out), json::parse(R"json({"old": "new.obj", "new": "empty.obj",
    "warnings": [{"file": "empty.obj", "offset": null, "text": "holds no section"}], "more_warnings": 0,
    "error": {"file": "empty.obj", "text": "malformed object file (1 warning)"}, "status": 2})json"));
}

TEST(DiffJson, TheLayoutsDifferences) {
  std::string directory = fresh_directory();
  ASSERT_TRUE(make_object(directory, "old", kTen + "raw 0042\n"));
  // The code shorter, LOOP before START and so moved, a data section and a
  // stray word no longer there.
  ASSERT_TRUE(make_object(directory, "new",
                          "data 3005\n  1E2F 5283 528B 5293 529B\ncode 3000\n  1283 128B 1293 129B 14F0\n"
                          "symbol 3004 LOOP\nsymbol 3000 START\n"));
  EXPECT_EQ(document(directory, {"--sections", "-w"}, 1), json::parse(R"json({"old": "old.obj",
    "new": "new.obj", "sections": [
    {"change": "added", "old": null, "new": {"offset": 0, "size": 16, "kind": "data", "address": 12293, "count": 5, "held": 5}},
    {"change": "changed", "old": {"offset": 0, "size": 26, "kind": "code", "address": 12288, "count": 10, "held": 10},
                          "new": {"offset": 16, "size": 16, "kind": "code", "address": 12288, "count": 5, "held": 5}},
    {"change": "moved", "old": {"offset": 37, "size": 10, "kind": "symbol", "address": 12292, "count": 4, "held": 4, "name": "LOOP"},
                        "new": {"offset": 32, "size": 10, "kind": "symbol", "address": 12292, "count": 4, "held": 4, "name": "LOOP"}},
    {"change": "removed", "old": {"offset": 47, "size": 2, "kind": "stray", "address": null, "count": null, "held": 1},
                          "new": null}],
    "summary": {"changed": 1, "moved": 1, "removed": 1, "added": 1},
    "warnings": [{"file": "old.obj", "offset": 47, "text": "word 0042 is no section header; passed over"}],
    "more_warnings": 0})json"));
  ASSERT_TRUE(make_object(directory, "new", kTen + "raw 0043\n"));
  EXPECT_EQ(document(directory, {"--sections", "-w"}, 0), json::parse(R"json({"old": "old.obj",
    "new": "new.obj", "sections": [], "summary": {"changed": 0, "moved": 0, "removed": 0, "added": 0},
    "warnings": [{"file": "old.obj", "offset": 47, "text": "word 0042 is no section header; passed over"},
                 {"file": "new.obj", "offset": 47, "text": "word 0043 is no section header; passed over"}],
    "more_warnings": 0})json"));
}

}  // namespace
