// The options that select words by address, taken and refused alike in
// every program: --start-address=ADDR and --stop-address=ADDR.
#ifndef TQ5_ADDRESS_OPTIONS_H
#define TQ5_ADDRESS_OPTIONS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "tq5_command_line.h"

// The value of --start-address (hexadecimal, 0x optional, 0 to FFFF) into
// *start; false after reporting a bad value.
bool take_start_address(const CommandLine &line, const char *value, uint32_t *start, FILE *err);

// The value of --stop-address (1 to 10000) into *stop; false after
// reporting a bad value.
bool take_stop_address(const CommandLine &line, const char *value, uint32_t *stop, FILE *err);

// When no address lies in [start, stop), writes why to `reason` (`size`
// bytes, 64 suffice) and returns true.
bool empty_address_range(uint32_t start, uint32_t stop, char *reason, size_t size);

#endif
