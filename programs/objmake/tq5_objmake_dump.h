// Any object file as the text form that rebuilds it byte for byte: the
// loader's own reading of its layout, written as code, data and symbol
// sections where they are whole, and as raw bytes with a comment saying
// what they are where the sections cannot express them.
#ifndef TQ5_OBJMAKE_DUMP_H
#define TQ5_OBJMAKE_DUMP_H

#include <stdio.h>

enum class Dumped { done, out_of_memory, read_error };

// Writes the text form of the object file read from `object` to `text`, so
// that text_to_object gives back exactly its bytes. `object` must be a
// regular file, read from where it stands (standard input may be left
// part-way by another program): the pieces' bytes are read again by their
// offsets, 128 KiB at a time (a whole section at least), so that memory
// holds that much at most, whatever the file.
// read_error leaves errno saying why. Writes to `text` are left for the
// caller to check; `object` is closed.
Dumped object_to_text(FILE *object, FILE *text);

#endif
