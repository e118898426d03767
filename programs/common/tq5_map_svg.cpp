#include "tq5_map_svg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tq5_digits.h"
#include "tq5_xml.h"

namespace {

// The picture's frame, in its units (pixels at 100%): the grid is 1024
// wide whatever the rows hold.
const uint32_t kGridWidth = 1024, kLeft = 64, kTop = 72, kRight = 24;
// The heading's baseline, above the grid.
const uint32_t kHeadingBaseline = 28;
const uint32_t kLegendColumns = 4, kLegendWidth = 256, kLegendRow = 24;
// The characters of a label that its cell shows.
const size_t kLabelShown = 9;

// An address in four hex digits (five for 0x10000).
void put_address(Gathered &out, uint32_t address) { out.done(put_hex(out.room(), address, 4)); }

// ` NAME="VALUE"` for a number.
void put_attribute(Gathered &out, const char *name, long value) {
  out.write(" ");
  gather_text(out, name);
  out.write("=\"");
  gather_number(out, value);
  out.write("\"");
}

// ` transform="translate(X Y) scale(S)"`.
void put_transform(Gathered &out, uint32_t x, uint32_t y, uint32_t scale) {
  out.write(" transform=\"translate(");
  gather_number(out, x);
  out.write(" ");
  gather_number(out, y);
  out.write(") scale(");
  gather_number(out, scale);
  out.write(")\"");
}

// The end of the run of cells equal to row[at] in row[at, end), looked at
// eight at a time.
size_t run_end(const uint8_t *row, size_t at, size_t end) {
  const uint64_t same = 0x0101010101010101ull * row[at];
  size_t i = at + 1;
  for (; i + 8 <= end; i += 8) {
    uint64_t eight;
    memcpy(&eight, row + i, 8);
    if (uint64_t differ = eight ^ same) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      return i + (static_cast<size_t>(__builtin_clzll(differ)) >> 3);
#else
      return i + (static_cast<size_t>(__builtin_ctzll(differ)) >> 3);
#endif
    }
  }
  while (i < end && row[i] == row[at]) ++i;
  return i;
}

// Straight strokes of a path in cells, each from where the last ended by a
// relative move ("m3 0h5"), the first by an absolute one. The element is
// begun with `head` at the first stroke, so that no stroke writes none.
struct Pen {
  Gathered *out;
  const char *head;
  long x = 0, y = 0;
  bool begun = false;

  void stroke(long from_x, long from_y, long length, bool across) {
    if (!begun) gather_text(*out, head);
    char *at = out->room();
    *at++ = begun ? 'm' : 'M';
    at = put_signed_decimal(at, begun ? from_x - x : from_x);
    *at++ = ' ';
    at = put_signed_decimal(at, begun ? from_y - y : from_y);
    *at++ = across ? 'h' : 'v';
    out->done(put_decimal(at, static_cast<unsigned long>(length)));
    x = across ? from_x + length : from_x;
    y = across ? from_y : from_y + length;
    begun = true;
  }
  void end() {
    if (begun) out->write("\"/>\n");
  }
};

// The rows shown: the picture's own cells and regions where a row is in
// the range whole, copies with 0 outside it for a first or last row that
// is not; and what the outlines need as they go down the rows.
struct Grid {
  static const uint32_t kMost = 256;  // words in a row
  MapGeometry geometry;
  const MapPicture *picture;
  uint8_t cells[2][kMost];
  uint32_t regions[2][kMost];
  uint32_t zero_row[kMost];      // no region: above the first row and below the last
  long opened[kMost + 1];        // for each column line, the row where its stroke began, or -1
  uint32_t lines[2][kMost + 1];  // the column lines of a row's outline, and of the row before
  // Of each row, the bits that some of its cells have and those every one
  // has: what tells at once that a kind is in none of them or in all.
  uint8_t some[kMost + 1], every[kMost + 1];

