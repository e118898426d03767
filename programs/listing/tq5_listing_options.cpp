/*
 * Turns the command line into a ListingOptions, in two stages. The scan takes options one at a
 * time and checks a value by itself as it meets it; what depends on several options waits until
 * the scan is over, since they may come in any order. A request for help or the version ends the
 * scan at once and skips the second stage. The results point into argv, so argv must outlive them.
 */
#include "tq5_listing_options.h"

#include <string.h>

#include "tq5_address_options.h"
#include "tq5_command_line.h"
#include "tq5_plural.h"

namespace {

// What --format takes.
const unsigned kFormats =
    format_bit(OutputFormat::text) | format_bit(OutputFormat::json) | format_bit(OutputFormat::svg);

const char kProgram[] = "tq5_listing";
// The highest value --segments takes; --segment takes one less, as segments are numbered from 0.
const long kAddressSpace = 65536;

// Codes for options without a short letter. They start at 256, above any character code, so that
// they cannot collide with a letter such as 'o' in the same switch.
enum LongOnly {
  kSegments = 256,
  kSegment,
  kStartAddress,
  kStopAddress,
  kSections,
  kFormat,
  kVersion,
};

// A long option with a short form returns that letter, so both spellings reach the same case. The
// entry of zeros ends the table and must stay last.
const struct option kLongOptions[] = {
    {"output", required_argument, NULL, 'o'},
    {"segments", required_argument, NULL, kSegments},
    {"segment", required_argument, NULL, kSegment},
    {"start-address", required_argument, NULL, kStartAddress},
    {"stop-address", required_argument, NULL, kStopAddress},
    {"syms", no_argument, NULL, 't'},
    {"sections", no_argument, NULL, kSections},
    {"disassemble-all", no_argument, NULL, 'D'},
    {"format", required_argument, NULL, kFormat},
    TQ5_OBJECT_LONG_OPTIONS,
    {"help", no_argument, NULL, 'h'},
    {"version", no_argument, NULL, kVersion},
    {NULL, 0, NULL, 0},
};

// The leading colon makes getopt tell a missing argument (':') from an unknown option ('?'). Of
// these letters just o takes an argument. A new short option needs its letter here as well as its
// row in the table above.
const CommandLine kCommandLine = {kProgram, ":o:htDw", kLongOptions};

// Reports that an option's value is none of what it takes.
bool bad_value(const char *option, const char *takes, const char *value, FILE *err) {
  return refuse_value(kCommandLine, err, option, takes, value);
}

// Takes the value of one option; false after reporting a bad value.
bool take_value(int option, const char *value, ListingOptions *options, FILE *err) {
  // The options named here are the ones with a value to check; -o falls out of the switch.
  switch (option) {
    case kSegments:
      // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 6 & 5 is 4.
      // Zero would pass that test too, so it is refused on its own.
      if (parse_decimal(value, kAddressSpace, &options->segments) && options->segments != 0 &&
          (options->segments & (options->segments - 1)) == 0)
        return true;
      return bad_value("--segments", "a power of two from 1 to 65536", value, err);
    case kSegment:
      // Checked here against the address space alone, because --segments may still follow:
      // --segment 5000 --segments 8192 is valid, though 5000 is beyond the default 4096 segments.
      if (parse_decimal(value, kAddressSpace - 1, &options->segment)) return true;
      return bad_value("--segment", "a segment number", value, err);
    case kStartAddress:
      return take_start_address(kCommandLine, value, &options->start, err);
    case kStopAddress:
      return take_stop_address(kCommandLine, value, &options->stop, err);
    case kFormat:
      return take_format(kCommandLine, value, kFormats, &options->format, err);
  }
  // Whatever the switch does not name ends up here, so a new option with a value needs a case
  // above, or its value would become the output path. The pointer is kept, not the text, and the
  // last -o holds.
  options->output = value;  // -o
  return true;
}

// Writes to `reason` why the options cannot go together; false when they can.
bool refused_together(const ListingOptions &options, char *reason, size_t size) {
  // The default segment, -1, passes, as there is at least one segment. The first check that fails
  // gives the reason, so a command line with several conflicts reports one of them.
  if (options.segment >= options.segments) {
    snprintf(reason, size, "--segment %ld is not below the %ld segment%s", options.segment, options.segments,
             plural(options.segments));
    return true;
  }
  // This check writes its own reason into the buffer, within the same size.
  if (empty_address_range(options.start, options.stop, reason, size)) return true;
  // The map draws the words of the address range, and nothing else.
  const char *not_drawn = options.symbols           ? "-t"
                          : options.sections        ? "--sections"
                          : options.segment >= 0    ? "--segment"
                          : options.disassemble_all ? "-D"
                                                    : NULL;
  // The chain above stops at the first match: with both -t and -D given, the message names -t. The
  // address range and --segments are not in the chain and may go with a map.
  if (options.format == OutputFormat::svg && not_drawn != NULL) {
    snprintf(reason, size, "%s and --format=svg cannot both be given", not_drawn);
    return true;
  }
  // This check stands in the second stage, so a request for help or the version needs no OBJECT.
  if (options.object_count == 0) {
    snprintf(reason, size, "no OBJECT given");
    return true;
  }
  // Standard input can be read once.
  int standard_inputs = 0;
  // Each comparison adds 1 for a name that is exactly "-", so "- a.obj -" gives 2 and is refused.
  // "./-" is an ordinary file name and does not count.
  for (int i = 0; i < options.object_count; ++i) standard_inputs += strcmp(options.objects[i], "-") == 0;
  if (standard_inputs < 2) return false;
  snprintf(reason, size, "standard input (-) is given as an OBJECT more than once");
  return true;
}

// Checks what the options say together.
ListingStatus check_together(const ListingOptions &options, FILE *err) {
  // Large enough for the reasons built above, which hold option names and numbers but no text from
  // the command line; snprintf cuts anything longer.
  char reason[128];
  // kListed means here that the run may go on, not that a listing was made.
  if (!refused_together(options, reason, sizeof reason)) return kListed;
  return static_cast<ListingStatus>(usage_error(kCommandLine, err, reason));
}

}  // namespace

