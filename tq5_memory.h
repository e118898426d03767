/* Memory rows of the TQ5 and the sorted row list that holds them. */
#ifndef TQ5_MEMORY_H
#define TQ5_MEMORY_H

#include <stdint.h>
#include <stdio.h>

#include "tq5_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One 16-bit word at one address. `label` and `assembly` are NUL-terminated
 * texts on the C heap owned by the row (null when absent); they are freed
 * with the row. A list is designated by its first row; null is the empty
 * list. Along `next` addresses strictly ascend, one row per address. */
typedef struct row_of_memory_struct {
  uint16_t address;
  char *label;
  uint16_t contents;
  char *assembly;
  struct row_of_memory_struct *next;
} row_of_memory;

/* Inserts a row for `address` in address order, or, when the address already
 * has a row, overwrites only its contents (label and assembly stay).
 * `head` must point at a head variable (which may hold null).
 * Returns 0, or -1 when a new row cannot be allocated: the list is unchanged. */
TQ5_API int add_to_list(row_of_memory **head, uint16_t address, uint16_t contents);

/* Returns the row of `address`, or null. The caller may set the row's label
 * and assembly (handing over a malloc'd text) but not its address or link. */
TQ5_API row_of_memory *search_address(row_of_memory *head, uint16_t address);

/* Returns the first row whose top four bits equal `opcode`, or null (always
 * null for an opcode above 15). Same access rules as search_address. */
TQ5_API row_of_memory *search_opcode(row_of_memory *head, uint16_t opcode);

/* Unlinks and frees the row of `address` with its texts. Returns 0, or -1
 * when there is no such row: the list is unchanged. */
TQ5_API int delete_from_list(row_of_memory **head, uint16_t address);

/* Frees every row and its texts; the head is null afterwards. */
TQ5_API void delete_list(row_of_memory **head);

/* Returns the first row whose address is not below `address`, or null; an
 * `address` of 0x10000 or more gives null. Same access rules as
 * search_address. */
TQ5_API row_of_memory *search_address_from(row_of_memory *head, uint32_t address);

/* Writes the listing lines of the list to `output_file`, or
 * "The head is NULL." (no newline) for an empty list. A row labelled exactly
 * "END" without assembly text leaves its line open. The lines are gathered
 * and written in pieces of up to 4 KB (the bytes are the same); nothing is
 * allocated. Write errors are left for the caller to find with ferror. */
TQ5_API void print_list(row_of_memory *head, FILE *output_file);

/* print_list for the rows with start <= address < stop alone (`stop` may be
 * 0x10000): their lines exactly as print_list writes them, nothing when no
 * row lies in the range, and "The head is NULL." for an empty list. */
TQ5_API void print_list_range(row_of_memory *head, uint32_t start, uint32_t stop, FILE *output_file);

/* The lines of each of the `count` lists at `heads`, list after list, as
 * print_list_range writes them for the same range, except that an empty
 * list writes nothing: the lines of a table's buckets as one listing,
 * gathered across the lists. */
TQ5_API void print_lists_range(row_of_memory *const *heads, int count, uint32_t start, uint32_t stop,
                               FILE *output_file);

/* Names where the modules' own messages go: the fixed failure texts of
 * create_hash_table, open_file and parse_file, each written whole by one
 * call, without a newline. A null `stream` is the default: the C library's
 * `stdout`, as it stands when each message is written. The stream stays the
 * caller's: it is never closed, and must stay open while it is set. Not
 * thread-safe: set it while no other thread is in a module's function. */
TQ5_API void tq5_set_message_stream(FILE *stream);

/* The stream the modules' next message goes to: the one last set, or
 * `stdout` when none is (the modules write their messages through this). */
TQ5_API FILE *tq5_message_stream(void);

#ifdef __cplusplus
}
#endif

#endif
