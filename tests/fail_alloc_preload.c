/* Preloaded into a program under test: from the allocation numbered by
 * TQ5_FAIL_FROM on (1-based, counted from the program's start), every
 * malloc, calloc and realloc fails with ENOMEM. The C library's allocator
 * serves the rest, whatever allocator the program links, so free is taken
 * over too. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *block, size_t size);
extern void __libc_free(void *block);

static long fail_from = 0; /* 0: nothing fails */
static long attempts = 0;

__attribute__((constructor)) static void read_setting(void) {
  const char *setting = getenv("TQ5_FAIL_FROM");
  if (setting != NULL) fail_from = strtol(setting, NULL, 10);
  attempts = 0;
}

static int refuse(void) {
  ++attempts;
  if (fail_from > 0 && attempts >= fail_from) {
    errno = ENOMEM;
    return 1;
  }
  return 0;
}

void *malloc(size_t size) { return refuse() ? NULL : __libc_malloc(size); }
void *calloc(size_t count, size_t size) { return refuse() ? NULL : __libc_calloc(count, size); }
void *realloc(void *block, size_t size) { return refuse() ? NULL : __libc_realloc(block, size); }
void free(void *block) { __libc_free(block); }