ListingStatus parse_listing_options(int argc, char **argv, ListingOptions *options, FILE *err) {
  optind = 0;  // a fresh scan, should the options be read more than once
  int option;
  // The value is -1 once no option is left; the operands are what remains of argv.
  while ((option = next_option(kCommandLine, argc, argv, err)) != -1) {
    switch (option) {
      case 't':
        options->symbols = true;
        break;
      case 'D':
        options->disassemble_all = true;
        break;
      case kSections:
        options->sections = true;
        break;
      // Returning here leaves the rest of the line unread: a bad option after -h draws no message,
      // while one before it has already ended the scan with kUsage. Of --help and --version, the
      // first given is the one that gets set.
      case 'h':
        options->help = true;
        return kListed;
      case kVersion:
        options->version = true;
        return kListed;
      case '?':
        return kUsage;
      default:
        // The shared options, such as -w, have to be tried first. take_value treats any code it
        // does not know as -o, so in the other order -w would set the output path from an optarg
        // that is null.
        if (!take_object_option(option, &options->loading) && !take_value(option, optarg, options, err))
          return kUsage;
    }
  }
  // getopt leaves optind at the first operand. The names are not copied: objects is the tail of
  // argv itself, and a count of 0 is refused in the check that follows.
  options->objects = argv + optind;
  options->object_count = argc - optind;
  // Runs after the operands are set, because two of its checks look at object_count and the names.
  return check_together(*options, err);
}

