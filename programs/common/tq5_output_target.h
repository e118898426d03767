// Where an output path leads, and the way the output is to be written
// there, decided from the path and the files it names: the decision writes
// no byte and makes no file, so that a refusal comes before any work.
#ifndef TQ5_OUTPUT_TARGET_H
#define TQ5_OUTPUT_TARGET_H

#include <limits.h>
#include <sys/stat.h>

// The ways an output is written.
enum class OutputWay {
  // "-", or a name of a descriptor the program has open (/dev/stdout,
  // /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N), or the same file
  // as standard output or standard error: written through that descriptor
  // as it stands, never renamed over.
  through_descriptor,
  // Any other file that is no regular file (a terminal, a pipe, /dev/null):
  // opened for writing and written as it is.
  written_directly,
  // A regular file, found as opening it would find it (a dangling link
  // leads to the file it names, which is made), or one to be made: a new
  // file made in its directory takes its place when complete.
  replaced,
  // A regular file that no new file can replace (or a block device):
  // overwritten in place once its new content is complete.
  overwritten_in_place,
  // None of these: `error` says why.
  refused,
};

// The decision, and what it found to act on.
struct OutputTarget {
  OutputWay way = OutputWay::refused;
  int error = 0;  // refused: errno saying why
  // Overwritten in place: why it is not replaced ("has other hard links"...).
  // Refused with it set: it would be, and its file system cannot reserve
  // the space to do it safely (`error` EOPNOTSUPP or ENOSYS).
  const char *why = nullptr;
  int descriptor = -1;           // through a descriptor: which (STDOUT_FILENO for standard output)
  int directory = -1;            // replaced, overwritten in place: the target's directory, path-only
  int file = -1;                 // overwritten in place, or replaced when it exists: it, open for writing
  bool exists = false;           // replaced: an old file is there
  bool one_step = false;         // replaced, a new file: it must take its place in one step (append-only)
  struct stat old = {};          // the old file, when there is one
  char name[NAME_MAX + 1] = "";  // replaced, overwritten in place: its name in `directory`
};

// Decides how the output `path` ("-": standard output) is written, into
// *target, and returns the way. `standard_output` is the descriptor the
// program's standard output is written through (-1 for a stream without
// one); a descriptor open for reading only is refused (EBADF), as is a name
// of one that is not open, and a directory (EISDIR). A symbolic link loop, a directory that cannot be
// searched, a file the user cannot open for writing (with the reason opening
// it gives), a file that fs.protected_regular keeps from the user's shell
// (EACCES: another user's in a sticky directory that others may write) or
// a new file in a directory that takes none is refused; an old file with
// other hard links, that is a mount point, that is in a sticky directory
// that neither the user nor the directory's owner owns, in an append-only
// directory, or whose directory takes no new file from the user, is
// overwritten in place, or refused where its file system cannot reserve
// space; so is a file with no name (deleted, or never named) that a path
// reaches through a descriptor's link in /proc, unless the program has that
// descriptor open for writing, which it is then written through. A block
// device is overwritten in place. The descriptors it opens are the
// target's, to be closed with release_output_target, whatever the way.
OutputWay find_output_target(const char *path, int standard_output, OutputTarget *target);

// Tells a target that was to be replaced that its directory took no new file
// after all (making one failed with `error`, EACCES or EPERM): an old file
// is overwritten in place instead, or refused where it cannot be; a new one
// is refused with `error`. Returns the way it leaves.
OutputWay no_new_file_taken(OutputTarget *target, int error);

// Tells a target that was to be replaced, and has an old file, that the new
// file cannot keep the old one's access control list: it is overwritten in
// place instead, or refused where it cannot be. Returns the way it leaves.
OutputWay access_not_kept(OutputTarget *target);

// Closes the descriptors the target holds; the decision stays as it was.
void release_output_target(OutputTarget *target);

// Whether the output `path` ("-": standard output) is a file holding data
// (a regular file or a block device) that writing would change one of the
// `count` inputs ("-": standard input) by (tq5_block_devices.h): the same
// file by any name, the same block device, a disk and its partition, a
// device and a file on it, a loop device and the file behind it, so that
// writing it would destroy an input. /dev/null or a terminal that is also
// an input is not.
bool output_is_an_input(const char *path, char *const *inputs, int count);

#endif
