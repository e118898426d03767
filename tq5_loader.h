/* The TQ5 object file loader. An object file is a plain sequence of sections
 * of big-endian 16-bit words, each starting with a header word:
 *   0xCADE code, 0xDADA data: address A, count N, then N words for A, A+1, ...
 *                             (addresses wrap from 0xFFFF to 0x0000);
 *   0xC3B7 symbol:            address A, count N, then N bytes of name, which
 *                             label the row an earlier section put at A.
 * Any other word in header position is passed over on its own. */
#ifndef TQ5_LOADER_H
#define TQ5_LOADER_H

#include <stdint.h>
#include <stdio.h>

#include "tq5_hash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Exchanges the two bytes of *read_num in place. */
void swapEndianness(uint16_t *read_num);

/* Opens `file_name` for binary reading. On failure writes "error in open" to
 * standard output (no newline, not flushed) and returns null, with errno
 * still telling why the file could not be opened. */
FILE *open_file(const char *file_name);

/* Loads every section of `my_obj_file` (a stream from open_file, not null)
 * into `memory` (not null). Words that the table cannot store are silently
 * missing; rows added before any failure stay in the table.
 * Returns 0 when the file ends, at a section boundary or inside a section,
 * and closes the stream. A symbol whose name the end of the file cuts short
 * is dropped.
 * Returns 1 and leaves the stream open for the caller to close when
 *  - there is no memory for a symbol's name: writes "temp_char malloc fails";
 *  - a symbol names an address without a row: writes "for_symbol malloc fails";
 *    (both to standard output without a newline, then flushed)
 *  - a read fails with an error (ferror is then set on the stream and errno
 *    says why); nothing is written. */
int parse_file(FILE *my_obj_file, tq5_memory_segmented *memory);

#ifdef __cplusplus
}
#endif

#endif
