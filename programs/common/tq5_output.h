// Where a program's output goes, by one rule for every program. The output
// is opened, and any refusal said, before the program reads its inputs.
//  - "-" is standard output. A path that names a descriptor the program has
//    open (/dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N)
//    or that is the same file as standard output or standard error is
//    written through that descriptor as it stands, as "-" is: where the
//    shell left it, appended to when it was opened to append. It is never
//    renamed over. A descriptor open for reading only is refused.
//  - Any other file that is not a regular file (a terminal, a pipe,
//    /dev/null) is opened for writing and written as it is.
//  - A regular file is found as opening it would find it: a symbolic link
//    leads to its target, and a dangling one to the file it names, which is
//    made; a link loop, a directory that cannot be searched or any other
//    failure is an error. A file the user cannot open for writing is refused
//    with the reason opening it gives.
//  - A regular file is replaced: the output goes to a new file in its
//    directory (one without a name until it is complete, where the file
//    system has them), which, complete and synced to the disk, is renamed
//    over the old one, with its mode and, where the process may set them,
//    its owner and group. A new file gets 0666 less the umask.
//  - A regular file that cannot be replaced so is overwritten in place: one
//    with other hard links (which keep it), one whose directory takes no new
//    file from the user, one in a sticky directory that neither the user nor
//    the directory's owner owns, one that is a mount point. Its new content
//    is held in TMPDIR until complete; then the space for it is reserved
//    (fallocate), it is copied with every signal that can be blocked held
//    back, cut to its length and synced. Where the file system cannot
//    reserve space, such a file is refused, not overwritten, before anything
//    is read.
// Until commit_output, an old file is as it was, and a failure or any signal
// whose default action ends the program leaves it so and leaves no
// temporary file behind. The limits: SIGKILL, a crash or a power loss
// during an in-place copy can leave that file torn, and SIGKILL leaves a
// named temporary file where the file system has no unnamed ones; on a
// copy-on-write file system a reservation may not cover an overwrite, and a
// network file system keeps these promises only as far as it honours
// rename, fsync and fallocate.
// At most kOutputsAtOnce outputs with named temporary files may be open at
// once (opened and not yet committed or abandoned); an OutputFile must stay
// where it is while it is open, since the signal handler finds its
// temporary file through it.
#ifndef TQ5_OUTPUT_H
#define TQ5_OUTPUT_H

#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>

const int kOutputsAtOnce = 4;

struct OutputFile {
  const char *name = nullptr;  // the path as given, or "standard output"
  FILE *stream = nullptr;      // where to write, once opened
  // How the output is put in place when it is complete.
  enum Placing { descriptor, in_place, renamed, copied } placing = descriptor;
  FILE *destination = nullptr;  // a descriptor or non-regular file: where what was held back goes
  bool owns_destination = false;
  int directory = -1;              // the target's directory, as a path-only descriptor
  int target_fd = -1;              // copied: the target, open for writing
  struct stat old;                 // the file replaced
  char target[NAME_MAX + 1] = "";  // the file written or replaced, in `directory`
  char temporary[32] = "";         // the new file's name in `directory`, while it has one
  char failure[192] = "";          // what to say of the last failure
};

// Whether the output `path` ("-": standard output) is a file holding data
// (a regular file or a block device) that is the same file (device and
// inode) as one of the `count` inputs ("-": standard input), so that writing
// it would destroy an input. /dev/null or a terminal that is also an input
// is not.
bool output_is_an_input(const char *path, char *const *inputs, int count);

// Opens the output `path` ("-": `standard_output`). With `whole`, what goes
// through a descriptor or to a non-regular file is held back in an unnamed
// temporary file in TMPDIR until commit_output, so that a run that fails
// shows none of it. False, with errno saying why and output_failure what to
// say, when it cannot be opened or is refused.
bool open_output(OutputFile *output, const char *path, FILE *standard_output, bool whole);

// Completes the output and puts it in place. False, with errno saying why
// and output_failure what to say, when a write failed: a file is then as it
// was before.
bool commit_output(OutputFile *output);

// Gives the output up: a new file being made is removed, an old one stays
// as it was.
void abandon_output(OutputFile *output);

// What a program says after the output's name when open_output or
// commit_output failed: "cannot write: " and the reason, "out of memory",
// or why the file is not overwritten.
const char *output_failure(const OutputFile *output);

// Whether the output, once opened, goes to a terminal.
bool output_on_terminal(const OutputFile *output);

// The directory of temporary files: TMPDIR, or /tmp when it is not set.
const char *scratch_directory(void);

// A new temporary file in scratch_directory(), open for reading and
// writing, that has no name (the file system's unnamed files, or a file
// removed as soon as it is made). Null, with errno saying why, when none
// can be made.
FILE *scratch_file(void);

// For the tests alone; the programs leave it as it is.
struct OutputTesting {
  // Called, when set, at "opened" (open_output has succeeded) and at
  // "copying" (an in-place copy has written its first part).
  void (*at)(const char *point) = nullptr;
  // Temporary files get names from the start, as where the file system
  // has no unnamed files.
  bool named_temporaries = false;
};
extern OutputTesting output_testing;

#endif
