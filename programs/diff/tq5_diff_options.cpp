/*
 * Reads the command line into a DiffOptions and decides whether the options and operands make
 * sense together. parse_diff_options() loops over next_option(), sets the plain flags itself,
 * offers the rest to take_object_option() and then to take_value(), and checks combinations with
 * refused_operands() only once the scan is over, so the order of options does not matter to those
 * checks. Options that write the same field, such as --align and --by-address, follow the last one
 * given; --from-file against --to-file is refused instead.
 */
#include "tq5_diff_options.h"

#include <limits.h>
#include <string.h>

#include "tq5_address_options.h"
#include "tq5_command_line.h"

namespace {

// What --format takes.
const unsigned kFormats = format_bit(OutputFormat::text) | format_bit(OutputFormat::json) |
                          format_bit(OutputFormat::svg) | format_bit(OutputFormat::html);

// Codes for options without a short letter. They start at 256, above the values of plain
// characters, so that none can equal a letter such as 'U' or 'q' in the switches below.
enum LongOnly {
  kSections = 256,
  kStartAddress,
  kStopAddress,
  kFormat,
  kColor,
  kNoColor,
  kStat,
  kAlign,
  kByAddress,
  kFromFile,
  kToFile,
  kIgnoreLabels,
  kOnly,
  kNumstat,
  kVersion,
};

// With a null flag getopt_long returns the fourth field, so names that share a value are synonyms:
// --brief and --quiet both arrive as 'q'. An optional argument is taken only after '=': in
// "--unified 5" the 5 is an operand. The row of nulls ends the table. A new option with a value
// needs a case in take_value(), a plain flag one in parse_diff_options().
const struct option kLongOptions[] = {
    {"unified", optional_argument, NULL, 'U'},
    {"align", no_argument, NULL, kAlign},
    {"by-address", no_argument, NULL, kByAddress},
    {"ignore-labels", no_argument, NULL, kIgnoreLabels},
    {"only", required_argument, NULL, kOnly},
    {"sections", no_argument, NULL, kSections},
    {"start-address", required_argument, NULL, kStartAddress},
    {"stop-address", required_argument, NULL, kStopAddress},
    {"from-file", required_argument, NULL, kFromFile},
    {"to-file", required_argument, NULL, kToFile},
    {"format", required_argument, NULL, kFormat},
    {"color", optional_argument, NULL, kColor},
    {"no-color", no_argument, NULL, kNoColor},
    {"stat", no_argument, NULL, kStat},
    {"numstat", no_argument, NULL, kNumstat},
    {"brief", no_argument, NULL, 'q'},
    {"quiet", no_argument, NULL, 'q'},
    {"silent", no_argument, NULL, 's'},
    TQ5_OBJECT_LONG_OPTIONS,
    {"help", no_argument, NULL, 'h'},
    {"version", no_argument, NULL, kVersion},
    {NULL, 0, NULL, 0},
};

// The leading ':' makes getopt return ':' for a missing argument and print nothing itself. -U must
// have a number, unlike --unified. 'w' has no case in the switches here, so it is left to
// take_object_option().
const CommandLine kCommandLine = {"tq5_diff", ":U:uqswh", kLongOptions};

// The value of --color or --only: the index of `value` among `names`.
bool take_name(const char *value, const char *const *names, int count, int *index) {
  for (int i = 0; i < count; ++i)
    if (strcmp(value, names[i]) == 0) {
      *index = i;
      return true;
    }
  return false;
}

// Takes the value of one option (null for an optional value left out);
// false after reporting a bad value.
bool take_value(int option, const char *value, DiffOptions *options, FILE *err) {
  // The order of the names matters, since the index found is turned into an enum value below: 0, 1
  // and 2 are on_terminal, always and never for --color, and 0 and 1 are code and data for --only.
  static const char *const kColors[] = {"auto", "always", "never"}, *const kSources[] = {"code", "data"};
  int index = 1;  // --color alone: always, as git takes it
  switch (option) {
    case kOnly:
      if (!take_name(value, kSources, 2, &index))
        return refuse_value(kCommandLine, err, "--only", "code or data", value);
      options->only = index == 0 ? WordSource::code : WordSource::data;
      return true;
    case 'U':
      if (value == NULL) {  // --unified alone: the default, as diff takes it
        options->context = 3;
        return true;
      }
      // The bound passed here and the number spelled out in the message are one limit and change
      // together. 0 is accepted, and asks for no equal words around a difference.
      if (parse_decimal(value, INT_MAX, &options->context)) return true;
      return refuse_value(kCommandLine, err, "--unified", "a number of lines from 0 to 2147483647", value);
    case kStartAddress:
      return take_start_address(kCommandLine, value, &options->start, err);
    case kStopAddress:
      return take_stop_address(kCommandLine, value, &options->stop, err);
    case kFormat:
      return take_format(kCommandLine, value, kFormats, &options->format, err);
    case kFromFile:
    case kToFile:
      // Holds when the earlier reference and this one are of opposite kinds. After --from-file, a
      // --to-file compares true with false and is refused; a second --from-file compares true with
      // true, passes, and its path replaces the first.
      if (options->reference != Reference::none &&
          (options->reference == Reference::from) != (option == kFromFile)) {
        usage_error(kCommandLine, err, "--from-file and --to-file cannot both be given");
        return false;
      }
      options->reference = option == kFromFile ? Reference::from : Reference::to;
      // A pointer into argv, not a copy, so argv has to outlive the options.
      options->reference_path = value;
      return true;
  }
  // Whatever no case above took ends here as --color, so a new option with a value must get its
  // own case or it would set the colour. Without a value take_name() is skipped and the index
  // stays 1.
  if (value != NULL && !take_name(value, kColors, 3, &index))  // --color
    return refuse_value(kCommandLine, err, "--color", "auto, always or never", value);
  options->color = index == 0 ? DiffColor::on_terminal : index == 1 ? DiffColor::always : DiffColor::never;
  return true;
}

// The option that a picture or a page cannot go with, or null: they show
// the words compared, as a whole, and the map shows one pair.
const char *not_drawn(const DiffOptions &options) {
  if (options.format != OutputFormat::svg && options.format != OutputFormat::html) return NULL;
  if (options.sections) return "--sections";
  if (options.numstat) return "--numstat";
  // A page can hold many pairs, so html goes with a reference file; only svg with one is left to
  // refuse.
  if (options.format == OutputFormat::html || options.reference == Reference::none) return NULL;
  return options.reference == Reference::from ? "--from-file" : "--to-file";
}

// Writes to `reason` why the options cannot be given together; false when
// they can.
bool refused_together(const DiffOptions &options, char *reason, size_t size) {
  const bool brief = options.report != DiffReport::differences, json = options.format == OutputFormat::json;
  // Tested first, so -q with --format=svg and --sections is refused on account of -q. `brief`
  // covers -s as well, being true of each report but the full differences.
  if (brief && options.format != OutputFormat::text) {
    snprintf(reason, size, "-q and -s say only whether files differ: not with --format=%s",
             format_name(options.format));
    return true;
  }
  if (const char *option = not_drawn(options)) {
    snprintf(reason, size, "%s and --format=%s cannot both be given", option, format_name(options.format));
    return true;
  }
  // The first match wins: -q --numstat --sections is refused for -q, not for --sections. svg and
  // html with --numstat or --sections were caught above, so only text and json matter here.
  // --sections with json is allowed, and --stat is not tested at all.
  const char *refused = brief && options.numstat
                            ? "-q and -s say only whether files differ: not with --numstat"
                        : options.numstat && json ? "--numstat and --format=json cannot both be given"
                        : options.numstat && options.sections ? "--numstat counts words: not with --sections"
                                                              : NULL;
  if (refused != NULL) snprintf(reason, size, "%s", refused);
  return refused != NULL;
}

// Writes to `reason` why the operands cannot be compared; false when they can.
bool refused_operands(const DiffOptions &options, char *reason, size_t size) {
  // The checks go from the address range to the options and then to the operands, and the first
  // failure fills `reason`, so one message is given even when several things are wrong.
  if (empty_address_range(options.start, options.stop, reason, size) ||
      refused_together(options, reason, size))
    return true;
  const int operands = options.operand_count;
  // Without a reference the count is exact, so 1 or 3 operands are refused. With one, any number
  // from 1 up will do, each operand making a pair with the reference.
  if (options.reference == Reference::none && operands != 2) {
    snprintf(reason, size, "two files to compare, OLD and NEW, are needed; %d given", operands);
    return true;
  }
  const char *option = options.reference == Reference::from ? "--from-file" : "--to-file";
  if (options.reference != Reference::none && operands == 0) {
    snprintf(reason, size, "%s needs one file or more to compare with its own", option);
    return true;
  }
  // Standard input can be read once.
  int standard = options.reference_path != NULL && strcmp(options.reference_path, "-") == 0;
  // The reference counts too: --from-file=- with an operand "-" comes to 2 and is refused, while
  // "-" beside one named file comes to 1 and passes.
  for (int i = 0; i < operands; ++i) standard += strcmp(options.operands[i], "-") == 0;
  if (standard < 2) return false;
  if (options.reference == Reference::none)
    snprintf(reason, size, "standard input (-) is given as both OLD and NEW");
  else
    snprintf(reason, size, "standard input (-) is given more than once");
  return true;
}

}  // namespace

