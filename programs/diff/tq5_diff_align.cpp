#include "tq5_diff_align.h"

#include <limits.h>

#include "tq5_buffer.h"
#include "tq5_diff_bits.h"
#include "tq5_diff_region.h"
#include "tq5_diff_shortest.h"
#include "tq5_diff_sparse.h"

namespace {

// Matching pairs an element below which a region's common subsequence is
// found from its pairs.
const long kExactPairs = 2;
// Diagonals Myers' search may look at for each element of a region.
const long kVisits = 1;
// Matching pairs an element that the anchors' classes may hold, and how
// deep anchored regions nest.
const long kAnchorPairs = 1;
const int kAnchorDepth = 3;
// The last resort's windows, in elements of both sequences, and the
// quarters of each window's path kept.
const long kWindow = 1024;
const long kWindowKept = 3;
// How often Myers' search is tried again on a window after it failed.
const long kWindowRetry = 16;
// A diagonal of Myers' search costs about as much as this many words of a
// row of the bits.
const long kCellsPerVisit = 2;

// A region still to align, and the anchor passes that made it.
struct Pending {
  Region region;
  int depth;
};

// The working of one alignment.
struct Aligner {
  Marked s;
  size_t n = 0, m = 0;
  uint32_t classes = 0;
  ShortestSearch shortest;
  // The sparse search and the bits, begun when first needed.
  SparseSearch sparse;
  BitSearch bits;
  bool sparse_begun = false, bits_begun = false;
  // Of each class, within the region being looked at (zero between): its
  // elements in a and in b, and whether the sparse search takes it.
  Buffer<uint32_t> count_a, count_b;
  Buffer<uint8_t> wanted;
  // The matching pairs of the region's classes by their larger count, made
  // when first needed.
  Buffer<unsigned long> pairs_by_count;
  Buffer<Pending> pending;

