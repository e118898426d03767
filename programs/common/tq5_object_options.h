// The options that every program loading OBJECT files takes the same way:
// -w, --strict, and how labels are shown (--escape-labels, --raw-labels).
#ifndef TQ5_OBJECT_OPTIONS_H
#define TQ5_OBJECT_OPTIONS_H

// Whether labels show the bytes a terminal would act on escaped.
enum class LabelEscaping { on_terminal, always, never };

struct ObjectOptions {
  bool warnings = true;  // false: -w, --no-warnings
  bool strict = false;   // --strict: a file that draws a warning fails
  LabelEscaping escaping = LabelEscaping::on_terminal;
};

// The codes of the long options above in each program's getopt_long table
// (-w is 'w'), clear of every program's own codes.
enum ObjectOptionCode { kStrictOption = 1024, kEscapeLabelsOption, kRawLabelsOption };

// Their entries in a getopt_long table (struct option, from <getopt.h>).
// clang-format off
#define TQ5_OBJECT_LONG_OPTIONS                               \
  {"no-warnings", no_argument, NULL, 'w'},                    \
  {"strict", no_argument, NULL, kStrictOption},               \
  {"escape-labels", no_argument, NULL, kEscapeLabelsOption},  \
  {"raw-labels", no_argument, NULL, kRawLabelsOption}
// clang-format on

// Takes option `code` into `options`; false when it is none of these.
bool take_object_option(int code, ObjectOptions *options);

// Whether labels go escaped to an output that is a terminal or not: by
// default on a terminal alone, or as the last of the two options said.
bool labels_escaped(const ObjectOptions &options, bool terminal);

#endif