// Fills `options` as it goes, so after kTrouble it may hold part of the command line. Fields that
// no option touches keep what the caller put there, which makes those initial values the defaults.
DiffStatus parse_diff_options(int argc, char **argv, DiffOptions *options, FILE *err) {
  optind = 0;  // a fresh scan, should the options be read more than once
  int option;
  while ((option = next_option(kCommandLine, argc, argv, err)) != -1) {
    switch (option) {
      case kSections:
        options->sections = true;
        break;
      case kStat:
        options->stat = true;
        break;
      case kAlign:
        options->match = WordMatch::aligned;
        break;
      case kByAddress:
        options->match = WordMatch::by_address;
        break;
      case kIgnoreLabels:
        options->labels = false;
        break;
      case kNumstat:
        options->numstat = true;
        break;
      case kNoColor:
        options->color = DiffColor::never;
        break;
      case 'u':  // the text is always unified
        break;
      case 'q':
        options->report = DiffReport::brief;
        break;
      case 's':
        options->report = DiffReport::silent;
        break;
      case 'h':
        // Returns at once: later arguments are not read and the operands are neither set nor
        // checked, so the caller has to look at `help` and `version` before using them. An error
        // earlier on the line still wins: "--only=x --help" is trouble.
        options->help = true;
        return kSame;
      case kVersion:
        options->version = true;
        return kSame;
      case '?':
        return kTrouble;
      default:
        // The order is needed: take_value() ends by treating an option it does not know as
        // --color, so the object file options must be offered to take_object_option() first.
        if (!take_object_option(option, &options->loading) && !take_value(option, optarg, options, err))
          return kTrouble;
    }
  }
  // After the scan optind is the index of the first operand. GNU getopt_long by default moves
  // operands behind the options, so "OLD --stat NEW" still yields two. This too points into argv.
  options->operands = argv + optind;
  options->operand_count = argc - optind;
  char reason[128];
  if (!refused_operands(*options, reason, sizeof reason)) return kSame;
  // The return value of usage_error() becomes the status, so the cast expects it to be one of
  // DiffStatus's numbers.
  return static_cast<DiffStatus>(usage_error(kCommandLine, err, reason));
}