  // False when out of memory.
  bool begin(size_t n_elements, size_t m_elements, uint32_t class_count) {
    n = n_elements;
    m = m_elements;
    classes = class_count;
    return shortest.begin(n, m) && count_a.resize(classes + 1, 0) && count_b.resize(classes + 1, 0) &&
           wanted.resize(classes + 1, 0);
  }
  bool begin_sparse() { return sparse_begun || (sparse_begun = sparse.begin(n, m, classes)); }
  bool begin_bits() { return bits_begun || (bits_begun = bits.begin(classes)); }
};

bool push(Aligner &al, const Region &r, int depth) { return r.size() == 0 || al.pending.push({r, depth}); }

// The integer square root, its squares in 64 bits wherever a long has 32
// (the web page's build).
long root(long value) {
  long long r = 0;
  for (long long bit = 1LL << 30; bit > 0; bit >>= 1)
    if ((r + bit) * (r + bit) <= value) r += bit;
  return static_cast<long>(r);
}

// The deletions and insertions that Myers' search may look for in a region
// of `size` elements: half their square is its cost.
long most_steps(long size) { return root(2 * kVisits * size) + 1; }

// The region's classes counted: its matching pairs, and the most pairs a
// script could keep (of each class, the fewer of its elements in a and b).
struct Counted {
  unsigned long pairs;
  long most_kept;
};

Counted count_classes(Aligner &al, const Region &r) {
  for (long y = r.yoff; y < r.ylim; ++y) ++al.count_b[al.s.b[y]];
  Counted counted = {0, 0};
  for (long x = r.xoff; x < r.xlim; ++x) {
    const uint32_t c = al.s.a[x];
    counted.most_kept += ++al.count_a[c] <= al.count_b[c];
    counted.pairs += al.count_b[c];
  }
  return counted;
}

void clear_classes(Aligner &al, const Region &r) {
  for (long x = r.xoff; x < r.xlim; ++x) al.count_a[al.s.a[x]] = al.wanted[al.s.a[x]] = 0;
  for (long y = r.yoff; y < r.ylim; ++y) al.count_b[al.s.b[y]] = al.wanted[al.s.b[y]] = 0;
}

// The region's script from the common subsequence of all its classes.
bool mark_common(Aligner &al, const Region &r) {
  for (long x = r.xoff; x < r.xlim; ++x) al.wanted[al.s.a[x]] = 1;
  if (!al.begin_sparse() || !al.sparse.find(al.s, r, al.wanted.data())) return false;
  replace(al.s, r);
  for (size_t k = 0; k < al.sparse.count(); ++k) {
    al.s.a_changed[al.sparse.pairs()[k].x] = false;
    al.s.b_changed[al.sparse.pairs()[k].y] = false;
  }
  return true;
}

// The larger count of a class in the region.
uint32_t larger_count(const Aligner &al, uint32_t c) {
  return al.count_a[c] > al.count_b[c] ? al.count_a[c] : al.count_b[c];
}

// Marks wanted the rarer classes of the region: those of the smallest
// larger counts whose matching pairs are at most kAnchorPairs an element.
// False when none is, or (*room false) when out of memory.
bool want_rarer(Aligner &al, const Region &r, bool *room) {
  *room = al.pairs_by_count.size() > 0 || al.pairs_by_count.resize(al.n + al.m + 1, 0);
  if (!*room) return false;
  uint32_t most = 0;
  for (long x = r.xoff; x < r.xlim; ++x) {
    const uint32_t c = al.s.a[x];
    if (al.count_b[c] == 0 || al.wanted[c]) continue;
    al.wanted[c] = 1;
    const uint32_t larger = larger_count(al, c);
    al.pairs_by_count[larger] += static_cast<unsigned long>(al.count_a[c]) * al.count_b[c];
    if (larger > most) most = larger;
  }
  const unsigned long budget = static_cast<unsigned long>(kAnchorPairs * r.size());
  unsigned long pairs = 0;
  uint32_t rarest = 0;  // the largest count taken
  for (uint32_t count = 1; count <= most; ++count) {
    pairs += al.pairs_by_count[count];
    if (pairs > budget) break;
    rarest = count;
  }
  for (uint32_t count = 1; count <= most; ++count) al.pairs_by_count[count] = 0;
  for (long x = r.xoff; x < r.xlim; ++x) {
    const uint32_t c = al.s.a[x];
    al.wanted[c] = al.count_b[c] > 0 && larger_count(al, c) <= rarest;
  }
  return rarest > 0;
}

// Anchors the region at the common subsequence of its rarer classes and
// leaves the stretches between anchors pending. False when out of memory;
// *anchored false when it has no anchors.
bool anchor(Aligner &al, const Region &r, int depth, bool *anchored) {
  *anchored = false;
  bool room;
  if (!want_rarer(al, r, &room)) return room;
  if (!al.begin_sparse() || !al.sparse.find(al.s, r, al.wanted.data())) return false;
  const size_t count = al.sparse.count();
  *anchored = count > 0;
  long x = r.xoff, y = r.yoff;
  for (size_t k = 0; k < count; ++k) {
    const CommonPair &pair = al.sparse.pairs()[k];
    if (!push(al, {x, pair.x, y, pair.y}, depth + 1)) return false;
    x = pair.x + 1;
    y = pair.y + 1;
  }
  return !*anchored || push(al, {x, r.xlim, y, r.ylim}, depth + 1);
}

// The deletions and insertions that Myers' search may look for in a region
// that fits the bits, so that it costs less than the bits.
long small_steps(const Region &r) { return root(bit_rows(r) * bit_words(r) / kCellsPerVisit) + 1; }

// The shortest script of a region that fits the bits: by Myers' search
// when it is so short that the search costs less, else from the bits.
// False when out of memory.
bool mark_small(Aligner &al, const Region &r) {
  return mark_shortest(al.s, al.shortest, r, small_steps(r)) || (al.begin_bits() && al.bits.mark(al.s, r));
}

// The last resort: the region aligned window by window along its diagonal,
// each window's shortest script kept for the first three quarters of its
// path. Myers' search goes first where the window before found its script
// by it, and again every kWindowRetry windows.
bool align_windows(Aligner &al, const Region &r) {
  const Marked &s = al.s;
  long x = r.xoff, y = r.yoff;
  bool searching = true;
  for (long windows = 1;; ++windows) {
    const long left_x = r.xlim - x, left_y = r.ylim - y, left = left_x + left_y;
    Region w = {x, r.xlim, y, r.ylim};
    if (left > kWindow) {
      w.xlim = x + kWindow * left_x / left;
      w.ylim = y + (kWindow - (w.xlim - x));
    }
    unmark(s, w);
    searching =
        (searching || windows % kWindowRetry == 0) && mark_shortest(s, al.shortest, w, small_steps(w));
    if (!searching && !(al.begin_bits() && al.bits.mark(s, w))) return false;
    if (w.xlim == r.xlim && w.ylim == r.ylim) return true;
    const long start = x + y, kept = w.size() * kWindowKept / 4;
    while (x + y - start < kept) {
      if (x < w.xlim && s.a_changed[x])
        ++x;
      else if (y < w.ylim && s.b_changed[y])
        ++y;
      else
        ++x, ++y;
    }
  }
}

// Aligns one region as tq5_diff_align.h says; false when out of memory.
bool align_region(Aligner &al, Region r, int depth) {
  strip(al.s, &r);
  if (r.empty_side()) {
    replace(al.s, r);
    return true;
  }
  if (fits_bits(r)) return mark_small(al, r);
  const long size = r.size();
  bool done;
  const Counted counted = count_classes(al, r);
  if (counted.pairs <= static_cast<unsigned long>(kExactPairs * size)) {
    done = mark_common(al, r);
    clear_classes(al, r);
    return done;
  }
  // Myers' search is tried where its bound could hold a script so short.
  const long most = most_steps(size);
  if (size - 2 * counted.most_kept <= most && mark_shortest(al.s, al.shortest, r, most)) {
    clear_classes(al, r);
    return true;
  }
  bool anchored = false;
  done = depth >= kAnchorDepth || anchor(al, r, depth, &anchored);
  clear_classes(al, r);
  return done && (anchored || align_windows(al, r));
}

// Aligns the regions pending; false when out of memory.
bool align_pending(Aligner &al) {
  while (!al.pending.empty()) {
    const Pending next = al.pending[al.pending.size() - 1];
    (void)al.pending.resize(al.pending.size() - 1);  // smaller: cannot fail
    if (!align_region(al, next.region, next.depth)) return false;
  }
  return true;
}

// Marks the elements whose class the other sequence lacks, which no script
// keeps; returns how many.
size_t mark_unmatched(Aligner &al, const Marked &s, size_t n, size_t m) {
  for (size_t i = 0; i < n; ++i) al.count_a[s.a[i]] = 1;
  for (size_t j = 0; j < m; ++j) al.count_b[s.b[j]] = 1;
  size_t unmatched = 0;
  for (size_t i = 0; i < n; ++i) unmatched += s.a_changed[i] = al.count_b[s.a[i]] == 0;
  for (size_t j = 0; j < m; ++j) unmatched += s.b_changed[j] = al.count_a[s.b[j]] == 0;
  for (size_t i = 0; i < n; ++i) al.count_a[s.a[i]] = 0;
  for (size_t j = 0; j < m; ++j) al.count_b[s.b[j]] = 0;
  return unmatched;
}

// The elements that some script keeps, gathered, with their places.
struct Matched {
  Buffer<uint32_t> classes;
  Buffer<int32_t> at;
  Buffer<bool> changed;
  bool begin(size_t count) {
    return classes.resize(count) && at.resize(count) && changed.resize(count, false);
  }
};

// Gathers the elements not marked of `count` into `into` from `start`;
// returns how many.
size_t gather(const uint32_t *classes, const bool *changed, size_t count, Matched &into, size_t start) {
  size_t kept = start;
  for (size_t i = 0; i < count; ++i) {
    if (changed[i]) continue;
    into.classes[kept] = classes[i];
    into.at[kept++] = static_cast<int32_t>(i);
  }
  return kept - start;
}

// Aligns the elements that some script keeps, gathered apart from the
// others, whose marks the alignment leaves as they are.
bool align_matched(Aligner &al, const Marked &s, size_t n, size_t m, size_t unmatched) {
  Matched kept;
  if (!kept.begin(n + m - unmatched + 1)) return false;
  const size_t kept_n = gather(s.a, s.a_changed, n, kept, 0);
  const size_t kept_m = gather(s.b, s.b_changed, m, kept, kept_n);
  al.s = {kept.classes.data(), kept.classes.data() + kept_n, kept.changed.data(),
          kept.changed.data() + kept_n};
  if (!push(al, {0, static_cast<long>(kept_n), 0, static_cast<long>(kept_m)}, 0) || !align_pending(al))
    return false;
  for (size_t i = 0; i < kept_n; ++i) s.a_changed[kept.at[i]] = kept.changed[i];
  for (size_t j = 0; j < kept_m; ++j) s.b_changed[kept.at[kept_n + j]] = kept.changed[kept_n + j];
  return true;
}

}  // namespace

bool align_sequences(const uint32_t *a, size_t n, const uint32_t *b, size_t m, uint32_t classes,
                     bool *a_changed, bool *b_changed) {
  if (n + m > INT_MAX / 4) return false;
  const Marked s = {a, b, a_changed, b_changed};
  Aligner al;
  if (!al.begin(n, m, classes)) return false;
  // The elements no script keeps are set aside, and the rest aligned alone.
  const size_t unmatched = mark_unmatched(al, s, n, m);
  al.s = s;
  return unmatched > 0 ? align_matched(al, s, n, m, unmatched)
                       : push(al, {0, static_cast<long>(n), 0, static_cast<long>(m)}, 0) && align_pending(al);
}
