#include "tq5_command_line.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "tq5_escape.h"
#include "tq5_literal.h"
#include "tq5_report.h"

namespace {

// Reports a long option that getopt_long refused: ambiguous, given a value
// it takes none of, or unknown. `element` is the argument as given.
void refused_long_option(const CommandLine &line, const char *element, FILE *err) {
  const char *name = element + 2;
  size_t length = strcspn(name, "=");
  size_t count = 0;
  const char *only = NULL;
  for (const struct option *option = line.long_options; option->name != NULL; ++option)
    if (strncmp(option->name, name, length) == 0 && count++ == 0) only = option->name;
  char shown[72];
  echoed(element, shown, sizeof shown);
  if (count == 1 && name[length] == '=') {
    report(err, "%s: option '--%s' takes no value", line.program, only);
  } else if (count > 1) {
    char names[512] = "";
    size_t listed = 0, used = 0;
    for (const struct option *option = line.long_options; option->name != NULL; ++option) {
      if (strncmp(option->name, name, length) != 0) continue;
      const char *separator = listed == 0 ? "" : listed + 1 == count ? " or" : ",";
      used += static_cast<size_t>(
          snprintf(names + used, sizeof names - used, "%s --%s", separator, option->name));
      ++listed;
    }
    report(err, "%s: option '%s' is ambiguous: it could be%s", line.program, shown, names);
  } else {
    report(err, "%s: unknown option '%s'", line.program, shown);
  }
}

bool is_short_option(const CommandLine &line, int option) {
  return option > 0 && option < 256 && option != ':' && strchr(line.short_options, option) != NULL;
}

}  // namespace

int usage_error(const CommandLine &line, FILE *err, const char *reason) {
  report(err, "%s: %s", line.program, reason);
  report(err, "Try '%s --help' for more information.", line.program);
  return 2;
}

bool refuse_value(const CommandLine &line, FILE *err, const char *option, const char *takes,
                  const char *value) {
  char reason[256], shown[72];
  snprintf(reason, sizeof reason, "%s takes %s, not '%s'", option, takes, echoed(value, shown, sizeof shown));
  usage_error(line, err, reason);
  return false;
}

namespace {
const char *const kFormatNames[] = {"text", "json", "svg", "html"};
const int kFormats = sizeof kFormatNames / sizeof kFormatNames[0];
}  // namespace

const char *format_name(OutputFormat format) { return kFormatNames[static_cast<int>(format)]; }

bool take_format(const CommandLine &line, const char *value, unsigned accepted, OutputFormat *format,
                 FILE *err) {
  // "text, json or svg": the names taken, the last after "or".
  char takes[64] = "";
  int named = 0, count = 0;
  for (int i = 0; i < kFormats; ++i) count += (accepted >> i) & 1;
  for (int i = 0; i < kFormats; ++i) {
    if (((accepted >> i) & 1) == 0) continue;
    if (strcmp(value, kFormatNames[i]) == 0) {
      *format = static_cast<OutputFormat>(i);
      return true;
    }
    const char *separator = named == 0 ? "" : named + 1 == count ? " or " : ", ";
    size_t used = strlen(takes);
    snprintf(takes + used, sizeof takes - used, "%s%s", separator, kFormatNames[i]);
    ++named;
  }
  return refuse_value(line, err, "--format", takes, value);
}

bool parse_decimal(const char *text, long most, long *number) {
  if (text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char *end;
  unsigned long value = strtoul(text, &end, 10);
  if (*end != '\0' || errno != 0 || value > static_cast<unsigned long>(most)) return false;
  *number = static_cast<long>(value);
  return true;
}

int next_option(const CommandLine &line, int argc, char **argv, FILE *err) {
  opterr = 0;
  int before = optind;
  int option = getopt_long(argc, argv, line.short_options, line.long_options, NULL);
  if (option != '?' && option != ':') return option;
  // A long option is taken whole: the element just passed is it. A short
  // one may be inside a cluster, and getopt names it in optopt.
  const char *element = optind > before ? argv[optind - 1] : NULL;
  bool long_element = element != NULL && starts_with(element, "--");
  char reason[128], shown[72];
  if (option == ':') {
    if (long_element)
      snprintf(reason, sizeof reason, "option '%s' needs a value", echoed(element, shown, sizeof shown));
    else
      snprintf(reason, sizeof reason, "option '-%c' needs a value", optopt);
    usage_error(line, err, reason);
    return '?';
  }
  // An unknown or ambiguous long option leaves optopt 0; one given a value
  // leaves its own value there: a long-only one's, or a short option's that
  // takes no value and so is never refused on its own.
  if (long_element && (optopt == 0 || optopt >= 256 || is_short_option(line, optopt)))
    refused_long_option(line, element, err);
  else
    report(err, "%s: unknown option '-%c'", line.program, optopt);
  report(err, "Try '%s --help' for more information.", line.program);
  return '?';
}
