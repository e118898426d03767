// memcpy, memmove and memset of the WebAssembly build, by the engine's own
// bulk-memory instructions (memory.copy, memory.fill). The C library's
// copies go a byte at a time wherever the two ends are not aligned alike,
// which is most of what a listing writes: a line is copied into the
// stream's buffer wherever the line before it ended.
#include <stddef.h>

#ifndef __wasm_bulk_memory__
#error "built with -mbulk-memory: these are the instructions, not calls of themselves"
#endif

extern "C" {
void *memcpy(void *__restrict to, const void *__restrict from, size_t size) {
  return __builtin_memcpy(to, from, size);
}
void *memmove(void *to, const void *from, size_t size) { return __builtin_memmove(to, from, size); }
void *memset(void *to, int byte, size_t size) { return __builtin_memset(to, byte, size); }
}
