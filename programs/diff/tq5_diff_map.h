// The comparison's map, tq5_diff --format=svg: the words of the address
// range as cells, as the map engine of tq5_map_svg.h draws them, each word
// of NEW at its address filled by what the comparison says of it (the
// same, moved, relabelled, only in NEW, changed) and each word only in OLD
// at its address in OLD. Where one address holds two such words, the cell
// shows the one that differs more: changed, then only in OLD, only in NEW,
// relabelled, moved, the same. Under the map, the counts of --stat.
#ifndef TQ5_DIFF_MAP_H
#define TQ5_DIFF_MAP_H

#include <stdint.h>

#include "tq5_diff_compare.h"
#include "tq5_diff_options.h"
#include "tq5_diff_output.h"
#include "tq5_diff_words.h"
#include "tq5_hash.h"

// What the comparison says of a word, from the least difference to the
// most: the cells' fills, and the marks of the report's rows.
enum class Difference : uint8_t { none, same, moved, relabelled, added, removed, changed };

// What an entry of the script is: a changed pair whose contents are the
// same is relabelled, one whose contents differ is changed.
Difference entry_difference(const WordEntry &entry);

// Writes the map of the script (of the words of `new_side` compared with
// another's in the options' range) to output.out. False when out of memory,
// before anything is written.
bool write_words_svg(const DiffOptions &options, const WordScript &script, const ComparedMemory &new_side,
                     const DiffOutput &output);

#endif
