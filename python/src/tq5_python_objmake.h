// tq5_objmake's two ways, from bytes in memory to bytes in memory: the text
// form read into an object file, and any object file as its text form.
#ifndef TQ5_PYTHON_OBJMAKE_H
#define TQ5_PYTHON_OBJMAKE_H

#include <stddef.h>

#include "tq5_objmake_dump.h"
#include "tq5_objmake_text.h"
#include "tq5_python_memory.h"
#include "tq5_python_reading.h"

// The object file of the `size` bytes of text form at `text`, read through
// a stream that `interruption` may stop. False with `error` said (line 0:
// out of memory, or the reading stopped) when the text is no valid text
// form.
bool assemble_object(const char *text, size_t size, const Interruption &interruption, MemoryText *object,
                     TextError *error);

// The text form of the `size` bytes of an object file at `bytes`, read from
// a file of its own as the dump needs; read_error with errno saying why
// when that file cannot be made.
Dumped dump_object(const char *bytes, size_t size, MemoryText *text);

#endif
