// The segmented memory table: buckets of sorted row lists chosen by the
// caller's hash function.
#include "tq5_hash.h"

#include <assert.h>
#include <stdlib.h>

tq5_memory_segmented *create_hash_table(int num_of_buckets, tq5_hash_function hash_function) {
  tq5_memory_segmented *table = static_cast<tq5_memory_segmented *>(malloc(sizeof *table));
  if (table == NULL) {
    fputs("malloc fials for my_table", tq5_message_stream());
    return NULL;
  }
  table->hash_function = hash_function;
  table->buckets = NULL;
  // A negative count is refused before the allocator sees its sign-widened size.
  if (num_of_buckets < 0) {
    fputs("malloc fials for buckets", tq5_message_stream());
    free(table);
    return NULL;
  }
  if (num_of_buckets > 0) {
    table->buckets =
        static_cast<row_of_memory **>(calloc(static_cast<size_t>(num_of_buckets), sizeof *table->buckets));
    if (table->buckets == NULL) {
      fputs("malloc fials for buckets", tq5_message_stream());
      free(table);
      return NULL;
    }
  }
  table->num_of_buckets = num_of_buckets;
  return table;
}

// Asks the hash function for the bucket of *address; the function may move
// the address, and the caller goes on with the moved value.
static row_of_memory **bucket_of(tq5_memory_segmented *table, uint16_t *address) {
  int index = table->hash_function(table, address);
  assert(index >= 0 && index < table->num_of_buckets);
  return &table->buckets[index];
}

int add_entry_to_tbl(tq5_memory_segmented *table, uint16_t address, uint16_t contents) {
  row_of_memory **bucket = bucket_of(table, &address);
  add_to_list(bucket, address, contents);
  return 0;
}

row_of_memory *search_tbl_by_address(tq5_memory_segmented *table, uint16_t address) {
  row_of_memory **bucket = bucket_of(table, &address);
  return search_address(*bucket, address);
}

void print_bucket(tq5_memory_segmented *table, int bucket_number, FILE *output_file) {
  print_list(table->buckets[bucket_number], output_file);
}

static const char kHeaderLine[] = "<label>   <address>   <contents>   <assembly>\n";

// The buckets' lines are gathered across buckets, as one listing.
void print_table(tq5_memory_segmented *table, FILE *output_file) {
  print_table_range(table, 0, 0x10000, output_file);
}

void print_table_range(tq5_memory_segmented *table, uint32_t start, uint32_t stop, FILE *output_file) {
  fputs(kHeaderLine, output_file);
  print_lists_range(table->buckets, table->num_of_buckets, start, stop, output_file);
}

void delete_table(tq5_memory_segmented *table) {
  for (int i = 0; i < table->num_of_buckets; i++) delete_list(&table->buckets[i]);
  free(table->buckets);
  free(table);
}
