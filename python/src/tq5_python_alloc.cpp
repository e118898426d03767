// The allocations of the code linked into the extension (the modules, the
// programs' working and the extension's own C++ over them) go to mimalloc,
// as the programs' do. The link wraps the C library's malloc family in the
// extension alone (--wrap), so that those calls land here, while the
// interpreter and every other library keep their allocator.
//
// The blocks come from arenas of the extension's own, which no other heap
// allocates in, through a heap per thread bound to the newest arena. So a
// block is known as ours by its address: free() and realloc() give anything
// else (what the C library allocated itself, as open_memstream's buffer or
// a demangled name) back to the C library. Under a valgrind tool that takes
// over the malloc family (memcheck, massif...) everything goes to the C
// library, so that the tool sees every block; callgrind measures mimalloc.
#include <errno.h>
#include <mimalloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define TQ5_RUNNING_ON_VALGRIND (RUNNING_ON_VALGRIND != 0)
#else
#define TQ5_RUNNING_ON_VALGRIND false
#endif

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
void *__real_reallocarray(void *block, size_t count, size_t size);
void __real_free(void *block);
char *__real_strdup(const char *text);
char *__real_strndup(const char *text, size_t most);
}

namespace {

// The first arena's reserved address space; each later one reserves twice
// the one before, or more for a block that needs it. mimalloc commits only
// what it uses.
const size_t kFirstArena = size_t(256) << 20;
const int kMostArenas = 16;

struct Arena {
  uintptr_t start;
  size_t size;
  mi_arena_id_t id;
};

// Filled under `growing`, each arena before the count that shows it. The
// first arena's bounds again, for free()'s first look.
Arena arenas[kMostArenas];
std::atomic<int> arena_count{0};
std::atomic<uintptr_t> first_start{0};
std::atomic<size_t> first_size{0};
std::mutex growing;

// Whether a valgrind tool takes over the malloc family: such a tool preloads
// a library of its own beside valgrind's core one.
bool tool_takes_malloc() {
  const char *preload = getenv("LD_PRELOAD");
  if (!TQ5_RUNNING_ON_VALGRIND || preload == nullptr) return false;
  for (const char *at = strstr(preload, "vgpreload_"); at != nullptr; at = strstr(at + 1, "vgpreload_"))
    if (strncmp(at, "vgpreload_core-", 15) != 0) return true;
  return false;
}

const bool to_the_c_library = tool_takes_malloc();

// The calling thread's heap (null until its first allocation), the arena it
// allocates in, and whether the thread is ending (its heap gone).
__attribute__((tls_model("initial-exec"))) thread_local mi_heap_t *thread_heap = nullptr;
thread_local int thread_arena = -1;
thread_local bool thread_ending = false;

__attribute__((always_inline)) inline bool in_first_arena(const void *block) {
  size_t size = first_size.load(std::memory_order_acquire);
  return reinterpret_cast<uintptr_t>(block) - first_start.load(std::memory_order_relaxed) < size;
}

bool ours(const void *block) {
  uintptr_t at = reinterpret_cast<uintptr_t>(block);
  int count = arena_count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i)
    if (at - arenas[i].start < arenas[i].size) return true;
  return false;
}

// free() of a block that is not in the first arena: ours in a later arena,
// or the C library's.
__attribute__((noinline)) void free_elsewhere(void *block) {
  if (block == nullptr) return;
  if (ours(block))
    mi_free(block);
  else
    __real_free(block);
}

// Gives the thread's heap back when the thread ends: the blocks it still
// holds live on, in the thread's default heap of mimalloc's.
struct HeapOwner {
  ~HeapOwner() {
    if (thread_heap != nullptr) mi_heap_delete(thread_heap);
    thread_heap = nullptr;
    thread_ending = true;
  }
};

