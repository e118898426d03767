/*
 * Turns a command line into one run that either makes an object file from text or dumps an object
 * file as text. objmake_main gathers the options into a Request, builds a Run around the two file
 * names and hands both to make or dump. Each of these opens input and output through open_both,
 * lets text_to_object or object_to_text write to the output's stream, and commits only when that
 * succeeded. After a failure the output stays uncommitted and Run's destructor abandons it.
 * Failures are reported where they are found and travel up as a Status, which becomes the exit
 * status.
 */
#include "tq5_objmake_run.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "tq5_command_line.h"
#include "tq5_objmake_copy.h"
#include "tq5_objmake_dump.h"
#include "tq5_objmake_text.h"
#include "tq5_output.h"
#include "tq5_plural.h"
#include "tq5_report.h"
#include "tq5_streams.h"
#include "tq5_temporary.h"
#include "tq5_version.h"

namespace {

const char kProgram[] = "tq5_objmake";

// These values are the exit statuses the help text lists, since objmake_main returns them as they
// are.
enum Status { kDone = 0, kFailed = 1, kUsage = 2 };

// Past the range of a character, so that it cannot be mistaken for a short option's letter.
const int kPipeLimit = 256;  // a long option alone

const struct option kLongOptions[] = {{"dump", no_argument, nullptr, 'd'},
                                      {"force", no_argument, nullptr, 'f'},
                                      {"pipe-limit", required_argument, nullptr, kPipeLimit},
                                      {"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, 'V'},
                                      {nullptr, 0, nullptr, 0}};
// In getopt's terms the leading colon tells a missing argument apart from an unknown option. V is
// not among the letters, so the version has only its long form.
const CommandLine kCommandLine = {kProgram, ":dfh", kLongOptions};

void print_help(FILE *out) {
  fputs(
      "Usage: tq5_objmake [-f] TEXT OBJECT\n"
      "       tq5_objmake --dump [--pipe-limit=SIZE] OBJECT [TEXT]\n"
      "Write the TQ5 object file OBJECT from its text form TEXT, or, with --dump,\n"
      "write the text form of any object file OBJECT to TEXT (standard output when\n"
      "it is not given), which rebuilds OBJECT byte for byte. A file name of - is\n"
      "standard input or standard output. The output is written only when all of\n"
      "the input was read and understood: a file is replaced by a complete new one\n"
      "(keeping its mode, owner and group), never left half-written, and never\n"
      "written over the input.\n"
      "\n"
      "Options:\n"
      "  -d, --dump              the text form of OBJECT, in place of an object file\n"
      "  -f, --force             write the object file even to a terminal\n"
      "      --pipe-limit=SIZE   the most bytes --dump copies of an OBJECT that is\n"
      "                          no regular file (a pipe), into TMPDIR (else /tmp):\n"
      "                          a number, K, M or G after it for KiB, MiB or GiB\n"
      "                          (default 256M)\n"
      "  -h, --help              show this help and exit\n"
      "      --version           show the version and exit\n"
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
      "worked out from its words. A line holds at most 131072 bytes before its\n"
      "comment; a comment may be of any length. --dump writes whole sections as\n"
      "code, data and symbol lines, and what they cannot express (stray words, a\n"
      "section that the end of the file cuts short, a lone last byte, a name that is\n"
      "no plain text: a '#', a blank at an end, a control character or bytes that\n"
      "are no UTF-8) as raw lines with a comment saying what it is.\n"
      "\n"
      "Exit status:\n"
      "  0  the output was written\n"
      "  1  a file could not be read or written, TEXT is not a valid text form\n"
      "     (the reason on standard error, as FILE:LINE: reason), memory ran out,\n"
      "     an object file was not written to a terminal, or a --dump input that is\n"
      "     no regular file was longer than --pipe-limit\n"
      "  2  usage error\n",
      out);
}

// What the command line asks for.
struct Request {
  bool dumping = false;
  // Read by make alone; --dump accepts it and writes to a terminal either way.
  bool force = false;
  // In bytes, and read by dump alone. It stays at the default unless --pipe-limit is given.
  long pipe_limit = kDefaultCopyLimit;
};

// One run of the program: an input read whole into an output.
struct Run {
  const char *input_path;
  const char *output_path;
  // Kept beside input so that close_input can tell the caller's stream, which must stay open, from
  // a file opened here.
  FILE *standard_input;
  FILE *err;
  // Null before the open, after close_input, and once dump has handed the stream over.
  FILE *input = nullptr;
  OutputFile output;
  Run(const char *in, const char *out, FILE *standard_in, FILE *errors)
      : input_path(in), output_path(out), standard_input(standard_in), err(errors) {}
  // A copy would close the same input and abandon the same output a second time.
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;
  ~Run() {
    // Runs on every way out, after a commit as well as after a failure, so no return in make or
    // dump needs its own cleanup.
    abandon_output(&output);
    close_input();
  }
  void close_input() {
    if (input != nullptr && input != standard_input) fclose(input);
    // Cleared so that the destructor's later call finds nothing left to close.
    input = nullptr;
  }
  const char *input_name() const { return strcmp(input_path, "-") == 0 ? "standard input" : input_path; }
  const char *output_name() const { return strcmp(output_path, "-") == 0 ? "standard output" : output_path; }
};

Status failure(FILE *err, const char *where, const char *reason) {
  report(err, "%s: %s: %s", kProgram, where, reason);
  return kFailed;
}

// A failure that errno explains, as "WHERE: WHAT[ OBJECT]: REASON";
// wanting memory is said as such.
Status failure_with_errno(FILE *err, const char *where, const char *what, const char *object = NULL) {
  // errno must still be the failing call's own here: callers come straight from the failure, with
  // no other report in between.
  if (errno == ENOMEM) return failure(err, where, "out of memory");
  // With an object the line reads, for example, "tq5_objmake: standard input: cannot copy it into
  // /tmp: No space left on device"; without one, the space before it goes too.
  report(err, "%s: %s: %s%s%s: %s", kProgram, where, what, object != NULL ? " " : "",
         object != NULL ? object : "", strerror(errno));
  return kFailed;
}

// Reports why the output cannot be opened or put in place.
Status output_failure(const Run &run) {
  report_output_failure(run.err, kProgram, &run.output);
  return kFailed;
}

// Opens the input and the output; kDone to go on.
Status open_both(Run &run, FILE *out) {
  char *inputs[] = {const_cast<char *>(run.input_path)};
  // Compared before either file is opened, so a refusal leaves both untouched.
  if (output_is_an_input(run.output_path, inputs, 1))
    return failure(run.err, run.output_name(), "is also an input; not overwritten");
  run.input = strcmp(run.input_path, "-") == 0 ? run.standard_input : fopen(run.input_path, "rb");
  if (run.input == nullptr) return failure_with_errno(run.err, run.input_path, "cannot open");
  // What goes to standard output is held back until it is whole.
  if (!open_output(&run.output, run.output_path, out, true)) return output_failure(run);
  return kDone;
}

Status commit(Run &run) {
  if (commit_output(&run.output)) return kDone;
  return output_failure(run);
}

Status make(const Request &request, Run &run, FILE *out) {
  Status opened = open_both(run, out);
  if (opened != kDone) return opened;
  // An object file is binary: on a terminal its bytes would drive it.
  if (!request.force && output_on_terminal(&run.output))
    return failure(run.err, run.output_name(),
                   "an object file is not written to a terminal (--force writes it)");
  TextError error;
  // Bytes may already be in the output's stream when this fails; without the commit they are
  // abandoned with the Run.
  if (text_to_object(run.input, run.output.stream, error)) return commit(run);
  const char *reason = error.reason.data();
  if (error.line != 0)
    report_with_bytes(run.err, reason, error.reason.size(), "%s: %s:%ld: ", kProgram, run.input_name(),
                      error.line);
  else
    report_with_bytes(run.err, reason, error.reason.size(), "%s: %s: ", kProgram, run.input_name());
  return kFailed;
}

// The input of --dump as a file it can read by offsets.
Status take_object(const Request &request, Run &run, FILE **object) {
  // On success *object is either the input itself, when it can be read by offsets, or a copy of at
  // most pipe_limit bytes.
  switch (regular_copy(run.input, request.pipe_limit, object)) {
    case Copied::done:
      // An input opened by name, or a copy, may be closed by the dump, so it is passed on as it
      // is.
      if (*object != run.standard_input) return kDone;
      {
        // The dump closes what it reads: the standard input stays the caller's.
        int fd = dup(fileno(*object));
        *object = fd == -1 ? nullptr : fdopen(fd, "rb");
        // The new stream has its own descriptor, so closing it leaves the caller's open; the two
        // still share one file position.
        if (*object != nullptr) return kDone;
        // When fdopen fails, no stream owns the duplicate, so it is closed here.
        if (fd != -1) close(fd);
      }
      return failure_with_errno(run.err, run.input_name(), "cannot read");
    case Copied::too_long: {
      // The words take some 95 bytes and a 64-bit number at most 20 more, so the reason fits
      // uncut.
      char reason[160];
      snprintf(reason, sizeof reason,
               "more than %ld byte%s, the most --dump copies of what is no regular file "
               "(--pipe-limit allows more)",
               request.pipe_limit, plural(request.pipe_limit));
      return failure(run.err, run.input_name(), reason);
    }
    case Copied::read_failed:
      return failure_with_errno(run.err, run.input_name(), "cannot read");
    case Copied::write_failed:
      break;
  }
  return failure_with_errno(run.err, run.input_name(), "cannot copy it into", scratch_directory());
}

Status dump(const Request &request, Run &run, FILE *out) {
  Status opened = open_both(run, out);
  if (opened != kDone) return opened;
  FILE *object;
  Status taken = take_object(request, run, &object);
  if (taken != kDone) return taken;
  // A different object means a copy or a duplicate was made, and the input is no longer needed.
  // When they are the same stream it must stay open for the dump to read.
  if (object != run.input) run.close_input();
  // Forgotten before the dump starts: object_to_text closes the object, and the destructor would
  // otherwise close the same stream again.
  run.input = nullptr;  // the dump closes the object
  switch (object_to_text(object, run.output.stream)) {
    case Dumped::done:
      return commit(run);
    case Dumped::out_of_memory:
      end_module_message();
      return failure(run.err, run.input_name(), "out of memory");
    case Dumped::read_error:
      break;
  }
  // errno is as object_to_text left it, which its read_error promises to explain.
  return failure_with_errno(run.err, run.input_name(), "cannot read");
}

// A size: a whole number of bytes, or of KiB, MiB or GiB with K, M or G.
bool parse_size(const char *text, long *bytes) {
  char digits[32];
  size_t length = strlen(text);
  // Leaves room for the terminator: at most 31 characters are taken. An empty text is refused
  // first because the suffix test reads the last character.
  if (length == 0 || length >= sizeof digits) return false;
  long unit = 1;
  const char *units = "KMG";
  const char *suffix = strchr(units, text[length - 1]);
  if (suffix != nullptr) {
    // The suffix's place in "KMG" gives the shift: K is at 0, so 1 << 10 or 1024; G is at 2, so 1
    // << 30. Thus "4K" becomes the digits "4" and a unit of 1024, giving 4096. A small k is no
    // suffix and stays among the digits.
    unit = 1L << (10 * (suffix - units + 1));
    --length;
  }
  memcpy(digits, text, length);
  digits[length] = '\0';
  long number;
  // The bound is divided by the unit so that the product below cannot overflow: with K and a
  // 64-bit long, the number may be at most 9007199254740991. On refusal *bytes keeps its old
  // value.
  if (!parse_decimal(digits, LONG_MAX / unit, &number)) return false;
  *bytes = number * unit;
  return true;
}

}  // namespace

int objmake_main(int argc, char **argv, FILE *in, FILE *out, FILE *err) {
  Request request;
  // With glibc, 0 makes getopt start afresh, so that objmake_main can be called more than once in
  // a process.
  optind = 0;
  int option;
  while ((option = next_option(kCommandLine, argc, argv, err)) != -1) {
    switch (option) {
      case 'h':
      case 'V':
        if (option == 'h')
          print_help(out);
        else
          fputs("tq5_objmake " TQ5_VERSION_STRING "\n", out);
        // Flushed here because the text may still be in the buffer: a full disk would otherwise
        // pass as success. Options after this one are not looked at.
        if (flushed(out)) return kDone;
        return failure_with_errno(err, "standard output", "cannot write");
      case 'd':
        request.dumping = true;
        break;
      case 'f':
        request.force = true;
        break;
      case kPipeLimit:
        if (!parse_size(optarg, &request.pipe_limit)) {
          refuse_value(kCommandLine, err, "--pipe-limit",
                       "a number of bytes (K, M or G after it: KiB, MiB, GiB)", optarg);
          return kUsage;
        }
        break;
      default:
        return kUsage;
    }
  }
  // Options have been parsed, so what is left from optind on are file names. The checks below must
  // pass before argv[optind] is used.
  int files = argc - optind;
  if (request.dumping && (files < 1 || files > 2))
    return usage_error(kCommandLine, err, "--dump takes OBJECT and, if you like, TEXT");
  if (!request.dumping && files != 2) return usage_error(kCommandLine, err, "give TEXT and OBJECT");
  // Only --dump can get here with a single file, so the default of standard output applies to it
  // alone.
  Run run(argv[optind], files == 2 ? argv[optind + 1] : "-", in, err);
  return request.dumping ? dump(request, run, out) : make(request, run, out);
}
