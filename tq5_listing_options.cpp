/*
 * Turns the command line into a ListingOptions record and holds the help text. The scan stores
 * plain flags directly and passes options with a value to take_value, which parses them strictly.
 * What depends on several options is checked only after the scan, since they may come in any
 * order. A refusal writes a message and a hint to the error stream and yields kUsage; a request
 * for help or the version ends the scan before the final check.
 */
#include "tq5_listing_options.h"

#include <errno.h>
#include <getopt.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char kProgram[] = "tq5_listing";
// One segment per address is the finest split, so this is the largest segment count, and the
// highest segment number is one less.
const long kAddressSpace = 65536;

// The values start above any character code, so none can be mistaken for a short option's letter
// in the switch over getopt_long's result.
enum LongOnly {
  kSegments = 256,
  kSegment,
  kStartAddress,
  kStopAddress,
  kSections,
  kFormat,
  kStrict,
  kEscapeLabels,
  kRawLabels,
  kVersion,
};

// An option with a short form returns that form's letter, so both spellings reach the same case.
// The null entry at the end stops getopt_long as well as the loop in refused_long_option.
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
    {"no-warnings", no_argument, NULL, 'w'},
    {"strict", no_argument, NULL, kStrict},
    {"escape-labels", no_argument, NULL, kEscapeLabels},
    {"raw-labels", no_argument, NULL, kRawLabels},
    {"help", no_argument, NULL, 'h'},
    {"version", no_argument, NULL, kVersion},
    {NULL, 0, NULL, 0},
};

// Returns the status so that a caller can report and leave in one statement, after writing its own
// message.
ListingStatus usage_error(FILE *err) {
  fprintf(err, "Try '%s --help' for more information.\n", kProgram);
  return kUsage;
}

// A whole decimal number from 0 to `most`, with nothing before or after it.
bool parse_number(const char *text, long most, long *number) {
  // strtoul would skip leading blanks and take a sign, turning "-1" into a huge value; asking for
  // a digit first rules out both.
  if (text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char *end;
  unsigned long value = strtoul(text, &end, 10);
  // The end pointer catches trailing text, as in "12x", and errno a value too large for unsigned
  // long. The result is stored only after all tests, so a refused text leaves *number as it was.
  if (*end != '\0' || errno != 0 || value > static_cast<unsigned long>(most)) return false;
  *number = static_cast<long>(value);
  return true;
}

// A hexadecimal address from `least` to `most`, "0x" optional, with nothing
// before or after it.
bool parse_address(const char *text, uint32_t least, uint32_t most, uint32_t *address) {
  // The prefix is skipped by hand, so that the digit check below sees only what follows it.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  // The whole rest must be hexadecimal digits: "0x" alone has none, and in "0x0x10" the count
  // stops at the second x, which strtoul would have accepted as a prefix of its own.
  size_t digits = strspn(text, "0123456789abcdefABCDEF");
  if (digits == 0 || text[digits] != '\0') return false;
  errno = 0;
  char *end;
  unsigned long value = strtoul(text, &end, 16);
  // "10000" reads as 65536, which passes for a stop address but not for a start address, whose
  // limit is FFFF.
  if (*end != '\0' || errno != 0 || value < least || value > most) return false;
  *address = static_cast<uint32_t>(value);
  return true;
}

// Reports a long option that getopt_long refused: ambiguous, given a value
// it does not take, or unknown.
ListingStatus refused_long_option(const char *argument, FILE *err) {
  // Steps over the two dashes, which the caller has found there. The name then ends at "=" or at
  // the end of the argument.
  const char *name = argument + 2;
  size_t length = strcspn(name, "=");
  // There is a slot for each table entry, the null one included, so even a prefix that fits every
  // option cannot overrun it.
  const struct option *matches[sizeof kLongOptions / sizeof kLongOptions[0]];
  size_t count = 0;
  // getopt_long does not say why it refused, so its prefix matching is repeated here:
  // "--sections=x" finds one option, while "--st" finds start-address, stop-address and strict.
  for (const struct option *option = kLongOptions; option->name != NULL; ++option)
    if (strncmp(option->name, name, length) == 0) matches[count++] = option;
  if (count == 1 && name[length] == '=') {
    fprintf(err, "%s: option '--%s' takes no value\n", kProgram, matches[0]->name);
  } else if (count > 1) {
    fprintf(err, "%s: option '%s' is ambiguous: it could be", kProgram, argument);
    // With three matches the separators are none, a comma and " or": " --start-address,
    // --stop-address or --strict".
    for (size_t i = 0; i < count; ++i)
      fprintf(err, "%s --%s", i == 0 ? "" : i + 1 == count ? " or" : ",", matches[i]->name);
    fputc('\n', err);
  } else {
    fprintf(err, "%s: unknown option '%s'\n", kProgram, argument);
  }
  return usage_error(err);
}

// Takes the value of one option; false after reporting a bad value.
bool take_value(int option, const char *value, ListingOptions *options, FILE *err) {
  switch (option) {
    case kSegments:
      // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 6 & 5 is 4.
      // Zero needs its own test, since it would pass this one.
      if (parse_number(value, kAddressSpace, &options->segments) && options->segments != 0 &&
          (options->segments & (options->segments - 1)) == 0)
        return true;
      fprintf(err, "%s: --segments takes a power of two from 1 to 65536, not '%s'\n", kProgram, value);
      return false;
    case kSegment:
      // Only the fixed limit can be tested here, because --segments may still follow;
      // check_together compares the two.
      if (parse_number(value, kAddressSpace - 1, &options->segment)) return true;
      fprintf(err, "%s: --segment takes a segment number, not '%s'\n", kProgram, value);
      return false;
    case kStartAddress:
      if (parse_address(value, 0, 0xFFFF, &options->start)) return true;
      fprintf(err, "%s: --start-address takes a hexadecimal address from 0 to FFFF, not '%s'\n", kProgram,
              value);
      return false;
    case kStopAddress:
      // The stop address is exclusive, so it runs from 1 to one past the last address.
      if (parse_address(value, 1, 0x10000, &options->stop)) return true;
      fprintf(err, "%s: --stop-address takes a hexadecimal address from 1 to 10000, not '%s'\n", kProgram,
              value);
      return false;
    case kFormat:
      if (strcmp(value, "text") == 0 || strcmp(value, "json") == 0) {
        // The value is known to be one of the two words, so its first letter is enough to tell
        // them apart.
        options->format = value[0] == 't' ? OutputFormat::text : OutputFormat::json;
        return true;
      }
      fprintf(err, "%s: --format takes text or json, not '%s'\n", kProgram, value);
      return false;
  }
  // The pointer is kept, not a copy, so the argument strings must outlive the options.
  options->output = value;  // -o
  return true;
}

// Checks what the options say together.
ListingStatus check_together(const ListingOptions &options, FILE *err) {
  // Segments count from 0, so with 4 segments the highest number accepted is 3.
  if (options.segment >= options.segments) {
    fprintf(err, "%s: --segment %ld is not below the %ld segments\n", kProgram, options.segment,
            options.segments);
    return usage_error(err);
  }
  // Equal addresses are refused too, as the range between them would hold no word.
  if (options.start >= options.stop) {
    fprintf(err, "%s: --start-address %04X is not below --stop-address %04X\n", kProgram,
            static_cast<unsigned>(options.start), static_cast<unsigned>(options.stop));
    return usage_error(err);
  }
  if (options.object_count == 0) {
    fprintf(err, "%s: no OBJECT given\n", kProgram);
    return usage_error(err);
  }
  return kListed;
}

}  // namespace

