// The command lines of the programs: getopt_long with the refusals told the
// same way in every program.
#ifndef TQ5_COMMAND_LINE_H
#define TQ5_COMMAND_LINE_H

#include <getopt.h>
#include <stdio.h>

struct CommandLine {
  const char *program;
  const char *short_options;  // as getopt_long takes them, beginning with ':'
  const struct option *long_options;
};

// The next option of `argv`, as getopt_long gives it (set optind to 0
// before the first call), or -1 after the last. An option that getopt_long
// refuses (unknown, ambiguous, given a value it takes none of, or without
// the value it needs) is reported on `err`, and '?' returned.
int next_option(const CommandLine &line, int argc, char **argv, FILE *err);

// Reports `reason` about the command line and points to --help; returns 2,
// the exit status of a usage error.
int usage_error(const CommandLine &line, FILE *err, const char *reason);

// Reports that `option` takes `takes`, not `value` (echoed, cut as
// echoed() cuts it), as a usage error. Returns false.
bool refuse_value(const CommandLine &line, FILE *err, const char *option, const char *takes,
                  const char *value);

// What a program writes: text, one JSON document, a picture (SVG) or a
// page (HTML).
enum class OutputFormat { text, json, svg, html };

// A format as a member of the set of those a program writes, for
// take_format: format_bit(OutputFormat::text) | format_bit(...).
constexpr unsigned format_bit(OutputFormat format) { return 1u << static_cast<int>(format); }

// The value of --format, one of the formats of `accepted` (format_bit's),
// into *format; false after reporting a bad value with the names it takes.
bool take_format(const CommandLine &line, const char *value, unsigned accepted, OutputFormat *format,
                 FILE *err);

// The name of a format, as --format takes it.
const char *format_name(OutputFormat format);

// A whole decimal number from 0 to `most`, with nothing before or after it.
bool parse_decimal(const char *text, long most, long *number);

#endif
