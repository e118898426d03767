// The allocations of the code linked into the extension (the modules, the
// programs' working and the extension's own C++ over them) go to mimalloc,
// as the programs' do. The link wraps the C library's malloc family in the
// extension alone (--wrap), so that those calls land here, while the
// interpreter and every other library keep their allocator.
//
// The blocks come from one arena of the extension's own, which no other heap
// allocates in, through a heap per thread. So a block is known as ours by its
// address: free() and realloc() give anything else (what the C library
// allocated itself, as open_memstream's buffer or a demangled name) back to
// the C library. mimalloc is opened on its own (dlopen, RTLD_LOCAL) and
// called through pointers: linked to the extension, its C++ operator new
// and delete would come before the C++ library's for the extension and for
// that library itself. Under a valgrind tool that takes over the malloc
// family (memcheck, massif...), or where mimalloc cannot be opened or no
// arena reserved, everything goes to the C library, so that such a tool
// sees every block; callgrind measures mimalloc.
#include <dlfcn.h>
#include <errno.h>
#include <mimalloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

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
void __real_free(void *block);
char *__real_strdup(const char *text);
char *__real_strndup(const char *text, size_t most);
}

namespace {

// The address space the arena reserves at the extension's first allocation:
// the largest of these the system grants, and no more than an eighth of the
// process's limit (ulimit -v) where it has one. Reserved, not committed:
// mimalloc commits what it uses. Once it is full, an allocation fails.
const size_t kReserves[] = {size_t(256) << 30, size_t(16) << 30, size_t(1) << 30, size_t(256) << 20};

// The functions of mimalloc's that the extension calls.
struct Mimalloc {
  decltype(&mi_reserve_os_memory_ex) reserve_os_memory_ex;
  decltype(&mi_arena_area) arena_area;
  decltype(&mi_heap_new_in_arena) heap_new_in_arena;
  decltype(&mi_heap_delete) heap_delete;
  decltype(&mi_heap_malloc) heap_malloc;
  decltype(&mi_heap_calloc) heap_calloc;
  decltype(&mi_heap_realloc) heap_realloc;
  decltype(&mi_heap_strdup) heap_strdup;
  decltype(&mi_heap_strndup) heap_strndup;
  decltype(&mi_usable_size) usable_size;
  decltype(&mi_free) free;
};
Mimalloc mi;

// mimalloc's functions, from its library opened on its own; false when it
// cannot be opened.
bool open_mimalloc() {
  void *library = dlopen(TQ5_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) return false;
  bool found = true;
  auto take = [&](auto *function, const char *name) {
    void *address = dlsym(library, name);
    found = found && address != nullptr;
    memcpy(function, &address, sizeof address);
  };
  take(&mi.reserve_os_memory_ex, "mi_reserve_os_memory_ex");
  take(&mi.arena_area, "mi_arena_area");
  take(&mi.heap_new_in_arena, "mi_heap_new_in_arena");
  take(&mi.heap_delete, "mi_heap_delete");
  take(&mi.heap_malloc, "mi_heap_malloc");
  take(&mi.heap_calloc, "mi_heap_calloc");
  take(&mi.heap_realloc, "mi_heap_realloc");
  take(&mi.heap_strdup, "mi_heap_strdup");
  take(&mi.heap_strndup, "mi_heap_strndup");
  take(&mi.usable_size, "mi_usable_size");
  take(&mi.free, "mi_free");
  return found;
}

// The arena's bounds, set once (its size last) before `state` says so.
std::atomic<uintptr_t> arena_start{0};
std::atomic<size_t> arena_size{0};
mi_arena_id_t arena_id;
enum State { unreserved, reserved, c_library };
std::atomic<int> state{unreserved};
std::mutex reserving;

// The calling thread's heap (null until its first allocation, and in the
// C library's case), and whether the thread is ending (its heap gone).
__attribute__((tls_model("initial-exec"))) thread_local mi_heap_t *thread_heap = nullptr;
thread_local bool thread_ending = false;

// Whether a valgrind tool takes over the malloc family: such a tool preloads
// a library of its own beside valgrind's core one.
bool tool_takes_malloc() {
  const char *preload = getenv("LD_PRELOAD");
  if (!TQ5_RUNNING_ON_VALGRIND || preload == nullptr) return false;
  for (const char *at = strstr(preload, "vgpreload_"); at != nullptr; at = strstr(at + 1, "vgpreload_"))
    if (strncmp(at, "vgpreload_core-", 15) != 0) return true;
  return false;
}

// Reserves the arena, once; whether there is one.
bool arena_reserved() {
  int now = state.load(std::memory_order_acquire);
  if (now != unreserved) return now == reserved;
  std::lock_guard<std::mutex> hold(reserving);
  if (state.load(std::memory_order_relaxed) == unreserved) {
    struct rlimit limit;
    size_t most = SIZE_MAX;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) most = limit.rlim_cur / 8;
    if (tool_takes_malloc() || !open_mimalloc()) most = 0;
    int made = c_library;
    for (size_t reserve : kReserves) {
      if (reserve > most) continue;
      if (mi.reserve_os_memory_ex(reserve, false, false, true, &arena_id) != 0) continue;
      size_t size = 0;
      arena_start.store(reinterpret_cast<uintptr_t>(mi.arena_area(arena_id, &size)),
                        std::memory_order_relaxed);
      arena_size.store(size, std::memory_order_release);
      made = reserved;
      break;
    }
    state.store(made, std::memory_order_release);
  }
  return state.load(std::memory_order_relaxed) == reserved;
}