// Goes through fputs, so no character acts as a format directive; backslashes are doubled only for
// C, and \\n in the source prints as \n. Facts repeated here are also held by code and have to
// change with it: the context of 3 in take_value(), status 2 in write_failed_numstat(), the option
// names in kLongOptions.
void print_diff_help(FILE *out) {
  fputs(
      "Usage: tq5_diff [OPTION]... OLD NEW\n"
      "  or:  tq5_diff [OPTION]... --from-file=REF FILE...\n"
      "  or:  tq5_diff [OPTION]... --to-file=REF FILE...\n"
      "Compare two TQ5 object files by what they load: the words of each memory in\n"
      "address order, their contents and their labels. Two files that load the same\n"
      "memory and labels are the same, however their sections are laid out. Each\n"
      "is loaded as tq5_listing loads one, into a memory of its own; one file may\n"
      "be - for standard input.\n"
      "\n"
      "What is compared and shown:\n"
      "      --align            align the two memories as sequences of words, by the\n"
      "                         fewest words inserted and deleted, so that the words\n"
      "                         after an inserted word keep their partners, moved\n"
      "                         (the default)\n"
      "      --by-address       compare the words address by address instead\n"
      "      --ignore-labels    compare the words' contents alone: labels are shown\n"
      "                         but not compared, and count as no difference\n"
      "      --only=WHAT        compare only the words that code (WHAT: code) or data\n"
      "                         (data) sections loaded, in each file; a word that\n"
      "                         the other kind loaded is none of the file's\n"
      "  -U, --unified[=N]      N equal words of context on each side of a\n"
      "                         difference (default 3; --unified alone: 3)\n"
      "  -u                     the text is a unified diff: taken, changes nothing\n"
      "      --start-address=ADDR  compare only the words at ADDR and above:\n"
      "                         hexadecimal, 0x optional, 0 to FFFF (default 0)\n"
      "      --stop-address=ADDR   compare only the words below ADDR: 1 to 10000\n"
      "                         (default 10000), above the start address\n"
      "      --sections         compare the layouts instead: the pieces of each file\n"
      "                         as tq5_listing --sections reads them, paired by kind\n"
      "                         and address (the address range does not apply)\n"
      "      --from-file=REF    compare REF (as OLD) with each FILE in turn\n"
      "      --to-file=REF      compare each FILE (as OLD) with REF in turn\n"
      "      --format=FORMAT    text (the default); json: one JSON document with the\n"
      "                         files' \"warnings\", \"differences\" (\"sections\" with\n"
      "                         --sections), \"summary\" and \"similarity\", or the\n"
      "                         \"error\" of a pair that could not be compared; for\n"
      "                         many files, {\"comparisons\": [...]}; svg: a map of\n"
      "                         the address range as a picture, each word a cell\n"
      "                         marked by what differs (one pair); or html: a page\n"
      "                         of OLD's words beside NEW's in each hunk, what\n"
      "                         differs marked, after a table of the pairs for many\n"
      "                         files (neither with --sections, --numstat, -q or -s)\n"
      "      --color[=WHEN]     colour OLD's lines red and NEW's green: auto (on a\n"
      "                         terminal, unless NO_COLOR is set or TERM is dumb;\n"
      "                         the default), always (--color alone) or never\n"
      "      --no-color         the same as --color=never\n"
      "      --stat             end the text with a line of counts: words changed,\n"
      "                         only in OLD, only in NEW, labels changed, words\n"
      "                         moved and by how many words, and the similarity:\n"
      "                         the words kept (the same in both, moved or not) as\n"
      "                         a percentage of the longer side's, rounded down\n"
      "                         (with --sections: pieces changed, only in OLD, only\n"
      "                         in NEW, moved); for many files, after each file's\n"
      "                         text, its name\n"
      "      --numstat          in place of the text, a line for each pair: OLD, NEW,\n"
      "                         the exit status, the similarity and the counts of\n"
      "                         --stat (changed, only in OLD, only in NEW, labels\n"
      "                         changed, moved), tab-separated; '-' for the numbers\n"
      "                         of a pair that could not be compared\n"
      "  -q, --brief, --quiet   only say \"Files OLD and NEW differ\" when they do\n"
      "  -s, --silent           say nothing: the exit status tells (neither -q nor -s\n"
      "                         with --format=json or --numstat)\n"
      "\n"
      "The text is a unified diff: a header, \"--- OLD\" and \"+++ NEW\", then hunks\n"
      "in address order, each headed \"@@ -A,B +C,D @@ FIRST-LAST\": B words of OLD\n"
      "from its A-th and D of NEW from its C-th (counted from 1 in the address\n"
      "range), then the addresses the hunk covers (OLD's>NEW's where words moved).\n"
      "A line per word:\n"
      "  MAAAA  CCCC  ASSEMBLY        \"LABEL\"\n"
      "the mark M (- OLD's word, + NEW's, a blank for an equal word of context),\n"
      "the address (OLD's>NEW's for a word that moved), the contents, the assembly\n"
      "text of a word of the arithmetic or logic group, and the label in quotes,\n"
      "which end the line. A changed word is its - line followed by its + line; a\n"
      "word that moved is context with both its addresses, and the first and the\n"
      "last of each run of words that moved together are shown in a hunk, as\n"
      "context, whatever -U says.\n"
      "Hunks never wrap from FFFF to 0000. Inside its quotes a label's newlines,\n"
      "carriage returns, tabs, quotes and backslashes are C-escaped (\\n \\r \\t \\\"\n"
      "\\\\); a file name that needs it is quoted, as diff quotes it.\n"
      "\n"
      "Labels:\n"
      "      --escape-labels    show a label's bytes that a terminal would act on as\n"
      "                         \\xHH too, wherever the output goes (the default on a\n"
      "                         terminal; in JSON, \\u escapes)\n"
      "      --raw-labels       show those bytes as they are (the default elsewhere)\n"
      "                         The last of the two given holds.\n"
      "\n"
      "Warnings:\n"
      "  -w, --no-warnings      do not warn about irregular object files (and one\n"
      "                         that holds no section, as an empty one)\n"
      "      --strict           a file that draws a warning is trouble, as if it\n"
      "                         could not be loaded\n"
      "\n"
      "  -h, --help             show this help and exit\n"
      "      --version          show the version and exit\n"
      "\n"
      "Exit status:\n"
      "  0  the files are the same in what is compared (with many files: all of\n"
      "     them); with --ignore-labels or --only, labels or words left out count\n"
      "     for nothing\n"
      "  1  they differ (any of them)\n"
      "  2  trouble: a usage error, a file that could not be opened or loaded (or\n"
      "     drew a warning, with --strict), a write error, or memory ran out; with\n"
      "     many files, each of the others is compared all the same\n",
      out);
}