// A heap for the calling thread in the newest arena, after its own heap
// failed to give `size` bytes (or it had none): a new arena is reserved when
// the newest is the one that failed. Null when there is none to be had.
mi_heap_t *renew_heap(size_t size) {
  if (thread_ending) return nullptr;
  std::lock_guard<std::mutex> hold(growing);
  int newest = arena_count.load(std::memory_order_relaxed) - 1;
  if (newest < 0 || (thread_heap != nullptr && thread_arena == newest)) {
    if (newest + 1 == kMostArenas) return nullptr;
    size_t reserve = newest < 0 ? kFirstArena : 2 * arenas[newest].size;
    while (reserve / 2 < size && reserve < (SIZE_MAX >> 2)) reserve *= 2;
    Arena &arena = arenas[newest + 1];
    if (mi_reserve_os_memory_ex(reserve, false, false, true, &arena.id) != 0) return nullptr;
    arena.start = reinterpret_cast<uintptr_t>(mi_arena_area(arena.id, &arena.size));
    if (++newest == 0) {
      first_start.store(arena.start, std::memory_order_relaxed);
      first_size.store(arena.size, std::memory_order_release);
    }
    arena_count.store(newest + 1, std::memory_order_release);
  }
  mi_heap_t *heap = mi_heap_new_in_arena(arenas[newest].id);
  if (heap == nullptr) return nullptr;
  static thread_local HeapOwner owner;
  (void)owner;
  if (thread_heap != nullptr) mi_heap_delete(thread_heap);
  thread_heap = heap;
  thread_arena = newest;
  return heap;
}

// Runs `allocate` on the thread's heap: at once, and again on a renewed heap
// when that gives nothing. Null with errno ENOMEM when memory runs out;
// `fallback` (the C library's) once the thread is ending, or under valgrind.
template <typename Allocate, typename Fallback>
__attribute__((always_inline)) inline void *allocate_with(size_t size, Allocate allocate, Fallback fallback) {
  mi_heap_t *heap = thread_heap;
  if (heap != nullptr) {
    void *block = allocate(heap);
    if (block != nullptr) return block;
  }
  if (to_the_c_library || thread_ending) return fallback();
  // Bound to the newest arena first, then, should that fail too, to a new one.
  for (int tries = 0; tries < 2; ++tries) {
    heap = renew_heap(size);
    if (heap == nullptr) break;
    void *block = allocate(heap);
    if (block != nullptr) return block;
  }
  errno = ENOMEM;
  return nullptr;
}

}  // namespace

extern "C" {

void *__wrap_malloc(size_t size) {
  return allocate_with(
      size, [&](mi_heap_t *heap) { return mi_heap_malloc(heap, size); }, [&] { return __real_malloc(size); });
}

void *__wrap_calloc(size_t count, size_t size) {
  return allocate_with(
      size, [&](mi_heap_t *heap) { return mi_heap_calloc(heap, count, size); },
      [&] { return __real_calloc(count, size); });
}

char *__wrap_strdup(const char *text) {
  return static_cast<char *>(allocate_with(
      strlen(text) + 1, [&](mi_heap_t *heap) { return mi_heap_strdup(heap, text); },
      [&] { return __real_strdup(text); }));
}

char *__wrap_strndup(const char *text, size_t most) {
  return static_cast<char *>(allocate_with(
      strnlen(text, most) + 1, [&](mi_heap_t *heap) { return mi_heap_strndup(heap, text, most); },
      [&] { return __real_strndup(text, most); }));
}

void __wrap_free(void *block) {
  if (in_first_arena(block))
    mi_free(block);
  else
    free_elsewhere(block);
}

// A block of ours grows or shrinks in the thread's heap (moved there when
// it must move); any other stays the C library's.
void *__wrap_realloc(void *block, size_t size) {
  if (block == nullptr) return __wrap_malloc(size);
  if (!ours(block)) return __real_realloc(block, size);
  void *moved = thread_heap != nullptr ? mi_heap_realloc(thread_heap, block, size) : nullptr;
  if (moved != nullptr) return moved;
  moved = __wrap_malloc(size);
  if (moved == nullptr) return nullptr;
  size_t held = mi_usable_size(block);
  memcpy(moved, block, held < size ? held : size);
  mi_free(block);
  return moved;
}

void *__wrap_reallocarray(void *block, size_t count, size_t size) {
  if (!ours(block) && block != nullptr) return __real_reallocarray(block, count, size);
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __wrap_realloc(block, bytes);
}
}
