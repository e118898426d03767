/*
 * Turns the values of the two address options into the bounds of a range that includes its start
 * but not its stop; a value that does not parse goes to refuse_value, and the bounds are compared
 * separately, once both are known.
 */
#include "tq5_address_options.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A hexadecimal address from `least` to `most`, "0x" optional, with nothing
// before or after it.
bool parse_address(const char *text, uint32_t least, uint32_t most, uint32_t *address) {
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  // strtoul alone would take leading spaces, a sign or a second "0x"; a bare "0x" leaves no digits
  // and fails here.
  size_t digits = strspn(text, "0123456789abcdefABCDEF");
  if (digits == 0 || text[digits] != '\0') return false;
  errno = 0;
  char *end;
  unsigned long value = strtoul(text, &end, 16);
  if (*end != '\0' || errno != 0 || value < least || value > most) return false;
  *address = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool take_start_address(const CommandLine &line, const char *value, uint32_t *start, FILE *err) {
  if (parse_address(value, 0, 0xFFFF, start)) return true;
  return refuse_value(line, err, "--start-address", "a hexadecimal address from 0 to FFFF", value);
}

bool take_stop_address(const CommandLine &line, const char *value, uint32_t *stop, FILE *err) {
  // The stop is exclusive, so 10000 is needed to include FFFF.
  if (parse_address(value, 1, 0x10000, stop)) return true;
  return refuse_value(line, err, "--stop-address", "a hexadecimal address from 1 to 10000", value);
}

bool empty_address_range(uint32_t start, uint32_t stop, char *reason, size_t size) {
  // Equal bounds count as empty; `reason` is written only then.
  if (start < stop) return false;
  snprintf(reason, size, "--start-address %04X is not below --stop-address %04X",
           static_cast<unsigned>(start), static_cast<unsigned>(stop));
  return true;
}
