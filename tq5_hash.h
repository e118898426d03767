/* The segmented memory table: a fixed array of row lists (buckets) and the
 * caller's hash function that assigns every address its bucket. */
#ifndef TQ5_HASH_H
#define TQ5_HASH_H

#include <stdint.h>
#include <stdio.h>

#include "tq5_export.h"
#include "tq5_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called as hash_function(table, &address) with the operation's own
 * uint16_t address variable, exactly once per add and per search and never
 * otherwise. It returns the bucket index, 0 <= index < num_of_buckets, the
 * same index for the same address every time; the operation then goes on
 * with the value the variable holds after the call. The index is not
 * checked (only asserted in debug builds). */
typedef int (*tq5_hash_function)(void *table, void *address);

typedef struct {
  int num_of_buckets;
  row_of_memory **buckets;
  tq5_hash_function hash_function;
} tq5_memory_segmented;

/* Returns a table of `num_of_buckets` empty buckets, to be released with
 * delete_table. A count of 0 gives a valid table without buckets (its
 * `buckets` is null): it prints only the header line, and nothing can be
 * added to it. On failure returns null and writes to the modules' message
 * stream (tq5_message_stream: standard output unless the caller named
 * another), with no newline, "malloc fials for my_table" (no memory for the
 * record) or "malloc fials for buckets" (no memory for the array, or a
 * negative count); nothing is left allocated. */
TQ5_API tq5_memory_segmented *create_hash_table(int num_of_buckets, tq5_hash_function hash_function);

/* Stores `contents` at `address` in the bucket the hash function names.
 * Always returns 0: a row that cannot be allocated is silently missing. */
TQ5_API int add_entry_to_tbl(tq5_memory_segmented *table, uint16_t address, uint16_t contents);

/* Returns the row of `address` in the bucket the hash function names, or
 * null. Access rules as for search_address. */
TQ5_API row_of_memory *search_tbl_by_address(tq5_memory_segmented *table, uint16_t address);

/* Writes the listing lines of one bucket (no header line); an empty bucket
 * writes "The head is NULL.". The caller keeps 0 <= bucket_number <
 * num_of_buckets. */
TQ5_API void print_bucket(tq5_memory_segmented *table, int bucket_number, FILE *output_file);

/* Writes the header line, then the lines of every non-empty bucket in bucket
 * order. */
TQ5_API void print_table(tq5_memory_segmented *table, FILE *output_file);

/* print_table for the rows with start <= address < stop alone (`stop` may be
 * 0x10000): the header line, then their lines bucket by bucket. */
TQ5_API void print_table_range(tq5_memory_segmented *table, uint32_t start, uint32_t stop, FILE *output_file);

/* Frees every row with its texts, the bucket array and the table. */
TQ5_API void delete_table(tq5_memory_segmented *table);

#ifdef __cplusplus
}
#endif

#endif
