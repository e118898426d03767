// The programs' standard streams: none of them left closed, the modules'
// own messages kept off what a program shows, and write errors on them found.
#ifndef TQ5_STREAMS_H
#define TQ5_STREAMS_H

#include <stdio.h>

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later takes the place of a standard stream.
void open_closed_standard_streams(void);

#ifndef __EMSCRIPTEN__
// The modules write their messages to the C library's `stdout`. Points it
// at standard error, and returns the stream of the program's standard
// output, which from then on carries only what the program shows. (The GNU
// C library lets a program set `stdout` like any variable; in WebAssembly
// the page's entry keeps the messages in a file of their own instead.)
FILE *divert_module_messages(void);
#endif

// Ends the line of a message that a module has just written without a
// newline, when the messages go to standard error, so that the program's
// own error line starts a line of its own.
void end_module_message(void);

// Flushes `stream` and tells whether everything written to it went out:
// false, with errno saying why, when a write failed.
bool flushed(FILE *stream);

#endif