// The limits and defaults in this text are written out by hand, not taken from the constants: a
// change to kDefaultSegments, to the address range or to the formats in kFormats has to be made
// here too. The result of fputs is not looked at; listing_main flushes the stream afterwards and
// reports a failed write.
void print_listing_help(FILE *out) {
  fputs(
      "Usage: tq5_listing [OPTION]... OBJECT...\n"
      "Load TQ5 object files into one memory and print its listing: every word at\n"
      "its address, the symbol that labels it, and assembly text for the arithmetic\n"
      "and logic instructions up to the first word of another kind.\n"
      "\n"
      "The OBJECT files are loaded in the order given: a later word replaces an\n"
      "earlier one at the same address and keeps its label, and a symbol may label\n"
      "a word that an earlier file loaded. An OBJECT of - is standard input.\n"
      "\n"
      "What is shown (the listing when neither -t nor --sections is given):\n"
      "  -t, --syms             the symbol table in place of the listing: a line per\n"
      "                         labelled word, its address and its label, in\n"
      "                         ascending address\n"
      "      --sections         in place of the listing, what the loader read from\n"
      "                         each OBJECT: a line per section with its byte offset,\n"
      "                         kind, address, count, and the words or name bytes the\n"
      "                         file held, then a summary line per file; with -t the\n"
      "                         symbol table follows\n"
      "      --format=FORMAT    text (the default); json: one JSON document with\n"
      "                         \"rows\" (the listing), \"symbols\" (-t) and \"files\"\n"
      "                         (--sections); or svg: in place of the listing, a map\n"
      "                         of the address range as a picture, each word a cell\n"
      "                         coloured as code or data, marked where labelled and\n"
      "                         where loaded more than once, each section outlined\n"
      "                         (not with -t, --sections, --segment or -D)\n"
      "\n"
      "Which words the listing and the symbol table show (--sections shows every\n"
      "section whatever they say):\n"
      "      --segments N       split the 65536 addresses into N equal segments, each\n"
      "                         kept as one list; N is a power of two from 1 to 65536\n"
      "                         (default 4096). The listing is the same for every N.\n"
      "      --segment K        only segment K (0 <= K < N): the listing has no header\n"
      "                         line, and an empty segment prints \"The head is NULL.\"\n"
      "      --start-address=ADDR  only the words at ADDR and above: hexadecimal, 0x\n"
      "                         optional, 0 to FFFF (default 0)\n"
      "      --stop-address=ADDR   only the words below ADDR: 1 to 10000 (default\n"
      "                         10000), above the start address\n"
      "  -D, --disassemble-all  assembly text for every word of the arithmetic and\n"
      "                         logic groups, not only up to the first word of\n"
      "                         another group\n"
      "\n"
      "Labels:\n"
      "      --escape-labels    show each byte of a label that a terminal would act\n"
      "                         on as \\xHH: bytes below 0x20, 0x7F, the C1 controls\n"
      "                         (U+0080 to U+009F, or such bytes alone), what\n"
      "                         reorders text (U+061C, U+200E, U+200F, U+202A to\n"
      "                         U+202E, U+2066 to U+2069), the line and paragraph\n"
      "                         separators U+2028 and U+2029, and bytes that are no\n"
      "                         UTF-8; a backslash as \\\\ (the default on a\n"
      "                         terminal; in JSON, the same characters as \\u\n"
      "                         escapes)\n"
      "      --raw-labels       show labels byte for byte (the default elsewhere)\n"
      "                         The last of the two given holds. File names and\n"
      "                         option values in messages, and file names in the\n"
      "                         sections, are shown so on a terminal whatever these\n"
      "                         say.\n"
      "\n"
      "Warnings:\n"
      "  -w, --no-warnings      do not warn about irregular object files\n"
      "      --strict           fail an OBJECT that draws a warning as if it could not\n"
      "                         be loaded: no listing and no symbol table (with -w,\n"
      "                         its warnings are counted but not shown)\n"
      "  A warning is a line on standard error,\n"
      "    tq5_listing: FILE: warning: byte 0xOFFSET: what was found and done\n"
      "  for words in header position that are no section header, a section or\n"
      "  symbol that the end of the file cuts short, a symbol name with a zero byte\n"
      "  inside, and a lone byte at the end. They change neither the output nor the\n"
      "  exit status. After a file's first 1000, one line counts the rest.\n"
      "\n"
      "Output:\n"
      "  -o, --output FILE      write to FILE instead of standard output (- is\n"
      "                         standard output). A file is replaced only when\n"
      "                         every OBJECT loaded, by a complete new one that\n"
      "                         keeps its mode, owner and group; until then it is\n"
      "                         as it was. FILE is never one of the OBJECTs.\n"
      "  -h, --help             show this help and exit\n"
      "      --version          show the version and exit\n"
      "\n"
      "Exit status:\n"
      "  0  the output was written\n"
      "  1  an OBJECT could not be opened or loaded (or drew a warning, with\n"
      "     --strict), FILE could not be written, or memory ran out\n"
      "  2  usage error\n",
      out);
}
