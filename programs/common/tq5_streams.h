// The programs' standard streams: none of them left closed, the modules'
// own messages kept off what a program shows, and write errors on them found.
#ifndef TQ5_STREAMS_H
#define TQ5_STREAMS_H

#include <stdio.h>

#ifndef __EMSCRIPTEN__
// What a program does first. Opens /dev/null on each of descriptors 0, 1
// and 2 that is closed, so that no file it opens later takes the place of a
// standard stream; ignores SIGXFSZ, so that a file grown past the size limit
// fails to be written (and is reported) instead of ending the program; and
// sends the modules' own messages to standard error (in WebAssembly the
// page's entry keeps them apart itself). Returns the stream of the
// program's standard output, which carries only what the program shows.
FILE *start_program(void);
#endif

// Ends the line of a message that a module has just written without a
// newline, when the messages go to standard error, so that the program's
// own error line starts a line of its own.
void end_module_message(void);

// Flushes `stream` and tells whether everything written to it went out:
// false, with errno saying why (as the failed write left it), when a write
// failed.
bool flushed(FILE *stream);

#endif