  explicit Grid(const MapPicture &shown) : geometry(map_geometry(shown.start, shown.stop)), picture(&shown) {
    memset(zero_row, 0, sizeof zero_row);
    const uint32_t last = geometry.first + (geometry.rows - 1) * geometry.row_words;
    // The first row's copy, then the last's (the same row when there is one).
    for (int end = 0; end < 2; ++end) {
      const uint32_t row_start = end == 0 ? geometry.first : last;
      for (uint32_t c = 0; c < geometry.row_words; ++c) {
        const uint32_t address = row_start + c;
        const bool in = address >= shown.start && address < shown.stop;
        cells[end][c] = in ? shown.cells[address] : 0;
        regions[end][c] = in && shown.regions != NULL ? shown.regions[address] : 0;
      }
    }
    for (uint32_t r = 0; r < geometry.rows; ++r) {
      const uint8_t *cells_of_row = row(r);
      uint64_t any = 0, all = ~0ull;
      for (uint32_t c = 0; c < geometry.row_words; c += 8) {
        uint64_t eight;
        memcpy(&eight, cells_of_row + c, 8);
        any |= eight;
        all &= eight;
      }
      some[r] = every[r] = 0;
      for (int byte = 0; byte < 8; ++byte) {
        some[r] = static_cast<uint8_t>(some[r] | (any >> (8 * byte)));
        every[r] = static_cast<uint8_t>(byte == 0 ? all : every[r] & (all >> (8 * byte)));
      }
    }
  }
  // Whether row `r` holds cells of `kind`: none, some or every one.
  enum Holds { none, some_cells, every_cell };
  Holds holds(uint32_t r, const MapKind &kind) const {
    if ((every[r] & kind.mask) == kind.value && (some[r] & kind.mask) == kind.value) return every_cell;
    if ((some[r] & kind.value) != kind.value) return none;
    return some_cells;
  }
  // Which copy row `r` is, or -1 for none: the range holds it whole.
  int copy(uint32_t r) const {
    if (r == geometry.rows - 1 && picture->stop < geometry.first + geometry.rows * geometry.row_words)
      return 1;
    if (r == 0 && picture->start > geometry.first) return 0;
    return -1;
  }
  const uint8_t *row(uint32_t r) const {
    const int which = copy(r);
    return which >= 0 ? cells[which] : picture->cells + geometry.first + r * geometry.row_words;
  }
  const uint32_t *region_row(long r) const {
    if (r < 0 || r >= static_cast<long>(geometry.rows)) return zero_row;
    const int which = copy(static_cast<uint32_t>(r));
    return which >= 0 ? regions[which] : picture->regions + geometry.first + r * geometry.row_words;
  }
};

// The start of a path of a kind's cells, as far as its data: its colour's
// class, or its pattern (the legend's own, for a swatch), as the paint of
// its strokes. The cells' own path also names its kind, as a fill or a
// mark (data-fill, data-mark), for a reader that finds the cell under a
// point.
const char *paint_head(const MapKind &kind, bool swatch, char *head, size_t size) {
  char named[48] = "";
  if (!swatch)
    snprintf(named, sizeof named, " data-%s=\"%s\"", kind.colour == NULL ? "mark" : "fill", kind.name);
  if (kind.glyph == MapGlyph::none)
    snprintf(head, size, "<path%s class=\"%s\" d=\"", named, kind.name);
  else
    snprintf(head, size, "<path%s stroke=\"url(#tq5-map-%s%s)\" d=\"", named, swatch ? "key-" : "",
             kind.name);
  return head;
}

// The runs of a kind's cells: a path, unless it has none.
void draw_runs(Gathered &out, const Grid &grid, const MapKind &kind) {
  const uint32_t width = grid.geometry.row_words;
  char head[128];
  Pen pen = {&out, paint_head(kind, false, head, sizeof head)};
  for (uint32_t r = 0; r < grid.geometry.rows; ++r) {
    const Grid::Holds holds = grid.holds(r, kind);
    if (holds != Grid::some_cells) {
      if (holds == Grid::every_cell) pen.stroke(0, r, width, true);
      continue;
    }
    const uint8_t *row = grid.row(r);
    long open = -1;
    for (size_t at = 0; at < width;) {
      const size_t end = run_end(row, at, width);
      const bool in = (row[at] & kind.mask) == kind.value;
      if (in && open < 0) open = static_cast<long>(at);
      if (!in && open >= 0) {
        pen.stroke(open, r, static_cast<long>(at) - open, true);
        open = -1;
      }
      at = end;
    }
    if (open >= 0) pen.stroke(open, r, static_cast<long>(width) - open, true);
  }
  pen.end();
}

