// Any object file as the text form that rebuilds it byte for byte: the
// loader's own reading of its layout, written as code, data and symbol
// sections where they are whole, and as raw bytes with a comment saying
// what they are where the sections cannot express them.
#ifndef TQ5_OBJMAKE_DUMP_H
#define TQ5_OBJMAKE_DUMP_H

#include <cstdint>
#include <string>
#include <vector>

// Writes the text form of `object` to `text`, so that text_to_object gives
// back exactly `object`. False when there was no memory for it.
bool object_to_text(const std::vector<uint8_t> &object, std::string &text);

#endif
