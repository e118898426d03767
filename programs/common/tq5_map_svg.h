// Maps of the 64K address space as standalone SVG pictures, for every
// program that draws one: the words of an address range as cells in rows,
// each filled by its kind and marked, regions of words outlined, an axis of
// addresses, a legend, a heading and a line under the map. Each run of
// cells of one kind in a row is one stroke of a path, and a cell's mark is
// a pattern, so that a picture grows with its runs rather than its words:
// no map of the whole space is much over 1 MB, whatever the words.
// The picture has a light form and a dark one (prefers-color-scheme), the
// same bytes for the same map, and texts that say what it shows.
#ifndef TQ5_MAP_SVG_H
#define TQ5_MAP_SVG_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_gathered.h"

// Every address's cell is a byte, indexed by address: its fill in the low
// four bits (0 where no word is there) and its marks in the high four.
const uint32_t kMapAddresses = 0x10000;
const uint8_t kMapFill = 0x0F;

// A map with rows of this many words has room to write each word in its
// cell: a range of 256 words or fewer.
const uint32_t kMapWordsWritten = 16;

// What is drawn in each cell of a kind besides its colour, in black: so
// that no kind is told by its colour alone.
enum class MapGlyph : uint8_t { none, hatch, corner, cross, bar, plus, dot, arrow };

// A kind of cell that the map draws and the legend names. A fill colours
// the cell (each cell has one fill); a mark, without a colour, is drawn
// over the fills.
struct MapKind {
  const char *name;     // its CSS class and pattern: lower-case letters alone
  const char *legend;   // the legend's words for it
  uint8_t mask, value;  // a cell is of the kind when (cell & mask) == value
  const char *colour;   // "#RRGGBB", or null for a mark
  MapGlyph glyph;
};

// What a map shows, and the caller's texts about it. The texts are written
// into `out` as XML text (names from outside through tq5_xml.h).
struct MapPicture {
  uint32_t start = 0, stop = kMapAddresses;  // the range: start < stop <= 0x10000
  const uint8_t *cells = nullptr;            // kMapAddresses cells
  // kMapAddresses region numbers (0: none): each region's words are
  // outlined where they meet others or none; null for no outlines.
  const uint32_t *regions = nullptr;
  const char *nothing = nullptr;   // the legend's words for the range's cells with no fill
  const char *outlined = nullptr;  // the legend's words for an outline, with regions
  const MapKind *kinds = nullptr;
  int kind_count = 0;
  // Filled, before any text is written, with the number of cells of each
  // kind in the range (kind_count of them); or null.
  long *counts = nullptr;
  void *context = nullptr;
  void (*title)(void *context, Gathered &out) = nullptr;  // the heading, and the <title>
  // The <desc>, what the map shows in words, which goes on with its range
  // and rows and the caption.
  void (*description)(void *context, Gathered &out) = nullptr;
  void (*caption)(void *context, Gathered &out) = nullptr;  // the line under the map: its counts
  // In a map whose cells have room for them (rows of kMapWordsWritten),
  // each word's contents and label, written in its cell: false where the
  // cell has no word. Null for none.
  bool (*word)(void *context, uint32_t address, uint16_t *contents, const char **label) = nullptr;
};

// How a range is laid out: rows of `row_words` words (16 to 256, a power
// of two: the fewest rows of that many that a square fits), each cell
// `cell` units wide, from the row holding `start` to the row holding
// stop - 1.
struct MapGeometry {
  uint32_t row_words, cell, first, rows;  // `first`: the first row's address
};
MapGeometry map_geometry(uint32_t start, uint32_t stop);

// Writes the picture to `out`. It allocates nothing. A reader (the web
// page) finds each cell's kind without drawing it: the group of the runs
// (class "runs") has data-first (the first row's address), data-columns
// (the words of a row), data-start and data-stop (the range), and in its
// coordinates cell (x, y) spans [x, x + 1) and [y - 0.5, y + 0.5); each of
// its paths of strokes is one kind's runs, named by data-fill or
// data-mark; the legend's texts name their kinds by data-kind ("nothing"
// for the range's cells with no fill, "outline" for the regions).
void write_map_svg(Gathered &out, const MapPicture &picture);

#endif
