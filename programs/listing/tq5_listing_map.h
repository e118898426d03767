// The map of a memory, tq5_listing --format=svg: every word of the address
// range a cell, coloured by the kind of section that loaded it last (code,
// data, or none), marked where a symbol labels it and where more than one
// section loaded it, and each section's words outlined, as the map engine
// of tq5_map_svg.h draws them. It is gathered from the pieces of the files
// as they are read, and drawn from them and the memory's labels; a caller
// that kept the pieces (the Python package) gives them to map_piece in the
// order they were read.
#ifndef TQ5_LISTING_MAP_H
#define TQ5_LISTING_MAP_H

#include <stdint.h>
#include <stdio.h>

#include "tq5_buffer.h"
#include "tq5_hash.h"
#include "tq5_loader.h"
#include "tq5_object_loading.h"

struct MemoryMap {
  Buffer<uint8_t> cells;       // by address: the kind of the last section, whether more loaded it, its label
  Buffer<uint32_t> sections;   // by address: the last section's number, from 1 in reading order (0: none)
  uint32_t section_count = 0;  // code and data sections read
};

// The cells' kinds: the fill, and the marks that go over it.
const uint8_t kMapCode = 1, kMapData = 2, kMapOverlap = 0x10, kMapLabelled = 0x20;

// Makes a new `map` empty; false when out of memory.
bool begin_memory_map(MemoryMap *map);

// One piece of a file, in the order the loader read them: a code or data
// section's words go into the map, the rest leave it as it was.
void map_piece(MemoryMap *map, const tq5_section *section);

// The watcher that gives each piece of the files read to the map.
ObjectWatcher memory_map_watcher(MemoryMap *map);

// What the picture is of: the range and the files, by the names the
// messages give them.
struct MemoryMapView {
  uint32_t start = 0, stop = 0x10000;
  const char *const *files = nullptr;
  int file_count = 0;
};

// Writes the SVG picture of the map of `memory` (which the map's pieces
// loaded: its labels are marked) in the view's range to `out`. False when
// out of memory, before anything is written.
bool write_memory_map(const MemoryMap &map, tq5_memory_segmented *memory, const MemoryMapView &view,
                      FILE *out);

#endif
