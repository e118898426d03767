// Object files that use the format irregularly, with the warnings tq5_listing
// gives for them, shared by the tests of its warnings and of its JSON.
#ifndef TQ5_TESTS_MALFORMED_H
#define TQ5_TESTS_MALFORMED_H

#include <string>
#include <vector>

#include "run_program.h"

// Builds small object files byte by byte and pairs them with the exact text expected for each. The
// malformed entries put irregular bytes before, inside or after one well-formed image, or do
// without it. That image is 22 bytes long, 12 of code section and 10 of symbol, so whatever is
// appended to it starts at byte 0x0016. The regular table has the same element type with an empty
// list of warnings, so the same loop can serve both. Later constants are built from earlier ones,
// so their order of definition must stay.
inline const std::string kOverview =
    bytes_of({0xCA, 0xDE, 0x00, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56, 0x78, 0x9A,
              0xBC, 0xC3, 0xB7, 0x00, 0x00, 0x00, 0x04, 0x4D, 0x41, 0x49, 0x4E});
// A file without any section still lists this line, so it is kept apart from the rows.
inline const std::string kHeader = "<label>   <address>   <contents>   <assembly>\n";
// A labelled row has the address right behind the name; a row without a label has 11 blanks there.
// The low five bits of 1234 are 10100, which is 20 - 32 = -12, hence the #-12. No assembly is
// shown for 9ABC, yet the blanks after it belong to the line.
inline const std::string kOverviewListing = kHeader +
                                            "MAIN0000        1234         ADD R1 R0 #-12\n"
                                            "           0001        5678         AND R3 R1 #-8\n"
                                            "           0002        9ABC         \n";

// A malformed file, the warnings it draws (each "byte 0xOFFSET: TEXT"), and
// the listing, which the warnings never change.
struct Malformed {
  const char *name;
  // A std::string keeps its length apart from its contents, so the many zero bytes do not end it.
  std::string bytes;
  // In file order. The text "holds no section" concerns the whole file, so it carries no offset
  // and comes last.
  std::vector<std::string> warnings;
  // The whole expected text, title line included.
  std::string listing;
};

// Offsets follow from the pieces. In the last entry 2 stray bytes and the 22 of the image put the
// symbol at 0x0018, and its 7 bytes put the code section at 0x001F, an odd offset. Its label is
// empty but present, so the row of 0002 starts with the address and not with blanks.
inline const Malformed kMalformed[] = {
    // stray words: one warning a run
    {"a stray word first",
     bytes_of({0x00, 0x42}) + kOverview,
     {"byte 0x0000: word 0042 is no section header; passed over"},
     kOverviewListing},
    {"a run of stray words between sections",
     kOverview.substr(0, 12) + bytes_of({0x12, 0x34, 0xCA, 0xFE, 0x00, 0x00}) + kOverview.substr(12),
     {"byte 0x000C: 3 words, the first 1234, are no section header; passed over"},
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
    // no section at all
    {"a file of no byte", "", {"holds no section"}, kHeader},
    {"stray words alone",
     bytes_of({0x00, 0x42, 0x00, 0x43}),
     {"byte 0x0000: 2 words, the first 0042, are no section header; passed over", "holds no section"},
     kHeader},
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
inline const Malformed kRegular[] = {
    {"wrap-around, a count of 0, an empty name, a replaced word and label",
     bytes_of(
         {0xDA, 0xDA, 0xFF, 0xFF, 0x00, 0x02, 0x11, 0x11, 0x22, 0x22, 0xCA, 0xDE, 0x00, 0x05, 0x00, 0x00}) +
         bytes_of({0xC3, 0xB7, 0xFF, 0xFF, 0x00, 0x00, 0xC3, 0xB7, 0x00, 0x00, 0x00, 0x01, 'A'}) +
         bytes_of({0xC3, 0xB7, 0x00, 0x00, 0x00, 0x01, 'B', 0xCA, 0xDE, 0x00, 0x00, 0x00, 0x01, 0x33, 0x33}),
     {},
     kHeader + "B0000        3333         \nFFFF        1111         \n"},
};

// Joins the warnings in the order given, each as a line of its own behind the program's name and
// `path`. With "a.obj" and "holds no section" the line is "tq5_listing: a.obj: warning: holds no
// section". An empty list gives an empty string.
inline std::string warning_lines(const std::string &path, const std::vector<std::string> &warnings) {
  std::string lines;
  for (const std::string &warning : warnings)
    lines += "tq5_listing: " + path + ": warning: " + warning + "\n";
  return lines;
}

// The blanks and the line break are part of the text. Count and held are separate columns, as a
// section can declare 5 words where the file holds 2.
inline const std::string kSectionsTitle = "offset      kind    address  count   held  name\n";

#endif
