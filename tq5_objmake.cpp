// tq5_objmake: writes a TQ5 object file from its readable text form, and
// with --dump any object file back to the text that rebuilds it.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tq5_objmake_dump.h"
#include "tq5_objmake_files.h"
#include "tq5_objmake_text.h"
#include "tq5_version.h"

namespace {

const char kProgram[] = "tq5_objmake";

// main returns these values as the exit status, so the numbers must stay the ones print_help
// promises.
enum Status { kDone = 0, kFailed = 1, kUsage = 2 };

void print_help() {
  std::fputs(
      "Usage: tq5_objmake TEXT OBJECT\n"
      "       tq5_objmake --dump OBJECT [TEXT]\n"
      "Write the TQ5 object file OBJECT from its text form TEXT, or, with --dump,\n"
      "write the text form of any object file OBJECT to TEXT (standard output when\n"
      "it is not given), which rebuilds OBJECT byte for byte. A file name of - is\n"
      "standard input or standard output. The output is written only when all of\n"
      "the input was read and understood, and never left half-written.\n"
      "\n"
      "Options:\n"
      "  -d, --dump    the text form of OBJECT, in place of an object file\n"
      "  -h, --help    show this help and exit\n"
      "      --version show the version and exit\n"
      "\n"
      "The text form, a line at a time ('#' begins a comment):\n"
      "  code ADDR         a code section at ADDR; its words follow on the lines after\n"
      "  data ADDR         a data section, its words as for code\n"
      "    1283 128B       hexadecimal words of the current section, any number a line\n"
      "    ADD R1 R2 #-3   or one instruction a line, as the disassembler writes it:\n"
      "                    ADD MUL SUB DIV AND NOT OR XOR with three operands, two\n"
      "                    registers R0 to R7 and a third register or, for ADD and\n"
      "                    AND, an immediate #-16 to #15; any case, commas allowed\n"
      "  symbol ADDR NAME  a symbol naming ADDR: the rest of the line, trimmed\n"
      "  raw 0042 CA       bytes as they are, outside any section: four hexadecimal\n"
      "                    digits give a word, two a single byte\n"
      "Addresses and words are hexadecimal, without 0x; the count of each section is\n"
      "worked out from its words. --dump writes whole sections as code, data and\n"
      "symbol lines, and what they cannot express (stray words, a section that the\n"
      "end of the file cuts short, a lone last byte, a name that is no plain text)\n"
      "as raw lines with a comment saying what it is.\n"
      "\n"
      "Exit status:\n"
      "  0  the output was written\n"
      "  1  a file could not be read or written, or TEXT is not a valid text form\n"
      "     (the reason on standard error, as FILE:LINE: reason)\n"
      "  2  usage error\n",
      stdout);
}

// The reason is a printf format that gets the argument as its one value, so it must hold exactly
// one %s; a caller with a fixed text passes "%s" and the text as argument.
Status usage_error(const char *reason, const char *argument) {
  std::fprintf(stderr, "%s: ", kProgram);
  std::fprintf(stderr, reason, argument);
  std::fprintf(stderr, "\nTry '%s --help' for more information.\n", kProgram);
  return kUsage;
}

// The place is a file name, or for a bad text a name with a line, as in prog.txt:12.
Status failure(const std::string &where, const std::string &reason) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, where.c_str(), reason.c_str());
  return kFailed;
}

// Reads the whole text, translates it in memory and only then touches the output, so a text that
// cannot be read or understood leaves an existing object file as it was. Each step returns at its
// first failure, naming the file it was working on.
Status make(const std::string &text_path, const std::string &object_path) {
  std::string text, reason;
  if (!read_whole_file(text_path, text, reason)) return failure(shown_name(text_path, false), reason);
  std::istringstream lines(text);
  std::vector<uint8_t> object;
  TextError error;
  if (!text_to_object(lines, object, error))
    return failure(shown_name(text_path, false) + ":" + std::to_string(error.line), error.reason);
  if (!write_whole_file(object_path, std::string(object.begin(), object.end()), reason))
    return failure(shown_name(object_path, true), reason);
  return kDone;
}

// The way back, in the same order as make: read everything, build the text in memory, write last.
// main passes - when TEXT is not given, which write_whole_file takes as standard output.
Status dump(const std::string &object_path, const std::string &text_path) {
  std::string bytes, reason;
  if (!read_whole_file(object_path, bytes, reason)) return failure(shown_name(object_path, false), reason);
  std::string text;
  if (!object_to_text(std::vector<uint8_t>(bytes.begin(), bytes.end()), text))
    return failure(shown_name(object_path, false), "out of memory");
  if (!write_whole_file(text_path, text, reason)) return failure(shown_name(text_path, true), reason);
  return kDone;
}

}  // namespace

int main(int argc, char **argv) {
  // Each long option yields the letter that the loop tests, so --dump and -d meet in one branch. V
  // is not in the short string dh, which leaves --version without a short form. The row of nulls
  // ends the table.
  static const struct option kLongOptions[] = {{"dump", no_argument, nullptr, 'd'},
                                               {"help", no_argument, nullptr, 'h'},
                                               {"version", no_argument, nullptr, 'V'},
                                               {nullptr, 0, nullptr, 0}};
  bool dumping = false;
  // Silences getopt_long's own message, as usage_error prints one for the same mistake.
  opterr = 0;
  int option;
  while ((option = getopt_long(argc, argv, "dh", kLongOptions, nullptr)) != -1) {
    if (option == 'h' || option == 'V') {
      if (option == 'h')
        print_help();
      else
        std::fputs("tq5_objmake " TQ5_VERSION_STRING "\n", stdout);
      // A write to a full disk may fail only when the buffer is flushed, so the exit status waits
      // for that.
      return std::fflush(stdout) == 0 ? kDone : kFailed;
    }
    if (option != 'd') return usage_error("unknown option '%s'", argv[optind - 1]);
    dumping = true;
  }
  // By default GNU getopt_long moves operands behind the options, so optind is the index of the
  // first file name: for --dump a.obj a.txt, argc is 4, optind is 2 and files is 2.
  int files = argc - optind;
  if (dumping) {
    if (files < 1 || files > 2) return usage_error("%s", "--dump takes OBJECT and, if you like, TEXT");
    return dump(argv[optind], files == 2 ? argv[optind + 1] : "-");
  }
  if (files != 2) return usage_error("%s", "give TEXT and OBJECT");
  return make(argv[optind], argv[optind + 1]);
}
