// tq5_diff, run as a user runs it: pairs of files made from their text
// form, with the exact text and exit status each pair gives.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "../tools/bench_image.h"
#include "../tools/diff_pairs.h"
#include "diff_files.h"
#include "programs.h"
#include "run_program.h"

namespace {

// A pair of files and what tq5_diff says of them.
struct DiffCase {
  // Printed with each failed check: the cases of a table run in one loop, so the place of the
  // check alone would not tell which case broke.
  const char *name;
  std::string old_text, new_text;  // the text forms of old.obj and new.obj
  // The operands are appended after these. An option with a separate value brings it along as a
  // string of its own, as in "-U", "0".
  std::vector<std::string> args;   // before the operands
  // 0 when nothing that is compared differs, 1 when something does, 2 when a file cannot be loaded
  // or --strict refuses it. A warning without --strict leaves the status as it is.
  int status;
  // The whole of standard output, down to the blanks that line up the labels. It may be empty
  // although the files differ, as with --silent, so it does not stand in for the status.
  std::string out;
  // The default demands that standard error stays empty; it does not leave it unchecked. A file
  // that fails to load gives two lines, one without the tool's name, such as "error in open", and
  // then the one that starts with tq5_diff, and both belong in the expected text.
  std::string err = "";
  // Last and with a default, like err, so that a case can leave it out of its braces. A case gives
  // its own operands to name a file that does not exist; old.obj and new.obj are built for it all
  // the same.
  std::vector<std::string> operands = {"old.obj", "new.obj"};
};

// kTen with the word at 3003 changed.
const std::string kTenChanged =
    "code 3000\n"
    "  1283 128B 1293 129C 14F0 1E2F 5283 528B 5293 529B\n"
    "symbol 3000 START\n"
    "symbol 3004 LOOP\n";

// kTen's words and labels, laid out otherwise.
const std::string kTenRearranged =
    "data 3005\n"
    "  1E2F 5283 528B 5293 529B\n"
    "code 3000\n"
    "  1283 128B 1293 129B 14F0\n"
    "symbol 3004 LOOP\n"
    "symbol 3000 START\n";

// `text` with `to` in place of `from`, which it holds.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
  // Only the first occurrence is replaced. If `from` is not in the text, find gives npos and
  // replace throws std::out_of_range, so an edit that no longer fits its text stops the test and
  // does not compare an unedited file.
  return text.replace(text.find(from), from.size(), to);
}

// kTen itself stays as it is, because replaced works on its own copy. Two edits are made by
// nesting, as in replaced(ten_with("128B", "128C"), "5293", "5294"); replacing " 529B\n" by "\n"
// drops the last word but keeps the end of the line that the next line of the text form needs.
std::string ten_with(const std::string &from, const std::string &to) { return replaced(kTen, from, to); }

// Sixteen words: eight from 0000 and eight up to FFFF.
const std::string kEnds =
    "code 0000\n  0001 0002 0003 0004 0005 0006 0007 0008\n"
    "code FFF8\n  0001 0002 0003 0004 0005 0006 0007 0008\n";

// Four words from FFFE, wrapping to 0000.
const std::string kWrap = "data FFFE\n  1111 2222 3333 4444\n";

// The hunk for kTen against kTenChanged with the default context of three words. The change at
// 3003 is the fourth word, so the hunk runs from the first word to the seventh, 3000 to 3006,
// which gives "1,7" on both sides. A changed word is a '-' line followed by a '+' line.
const std::string kOneChange = "@@ -1,7 +1,7 @@ 3000-3006\n" + ten(0) + ten(1) + ten(2) + "-" + kTenLines[3] +
                               "+3003  129C  DIV R1 R2 R4\n" + ten(4) + ten(5) + ten(6);

// Runs every case on its pair of files.
void expect_diffs(const DiffCase *cases, size_t count) {
  // One directory serves all the cases of a table. Each case writes old.obj and new.obj anew, so
  // nothing passes from one to the next as long as no case creates the missing.obj that others
  // rely on not finding.
  std::string directory = fresh_directory();
  for (const DiffCase &c : std::vector<DiffCase>(cases, cases + count)) {
    // A pair that cannot be built makes the comparison meaningless, so ASSERT leaves this function
    // and the remaining cases do not run. It leaves only this function, not the test that called
    // it; the tests here call it as their last step.
    ASSERT_TRUE(make_object(directory, "old", c.old_text)) << "case " << c.name;
    ASSERT_TRUE(make_object(directory, "new", c.new_text)) << "case " << c.name;
    // A copy, since the cases are const and the command line needs the options and the operands in
    // one list.
    std::vector<std::string> args = c.args;
    args.insert(args.end(), c.operands.begin(), c.operands.end());
    ProgramRun run = diff(args, directory);
    // Status, output and messages are checked apart and with EXPECT, so one failing case shows all
    // that is wrong with it and the cases after it still run.
    EXPECT_EQ(run.status, c.status) << "case " << c.name;
    EXPECT_EQ(run.out, c.out) << "case " << c.name;
    EXPECT_EQ(run.err, c.err) << "case " << c.name;
  }
}

// For kTen with "raw 0042" after it. The code section takes 26 bytes, a header of 6 and ten words
// of 2; the symbols take 6 bytes and their names, 11 for START and 10 for LOOP. 26 + 11 + 10 = 47,
// so the stray word sits at 0x002F. A change to kTen's words or names moves this offset.
const std::string kStrayWarning =
    "tq5_diff: new.obj: warning: byte 0x002F: word 0042 is no section header; passed over\n";