// The cells of each kind in the range.
void count_cells(const Grid &grid, long *counts) {
  const MapPicture &picture = *grid.picture;
  const uint32_t width = grid.geometry.row_words;
  for (int i = 0; i < picture.kind_count; ++i) {
    const MapKind &kind = picture.kinds[i];
    counts[i] = 0;
    for (uint32_t r = 0; r < grid.geometry.rows; ++r) {
      const Grid::Holds holds = grid.holds(r, kind);
      if (holds != Grid::some_cells) {
        counts[i] += holds == Grid::every_cell ? width : 0;
        continue;
      }
      const uint8_t *row = grid.row(r);
      for (size_t at = 0; at < width;) {
        const size_t end = run_end(row, at, width);
        if ((row[at] & kind.mask) == kind.value) counts[i] += static_cast<long>(end - at);
        at = end;
      }
    }
  }
}

// The column lines of row `r` where its words change region (or begin or
// end one), ascending, into `lines`; returns how many.
uint32_t column_lines(const Grid &grid, uint32_t r, uint32_t *lines) {
  const uint32_t width = grid.geometry.row_words;
  const uint32_t *row = grid.region_row(r);
  uint32_t count = 0;
  if (row[0] != 0) lines[count++] = 0;
  if (memcmp(row, row + 1, (width - 1) * sizeof(uint32_t)) != 0)
    for (uint32_t x = 1; x < width; ++x)
      if (row[x - 1] != row[x]) lines[count++] = x;
  if (row[width - 1] != 0) lines[count++] = width;
  return count;
}

// The outlines: where two neighbouring words are of other regions, or one
// is of a region and the other of none, a stroke between them; strokes
// along one line that meet are one.
void draw_outlines(Gathered &out, Grid &grid) {
  const MapGeometry &g = grid.geometry;
  Pen pen = {&out, "<path class=\"outline\" d=\""};
  // Along the rows: between row y - 1 and row y.
  for (long y = 0; y <= static_cast<long>(g.rows); ++y) {
    const uint32_t *above = grid.region_row(y - 1), *below = grid.region_row(y);
    if (memcmp(above, below, g.row_words * sizeof(uint32_t)) == 0) continue;
    for (uint32_t x = 0; x < g.row_words;) {
      if (above[x] == below[x]) {
        ++x;
        continue;
      }
      uint32_t end = x + 1;
      while (end < g.row_words && above[end] != below[end]) ++end;
      pen.stroke(x, y, end - x, true);
      x = end;
    }
  }
  // Down the columns: each line's stroke runs while the rows keep it.
  uint32_t *before = grid.lines[0], *now = grid.lines[1];
  uint32_t before_count = 0;
  for (uint32_t x = 0; x <= g.row_words; ++x) grid.opened[x] = -1;
  for (uint32_t y = 0; y <= g.rows; ++y) {
    const uint32_t count = y < g.rows ? column_lines(grid, y, now) : 0;
    uint32_t i = 0, j = 0;
    while (i < before_count || j < count) {
      if (j == count || (i < before_count && before[i] < now[j])) {
        const uint32_t x = before[i++];
        pen.stroke(x, grid.opened[x], static_cast<long>(y) - grid.opened[x], false);
        grid.opened[x] = -1;
      } else if (i == before_count || now[j] < before[i]) {
        grid.opened[now[j++]] = y;
      } else {
        ++i, ++j;
      }
    }
    uint32_t *swap = before;
    before = now;
    now = swap;
    before_count = count;
  }
  pen.end();
}

