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

#include "tq5_export.h"
#include "tq5_hash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The header words of the three kinds of section, and the bytes that a
 * section's head takes before its body: the header, address and count
 * words. */
#define TQ5_CODE_HEADER 0xCADE
#define TQ5_DATA_HEADER 0xDADA
#define TQ5_SYMBOL_HEADER 0xC3B7
#define TQ5_SECTION_HEAD_SIZE 6

/* Exchanges the two bytes of *read_num in place. */
TQ5_API void swapEndianness(uint16_t *read_num);

/* Opens `file_name` for binary reading. On failure writes "error in open" to
 * the modules' message stream (tq5_message_stream: standard output unless
 * the caller named another; no newline, not flushed) and returns null, with
 * errno still telling why the file could not be opened. */
TQ5_API FILE *open_file(const char *file_name);

/* Loads every section of `my_obj_file` (a stream from open_file, not null)
 * into `memory` (not null). Words that the table cannot store are silently
 * missing; rows added before any failure stay in the table.
 * Returns 0 when the file ends, at a section boundary or inside a section,
 * and closes the stream. A symbol whose name the end of the file cuts short
 * is dropped.
 * Returns 1 and leaves the stream open for the caller to close when
 *  - there is no memory for a symbol's name: writes "temp_char malloc fails";
 *  - a symbol names an address without a row: writes "for_symbol malloc fails";
 *    (both to the modules' message stream without a newline, then flushed)
 *  - a read fails with an error (ferror is then set on the stream and errno
 *    says why); nothing is written.
 * After either message the stream stands just after what the parse took:
 * the symbol whose address has no row, or the count of the name that could
 * not be allocated. */
TQ5_API int parse_file(FILE *my_obj_file, tq5_memory_segmented *memory);

/* What the loader found at one place of a file. The pieces it reports tile
 * the file: each starts where the one before it ended. */
typedef enum {
  TQ5_CODE_SECTION,   /* header 0xCADE */
  TQ5_DATA_SECTION,   /* header 0xDADA */
  TQ5_SYMBOL_SECTION, /* header 0xC3B7 */
  TQ5_STRAY_WORDS,    /* consecutive words in header position that name no section */
  TQ5_LONE_BYTE       /* the last byte of a file of odd length, in header position */
} tq5_section_kind;

typedef struct {
  tq5_section_kind kind;
  long offset;     /* byte offset in the file of its first byte */
  long size;       /* bytes it takes up, up to where it ends or the file does */
  uint16_t first;  /* the header word; the first stray word; the lone byte */
  int has_address; /* code, data, symbol: 0 when the file ends before the address */
  uint16_t address;
  int has_count;    /* code, data, symbol: 0 when the file ends before the count */
  uint16_t count;   /* words (code, data) or name bytes (symbol) declared */
  long held;        /* the file holds: words (code, data, stray), bytes (symbol name, lone byte) */
  const char *name; /* symbol: the `held` bytes of its name, valid during the call only */
  int labelled;     /* symbol: 1 when the name became the label of the row at `address` */
} tq5_section;

/* Called once per piece, in file order, after the loader has dealt with it. */
typedef void (*tq5_section_observer)(const tq5_section *section, void *context);

/* parse_file with the same results, messages and stream handling, telling
 * `observer` (unless null) every piece it reads, with `context`. A symbol
 * whose row is missing is told (not labelled) before the result 1; a symbol
 * whose name cannot be allocated is not told. With a null `memory` nothing
 * is stored and no symbol is looked up: the file's layout is read alone. */
TQ5_API int parse_file_observed(FILE *my_obj_file, tq5_memory_segmented *memory,
                                tq5_section_observer observer, void *context);

/* parse_file_observed telling every piece but the code and data sections
 * that the file holds whole, the most common and the most regular pieces:
 * for an observer that looks for what else a file holds (its symbols, stray
 * words, a lone byte, a section that the end of the file cuts short), at no
 * cost per section of words. The offsets of the pieces told are the same. */
TQ5_API int parse_file_observed_except_words(FILE *my_obj_file, tq5_memory_segmented *memory,
                                             tq5_section_observer observer, void *context);

#ifdef __cplusplus
}
#endif

#endif