// A hunk header gives, for each side, the position of its first word and the number of its words,
// then the addresses from the lowest to the highest. Positions count the loaded words from 1 in
// address order. In "a word only in NEW", 3010 is the eleventh word and the context before it is
// the eighth to the tenth, so the header reads -8,3 +8,4 and 3007-3010, though nothing is loaded
// between 3009 and 3010. kWrap is loaded from FFFE on but listed from 0000, which makes FFFF its
// fourth word.
TEST(Diff, TellsWhatDiffersWordByWord) {
  // Two hunks merge when their contexts touch. Changes at 3001 and 3008 have six words between
  // them, three of context for each, so one hunk holds both; changes at 3000 and 3008 have seven,
  // so 3004 is left out and there are two. The stop address is not part of a range:
  // --stop-address=0x3003 hides the change at 3003, and 3004 lets it show. Positions start again
  // at the range's first word. In the --stat case by address, 3003, 3004 and 3009 are not kept, so
  // 7 of 10 words give 70%.
  const DiffCase cases[] = {
      // what is compared
      {"identical files", kTen, kTen, {}, 0, ""},
      {"the same memory laid out otherwise", kTen, kTenRearranged, {}, 0, ""},
      {"one word changed", kTen, kTenChanged, {}, 1, kDiffHeader + kOneChange},
      {"a word only in OLD",
       kTen,
       ten_with(" 529B\n", "\n"),
       {},
       1,
       kDiffHeader + "@@ -7,4 +7,3 @@ 3006-3009\n" + ten(6) + ten(7) + ten(8) + "-" + kTenLines[9]},
      {"a word only in NEW",
       kTen,
       kTen + "data 3010\n  0007\n",
       {},
       1,
       kDiffHeader + "@@ -8,3 +8,4 @@ 3007-3010\n" + ten(7) + ten(8) + ten(9) + "+3010  0007\n"},
      {"a label added",
       kTen,
       kTen + "symbol 3008 NEXT\n",
       {},
       1,
       kDiffHeader + "@@ -6,5 +6,5 @@ 3005-3009\n" + ten(5) + ten(6) + ten(7) + "-" + kTenLines[8] +
           "+3008  5293  OR R1 R2 R3     \"NEXT\"\n" + ten(9)},
      {"a label removed",
       kTen,
       ten_with("symbol 3004 LOOP\n", ""),
       {},
       1,
       kDiffHeader + "@@ -2,7 +2,7 @@ 3001-3007\n" + ten(1) + ten(2) + ten(3) + "-" + kTenLines[4] +
           "+3004  14F0  ADD R2 R3 #-16\n" + ten(5) + ten(6) + ten(7)},
      {"a label renamed",
       kTen,
       ten_with("LOOP", "AGAIN"),
       {"-U", "0"},
       1,
       kDiffHeader + "@@ -5,1 +5,1 @@ 3004-3004\n-" + kTenLines[4] +
           "+3004  14F0  ADD R2 R3 #-16  \"AGAIN\"\n"},
      {"an empty label is a label",
       kTen,
       kTen + "symbol 3001\n",
       {"-U", "0"},
       1,
       kDiffHeader + "@@ -2,1 +2,1 @@ 3001-3001\n-" + kTenLines[1] + "+3001  128B  MUL R1 R2 R3    \"\"\n"},
      {"a label's blanks stay, its quotes and backslashes are escaped",
       kTen,
       kTen + "symbol 3009 a \"b\" \\c\n",
       {"-U", "0"},
       1,
       kDiffHeader + "@@ -10,1 +10,1 @@ 3009-3009\n-" + kTenLines[9] +
           "+3009  529B  XOR R1 R2 R3    \"a \\\"b\\\" \\\\c\"\n"},
      {"a label on a word without assembly text",
       "data 4000\n  0040\n",
       "data 4000\n  0040\nsymbol 4000 TABLE\n",
       {},
       1,
       kDiffHeader + "@@ -1,1 +1,1 @@ 4000-4000\n-4000  0040\n+4000  0040                  \"TABLE\"\n"},
      {"every arithmetic and logic word has its text, wherever the walk ends",
       "code 0100\n  0E02 1283\n",
       "code 0100\n  0E02 1284\n",
       {},
       1,
       kDiffHeader +
           "@@ -1,2 +1,2 @@ 0100-0101\n 0100  0E02\n-0101  1283  ADD R1 R2 R3\n+0101  1284  ADD R1 R2 R4\n"},
      // hunks and their context
      {"changes at 0000 and FFFF",
       kEnds,
       "code 0000\n  0009 0002 0003 0004 0005 0006 0007 0008\n"
       "code FFF8\n  0001 0002 0003 0004 0005 0006 0007 0009\n",
       {},
       1,
       kDiffHeader +
           "@@ -1,4 +1,4 @@ 0000-0003\n-0000  0001\n+0000  0009\n 0001  0002\n 0002  0003\n 0003  0004\n"
           "@@ -13,4 +13,4 @@ FFFC-FFFF\n FFFC  0005\n FFFD  0006\n FFFE  0007\n-FFFF  0008\n+FFFF  0009\n"},
      {"across the wrap, the hunks keep the listing's order",
       kWrap,
       "data FFFE\n  1111 2223 3334 4444\n",
       {"-U", "0"},
       1,
       kDiffHeader + "@@ -1,1 +1,1 @@ 0000-0000\n-0000  3333\n+0000  3334\n@@ -4,1 +4,1 @@ FFFF-FFFF\n-FFFF  "
                     "2222\n+FFFF  2223\n"},
      {"context counts words, not addresses",
       kWrap,
       "data FFFE\n  1111 2223 3334 4444\n",
       {},
       1,
       kDiffHeader +
           "@@ -1,4 +1,4 @@ 0000-FFFF\n-0000  3333\n+0000  3334\n 0001  4444\n FFFE  1111  SUB R0 R4 R1\n"
           "-FFFF  2222\n+FFFF  2223\n"},
      {"context merging two hunks",
       kTen,
       replaced(ten_with("128B", "128C"), "5293", "5294"),
       {},
       1,
       kDiffHeader + "@@ -1,10 +1,10 @@ 3000-3009\n" + ten(0) + "-" + kTenLines[1] +
           "+3001  128C  MUL R1 R2 R4\n" + ten(2) + ten(3) + ten(4) + ten(5) + ten(6) + ten(7) + "-" +
           kTenLines[8] + "+3008  5294  OR R1 R2 R4\n" + ten(9)},
      {"context keeping two hunks apart",
       kTen,
       replaced(ten_with("1283", "1284"), "5293", "5294"),
       {},
       1,
       kDiffHeader + "@@ -1,4 +1,4 @@ 3000-3003\n-" + kTenLines[0] +
           "+3000  1284  ADD R1 R2 R4    \"START\"\n" + ten(1) + ten(2) + ten(3) +
           "@@ -6,5 +6,5 @@ 3005-3009\n" + ten(5) + ten(6) + ten(7) + "-" + kTenLines[8] +
           "+3008  5294  OR R1 R2 R4\n" + ten(9)},
      {"-U 0",
       kTen,
       kTenChanged,
       {"-U", "0"},
       1,
       kDiffHeader + "@@ -4,1 +4,1 @@ 3003-3003\n-" + kTenLines[3] + "+3003  129C  DIV R1 R2 R4\n"},
      {"--unified=1",
       kTen,
       kTenChanged,
       {"--unified=1"},
       1,
       kDiffHeader + "@@ -3,3 +3,3 @@ 3002-3004\n" + ten(2) + "-" + kTenLines[3] +
           "+3003  129C  DIV R1 R2 R4\n" + ten(4)},
      {"more context than words",
       kTen,
       kTenChanged,
       {"-U", "2147483647"},
       1,
       kDiffHeader + "@@ -1,10 +1,10 @@ 3000-3009\n" + ten(0) + ten(1) + ten(2) + "-" + kTenLines[3] +
           "+3003  129C  DIV R1 R2 R4\n" + ten(4) + ten(5) + ten(6) + ten(7) + ten(8) + ten(9)},
      // the address range
      {"a range",
       kTen,
       replaced(ten_with("128B", "128C"), "5293", "5294"),
       {"--start-address=3004", "--stop-address=3009"},
       1,
       kDiffHeader + "@@ -2,4 +2,4 @@ 3005-3008\n" + ten(5) + ten(6) + ten(7) + "-" + kTenLines[8] +
           "+3008  5294  OR R1 R2 R4\n"},
      {"a range without the difference", kTen, kTenChanged, {"--stop-address=0x3003"}, 0, ""},
      {"the range's last word",
       kTen,
       kTenChanged,
       {"--start-address", "3003", "--stop-address", "3004"},
       1,
       kDiffHeader + "@@ -1,1 +1,1 @@ 3003-3003\n-" + kTenLines[3] + "+3003  129C  DIV R1 R2 R4\n"},
      {"the top word",
       kWrap,
       "data FFFE\n  1111 2223 3334 4444\n",
       {"--start-address=FFFF"},
       1,
       kDiffHeader + "@@ -1,1 +1,1 @@ FFFF-FFFF\n-FFFF  2222\n+FFFF  2223\n"},
      // what is said
      {"--brief", kTen, kTenChanged, {"--brief"}, 1, "Files old.obj and new.obj differ\n"},
      {"-q of the same memories", kTen, kTenRearranged, {"-q"}, 0, ""},
      {"--silent", kTen, kTenChanged, {"--silent"}, 1, ""},
      {"-s of the same memories", kTen, kTen, {"-s"}, 0, ""},
      {"the last of -q and -s holds",
       kTen,
       kTenChanged,
       {"-s", "-q"},
       1,
       "Files old.obj and new.obj differ\n"},
      {"--stat, address by address",
       kTen,
       "code 3000\n  1283 128B 1293 129C 14F1 1E2F 5283 528B 5293\ndata 3010\n  0007\n"
       "symbol 3000 START\nsymbol 3004 AGAIN\n",
       {"--stat", "-U", "0", "--by-address"},
       1,
       kDiffHeader + "@@ -4,2 +4,2 @@ 3003-3004\n-" + kTenLines[3] + "+3003  129C  DIV R1 R2 R4\n-" +
           kTenLines[4] + "+3004  14F1  ADD R2 R3 #-15  \"AGAIN\"\n@@ -10,1 +10,1 @@ 3009-3010\n-" +
           kTenLines[9] + "+3010  0007\n" +
           "2 words changed, 1 only in OLD, 1 only in NEW, 1 label changed, similarity 70%\n"},
      {"--stat of the same memories",
       kTen,
       kTenRearranged,
       {"--stat"},
       0,
       "0 words changed, 0 only in OLD, 0 only in NEW, 0 labels changed, 0 moved, similarity 100%\n"},
      {"--stat and --brief", kTen, kTenChanged, {"--stat", "-q"}, 1, "Files old.obj and new.obj differ\n"},
      {"--color=always",
       kTen,
       kTenChanged,
       {"--color=always", "-U", "1"},
       1,
       "\033[1m--- old.obj\033[m\n\033[1m+++ new.obj\033[m\n\033[36m@@ -3,3 +3,3 @@ 3002-3004\033[m\n" +
           ten(2) + "\033[31m-" + kTenLines[3].substr(0, kTenLines[3].size() - 1) +
           "\033[m\n\033[32m+3003  129C  DIV R1 R2 R4\033[m\n" + ten(4)},
      {"--color=never", kTen, kTenChanged, {"--color=never"}, 1, kDiffHeader + kOneChange},
      // warnings and trouble
      {"a warning changes nothing", kTen, kTen + "raw 0042\n", {}, 0, "", kStrayWarning},
      {"a file of no byte holds no section",
       kTen,
       "",
       {"-q"},
       1,
       "Files old.obj and new.obj differ\n",
       "tq5_diff: new.obj: warning: holds no section\n"},
      {"--strict refuses it",
       "",
       kTen,
       {"--strict"},
       2,
       "",
       "tq5_diff: old.obj: warning: holds no section\ntq5_diff: old.obj: malformed object file (1 "
       "warning)\n"},
      {"-w", kTen, kTen + "raw 0042\n", {"-w"}, 0, ""},
      {"--strict with a warning",
       kTen,
       kTen + "raw 0042\n",
       {"--strict"},
       2,
       "",
       kStrayWarning + "tq5_diff: new.obj: malformed object file (1 warning)\n"},
      {"--strict -w",
       kTen,
       kTen + "raw 0042\n",
       {"--strict", "-w"},
       2,
       "",
       "tq5_diff: new.obj: malformed object file (1 warning)\n"},
      {"a file that fails to load",
       kTen,
       "symbol 0005 X\n",
       {},
       2,
       "",
       "for_symbol malloc fails\ntq5_diff: new.obj: a symbol names an address that no code or data section "
       "filled\n"},
      {"a file that cannot be opened",
       kTen,
       kTen,
       {},
       2,
       "",
       "error in open\ntq5_diff: missing.obj: cannot open: No such file or directory\n",
       {"missing.obj", "new.obj"}},
      {"OLD fails first: NEW is not read",
       "symbol 0005 X\n",
       kTen,
       {},
       2,
       "",
       "for_symbol malloc fails\ntq5_diff: old.obj: a symbol names an address that no code or data section "
       "filled\n",
       {"old.obj", "missing.obj"}},
  };
  // The count comes from the array itself, so a case added to the table is run without a number to
  // keep in step.
  expect_diffs(cases, std::size(cases));
}

