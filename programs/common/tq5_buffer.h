// A growable array on the C heap: for what the programs gather in memory
// and the arrays they grow or size as they go. Every growth is a checked
// result (false when out of memory, the buffer then as it was), never an
// exception, and the memory is the C library's malloc family's, freed when
// the buffer goes, errno kept: a failure's errno outlives the buffer.
#ifndef TQ5_BUFFER_H
#define TQ5_BUFFER_H

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

// `size()` items of T, moved by their bytes as the buffer grows, so T is
// trivially copyable. Not copyable; movable, which leaves the one moved
// from empty. data() is null until the buffer first has room.
template <typename T>
class Buffer {
  static_assert(std::is_trivially_copyable<T>::value, "a Buffer moves its items by their bytes");

 public:
  Buffer() = default;
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  Buffer(Buffer &&other) noexcept : items_(other.items_), size_(other.size_), room_(other.room_) {
    other.forget();
  }
  Buffer &operator=(Buffer &&other) noexcept {
    if (this != &other) {
      give_back(items_);
      items_ = other.items_;
      size_ = other.size_;
      room_ = other.room_;
      other.forget();
    }
    return *this;
  }
  ~Buffer() { give_back(items_); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T *data() { return items_; }
  const T *data() const { return items_; }
  T &operator[](size_t index) { return items_[index]; }
  const T &operator[](size_t index) const { return items_[index]; }

  // Room for `more` items after the last, so that pushing or appending as
  // many cannot fail. An empty buffer takes exactly that room; a buffer
  // that grows at least doubles its room, so that items added one at a
  // time are moved a few times in all. False when out of memory.
  [[nodiscard]] bool reserve(size_t more) {
    if (more <= room_ - size_) return true;
    const size_t most = static_cast<size_t>(PTRDIFF_MAX) / sizeof(T);
    if (more > most - size_) return false;
    size_t room = room_ <= most / 2 ? 2 * room_ : most;
    if (room < size_ + more) room = size_ + more;
    void *moved = realloc(items_, room * sizeof(T));
    if (moved == nullptr) return false;
    items_ = static_cast<T *>(moved);
    room_ = room;
    return true;
  }

  // `item` after the last; false when out of memory.
  [[nodiscard]] bool push(const T &item) {
    if (!reserve(1)) return false;
    items_[size_++] = item;
    return true;
  }

  // The `count` items at `items` after the last; false when out of memory.
  [[nodiscard]] bool append(const T *items, size_t count) {
    if (!reserve(count)) return false;
    if (count > 0) memcpy(items_ + size_, items, count * sizeof(T));
    size_ += count;
    return true;
  }

  // `count` items: the first of them kept, any past the old size left as
  // the allocator gives them, for the caller to set. False when out of
  // memory.
  [[nodiscard]] bool resize(size_t count) {
    if (count > size_ && !reserve(count - size_)) return false;
    size_ = count;
    return true;
  }

  // The same, with the items past the old size copies of `fill`.
  [[nodiscard]] bool resize(size_t count, const T &fill) {
    size_t old_size = size_;
    if (!resize(count)) return false;
    // Copied first, so that the stores alias neither (a memset for bytes).
    T *items = items_;
    const T value = fill;
    for (size_t at = old_size; at < count; ++at) items[at] = value;
    return true;
  }

  // No items, the room kept.
  void clear() { size_ = 0; }

  // The items, now the caller's to free(); the buffer is left empty.
  T *release() {
    T *items = items_;
    forget();
    return items;
  }

 private:
  static void give_back(T *items) {
    int reason = errno;
    free(items);
    errno = reason;
  }
  void forget() {
    items_ = nullptr;
    size_ = room_ = 0;
  }

  T *items_ = nullptr;
  size_t size_ = 0, room_ = 0;
};

#endif