// What each glyph draws in a cell of one unit, in black; in `large` cells
// (where the cell's word is written) a corner leaves the word room.
const char *glyph_shape(MapGlyph glyph, bool large) {
  switch (glyph) {
    case MapGlyph::hatch:
      return "<path class=\"ink\" d=\"M0 1L1 0M-.5 .5L.5 -.5M.5 1.5L1.5 .5\"/>";
    case MapGlyph::corner:
      return large ? "<path class=\"inked\" d=\"M0 0H.25L0 .25Z\"/>"
                   : "<path class=\"inked\" d=\"M0 0H.5L0 .5Z\"/>";
    case MapGlyph::cross:
      return "<path class=\"ink\" d=\"M.25 .25L.75 .75M.75 .25L.25 .75\"/>";
    case MapGlyph::bar:
      return "<path class=\"ink\" d=\"M.2 .5H.8\"/>";
    case MapGlyph::plus:
      return "<path class=\"ink\" d=\"M.5 .2V.8M.2 .5H.8\"/>";
    case MapGlyph::dot:
      return "<circle class=\"inked\" cx=\".5\" cy=\".5\" r=\".18\"/>";
    case MapGlyph::arrow:
      return "<path class=\"ink\" d=\"M.18 .5H.78M.55 .28L.8 .5L.55 .72\"/>";
    case MapGlyph::none:
      break;
  }
  return "";
}

const char kStyle[] =
    ".page{fill:#fff}"
    "text{font:12px \"DejaVu Sans\",Verdana,sans-serif;fill:#1a1a1a}"
    ".heading{font-size:16px;font-weight:bold}"
    ".axis{font-family:\"DejaVu Sans Mono\",monospace;font-size:11px}"
    ".rows{text-anchor:end}"
    ".runs path{fill:none;stroke-width:1}.runs rect{stroke:none}"
    ".rule{fill:none;stroke:#8a8a8a;stroke-width:.5px}"
    ".outline{fill:none;stroke:#000;stroke-width:1.5px;vector-effect:non-scaling-stroke}"
    ".swatch{fill:none;stroke:#6a6a6a;stroke-width:1px;vector-effect:non-scaling-stroke}"
    ".ink{fill:none;stroke:#000;stroke-width:.13}"
    ".inked{fill:#000}"
    ".word{font-family:\"DejaVu Sans Mono\",monospace;font-size:15px;fill:#000}"
    ".label{font-size:11px;fill:#000}"
    ".nothing{fill:#ebebeb;stroke:#ebebeb}"
    ".under{fill:#c4c4c4;stroke:#c4c4c4}\n";
const char kDarkStyle[] =
    "@media (prefers-color-scheme:dark){"
    ".page{fill:#1b1b1b}text{fill:#ececec}.rule{stroke:#9a9a9a}.swatch{stroke:#b0b0b0}"
    ".nothing{fill:#3d3d3d;stroke:#3d3d3d}}\n";

void put_style(Gathered &out, const MapPicture &picture) {
  out.write("<style>\n");
  out.write(kStyle);
  for (int i = 0; i < picture.kind_count; ++i) {
    const MapKind &kind = picture.kinds[i];
    if (kind.colour == NULL) continue;
    out.write(".");
    gather_text(out, kind.name);
    out.write("{fill:");
    gather_text(out, kind.colour);
    out.write(";stroke:");
    gather_text(out, kind.colour);
    out.write("}\n");
  }
  out.write(kDarkStyle);
  out.write("</style>\n");
}

