// What a block device holds, as the system tells it in /sys: a disk holds
// its partitions, a loop device the file it is backed by, any block device
// the file system on it. For knowing that writing one file changes what
// reading another gives, whatever names they go by.
#ifndef TQ5_BLOCK_DEVICES_H
#define TQ5_BLOCK_DEVICES_H

#include <sys/stat.h>

// Whether writing the file that `output` describes (as stat gives it)
// changes what reading the one that `input` describes gives: the same file
// (device and inode); two block devices that are the same device (st_rdev),
// or a disk and one of its partitions; a block device and a file of the
// file system on it or on one of its partitions; a loop device (or one of
// its partitions) and the file it is backed by, either way round.
bool writing_changes(const struct stat &output, const struct stat &input);

#endif
