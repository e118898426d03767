// tq5_objmake: writes a TQ5 object file from its readable text form, and
// with --dump any object file back to the text that rebuilds it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "tq5_command_line.h"
#include "tq5_objmake_dump.h"
#include "tq5_objmake_text.h"
#include "tq5_output.h"
#include "tq5_report.h"
#include "tq5_streams.h"
#include "tq5_version.h"

namespace {

const char kProgram[] = "tq5_objmake";

enum Status { kDone = 0, kFailed = 1, kUsage = 2 };

const struct option kLongOptions[] = {{"dump", no_argument, nullptr, 'd'},
                                      {"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, 'V'},
                                      {nullptr, 0, nullptr, 0}};
const CommandLine kCommandLine = {kProgram, ":dh", kLongOptions};

void print_help(FILE *out) {
  std::fputs(
      "Usage: tq5_objmake TEXT OBJECT\n"
      "       tq5_objmake --dump OBJECT [TEXT]\n"
      "Write the TQ5 object file OBJECT from its text form TEXT, or, with --dump,\n"
      "write the text form of any object file OBJECT to TEXT (standard output when\n"
      "it is not given), which rebuilds OBJECT byte for byte. A file name of - is\n"
      "standard input or standard output. The output is written only when all of\n"
      "the input was read and understood: a file is replaced by a complete new one\n"
      "(keeping its mode, owner and group), never left half-written, and never\n"
      "written over the input.\n"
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
      "                    digits give a word, two a single byte; a raw line holds\n"
      "                    its own bytes only, and ends the section before it\n"
      "Addresses and words are hexadecimal, without 0x; the count of each section is\n"
      "worked out from its words. --dump writes whole sections as code, data and\n"
      "symbol lines, and what they cannot express (stray words, a section that the\n"
      "end of the file cuts short, a lone last byte, a name that is no plain text)\n"
      "as raw lines with a comment saying what it is.\n"
      "\n"
      "Exit status:\n"
      "  0  the output was written\n"
      "  1  a file could not be read or written, TEXT is not a valid text form\n"
      "     (the reason on standard error, as FILE:LINE: reason), or memory ran out\n"
      "  2  usage error\n",
      out);
}

const char *shown_name(const char *path, bool output) {
  if (std::strcmp(path, "-") != 0) return path;
  return output ? "standard output" : "standard input";
}

Status failure(const char *where, const char *reason) {
  report(stderr, "%s: %s: %s", kProgram, where, reason);
  return kFailed;
}

// A failure that errno explains; wanting memory is said as such.
Status failure_with_errno(const char *where, const char *what) {
  if (errno == ENOMEM) return failure(where, "out of memory");
  char reason[256];
  std::snprintf(reason, sizeof reason, "%s: %s", what, std::strerror(errno));
  return failure(where, reason);
}

// One run of the program: an input read whole into an output.
struct Run {
  const char *input_path;
  const char *output_path;
  FILE *input = nullptr;
  OutputFile output;
  Run(const char *in, const char *out) : input_path(in), output_path(out) {}
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;
  ~Run() {
    abandon_output(&output);
    if (input != nullptr && input != stdin) std::fclose(input);
  }
};

// Opens the input and the output; kDone to go on.
Status open_both(Run &run, FILE *out) {
  char *inputs[] = {const_cast<char *>(run.input_path)};
  if (output_is_an_input(run.output_path, inputs, 1))
    return failure(shown_name(run.output_path, true), "is also an input; not overwritten");
  run.input = std::strcmp(run.input_path, "-") == 0 ? stdin : std::fopen(run.input_path, "rb");
  if (run.input == nullptr) return failure_with_errno(run.input_path, "cannot open");
  if (!open_output(&run.output, run.output_path, out, true))
    return failure(shown_name(run.output_path, true), output_failure(&run.output));
  return kDone;
}

Status commit(Run &run) {
  if (commit_output(&run.output)) return kDone;
  return failure(shown_name(run.output_path, true), output_failure(&run.output));
}

Status make(Run &run, FILE *out) {
  Status opened = open_both(run, out);
  if (opened != kDone) return opened;
  TextError error;
  if (!text_to_object(run.input, run.output.stream, error)) {
    const char *input = shown_name(run.input_path, false);
    if (error.line == 0) return failure(input, error.reason.c_str());
    report(stderr, "%s: %s:%ld: %s", kProgram, input, error.line, error.reason.c_str());
    return kFailed;
  }
  return commit(run);
}

// A copy of a stream that is no regular file (a pipe, a terminal) in an
// anonymous temporary file, which the dump can read again by offsets.
FILE *regular_copy(FILE *input) {
  struct stat status;
  if (fstat(fileno(input), &status) == 0 && S_ISREG(status.st_mode)) return input;
  FILE *copy = std::tmpfile();
  if (copy == nullptr) return nullptr;
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, input)) > 0)
    if (std::fwrite(chunk, 1, got, copy) != got) break;
  if (std::ferror(input) || std::ferror(copy) || std::fflush(copy) != 0 ||
      std::fseek(copy, 0, SEEK_SET) != 0) {
    int reason = errno;
    std::fclose(copy);
    errno = reason;
    return nullptr;
  }
  return copy;
}

Status dump(Run &run, FILE *out) {
  Status opened = open_both(run, out);
  if (opened != kDone) return opened;
  const char *input = shown_name(run.input_path, false);
  FILE *object = regular_copy(run.input);
  if (object == nullptr) return failure_with_errno(input, "cannot read");
  if (object != run.input && run.input != stdin) std::fclose(run.input);
  run.input = nullptr;  // the dump closes the object
  switch (object_to_text(object, run.output.stream)) {
    case Dumped::done:
      return commit(run);
    case Dumped::out_of_memory:
      end_module_message();
      return failure(input, "out of memory");
    case Dumped::read_error:
      break;
  }
  return failure_with_errno(input, "cannot read");
}

Status run_command_line(int argc, char **argv, FILE *out) {
  bool dumping = false;
  optind = 0;
  int option;
  while ((option = next_option(kCommandLine, argc, argv, stderr)) != -1) {
    switch (option) {
      case 'h':
      case 'V':
        if (option == 'h')
          print_help(out);
        else
          std::fputs("tq5_objmake " TQ5_VERSION_STRING "\n", out);
        if (flushed(out)) return kDone;
        return failure_with_errno("standard output", "cannot write");
      case 'd':
        dumping = true;
        break;
      default:
        return kUsage;
    }
  }
  int files = argc - optind;
  if (dumping && (files < 1 || files > 2))
    return static_cast<Status>(
        usage_error(kCommandLine, stderr, "--dump takes OBJECT and, if you like, TEXT"));
  if (!dumping && files != 2)
    return static_cast<Status>(usage_error(kCommandLine, stderr, "give TEXT and OBJECT"));
  Run run(argv[optind], files == 2 ? argv[optind + 1] : "-");
  return dumping ? dump(run, out) : make(run, out);
}

}  // namespace

int main(int argc, char **argv) {
  FILE *out = start_program();
  Status status;
  try {
    status = run_command_line(argc, argv, out);
  } catch (const std::bad_alloc &) {
    report(stderr, "%s: out of memory", kProgram);
    status = kFailed;
  }
  // A message lost to a failing standard error changes nothing: the status
  // is the run's, and an output written stays written.
  return status;
}