// The words aligned as sequences: an insertion or a deletion is one line,
// and the words after it, moved, are context with both their addresses.
TEST(Diff, AlignsWordsThatMoved) {
  // kTen with a word inserted at 3001, or 3001 deleted; the labels with their words.
  const std::string inserted =
      "code 3000\n  1283 0007 128B 1293 129B 14F0 1E2F 5283 528B 5293 529B\nsymbol 3000 START\nsymbol 3005 "
      "LOOP\n";
  // Without 128B at 3001 the word 14F0 lands at 3003 and not 3004, and LOOP is set there to go
  // with it. Left at 3004 it would name another word, and the case would show label changes
  // besides the deletion. In the text above, the inserted word takes LOOP to 3005 for the same
  // reason.
  const std::string deleted =
      "code 3000\n  1283 1293 129B 14F0 1E2F 5283 528B 5293 529B\nsymbol 3000 START\nsymbol 3003 LOOP\n";
  // The same text as kTenLines[0], without a mark in front, so that a case can put a blank before
  // it when the word is context and a '-' when it is deleted.
  const std::string kStart = "3000  1283  ADD R1 R2 R3    \"START\"\n";
  // A context word that moved shows both addresses, old>new. The first and the last word of a run
  // that moved by one distance are shown even with -U 0: in the last case 4000>4001 and 4002>4003
  // appear and the word between them does not. Similarity is the words kept, moved or not, out of
  // the longer side, rounded down: 10 of 11 for the inserted word gives 90%, and 2 of 3 gives 66%.
  // A renamed label counts as a word not kept. Among scripts of equal length, the one that moves
  // fewer words is expected, so dropping one of three equal words deletes the one at 0000.
  const DiffCase cases[] = {
      {"a word inserted",
       kTen,
       inserted,
       {"-U", "1", "--stat"},
       1,
       kDiffHeader + "@@ -1,3 +1,4 @@ 3000-3002>3000-3003\n " + kStart +
           "+3001  0007\n 3001>3002  128B  MUL R1 R2 R3\n 3002>3003  1293  SUB R1 R2 R3\n"
           "@@ -9,2 +10,2 @@ 3008-3009>3009-300A\n 3008>3009  5293  OR R1 R2 R3\n 3009>300A  529B  XOR R1 R2 "
           "R3\n" +
           "0 words changed, 0 only in OLD, 1 only in NEW, 0 labels changed, 9 moved by +1, similarity "
           "90%\n"},
      {"a word deleted",
       kTen,
       deleted,
       {"-U", "1", "--stat"},
       1,
       kDiffHeader + "@@ -1,4 +1,3 @@ 3000-3003>3000-3002\n " + kStart + "-" + kTenLines[1] +
           " 3002>3001  1293  SUB R1 R2 R3\n 3003>3002  129B  DIV R1 R2 R3\n"
           "@@ -9,2 +8,2 @@ 3008-3009>3007-3008\n 3008>3007  5293  OR R1 R2 R3\n 3009>3008  529B  XOR R1 R2 "
           "R3\n" +
           "0 words changed, 1 only in OLD, 0 only in NEW, 0 labels changed, 8 moved by -1, similarity "
           "90%\n"},
      {"a word replaced",
       kTen,
       kTenChanged,
       {"-U", "0"},
       1,
       kDiffHeader + "@@ -4,1 +4,1 @@ 3003-3003\n-" + kTenLines[3] + "+3003  129C  DIV R1 R2 R4\n"},
      {"a label alone renamed",
       kTen,
       ten_with("LOOP", "AGAIN"),
       {"-U", "0", "--stat"},
       1,
       kDiffHeader + "@@ -5,1 +5,1 @@ 3004-3004\n-" + kTenLines[4] +
           "+3004  14F0  ADD R2 R3 #-16  \"AGAIN\"\n" +
           "0 words changed, 0 only in OLD, 0 only in NEW, 1 label changed, 0 moved, similarity 90%\n"},
      {"a block moved: deleted where it was, inserted where it is, the rest moved",
       kTen,
       "code 3000\n  1293 129B 14F0 1E2F 5283 528B 5293 529B 1283 128B\nsymbol 3008 START\nsymbol 3002 "
       "LOOP\n",
       {"-U", "1", "--stat"},
       1,
       kDiffHeader + "@@ -1,4 +1,2 @@ 3000-3003>3000-3001\n-" + kStart + "-" + kTenLines[1] +
           " 3002>3000  1293  SUB R1 R2 R3\n 3003>3001  129B  DIV R1 R2 R3\n@@ -9,2 +7,4 @@ "
           "3008-3009>3006-3009\n"
           " 3008>3006  5293  OR R1 R2 R3\n 3009>3007  529B  XOR R1 R2 R3\n"
           "+3008  1283  ADD R1 R2 R3    \"START\"\n+3009  128B  MUL R1 R2 R3\n" +
           "0 words changed, 2 only in OLD, 2 only in NEW, 0 labels changed, 8 moved by -2, similarity "
           "80%\n"},
      {"a table moved, nothing else: context that shows where its words went, no '-' or '+' line",
       kTen + "data 4000\n  0040 0041\n",
       kTen + "data 4010\n  0040 0041\n",
       {"-U", "1", "--stat"},
       1,
       kDiffHeader + "@@ -10,3 +10,3 @@ 3009-4001>3009-4011\n" + ten(9) +
           " 4000>4010  0040\n 4001>4011  0041\n" +
           "0 words changed, 0 only in OLD, 0 only in NEW, 0 labels changed, 2 moved by +16, similarity "
           "100%\n"},
      {"moves of several sizes",
       "data 4000\n  0001 0002 0003\n",
       "data 4000\n  0009 0001\ndata 4003\n  0002 0003\n",
       {"-U", "0", "--stat"},
       1,
       kDiffHeader +
           "@@ -1,3 +1,4 @@ 4000-4002>4000-4004\n+4000  0009\n 4000>4001  0001\n 4001>4003  0002\n 4002>4004 "
           " "
           "0003\n" +
           "0 words changed, 0 only in OLD, 1 only in NEW, 0 labels changed, 3 moved by +1 to +2, similarity "
           "75%\n"},
      {"a copy of the last word appended after a change: the copy inserted, nothing moved",
       "data 4000\n  0001 0002\n",
       "data 4000\n  0009 0002 0002\n",
       {"-U", "0"},
       1,
       kDiffHeader +
           "@@ -1,1 +1,1 @@ 4000-4000\n-4000  0001\n+4000  0009\n@@ -2,0 +3,1 @@ 4002-4002\n+4002  0002\n"},
      {"a changed pair at two addresses is no move: the range from the lowest to the highest",
       "data 3001\n  1111\n",
       "data 2999\n  2222\n",
       {"-U", "0"},
       1,
       kDiffHeader + "@@ -1,1 +1,1 @@ 2999-3001\n-3001  1111  SUB R0 R4 R1\n+2999  2222\n"},
      {"of the shortest scripts, the one that keeps words where they were: an equal word inserted in a run",
       "data 1000\n  0001 15DD\ndata 3000\n  15DD 5E06\n",
       "data 1000\n  0001 15DD 15DD\ndata 3000\n  15DD 5E06\n",
       {"-U", "0", "--stat"},
       1,
       kDiffHeader + "@@ -2,0 +3,1 @@ 1002-1002\n+1002  15DD  DIV R2 R7 R5\n" +
           "0 words changed, 0 only in OLD, 1 only in NEW, 0 labels changed, 0 moved, similarity 80%\n"},
      {"... and a run of equal words one shorter at another address: the first deleted, none moved",
       "data 0000\n  1111 1111 1111\n",
       "data 0001\n  1111 1111\n",
       {"-U", "0", "--stat"},
       1,
       kDiffHeader + "@@ -1,1 +0,0 @@ 0000-0000\n-0000  1111  SUB R0 R4 R1\n" +
           "0 words changed, 1 only in OLD, 0 only in NEW, 0 labels changed, 0 moved, similarity 66%\n"},
      {"--by-address compares address by address",
       "data 4000\n  0001 0002 0003\n",
       "data 4000\n  0009 0001 0002 0003\n",
       {"-U", "0", "--by-address"},
       1,
       kDiffHeader + "@@ -1,3 +1,4 @@ 4000-4003\n-4000  0001\n+4000  0009\n-4001  0002\n+4001  0001\n"
                     "-4002  0003\n+4002  0002\n+4003  0003\n"},
      {"the last of --by-address and --align holds",
       "data 4000\n  0001 0002 0003\n",
       "data 4000\n  0009 0001 0002 0003\n",
       {"-U", "0", "--by-address", "--align"},
       1,
       kDiffHeader + "@@ -1,1 +1,2 @@ 4000-4000>4000-4001\n+4000  0009\n 4000>4001  0001\n"
                     "@@ -3,1 +4,1 @@ 4002-4002>4003-4003\n 4002>4003  0003\n"},
  };
  expect_diffs(cases, std::size(cases));
}

