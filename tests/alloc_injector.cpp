#include "alloc_injector.h"

#include <cerrno>
#include <cstddef>

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
void __real_free(void *block);
}

namespace {
constexpr long kRecordedSizes = 100000;
long fail_at = 0;  // 0: nothing fails
bool fail_after = false;
long attempt_count = 0;
long live = 0;
long sizes[kRecordedSizes];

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

extern "C" {
void *__wrap_malloc(size_t size) {
  if (refuse(size)) return nullptr;
  void *block = __real_malloc(size);
  if (block != nullptr) ++live;
  return block;
}

void *__wrap_calloc(size_t count, size_t size) {
  if (refuse(count * size)) return nullptr;
  void *block = __real_calloc(count, size);
  if (block != nullptr) ++live;
  return block;
}

void *__wrap_realloc(void *block, size_t size) {
  if (refuse(size)) return nullptr;
  void *moved = __real_realloc(block, size);
  if (block == nullptr && moved != nullptr) ++live;
  return moved;
}

void __wrap_free(void *block) {
  if (block != nullptr) --live;
  __real_free(block);
}
}