// A pattern for each kind with a glyph: a cell of its colour (none for a
// mark) with its glyph, tiling the rows' cells, or the legend's swatches
// (`swatch`, whose glyphs are never moved aside for a word).
void put_patterns(Gathered &out, const MapPicture &picture, bool large, bool swatch) {
  for (int i = 0; i < picture.kind_count; ++i) {
    const MapKind &kind = picture.kinds[i];
    if (kind.glyph == MapGlyph::none) continue;
    gather_text(out, swatch ? "<pattern id=\"tq5-map-key-" : "<pattern id=\"tq5-map-");
    gather_text(out, kind.name);
    out.write("\" width=\"1\" height=\"1\" y=\".5\" patternUnits=\"userSpaceOnUse\">");
    if (kind.colour != NULL) {
      out.write("<rect class=\"");
      gather_text(out, kind.name);
      out.write("\" width=\"1\" height=\"1\"/>");
    }
    // In large cells a glyph that is not a corner or a hatch goes in the
    // top right corner, clear of the word written there.
    const bool cornered = large && kind.glyph != MapGlyph::hatch && kind.glyph != MapGlyph::corner;
    if (cornered) out.write("<g transform=\"translate(.7 .04) scale(.28)\">");
    gather_text(out, glyph_shape(kind.glyph, large));
    if (cornered) out.write("</g>");
    out.write("</pattern>\n");
  }
}

// The range's cells, under every fill: the rows it fills whole as one
// rectangle, the rows it fills in part a stroke each.
void draw_range(Gathered &out, const MapPicture &picture, const MapGeometry &g) {
  const uint32_t whole_from = (picture.start - g.first + g.row_words - 1) / g.row_words,
                 whole_to = (picture.stop - g.first) / g.row_words;
  if (whole_from < whole_to) {
    // The rows' strokes are centred on them: the rectangle begins half a row up.
    out.write("<rect class=\"nothing\" y=\"");
    if (whole_from > 0) gather_number(out, whole_from - 1);
    gather_text(out, whole_from > 0 ? ".5\" width=\"" : "-.5\" width=\"");
    gather_number(out, g.row_words);
    out.write("\" height=\"");
    gather_number(out, whole_to - whole_from);
    out.write("\"/>\n");
  }
  Pen pen = {&out, "<path class=\"nothing\" d=\""};
  for (uint32_t r = 0; r < g.rows; ++r) {
    if (r >= whole_from && r < whole_to) continue;
    const uint32_t row_start = g.first + r * g.row_words;
    const uint32_t from = picture.start > row_start ? picture.start - row_start : 0;
    const uint32_t to = picture.stop < row_start + g.row_words ? picture.stop - row_start : g.row_words;
    pen.stroke(from, r, to - from, true);
  }
  pen.end();
}

// Whether row `r` has its address at the left: every sixteenth of a
// square (0x1000 in the whole space), and the first.
bool row_named(const MapGeometry &g, uint32_t r) {
  const uint32_t step = g.row_words / 16 * g.row_words;
  return r == 0 || (g.first + r * g.row_words) % step == 0;
}

// The addresses at the rows' left, each with a rule across, and the
// columns' offsets above.
void draw_axis(Gathered &out, const MapGeometry &g) {
  out.write("<g class=\"axis\">\n<g class=\"rows\">\n");
  for (uint32_t r = 0; r < g.rows; ++r) {
    if (!row_named(g, r)) continue;
    out.write("<text");
    put_attribute(out, "x", kLeft - 8);
    put_attribute(out, "y", kTop + r * g.cell + 4);
    out.write(">");
    put_address(out, g.first + r * g.row_words);
    out.write("</text>\n");
  }
  out.write("</g>\n");
  Pen rules = {&out, "<path class=\"rule\" d=\""};
  for (uint32_t r = 0; r < g.rows; ++r)
    if (row_named(g, r)) rules.stroke(kLeft - 4, kTop + r * g.cell, kGridWidth + 4, true);
  rules.end();
  const uint32_t step_columns = g.row_words / 4;
  for (uint32_t c = 0; c < g.row_words; c += step_columns) {
    out.write("<text");
    put_attribute(out, "x", kLeft + c * g.cell);
    put_attribute(out, "y", kTop - 8);
    out.write(">+");
    out.done(put_hex(out.room(), c, 1));
    out.write("</text>\n");
  }
  out.write("</g>\n");
}

