#include "alloc_injector.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {
constexpr long kRecordedSizes = 100000;
long fail_at = 0;  // 0: nothing fails
bool fail_after = false;
long attempt_count = 0;
long live = 0;
long sizes[kRecordedSizes];

// The blocks handed out through the counted calls, so that a free counts
// only for them, whoever calls it: open addressing with linear probing, and
// deletion that shifts the entries after it back.
constexpr size_t kSlots = size_t{1} << 20;
uintptr_t slots[kSlots];

size_t slot_of(uintptr_t block) { return (block >> 4) * 0x9E3779B97F4A7C15u >> 44; }

void remember(void *block) {
  uintptr_t key = reinterpret_cast<uintptr_t>(block);
  size_t i = slot_of(key);
  while (slots[i] != 0) i = (i + 1) & (kSlots - 1);
  slots[i] = key;
  ++live;
}

// Forgets `block` if it is remembered; says whether it was.
bool forget(void *block) {
  uintptr_t key = reinterpret_cast<uintptr_t>(block);
  size_t i = slot_of(key);
  while (slots[i] != key) {
    if (slots[i] == 0) return false;
    i = (i + 1) & (kSlots - 1);
  }
  for (size_t next = (i + 1) & (kSlots - 1); slots[next] != 0; next = (next + 1) & (kSlots - 1)) {
    size_t home = slot_of(slots[next]);
    // The entry at `next` may move into the hole at `i` unless its home
    // lies cyclically in (i, next].
    bool stays = i <= next ? (home > i && home <= next) : (home > i || home <= next);
    if (!stays) {
      slots[i] = slots[next];
      i = next;
    }
  }
  slots[i] = 0;
  --live;
  return true;
}

// Counts one attempt and says whether it is to fail.
bool refuse(size_t size) {
  if (attempt_count < kRecordedSizes) sizes[attempt_count] = static_cast<long>(size);
  ++attempt_count;
  bool fail = fail_at != 0 && (attempt_count == fail_at || (fail_after && attempt_count > fail_at));
  if (fail) errno = ENOMEM;
  return fail;
}
}  // namespace

namespace injector {
void fail_nth(long n, Mode mode) {
  fail_at = n;
  fail_after = mode == Mode::from_then_on;
  attempt_count = 0;
}
void disarm() { fail_at = 0; }
long attempts() { return attempt_count; }
long live_blocks() { return live; }
const long *attempt_sizes() { return sizes; }
}  // namespace injector

#ifndef TQ5_INTERPOSE_ALLOCATOR
// Static modules are linked into the test binary, which is linked with
// --wrap for the allocator: every call from its own objects comes here.
extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
void __real_free(void *block);
}
#define TQ5_COUNTED_CALLER() true
#define TQ5_ENTRY(name) __wrap_##name
#define TQ5_REAL(name) __real_##name
#else
// Shared modules call the allocator through the dynamic linker, so the test
// binary defines it, over the C library's own. Only the calls from the test
// binary and the modules are counted, as with --wrap: not the C library's
// inner ones, nor the C++ library's. (A free may come by a tail call, from
// anywhere: the blocks remembered decide what it counts.)
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
}

namespace {
struct CodeRange {
  uintptr_t start, end;
};
CodeRange counted_code[16];
int counted_ranges = 0;

// The executable segments of the test binary and of every libtq5_*.so.
int note_code(struct dl_phdr_info *object, size_t, void *) {
  bool counted = object->dlpi_name[0] == '\0' || std::strstr(object->dlpi_name, "/libtq5_") != nullptr;
  for (int i = 0; counted && i < object->dlpi_phnum && counted_ranges < 16; ++i) {
    const ElfW(Phdr) &segment = object->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
    uintptr_t start = object->dlpi_addr + segment.p_vaddr;
    counted_code[counted_ranges++] = {start, start + segment.p_memsz};
  }
  return 0;
}

__attribute__((constructor(101))) void find_counted_code() { dl_iterate_phdr(note_code, nullptr); }

bool counted_caller(void *caller) {
  uintptr_t address = reinterpret_cast<uintptr_t>(caller);
  for (int i = 0; i < counted_ranges; ++i)
    if (address >= counted_code[i].start && address < counted_code[i].end) return true;
  return false;
}
}  // namespace

#define TQ5_COUNTED_CALLER() counted_caller(__builtin_return_address(0))
#define TQ5_ENTRY(name) name
#define TQ5_REAL(name) __libc_##name
#endif

extern "C" {
void *TQ5_ENTRY(malloc)(size_t size) {
  if (!TQ5_COUNTED_CALLER()) return TQ5_REAL(malloc)(size);
  if (refuse(size)) return nullptr;
  void *block = TQ5_REAL(malloc)(size);
  if (block != nullptr) remember(block);
  return block;
}

void *TQ5_ENTRY(calloc)(size_t count, size_t size) {
  if (!TQ5_COUNTED_CALLER()) return TQ5_REAL(calloc)(count, size);
  if (refuse(count * size)) return nullptr;
  void *block = TQ5_REAL(calloc)(count, size);
  if (block != nullptr) remember(block);
  return block;
}

void *TQ5_ENTRY(realloc)(void *block, size_t size) {
  if (!TQ5_COUNTED_CALLER()) return TQ5_REAL(realloc)(block, size);
  if (refuse(size)) return nullptr;
  void *moved = TQ5_REAL(realloc)(block, size);
  if (moved != nullptr) {
    if (block != nullptr) forget(block);
    remember(moved);
  }
  return moved;
}

void TQ5_ENTRY(free)(void *block) {
  if (block != nullptr) forget(block);
  TQ5_REAL(free)(block);
}
}
