#include "tq5_diff_align.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "tq5_diff_increasing.h"

namespace {

// A diagonal that the search has not reached, going forward and back.
const int kNotForward = INT_MIN / 2;
const int kNotBackward = INT_MAX / 2;

// The elements a[xoff..xlim) and b[yoff..ylim), still to align.
struct Region {
  long xoff, xlim, yoff, ylim;
};

struct Aligner {
  const uint32_t *a, *b;
  bool *a_changed, *b_changed;
  uint32_t classes;
  // The furthest x reached on each diagonal k = x - y, at k + offset.
  int *forward, *backward;
  long offset;
  // For the anchors: the occurrences of each class in a region, the place
  // of its last in `a`; each element of b's region's place in `a`, and
  // which of them are kept. Made when first needed.
  uint32_t *count_a, *count_b, *at_a;
  size_t *places;
  bool *kept;
  // The regions still to align.
  Region *pending;
  size_t pending_count, pending_room;
};

void strip(const Aligner &al, Region *r) {
  while (r->xoff < r->xlim && r->yoff < r->ylim && al.a[r->xoff] == al.b[r->yoff]) ++r->xoff, ++r->yoff;
  while (r->xoff < r->xlim && r->yoff < r->ylim && al.a[r->xlim - 1] == al.b[r->ylim - 1])
    --r->xlim, --r->ylim;
}

// Every element of the region deleted or inserted.
void replace(Aligner &al, const Region &r) {
  for (long x = r.xoff; x < r.xlim; ++x) al.a_changed[x] = true;
  for (long y = r.yoff; y < r.ylim; ++y) al.b_changed[y] = true;
}

// Finds (x, y), where a shortest path through the region (stripped: its
// first elements differ, and its last) meets the path's other half,
// searching at most `most` steps from each end. False past them.
bool middle_snake(Aligner &al, const Region &r, long most, long *split_x, long *split_y) {
  const uint32_t *a = al.a, *b = al.b;
  const long xoff = r.xoff, xlim = r.xlim, yoff = r.yoff, ylim = r.ylim;
  const long dmin = xoff - ylim, dmax = xlim - yoff;  // the diagonals inside the region
  const long fmid = xoff - yoff, bmid = xlim - ylim;  // where each search starts
  const bool odd = ((bmid - fmid) & 1) != 0;
  int *fd = al.forward + al.offset, *bd = al.backward + al.offset;
  fd[dmin - 1] = fd[dmax + 1] = kNotForward;
  bd[dmin - 1] = bd[dmax + 1] = kNotBackward;
  fd[fmid] = static_cast<int>(xoff);
  bd[bmid] = static_cast<int>(xlim);
  for (long d = 1; d <= most; ++d) {
    // Each step reads the diagonals beside its own: those past the last
    // step's reach were never reached.
    if (fmid - d - 1 >= dmin) fd[fmid - d - 1] = kNotForward;
    if (fmid + d + 1 <= dmax) fd[fmid + d + 1] = kNotForward;
    for (long k = fmid - d; k <= fmid + d; k += 2) {
      if (k < dmin || k > dmax) continue;
      long down = fd[k + 1], right = fd[k - 1];  // an insertion from k + 1, a deletion from k - 1
      bool down_ok = down != kNotForward && down - (k + 1) < ylim;
      bool right_ok = right != kNotForward && right < xlim;
      if (!down_ok && !right_ok) {
        fd[k] = kNotForward;
        continue;
      }
      long x = right_ok && (!down_ok || right + 1 > down) ? right + 1 : down;
      long y = x - k;
      while (x < xlim && y < ylim && a[x] == b[y]) ++x, ++y;
      fd[k] = static_cast<int>(x);
      if (odd && k >= bmid - (d - 1) && k <= bmid + (d - 1) && bd[k] != kNotBackward && bd[k] <= x) {
        *split_x = x;
        *split_y = y;
        return true;
      }
    }
    if (bmid - d - 1 >= dmin) bd[bmid - d - 1] = kNotBackward;
    if (bmid + d + 1 <= dmax) bd[bmid + d + 1] = kNotBackward;
    for (long k = bmid - d; k <= bmid + d; k += 2) {
      if (k < dmin || k > dmax) continue;
      long up = bd[k - 1], left = bd[k + 1];  // an insertion undone from k - 1, a deletion from k + 1
      bool up_ok = up != kNotBackward && up - (k - 1) > yoff;
      bool left_ok = left != kNotBackward && left > xoff;
      if (!up_ok && !left_ok) {
        bd[k] = kNotBackward;
        continue;
      }
      long x = left_ok && (!up_ok || left - 1 < up) ? left - 1 : up;
      long y = x - k;
      while (x > xoff && y > yoff && a[x - 1] == b[y - 1]) --x, --y;
      bd[k] = static_cast<int>(x);
      if (!odd && k >= fmid - d && k <= fmid + d && fd[k] != kNotForward && x <= fd[k]) {
        *split_x = x;
        *split_y = y;
        return true;
      }
    }
  }
  return false;
}

// Aligns the region by a shortest script found within `most` steps from
// each end; false, with nothing marked, when there is none so short.
bool shortest(Aligner &al, Region r, long most) {
  strip(al, &r);
  if (r.xoff == r.xlim || r.yoff == r.ylim) {
    replace(al, r);
    return true;
  }
  long x, y;
  if (!middle_snake(al, r, most, &x, &y)) return false;
  // A stripped region's path leaves both corners, so each half is smaller;
  // and costs no more than the whole, so it is found within as many steps.
  const Region halves[2] = {{r.xoff, x, r.yoff, y}, {x, r.xlim, y, r.ylim}};
  bool smaller = (x != r.xoff || y != r.yoff) && (x != r.xlim || y != r.ylim);
  for (const Region &half : halves)
    if (!smaller || !shortest(al, half, most)) replace(al, half);
  return true;
}

// The steps a shortest script may take from each end of a region of `size`
// elements: failing costs about their square, a fraction of an instruction
// or two for each element; and 64 at the least, so that any script of 128
// words inserted and deleted is the shortest.
long most_steps(long size) {
  long root = 1;
  while ((root + 1) * (root + 1) <= size) ++root;
  return root / 2 > 64 ? root / 2 : 64;
}

bool push(Aligner &al, const Region &r) {
  if (r.xoff == r.xlim && r.yoff == r.ylim) return true;
  if (al.pending_count == al.pending_room) {
    size_t room = al.pending_room > 0 ? 2 * al.pending_room : 64;
    Region *grown = static_cast<Region *>(realloc(al.pending, room * sizeof(Region)));
    if (grown == NULL) return false;
    al.pending = grown;
    al.pending_room = room;
  }
  al.pending[al.pending_count++] = r;
  return true;
}

// Anchors the region at the elements that occur once in each of its two
// sides, in the longest run that keeps their order, and leaves the
// stretches between them pending; replaces it whole without anchors.
bool anchor(Aligner &al, const Region &r, size_t m) {
  if (al.count_a == NULL) {
    al.count_a = static_cast<uint32_t *>(calloc(al.classes, sizeof(uint32_t)));
    al.count_b = static_cast<uint32_t *>(calloc(al.classes, sizeof(uint32_t)));
    al.at_a = static_cast<uint32_t *>(malloc(al.classes * sizeof(uint32_t)));
    al.places = static_cast<size_t *>(malloc(m * sizeof(size_t)));
    al.kept = static_cast<bool *>(malloc(m));
    if (al.count_a == NULL || al.count_b == NULL || al.at_a == NULL || al.places == NULL || al.kept == NULL)
      return false;
  }
  const uint32_t *a = al.a, *b = al.b;
  for (long x = r.xoff; x < r.xlim; ++x) {
    ++al.count_a[a[x]];
    al.at_a[a[x]] = static_cast<uint32_t>(x);
  }
  for (long y = r.yoff; y < r.ylim; ++y) ++al.count_b[b[y]];
  const size_t count = static_cast<size_t>(r.ylim - r.yoff);
  for (long y = r.yoff; y < r.ylim; ++y) {
    uint32_t c = b[y];
    al.places[y - r.yoff] = al.count_a[c] == 1 && al.count_b[c] == 1 ? al.at_a[c] : kNoPlace;
    al.kept[y - r.yoff] = false;
  }
  for (long x = r.xoff; x < r.xlim; ++x) al.count_a[a[x]] = 0;
  for (long y = r.yoff; y < r.ylim; ++y) al.count_b[b[y]] = 0;
  size_t anchors = mark_increasing(al.places, count, al.kept);
  if (anchors == kNoPlace) return false;
  if (anchors == 0) {
    replace(al, r);
    return true;
  }
  long x = r.xoff, y = r.yoff;
  for (size_t j = 0; j < count; ++j) {
    if (!al.kept[j]) continue;
    long anchor_x = static_cast<long>(al.places[j]), anchor_y = r.yoff + static_cast<long>(j);
    if (!push(al, {x, anchor_x, y, anchor_y})) return false;
    x = anchor_x + 1;
    y = anchor_y + 1;
  }
  return push(al, {x, r.xlim, y, r.ylim});
}

bool run(Aligner &al, size_t n, size_t m) {
  if (!push(al, {0, static_cast<long>(n), 0, static_cast<long>(m)})) return false;
  while (al.pending_count > 0) {
    Region r = al.pending[--al.pending_count];
    if (shortest(al, r, most_steps((r.xlim - r.xoff) + (r.ylim - r.yoff)))) continue;
    strip(al, &r);
    if (!anchor(al, r, m)) return false;
  }
  return true;
}

}  // namespace

bool align_sequences(const uint32_t *a, size_t n, const uint32_t *b, size_t m, uint32_t classes,
                     bool *a_changed, bool *b_changed) {
  if (n + m > INT_MAX / 4) return false;
  Aligner al = {a,    b,    a_changed, b_changed, classes, NULL, NULL, static_cast<long>(m) + 1,
                NULL, NULL, NULL,      NULL,      NULL,    NULL, 0,    0};
  al.forward = static_cast<int *>(malloc((n + m + 3) * sizeof(int)));
  al.backward = static_cast<int *>(malloc((n + m + 3) * sizeof(int)));
  bool done = al.forward != NULL && al.backward != NULL && run(al, n, m);
  free(al.forward);
  free(al.backward);
  free(al.count_a);
  free(al.count_b);
  free(al.at_a);
  free(al.places);
  free(al.kept);
  free(al.pending);
  return done;
}