// Fills *options and returns kListed when there is no usage error. After help or version the
// OBJECT fields are not set, so the caller must look at those two flags before using them.
ListingStatus parse_listing_options(int argc, char **argv, ListingOptions *options, FILE *err) {
  // Silences getopt_long's own messages; the cases below write theirs to `err` instead.
  opterr = 0;
  optind = 0;  // a fresh scan, should the options be read more than once
  int option;
  // The leading colon makes a missing value come back as ':' rather than '?', so the two mistakes
  // get different messages.
  while ((option = getopt_long(argc, argv, ":o:htDw", kLongOptions, NULL)) != -1) {
    switch (option) {
      case 't':
        options->symbols = true;
        break;
      case 'D':
        options->disassemble_all = true;
        break;
      case 'w':
        options->warnings = false;
        break;
      case kSections:
        options->sections = true;
        break;
      case kStrict:
        options->strict = true;
        break;
      // This case and the next set the same field, so the later option on the command line wins.
      case kEscapeLabels:
        options->escaping = LabelEscaping::always;
        break;
      case kRawLabels:
        options->escaping = LabelEscaping::never;
        break;
      case 'h':
        // Returns at once, so mistakes further along the line go unnoticed and no OBJECT is
        // needed.
        options->help = true;
        return kListed;
      case kVersion:
        options->version = true;
        return kListed;
      case ':':
        fprintf(err, "%s: option '%s' needs a value\n", kProgram, argv[optind - 1]);
        return usage_error(err);
      case '?':
        if (strncmp(argv[optind - 1], "--", 2) == 0) return refused_long_option(argv[optind - 1], err);
        fprintf(err, "%s: unknown option '%s'\n", kProgram, argv[optind - 1]);
        return usage_error(err);
      default:
        // What remains are the options declared with a required value, so optarg is set.
        // take_value has already named the fault, and only the hint is added.
        if (!take_value(option, optarg, options, err)) return usage_error(err);
    }
  }
  // The scan leaves optind at the first argument that is no option, and the OBJECT list points
  // into argv from there.
  options->objects = argv + optind;
  options->object_count = argc - optind;
  return check_together(*options, err);
}

void print_listing_help(FILE *out) {
  // The limits quoted in this text repeat those tested in take_value and check_together, so a
  // change to either has to be made in both.
  fputs(
      "Usage: tq5_listing [OPTION]... OBJECT...\n"
      "Load TQ5 object files into one memory and print its listing: every word at\n"
      "its address, the symbol that labels it, and assembly text for the arithmetic\n"
      "and logic instructions up to the first word of another kind.\n"
      "\n"
      "The OBJECT files are loaded in the order given: a later word replaces an\n"
      "earlier one at the same address and keeps its label, and a symbol may label\n"
      "a word that an earlier file loaded.\n"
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
      "      --format=FORMAT    text (the default), or json: one JSON document with\n"
      "                         \"rows\" (the listing), \"symbols\" (-t) and \"files\"\n"
      "                         (--sections)\n"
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
      "Labels in text output:\n"
      "      --escape-labels    show each byte below 0x20 and 0x7F as \\xHH and a\n"
      "                         backslash as \\\\ (the default on a terminal)\n"
      "      --raw-labels       show labels byte for byte (the default elsewhere)\n"
      "                         The last of the two given holds.\n"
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
      "  exit status.\n"
      "\n"
      "Output:\n"
      "  -o, --output FILE      write to FILE instead of standard output; FILE is\n"
      "                         written only when every OBJECT loaded (with\n"
      "                         --sections, it holds what was read even then)\n"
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