__attribute__((always_inline)) inline bool ours(const void *block) {
  size_t size = arena_size.load(std::memory_order_acquire);
  return reinterpret_cast<uintptr_t>(block) - arena_start.load(std::memory_order_relaxed) < size;
}

// Gives the thread's heap back when the thread ends: the blocks it still
// holds live on, in the thread's default heap of mimalloc's.
struct HeapOwner {
  ~HeapOwner() {
    if (thread_heap != nullptr) mi.heap_delete(thread_heap);
    thread_heap = nullptr;
    thread_ending = true;
  }
};

// The calling thread's heap, made at its first allocation; null when the C
// library's allocator serves (no arena, or the thread is ending).
__attribute__((noinline)) mi_heap_t *heap_made() {
  if (thread_heap != nullptr) return thread_heap;
  if (thread_ending || !arena_reserved()) return nullptr;
  mi_heap_t *heap = mi.heap_new_in_arena(arena_id);
  if (heap != nullptr) {
    static thread_local HeapOwner owner;
    (void)owner;
    thread_heap = heap;
  }
  return heap;
}

}  // namespace

extern "C" {

// Each allocation: on the thread's heap, or, the first time in a thread,
// on the heap made for it (the C library's allocator where there is none).
// An allocation that fails gives null with errno ENOMEM, as mimalloc leaves
// it.
void *__wrap_malloc(size_t size) {
  mi_heap_t *heap = thread_heap;
  if (__builtin_expect(heap != nullptr, 1)) return mi.heap_malloc(heap, size);
  heap = heap_made();
  return heap != nullptr ? mi.heap_malloc(heap, size) : __real_malloc(size);
}

void *__wrap_calloc(size_t count, size_t size) {
  mi_heap_t *heap = thread_heap != nullptr ? thread_heap : heap_made();
  return heap != nullptr ? mi.heap_calloc(heap, count, size) : __real_calloc(count, size);
}

char *__wrap_strdup(const char *text) {
  mi_heap_t *heap = thread_heap != nullptr ? thread_heap : heap_made();
  return heap != nullptr ? mi.heap_strdup(heap, text) : __real_strdup(text);
}

char *__wrap_strndup(const char *text, size_t most) {
  mi_heap_t *heap = thread_heap != nullptr ? thread_heap : heap_made();
  return heap != nullptr ? mi.heap_strndup(heap, text, most) : __real_strndup(text, most);
}

void __wrap_free(void *block) {
  if (ours(block))
    mi.free(block);
  else
    __real_free(block);
}

// A block of ours grows or shrinks in the thread's heap (moved there when it
// must move); any other stays the C library's.
void *__wrap_realloc(void *block, size_t size) {
  if (block != nullptr && !ours(block)) return __real_realloc(block, size);
  mi_heap_t *heap = thread_heap != nullptr ? thread_heap : heap_made();
  if (heap != nullptr) return mi.heap_realloc(heap, block, size);
  // A block of ours in a thread that is ending: it moves to the C library.
  void *moved = __real_malloc(size);
  if (moved != nullptr && block != nullptr) {
    size_t held = mi.usable_size(block);
    memcpy(moved, block, held < size ? held : size);
    mi.free(block);
  }
  return moved;
}

void *__wrap_reallocarray(void *block, size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __wrap_realloc(block, bytes);
}
}