// One entry of the legend: a swatch of the kind's paint (over the fill of
// a labelled word, for a mark) and its words, which name the kind (or
// "nothing", or "outline") for a reader of the picture.
void draw_legend_entry(Gathered &out, uint32_t index, const MapKind *kind, const char *words, bool outline,
                       uint32_t top) {
  const uint32_t x = kLeft + (index % kLegendColumns) * kLegendWidth,
                 y = top + (index / kLegendColumns) * kLegendRow;
  out.write("<g");
  put_transform(out, x, y, 16);
  out.write(">");
  if (outline) {
    out.write("<path class=\"nothing\" d=\"M0 0h1\"/><path class=\"outline\" d=\"M0 -.5h1v1h-1z\"/>");
  } else {
    if (kind == NULL) {
      out.write("<path class=\"nothing\" d=\"M0 0h1\"/>");
    } else {
      if (kind->colour == NULL) out.write("<path class=\"under\" d=\"M0 0h1\"/>");
      char head[96];
      gather_text(out, paint_head(*kind, true, head, sizeof head));
      out.write("M0 0h1\"/>");
    }
    out.write("<path class=\"swatch\" d=\"M0 -.5h1v1h-1z\"/>");
  }
  out.write("</g><text");
  put_attribute(out, "x", x + 24);
  put_attribute(out, "y", y + 4);
  out.write(" data-kind=\"");
  gather_text(out, outline ? "outline" : kind == NULL ? "nothing" : kind->name);
  out.write("\">");
  gather_text(out, words);
  out.write("</text>\n");
}

// Each word's contents and label in its cell, where cells have room.
void draw_words(Gathered &out, const MapPicture &picture, const MapGeometry &g) {
  out.write("<g class=\"words\">\n");
  for (uint32_t address = picture.start; address < picture.stop; ++address) {
    uint16_t contents;
    const char *label;
    if ((picture.cells[address] & kMapFill) == 0 ||
        !picture.word(picture.context, address, &contents, &label))
      continue;
    const uint32_t at = address - g.first, x = kLeft + at % g.row_words * g.cell + 5,
                   y = kTop + at / g.row_words * g.cell;
    out.write("<text class=\"word\"");
    put_attribute(out, "x", x);
    put_attribute(out, "y", y + 34);
    out.write(">");
    out.done(put_hex4(out.room(), contents));
    out.write("</text>");
    if (label != NULL) {
      out.write("<text class=\"label\"");
      put_attribute(out, "x", x);
      put_attribute(out, "y", y + 52);
      out.write(">");
      write_xml_text_cut(out, label, strlen(label), kLabelShown);
      out.write("</text>");
    }
    out.write("\n");
  }
  out.write("</g>\n");
}

// Where the legend and the caption go, and the picture's size.
struct Frame {
  uint32_t entries, legend, caption, width, height;
};

Frame frame_of(const MapPicture &picture, const MapGeometry &g) {
  Frame frame;
  frame.entries = static_cast<uint32_t>(picture.kind_count) + 1 + (picture.regions != NULL);
  frame.legend = kTop + g.rows * g.cell + 28;
  frame.caption = frame.legend + (frame.entries + kLegendColumns - 1) / kLegendColumns * kLegendRow + 12;
  frame.width = kLeft + kGridWidth + kRight;
  frame.height = frame.caption + 16;
  return frame;
}

