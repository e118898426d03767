// What a replaced file hands on to the new file that takes its place, beyond
// its owner and mode: its extended attributes, its access control list
// among them, so that the new file is read and written as the old one was.
#ifndef TQ5_ATTRIBUTES_H
#define TQ5_ATTRIBUTES_H

// Copies the extended attributes of the file `from` onto the file `to`
// (both open, neither path-only), after `to` has its owner and mode: each
// one the process may set, the others left out. False, with errno, where
// the access would differ: an attribute of the system's namespace (an
// access control list) that cannot be set, or an access control list that
// `to` took from its directory and `from` lacks that cannot be removed;
// ENOMEM when the memory to copy them runs out.
bool keep_attributes(int from, int to);

#endif
