#include "tq5_diff_slide.h"

namespace {

bool kept_pair(const AlignedSide &r, size_t x, const AlignedSide &o, size_t y) {
  return x < r.count && y < o.count && !r.changed[x] && !o.changed[y];
}

long in_place(const AlignedSide &r, size_t x, const AlignedSide &o, size_t y) {
  return r.rows[x]->address == o.rows[y]->address;
}

// The run r[p, p + length) is deleted (or inserted), and the pairs after it
// begin at r[p + length] and o[q]; `whole` when it is all of its stretch.
// Moves it to its best place, and sets *r_next and *o_next past it.
void slide_run(const AlignedSide &r, const AlignedSide &o, size_t p, size_t length, size_t q, bool whole,
               size_t *r_next, size_t *o_next) {
  long best = 0, gain = 0, best_by = 0;
  // Back, a pair at a time: r[p - t] gives its partner o[q - t] to the
  // equal r[p + length - t], while a pair stays before the run (or it is
  // at the start of both).
  for (size_t t = 1; whole && t <= p && t <= q; ++t) {
    const size_t taker = p + length - t, giver = p - t, partner = q - t;
    if (!kept_pair(r, giver, o, partner) || r.classes[taker] != r.classes[giver]) break;
    if (!(giver == 0 && partner == 0) && !kept_pair(r, giver - 1, o, partner - 1)) break;
    gain += in_place(r, taker, o, partner) - in_place(r, giver, o, partner);
    if (gain > best) best = gain, best_by = -static_cast<long>(t);
  }
  // On: r[p + length + t - 1] gives o[q + t - 1] to the equal r[p + t - 1],
  // while a pair stays after the run (or it is at the end of both).
  gain = 0;
  for (size_t t = 1;; ++t) {
    const size_t taker = p + t - 1, giver = p + length + t - 1, partner = q + t - 1;
    if (!kept_pair(r, giver, o, partner) || r.classes[taker] != r.classes[giver]) break;
    if (!(giver + 1 == r.count && partner + 1 == o.count) && !kept_pair(r, giver + 1, o, partner + 1)) break;
    gain += in_place(r, taker, o, partner) - in_place(r, giver, o, partner);
    if (gain >= best) best = gain, best_by = static_cast<long>(t);
  }
  for (long t = 0; t < best_by; ++t) {
    r.changed[p + t] = false;
    r.changed[p + length + t] = true;
  }
  for (long t = 0; t < -best_by; ++t) {
    r.changed[p - 1 - t] = true;
    r.changed[p + length - 1 - t] = false;
  }
  *r_next = p + length + best_by;
  *o_next = q + best_by;
}

// Whether the run r[p, p + length) has an equal word to go on past (or,
// `whole`, back past): most runs have none.
inline bool may_slide(const AlignedSide &r, size_t p, size_t length, bool whole) {
  const bool on = p + length < r.count && r.classes[p] == r.classes[p + length];
  return on || (whole && p > 0 && r.classes[p + length - 1] == r.classes[p - 1]);
}

}  // namespace

void keep_in_place(const AlignedSide &old_side, const AlignedSide &new_side) {
  const AlignedSide &a = old_side, &b = new_side;
  size_t i = 0, j = 0;
  while (i < a.count || j < b.count) {
    if (kept_pair(a, i, b, j)) {
      ++i, ++j;
      continue;
    }
    size_t i_end = i, j_end = j;
    while (i_end < a.count && a.changed[i_end]) ++i_end;
    while (j_end < b.count && b.changed[j_end]) ++j_end;
    const size_t deleted = i_end - i, inserted = j_end - j;
    if (deleted > inserted && may_slide(a, i + inserted, deleted - inserted, inserted == 0))
      slide_run(a, b, i + inserted, deleted - inserted, j_end, inserted == 0, &i_end, &j_end);
    else if (inserted > deleted && may_slide(b, j + deleted, inserted - deleted, deleted == 0))
      slide_run(b, a, j + deleted, inserted - deleted, i_end, deleted == 0, &j_end, &i_end);
    i = i_end;
    j = j_end;
  }
}
