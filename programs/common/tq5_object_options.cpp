/*
 * Records option codes in ObjectOptions one call at a time, then settles from the result whether
 * labels are escaped.
 */
#include "tq5_object_options.h"

bool take_object_option(int code, ObjectOptions *options) {
  switch (code) {
    case 'w':
      options->warnings = false;
      return true;
    case kStrictOption:
      options->strict = true;
      return true;
    case kEscapeLabelsOption:
      options->escaping = LabelEscaping::always;
      return true;
    case kRawLabelsOption:
      options->escaping = LabelEscaping::never;
      return true;
  }
  // Any other code leaves the options untouched.
  return false;
}

bool labels_escaped(const ObjectOptions &options, bool terminal) {
  // With never, both tests fail, so the result is false even on a terminal.
  return options.escaping == LabelEscaping::always ||
         (options.escaping == LabelEscaping::on_terminal && terminal);
}