// The picture's element, its title and description (which goes on with
// the range, its rows and the caption), its style and patterns, its page
// and its heading.
void write_head(Gathered &out, const MapPicture &picture, const MapGeometry &g, const Frame &frame) {
  out.write("<svg xmlns=\"http://www.w3.org/2000/svg\"");
  put_attribute(out, "width", frame.width);
  put_attribute(out, "height", frame.height);
  out.write(" viewBox=\"0 0 ");
  gather_number(out, frame.width);
  out.write(" ");
  gather_number(out, frame.height);
  out.write("\" role=\"img\" aria-labelledby=\"tq5-map-title tq5-map-desc\">\n<title id=\"tq5-map-title\">");
  picture.title(picture.context, out);
  out.write("</title>\n<desc id=\"tq5-map-desc\">");
  picture.description(picture.context, out);
  out.write(" The addresses ");
  put_address(out, picture.start);
  out.write(" to ");
  put_address(out, picture.stop - 1);
  out.write(", in ");
  gather_number(out, g.rows);
  gather_text(out, g.rows == 1 ? " row of " : " rows of ");
  gather_number(out, g.row_words);
  out.write(" words; ");
  picture.caption(picture.context, out);
  out.write(".</desc>\n");
  put_style(out, picture);
  out.write("<defs>\n");
  put_patterns(out, picture, g.row_words == kMapWordsWritten, false);
  put_patterns(out, picture, false, true);
  out.write("</defs>\n<rect class=\"page\"");
  put_attribute(out, "width", frame.width);
  put_attribute(out, "height", frame.height);
  out.write("/>\n<text class=\"heading\"");
  put_attribute(out, "x", kLeft);
  put_attribute(out, "y", kHeadingBaseline);
  out.write(">");
  picture.title(picture.context, out);
  out.write("</text>\n");
}

// The legend: the range's cells with no fill, each kind, and the outlines.
void draw_legend(Gathered &out, const MapPicture &picture, const Frame &frame) {
  out.write("<g class=\"legend\">\n");
  draw_legend_entry(out, 0, NULL, picture.nothing, false, frame.legend);
  for (int i = 0; i < picture.kind_count; ++i)
    draw_legend_entry(out, static_cast<uint32_t>(i) + 1, &picture.kinds[i], picture.kinds[i].legend, false,
                      frame.legend);
  if (picture.regions != NULL)
    draw_legend_entry(out, frame.entries - 1, NULL, picture.outlined, true, frame.legend);
  out.write("</g>\n");
}

}  // namespace

MapGeometry map_geometry(uint32_t start, uint32_t stop) {
  MapGeometry g;
  g.row_words = kMapWordsWritten;
  while (g.row_words < 256 && g.row_words * g.row_words < stop - start) g.row_words *= 2;
  g.cell = kGridWidth / g.row_words;
  g.first = start & ~(g.row_words - 1);
  g.rows = (stop - 1 - g.first) / g.row_words + 1;
  return g;
}

void write_map_svg(Gathered &out, const MapPicture &picture) {
  Grid grid(picture);
  const MapGeometry &g = grid.geometry;
  if (picture.counts != NULL) count_cells(grid, picture.counts);
  const Frame frame = frame_of(picture, g);
  write_head(out, picture, g, frame);
  // The cells' fills first, then the marks over them, their strokes centred
  // on the rows.
  // The group of the runs says where its cells' addresses begin, so that
  // a reader finds the word under a point from its coordinates alone.
  out.write("<g class=\"runs\"");
  put_attribute(out, "data-first", g.first);
  put_attribute(out, "data-columns", g.row_words);
  put_attribute(out, "data-start", picture.start);
  put_attribute(out, "data-stop", picture.stop);
  put_transform(out, kLeft, kTop + g.cell / 2, g.cell);
  out.write(">\n");
  draw_range(out, picture, g);
  for (int mark = 0; mark < 2; ++mark)
    for (int i = 0; i < picture.kind_count; ++i)
      if ((picture.kinds[i].colour == NULL) == (mark == 1)) draw_runs(out, grid, picture.kinds[i]);
  out.write("</g>\n");
  if (picture.regions != NULL) {
    out.write("<g");
    put_transform(out, kLeft, kTop, g.cell);
    out.write(">\n");
    draw_outlines(out, grid);
    out.write("</g>\n");
  }
  draw_axis(out, g);
  if (g.row_words == kMapWordsWritten && picture.word != NULL) draw_words(out, picture, g);
  draw_legend(out, picture, frame);
  out.write("<text");
  put_attribute(out, "x", kLeft);
  put_attribute(out, "y", frame.caption);
  out.write(">");
  picture.caption(picture.context, out);
  out.write("</text>\n</svg>\n");
}
