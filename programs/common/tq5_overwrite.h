// Overwriting a file in place, for one that no new file can replace (or a
// block device): once its new content is complete elsewhere, the space for
// it is reserved (a device's size is checked), it is copied with every
// signal that can be blocked held back, cut to its length and synced. And
// the one copy loop by which a content held back reaches where it goes.
#ifndef TQ5_OVERWRITE_H
#define TQ5_OVERWRITE_H

#include <stdio.h>
#include <sys/types.h>

// Whether the file system of the file `fd`, open for writing, cannot
// reserve space for it (ext2, ramfs, some network file systems), so that an
// overwrite could fail half-way for want of space. Asking reserves its first
// byte at most, and changes none of its bytes. A block device, whose size
// is fixed, needs no reservation.
bool cannot_reserve(int fd);

// Overwrites the file `fd`, open for writing, with the first `size` bytes of
// `content`, read from its start: the space is reserved first, so that the
// copy does not fail half-way for want of it, and no signal that can be
// held back comes between its first byte and its last; then the file is cut
// to `size` and synced. False, with errno, when a step fails: a failure
// before the copy (no memory, no space, a size past the process's limit on
// file sizes) leaves the file as it was. A block device is written from its
// start, the rest of it left as it was, and refused (ENOSPC) before a byte
// is written when the content is larger than it. The caller closes both.
bool overwrite_in_place(int fd, FILE *content, off_t size);

// Copies the whole of `from`, read from its start, to `to`: through its
// descriptor (having flushed it), or through the stream itself when it has
// none (a memory stream). False, with errno, when reading, writing or the
// memory for the copy fails.
bool copy_whole(FILE *from, FILE *to);

// Syncs the file `fd` to the disk; a file that cannot be synced (EINVAL: a
// pipe, a terminal) is taken as written.
bool synced(int fd);

#endif
