// The allocator of the WebAssembly build, as mimalloc is the native
// programs': a listing of a full memory makes and frees some 200,000 small
// blocks (its rows, labels and assembly texts), which the C library's
// allocator takes a quarter of the run to keep in order. Blocks of up to
// kLargest bytes come from pages of 64 KiB that each hold blocks of one
// size, and go back to a list of free blocks of that size; a page's size is
// found from its address, so a block carries no header. Everything else
// (larger blocks, aligned ones) is the C library's, as before. The module
// runs on one thread: nothing here is locked.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" {
// The C library's own allocator, under the names it keeps for this.
void *__libc_malloc(size_t size);
void __libc_free(void *block);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *emscripten_builtin_memalign(size_t alignment, size_t size);
}

namespace {

const size_t kPage = 65536, kGrain = 8, kLargest = 256, kSizes = kLargest / kGrain;

struct Free {
  Free *next;
};

struct Size {
  Free *free = nullptr;  // blocks given back
  char *next = nullptr;  // the rest of the newest page, not yet given out
  char *end = nullptr;
};
Size sizes[kSizes + 1];      // by kind: a block of kind k holds k * kGrain bytes
uint8_t page_kind[1 << 16];  // for each 64 KiB of the address space: the kind of its blocks, 0 for none

size_t kind_of(size_t size) { return size == 0 ? 1 : (size + kGrain - 1) / kGrain; }

// A block of kind `kind`; null when no page can be had.
void *take(size_t kind) {
  Size &size = sizes[kind];
  if (size.free != nullptr) {
    Free *block = size.free;
    size.free = block->next;
    return block;
  }
  size_t bytes = kind * kGrain;
  if (size.next == nullptr || size.next + bytes > size.end) {
    char *page = static_cast<char *>(emscripten_builtin_memalign(kPage, kPage));
    if (page == nullptr) return nullptr;
    page_kind[reinterpret_cast<uintptr_t>(page) / kPage] = static_cast<uint8_t>(kind);
    size.next = page;
    size.end = page + kPage;
  }
  void *block = size.next;
  size.next += bytes;
  return block;
}

// The kind of the block, 0 for one of the C library's.
size_t kind_of_block(const void *block) { return page_kind[reinterpret_cast<uintptr_t>(block) / kPage]; }

}  // namespace

extern "C" {

void *malloc(size_t size) { return size <= kLargest ? take(kind_of(size)) : __libc_malloc(size); }

void free(void *block) {
  if (block == nullptr) return;
  size_t kind = kind_of_block(block);
  if (kind == 0) {
    __libc_free(block);
    return;
  }
  Free *given = static_cast<Free *>(block);
  given->next = sizes[kind].free;
  sizes[kind].free = given;
}

void *calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  if (count * size > kLargest) return __libc_calloc(count, size);
  void *block = malloc(count * size);
  if (block != nullptr) memset(block, 0, count * size);
  return block;
}

void *realloc(void *block, size_t size) {
  if (block == nullptr) return malloc(size);
  size_t kind = kind_of_block(block);
  if (kind == 0) return __libc_realloc(block, size);
  if (size <= kind * kGrain) return block;
  void *moved = malloc(size);
  if (moved == nullptr) return nullptr;  // the block stays as it was
  memcpy(moved, block, kind * kGrain);
  free(block);
  return moved;
}

}  // extern "C"
