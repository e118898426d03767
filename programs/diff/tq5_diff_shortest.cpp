#include "tq5_diff_shortest.h"

#include <limits.h>

namespace {

// A diagonal that the search has not reached, going forward and back.
const int kNotForward = INT_MIN / 2;
const int kNotBackward = INT_MAX / 2;

// Finds (x, y), where a shortest path through the region (stripped: its
// first elements differ, and its last) meets the path's other half,
// searching at most `most` steps from each end, and the steps it took in
// *steps. False past them.
bool middle_snake(const Marked &s, ShortestSearch &search, const Region &r, long most, long *split_x,
                  long *split_y, long *steps) {
  const uint32_t *a = s.a, *b = s.b;
  const long xoff = r.xoff, xlim = r.xlim, yoff = r.yoff, ylim = r.ylim;
  const long dmin = xoff - ylim, dmax = xlim - yoff;  // the diagonals inside the region
  const long fmid = xoff - yoff, bmid = xlim - ylim;  // where each search starts
  const bool odd = ((bmid - fmid) & 1) != 0;
  int *fd = search.forward.data() + search.offset, *bd = search.backward.data() + search.offset;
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
        *steps = d;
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
        *steps = d;
        return true;
      }
    }
  }
  return false;
}

// A diagonal that the search going forward alone has not reached.
const int kNotReached = -1;

// Where step d on its i-th diagonal (k = 2i - d) starts, from the reaches of
// step d - 1 in `before`, in a region of n and m elements: from diagonal
// k - 1 (a deletion: *deletion set) or k + 1 (an insertion); kNotReached
// when neither reaches it.
inline long step_start(const int *before, long d, long i, long n, long m, bool *deletion) {
  const long k = 2 * i - d;
  const long right = i >= 1 ? before[i - 1] : kNotReached, down = i < d ? before[i] : kNotReached;
  const bool right_ok = right != kNotReached && right < n;
  const bool down_ok = down != kNotReached && down - (k + 1) < m;
  *deletion = right_ok && (!down_ok || right + 1 > down);
  return *deletion ? right + 1 : down_ok ? down : kNotReached;
}

// Marks the script of a stripped region found going forward alone within
// `most` steps (at most kTracedSteps), the reach of each step on each of its
// diagonals kept; false, with nothing marked, when there is none so short.
bool mark_traced(const Marked &s, ShortestSearch &search, const Region &r, long most) {
  const uint32_t *a = s.a + r.xoff, *b = s.b + r.yoff;
  const long n = r.xlim - r.xoff, m = r.ylim - r.yoff;
  long d = 0;
  for (bool found = false; !found; ++d) {
    if (d > most) return false;
    int *reach = search.traced.data() + d * (d + 1) / 2;
    const int *before = search.traced.data() + (d - 1) * d / 2;
    for (long i = 0; i <= d; ++i) {
      bool deletion;
      long x = d == 0 ? 0 : step_start(before, d, i, n, m, &deletion);
      reach[i] = kNotReached;
      if (x == kNotReached) continue;
      long y = x - (2 * i - d);
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      reach[i] = static_cast<int>(x);
      found = found || (x == n && y == m);
    }
  }
  // Back from the end, a step at a time.
  for (long step = d - 1, i = (n - m + step) / 2; step > 0; --step) {
    const int *before = search.traced.data() + (step - 1) * step / 2;
    bool deletion;
    const long x = step_start(before, step, i, n, m, &deletion);
    if (deletion) {
      s.a_changed[r.xoff + x - 1] = true;
      --i;  // diagonal k - 1 is the i - 1-th of step - 1
    } else {
      s.b_changed[r.yoff + x - (2 * i - step + 1)] = true;
    }
  }
  return true;
}

}  // namespace

bool ShortestSearch::begin(size_t n, size_t m) {
  if (n + m > INT_MAX / 4) return false;
  offset = static_cast<long>(m) + 1;
  // No script is longer than both sequences.
  const size_t most = n + m < static_cast<size_t>(kTracedSteps) ? n + m : static_cast<size_t>(kTracedSteps);
  return forward.resize(n + m + 3) && backward.resize(n + m + 3) &&
         traced.resize((most + 1) * (most + 2) / 2);
}

bool mark_shortest(const Marked &s, ShortestSearch &search, Region r, long most) {
  strip(s, &r);
  if (r.empty_side()) {
    replace(s, r);
    return true;
  }
  if (most <= kTracedSteps) return mark_traced(s, search, r, most);
  long x, y, d;
  if (!middle_snake(s, search, r, (most + 1) / 2, &x, &y, &d)) return false;
  // A stripped region's path leaves both corners, so each half is smaller;
  // each takes at most d steps.
  const Region halves[2] = {{r.xoff, x, r.yoff, y}, {x, r.xlim, y, r.ylim}};
  bool smaller = (x != r.xoff || y != r.yoff) && (x != r.xlim || y != r.ylim);
  for (const Region &half : halves)
    if (!smaller || !mark_shortest(s, search, half, d)) replace(s, half);
  return true;
}