// The cases where the shortest script is costly to find or easily missed,
// each with the length of its shortest script: words from few values with
// words inserted here and there (past the bound that once gave up on
// them), labels crafted so that 1.2's hash of a word put them all on one
// chain, and the chain in which each word anchored uncovers the next.
TEST(Diff, FindsTheShortestScriptWhereItIsHard) {
  using namespace diff_pairs;
  // With only four or two different values a word equals a great many others, so there are very
  // many ways to line the two sides up and the shortest script is hard to tell from those a little
  // longer.
  const Words four = random_words(2000, 4, 11), two = random_words(60000, 2, 12);
  // Left empty here and filled through pointers by the next two calls, each of which makes both
  // sides of its pair.
  Words crafted_old, crafted_new, chain_old, chain_new;
  crafted_labels(bench_words(512), &crafted_old, &crafted_new);
  peeling_chain(200, &chain_old, &chain_new);
  // The inserted words give their own proof of the expected length. NEW is longer than OLD by 129
  // words, so no script can have fewer than 129 lines, and adding just those words reaches that
  // number; the same holds for 345. The crafted labels expect 2 * 512 = 1024 lines, a '-' and a
  // '+' for each of 512 words, and the chain expects 199 for k = 200.
  const struct {
    const char *name;
    Words old_words, new_words;
    // A changed word counts twice, once for its '-' line and once for its '+' line. Words that
    // only moved are context and do not count.
    size_t lines;  // '-' and '+'
  } cases[] = {
      {"four values, 129 words inserted", four, spread_inserts(four, 129, 4, 13), 129},
      {"two values, 60,000 words, 345 inserted", two, spread_inserts(two, 345, 2, 14), 345},
      {"labels crafted to one hash chain", crafted_old, crafted_new, 2 * 512},
      {"the peeling chain, k = 200", chain_old, chain_new, 199},
  };
  const std::string directory = fresh_directory();
  for (const auto &c : cases) {
    // These pairs are made as the bytes of an object file, with no text form and no run of
    // tq5_objmake. The strings below are built from iterators and not from a pointer, so zero
    // bytes inside the words do not cut them short.
    const std::vector<uint8_t> old_bytes = object(c.old_words), new_bytes = object(c.new_words);
    write_file(directory + "/old.obj", std::string(old_bytes.begin(), old_bytes.end()));
    write_file(directory + "/new.obj", std::string(new_bytes.begin(), new_bytes.end()));
    // No context is asked for, which keeps the output small for 60,000 words. The lines that moved
    // words still give start with a blank, so the count below passes over them.
    ProgramRun run = diff({"-U", "0", "old.obj", "new.obj"}, directory);
    // Not an ASSERT, so a pair that fails does not keep the later ones from running.
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
    size_t lines = 0;
    // Looks at the two characters after each line end: a mark and then a hexadecimal digit, as in
    // "+3001", is a line of the script. The file header does not count, since "--- old.obj" has no
    // line end before it and in "+++ new.obj" a second '+' follows the first. Hunk headers start
    // with '@'. The bound on at + 2 stops the loop at the last line end, behind which there is no
    // line to read.
    for (size_t at = 0; (at = run.out.find('\n', at)) != std::string::npos && at + 2 < run.out.size(); ++at)
      lines += (run.out[at + 1] == '-' || run.out[at + 1] == '+') && isxdigit(run.out[at + 2]);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// A reference and three students: one the same, one with a changed
// instruction, one with a word more near the start, each compared with
// the reference in one run; the shipped files are made from their text.
TEST(Diff, GradesStudentsAgainstAReference) {
  std::string directory = fresh_directory();
  for (const char *name : {"reference", "student1", "student2", "student3"}) {
    // A file that does not build ends the test, because every comparison below needs all four.
    ASSERT_TRUE(make_object(directory, name, file_text(example("grading/") + name + ".tq5")));
    // The object file built here must equal the shipped one byte for byte, so an example whose
    // text was edited without making its object file again fails the test.
    EXPECT_EQ(file_text(directory + "/" + name + ".obj"), file_text(example("grading/") + name + ".obj"))
        << name;
  }
  // With several pairs in one run, each pair that differs is headed by a line that names its two
  // files. The change at 3004 is the fifth of seven words, so its hunk has three words of context
  // before it but only two after it, 3001 to 3006.
  const std::string student2 =
      "tq5_diff reference.obj student2.obj\n--- reference.obj\n+++ student2.obj\n@@ -2,6 +2,6 @@ 3001-3006\n"
      " 3001  54A0  AND R2 R2 #0\n 3002  14AA  ADD R2 R2 #10\n 3003  1242  ADD R1 R1 R2    \"LOOP\"\n"
      "-3004  14BF  ADD R2 R2 #-1\n+3004  14A1  ADD R2 R2 #1\n 3005  03FD\n 3006  F025                  "
      "\"DONE\"\n";
  // The word put in at 3001 moves the six after it by one. Three of them are context after the
  // insertion, and the last, 3006>3007, is shown as the end of the run with three words before it.
  // The two stretches meet, so a single hunk covers all 7 old and 8 new words.
  const std::string student3 =
      "tq5_diff reference.obj student3.obj\n--- reference.obj\n+++ student3.obj\n@@ -1,7 +1,8 @@ "
      "3000-3006>3000-3007\n"
      " 3000  5260  AND R1 R1 #0    \"START\"\n+3001  56E0  AND R3 R3 #0\n 3001>3002  54A0  AND R2 R2 #0\n"
      " 3002>3003  14AA  ADD R2 R2 #10\n 3003>3004  1242  ADD R1 R1 R2    \"LOOP\"\n 3004>3005  14BF  ADD R2 "
      "R2 #-1\n"
      " 3005>3006  03FD\n 3006>3007  F025                  \"DONE\"\n";
  const std::vector<std::string> students = {"student1.obj", "student2.obj", "student3.obj"};
  // Each call compares the reference as OLD with every file given as NEW. The options are taken by
  // value, as the function adds to them, so a caller can pass a plain list in braces.
  auto from_reference = [&](std::vector<std::string> args, const std::vector<std::string> &files) {
    args.push_back("--from-file=reference.obj");
    args.insert(args.end(), files.begin(), files.end());
    return diff(args, directory);
  };
  ProgramRun all = from_reference({}, students);
  // The status of a run is that of its worst pair: 0, 1 and 1 for the three students give 1.
  EXPECT_EQ(all.status, 1);
  // The pairs come in the order of the operands, and student1, which is the same as the reference,
  // leaves no trace, not even the line that names a pair.
  EXPECT_EQ(all.out, student2 + student3);
  EXPECT_EQ(all.err, "");
  // Again nothing is said for student1, so a file that is not named here is one that does not
  // differ.
  EXPECT_EQ(from_reference({"-q"}, students).out,
            "Files reference.obj and student2.obj differ\nFiles reference.obj and student3.obj differ\n");
  ProgramRun counted = from_reference({"--stat"}, students);
  // With several pairs each count starts with the file's name; student1 has a count but no hunks,
  // so nothing else would tell whose it is. The count follows the hunks of its pair. Similarity is
  // rounded down: 6 of 7 words kept is 85% for student2, and 7 of 8 is 87% for student3.
  EXPECT_EQ(counted.out,
            "student1.obj: 0 words changed, 0 only in OLD, 0 only in NEW, 0 labels changed, 0 moved, "
            "similarity 100%\n" +
                student2 +
                "student2.obj: 1 word changed, 0 only in OLD, 0 only in NEW, 0 labels changed, 0 moved, "
                "similarity 85%\n" +
                student3 +
                "student3.obj: 0 words changed, 0 only in OLD, 1 only in NEW, 0 labels changed, "
                "6 moved by +1, similarity 87%\n");
  // The same students: 0. One file that cannot be loaded: 2, the others compared all the same.
  EXPECT_EQ(from_reference({}, {"student1.obj", "student1.obj"}).status, 0);
  // The missing file stands between the two others, so the line for student3 proves that the run
  // goes on after a failure.
  ProgramRun missing = from_reference({"-q"}, {"student1.obj", "missing.obj", "student3.obj"});
  // Trouble outweighs a difference: the pairs give 0, 2 and 1, and the run ends with 2.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "Files reference.obj and student3.obj differ\n");
  EXPECT_EQ(missing.err, "error in open\ntq5_diff: missing.obj: cannot open: No such file or directory\n");
  // A reference that cannot be loaded: nothing to compare.
  ProgramRun no_reference = diff({"--from-file=missing.obj", "student1.obj"}, directory);
  // The file that every pair shares is the one that fails, so the message comes once and not for
  // each operand.
  EXPECT_EQ(no_reference.status, 2);
  EXPECT_EQ(no_reference.out, "");
  EXPECT_EQ(no_reference.err,
            "error in open\ntq5_diff: missing.obj: cannot open: No such file or directory\n");
  // --to-file: each file is OLD, the reference NEW.
  ProgramRun back = diff({"-U", "0", "--to-file", "reference.obj", "student3.obj"}, directory);
  EXPECT_EQ(back.status, 1);
  // The sides are swapped, so the word that student3 has more is now deleted and the six after it
  // move down by one. Without context only the ends of that run are shown, 3002>3001 and
  // 3007>3006, in two hunks; the four words between them are left out.
  EXPECT_EQ(back.out,
            "tq5_diff student3.obj reference.obj\n--- student3.obj\n+++ reference.obj\n@@ -2,2 +2,1 @@ "
            "3001-3002>3001-3001\n-3001  56E0  AND R3 R3 #0\n 3002>3001  54A0  AND R2 R2 #0\n"
            "@@ -8,1 +7,1 @@ 3007-3007>3006-3006\n 3007>3006  F025                  \"DONE\"\n");
}

// What graders ask of a comparison: labels left out, code or data alone, a
// score of how much of the longer side is kept, and a line for each pair.
TEST(Diff, GradesWithWhatTheOptionsLeaveIn) {
  // kTen and a table; NEW with 3003 changed, LOOP renamed and the table's
  // second word changed.
  const std::string old_text = kTen + "data 4000\n  0040 0041\n";
  // Three of the twelve words differ from OLD, each in another way that an option can leave out:
  // 3003 is changed code, 3004 has another label, and 4001 is changed data.
  const std::string new_text =
      replaced(ten_with("LOOP", "AGAIN"), "129B", "129C") + "data 4000\n  0040 0042\n";
  // The hunk when labels are ignored: 3003 stands alone and the header spans one word. With labels
  // compared, 3004 next to it differs as well and both share a hunk, so those cases write their
  // own header, -4,2 +4,2.
  const std::string code_change =
      "@@ -4,1 +4,1 @@ 3003-3003\n-" + kTenLines[3] + "+3003  129C  DIV R1 R2 R4\n";
  // Without a hunk header, as this change shares the hunk of the word before it.
  const std::string label_change = "-" + kTenLines[4] + "+3004  14F0  ADD R2 R3 #-16  \"AGAIN\"\n";
  // Without a hunk header, as its position depends on what is compared: 4001 is the twelfth word
  // of the whole file but the second when only data is left in.
  const std::string data_change = "-4001  0041\n+4001  0042\n";
  // What an option leaves out is gone from both parts of the score. All compared, 9 of 12 words
  // are kept, 75%; without labels 10 of 12, 83%. Code alone keeps 8 of 10, 80%, or 9 of 10 without
  // labels, and data alone 1 of 2. In the case at 5001, NEW holds the same value, but a later code
  // section loaded it, so to --only=data the word is removed. With --numstat a pair that cannot be
  // compared has status 2 and a '-' in each later field, and a name with a tab is quoted and
  // escaped, so tabs still part the fields.
  const DiffCase cases[] = {
      {"all compared",
       old_text,
       new_text,
       {"-U", "0", "--stat"},
       1,
       kDiffHeader + "@@ -4,2 +4,2 @@ 3003-3004\n-" + kTenLines[3] + "+3003  129C  DIV R1 R2 R4\n" +
           label_change + "@@ -12,1 +12,1 @@ 4001-4001\n" + data_change +
           "2 words changed, 0 only in OLD, 0 only in NEW, 1 label changed, 0 moved, similarity 75%\n"},
      {"--ignore-labels: a renamed label is no difference",
       old_text,
       new_text,
       {"-U", "0", "--stat", "--ignore-labels"},
       1,
       kDiffHeader + code_change + "@@ -12,1 +12,1 @@ 4001-4001\n" + data_change +
           "2 words changed, 0 only in OLD, 0 only in NEW, 0 labels changed, 0 moved, similarity 83%\n"},
      {"--ignore-labels: the same contents are the same files",
       kTen,
       ten_with("LOOP", "AGAIN") + "symbol 3001 MORE\n",
       {"--ignore-labels", "--stat"},
       0,
       "0 words changed, 0 only in OLD, 0 only in NEW, 0 labels changed, 0 moved, similarity 100%\n"},
      {"--only=code",
       old_text,
       new_text,
       {"-U", "0", "--stat", "--only=code"},
       1,
       kDiffHeader + "@@ -4,2 +4,2 @@ 3003-3004\n-" + kTenLines[3] + "+3003  129C  DIV R1 R2 R4\n" +
           label_change +
           "1 word changed, 0 only in OLD, 0 only in NEW, 1 label changed, 0 moved, similarity 80%\n"},
      {"--only=data, address by address: the words that data sections loaded, counted from 1 among them",
       old_text,
       new_text,
       {"-U", "0", "--stat", "--only=data", "--by-address"},
       1,
       kDiffHeader + "@@ -2,1 +2,1 @@ 4001-4001\n" + data_change +
           "1 word changed, 0 only in OLD, 0 only in NEW, 0 labels changed, similarity 50%\n"},
      {"--only=code --ignore-labels",
       old_text,
       new_text,
       {"-U", "0", "--stat", "--only=code", "--ignore-labels"},
       1,
       kDiffHeader + code_change +
           "1 word changed, 0 only in OLD, 0 only in NEW, 0 labels changed, 0 moved, similarity 90%\n"},
      {"--only=data: a word that a code section loaded is none of the file's, the last section's kind holds",
       "data 5000\n  1111 2222\n",
       "data 5000\n  1111 2222\ncode 5001\n  2222\n",
       {"-U", "0", "--only=data"},
       1,
       kDiffHeader + "@@ -2,1 +1,0 @@ 5001-5001\n-5001  2222\n"},
      {"--numstat: OLD, NEW, status, similarity, changed, only in OLD, only in NEW, labels, moved",
       old_text,
       new_text,
       {"--numstat", "--stat", "-U", "1"},
       1,
       "old.obj\tnew.obj\t1\t75\t2\t0\t0\t1\t0\n"},
      {"--numstat of many, one that cannot be loaded and names to quote",
       old_text,
       new_text,
       {"--numstat", "--ignore-labels", "--from-file=old.obj"},
       2,
       "old.obj\tnew.obj\t1\t83\t2\t0\t0\t0\t0\nold.obj\t\"no\\tne.obj\"\t2\t-\t-\t-\t-\t-\t-\n"
       "old.obj\told.obj\t0\t100\t0\t0\t0\t0\t0\n",
       "error in open\ntq5_diff: no\tne.obj: cannot open: No such file or directory\n",
       {"new.obj", "no\tne.obj", "old.obj"}},
  };
  expect_diffs(cases, std::size(cases));
}

// With --sections the pieces of the two files are compared in file order, and not the memory they
// fill. A row holds the piece's offset, kind, address, count, the number it really holds and, for
// a symbol, its name; the count of a symbol is the length of its name, 5 for START. Hunk headers
// count pieces from 1 and give no addresses.
TEST(Diff, ComparesLayoutsWithSections) {
  // The word after the last symbol belongs to no section, so its row has '-' for the address and
  // the count and only the number of words held.
  const std::string kStray = kTen + "raw 0042\n";
  // A new offset alone is no difference: in kTenRearranged START goes from 0x001A to 0x002A and is
  // still context, printed with its NEW offset. LOOP now stands before START, so it is the one
  // reported as moved, with a '-' and a '+' line that --stat counts as one move. The code section,
  // 10 words before and 5 now, is the changed piece, and the data section is the added one.
  // Contents are not compared: kTenChanged gives status 0, and so does another stray value, while
  // another number of stray words gives 1.
  const DiffCase cases[] = {
      {"the same layout", kTen, kTen, {"--sections"}, 0, ""},
      {"another layout of the same memory",
       kTen,
       kTenRearranged,
       {"--sections"},
       1,
       kDiffHeader + "@@ -1,3 +1,4 @@\n"
                     "+0x0000      data    3005         5      5\n"
                     "-0x0000      code    3000        10     10\n"
                     "+0x0010      code    3000         5      5\n"
                     "+0x0020      symbol  3004         4      4  LOOP\n"
                     " 0x002A      symbol  3000         5      5  START\n"
                     "-0x0025      symbol  3004         4      4  LOOP\n"},
      {"a symbol renamed, -U 0",
       kTen,
       ten_with("LOOP", "AGAIN"),
       {"--sections", "-U", "0"},
       1,
       kDiffHeader + "@@ -3,1 +3,1 @@\n"
                     "-0x0025      symbol  3004         4      4  LOOP\n"
                     "+0x0025      symbol  3004         5      5  AGAIN\n"},
      {"a piece added at the end: an empty side of a hunk names the piece before",
       kTen,
       kTen + "data 4000\n  0001\n",
       {"--sections", "-U", "0"},
       1,
       kDiffHeader + "@@ -3,0 +4,1 @@\n"
                     "+0x002F      data    4000         1      1\n"},
      {"a piece removed from the start",
       "data 4000\n  0001\n" + kTen,
       kTen,
       {"--sections", "-U", "1"},
       1,
       kDiffHeader + "@@ -1,2 +1,1 @@\n"
                     "-0x0000      data    4000         1      1\n"
                     " 0x0000      code    3000        10     10\n"},
      {"a memory change the layout does not show", kTen, kTenChanged, {"--sections"}, 0, ""},
      {"stray words, their count",
       kStray,
       kTen + "raw 0042 0043\n",
       {"--sections", "-w", "-U", "0"},
       1,
       kDiffHeader + "@@ -4,1 +4,1 @@\n"
                     "-0x002F      stray   -            -      1\n"
                     "+0x002F      stray   -            -      2\n"},
      {"stray words, their values", kStray, kTen + "raw 0043\n", {"--sections", "-w"}, 0, ""},
      {"--stat",
       kTen,
       kTenRearranged,
       {"--sections", "--stat", "-U", "0"},
       1,
       kDiffHeader + "@@ -1,1 +1,3 @@\n"
                     "+0x0000      data    3005         5      5\n"
                     "-0x0000      code    3000        10     10\n"
                     "+0x0010      code    3000         5      5\n"
                     "+0x0020      symbol  3004         4      4  LOOP\n"
                     "@@ -3,1 +4,0 @@\n"
                     "-0x0025      symbol  3004         4      4  LOOP\n"
                     "1 piece changed, 0 only in OLD, 1 only in NEW, 1 moved\n"},
      {"--brief", kTen, kTenRearranged, {"--sections", "-q"}, 1, "Files old.obj and new.obj differ\n"},
      {"the address range does not apply",
       kTen,
       kTenRearranged,
       {"--sections", "-s", "--stop-address=1"},
       1,
       ""},
      {"--strict",
       kTen,
       kStray,
       {"--sections", "--strict"},
       2,
       "",
       kStrayWarning + "tq5_diff: new.obj: malformed object file (1 warning)\n"},
      {"a file that fails to load",
       kTen,
       "symbol 0005 X\n",
       {"--sections"},
       2,
       "",
       "for_symbol malloc fails\ntq5_diff: new.obj: a symbol names an address that no code or data section "
       "filled\n"},
  };
  expect_diffs(cases, std::size(cases));
}

}  // namespace
