// New files that are not yet where they belong: a temporary file made in a
// target's directory, which takes the target's place once complete or is
// removed, and the scratch file in TMPDIR that holds a content meanwhile.
// A temporary file with a name is in the table of what the fatal-signal
// handler removes for as long as it has that name.
#ifndef TQ5_TEMPORARY_H
#define TQ5_TEMPORARY_H

#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>

// The room for a temporary file's name, ".tq5_output." and six letters or
// digits, and its end.
const size_t kTemporaryNameSize = sizeof ".tq5_output.XXXXXX";

// The kind of temporary file to make.
enum class TemporaryKind {
  unnamed_first,  // without a name until complete, where the file system has such files (O_TMPFILE)
  named,          // with a name from the start, as where the file system has no unnamed files
  // Without a name until it takes its place in one step, or not made
  // (EPERM): for a directory that keeps every name made in it (append-only).
  unnamed_only,
};

// A temporary file in a directory. It owns neither the directory nor its
// own descriptor: the caller keeps both open for as long as it is in use.
struct Temporary {
  int directory = -1;
  bool one_step = false;               // unnamed only: never given a name of its own
  int entry = -1;                      // named: its entry in the handler's table
  char name[kTemporaryNameSize] = "";  // named: its name in `directory`; empty when it has none
};

// Whether the temporary file has a name now.
inline bool temporary_is_named(const Temporary *temporary) { return temporary->name[0] != '\0'; }

// Makes a temporary file of `kind` in `directory` for the file that `old`
// describes (null: for a new file), to take its place: with its owner and
// group as far as the process may set them, and its mode, or 0666 less the
// umask for a new file. Returns its descriptor, open for reading and
// writing, which the caller closes; or -1 with errno (EMFILE when more than
// kRemovedAtOnce named ones would be made), having made nothing.
int make_temporary(int directory, TemporaryKind kind, const struct stat *old, Temporary *temporary);

// Puts the complete temporary file in the place of `target` (a name in its
// directory) in one step, a rename that replaces any file there. An unnamed
// one takes a target that is not there by being linked to it; over one that
// is, it is given a name of its own first, with the signals held back, and
// renamed over it (one made `unnamed_only` fails with EEXIST instead). An
// unnamed one needs its descriptor `fd` open; a named one takes -1. False,
// with errno, when it cannot: the target is then as it was. Either way the
// temporary is done with and leaves no name behind, unless SIGKILL ends the
// program between the link and the rename.
bool put_in_place(Temporary *temporary, int fd, const char *target);

// Removes the temporary file's name, if it has one: an unnamed file goes
// when its descriptor is closed.
void remove_temporary(Temporary *temporary);

// The directory of scratch files: TMPDIR, or /tmp when it is not set.
const char *scratch_directory(void);

// A new file in scratch_directory(), open for reading and writing, that has
// no name (an unnamed file, or one removed as soon as it is made, with the
// signals held back meanwhile); the caller closes it. Null, with errno
// saying why, when none can be made.
FILE *scratch_file(void);

#endif
