// What the parts of an alignment share: the two sequences of class numbers
// with the marks being set (an element of `a` deleted, one of `b`
// inserted), and a region of them still to align.
#ifndef TQ5_DIFF_REGION_H
#define TQ5_DIFF_REGION_H

#include <stdint.h>

struct Marked {
  const uint32_t *a, *b;
  bool *a_changed, *b_changed;
};

// The elements a[xoff..xlim) and b[yoff..ylim).
struct Region {
  long xoff, xlim, yoff, ylim;
  long size() const { return (xlim - xoff) + (ylim - yoff); }
  bool empty_side() const { return xoff == xlim || yoff == ylim; }
};

// Takes the equal elements at the start and at the end off the region.
inline void strip(const Marked &s, Region *r) {
  while (r->xoff < r->xlim && r->yoff < r->ylim && s.a[r->xoff] == s.b[r->yoff]) ++r->xoff, ++r->yoff;
  while (r->xoff < r->xlim && r->yoff < r->ylim && s.a[r->xlim - 1] == s.b[r->ylim - 1]) --r->xlim, --r->ylim;
}

// Marks every element of the region deleted or inserted.
inline void replace(const Marked &s, const Region &r) {
  for (long x = r.xoff; x < r.xlim; ++x) s.a_changed[x] = true;
  for (long y = r.yoff; y < r.ylim; ++y) s.b_changed[y] = true;
}

// Clears the region's marks.
inline void unmark(const Marked &s, const Region &r) {
  for (long x = r.xoff; x < r.xlim; ++x) s.a_changed[x] = false;
  for (long y = r.yoff; y < r.ylim; ++y) s.b_changed[y] = false;
}

#endif
