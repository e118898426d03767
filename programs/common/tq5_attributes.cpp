#include "tq5_attributes.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "tq5_buffer.h"
#include "tq5_literal.h"

#ifndef __EMSCRIPTEN__  // whose file system has no extended attributes
#include <sys/xattr.h>
#endif

namespace {

#ifndef __EMSCRIPTEN__
// The namespace of the attributes that say who may use a file (POSIX and
// NFSv4 access control lists): what a new file must keep or not be made.
const Literal kSystem = "system.";
const char kAccessList[] = "system.posix_acl_access";

// Whether the file system keeps no extended attributes at all.
bool without_attributes(int reason) { return reason == ENOTSUP || reason == ENOSYS; }

// Reads into `bytes` what `get` gives for a size (its value, or -1 with
// errno): asked for its size first, and again while it grows meanwhile.
template <typename Get>
bool read_sized(Buffer<char> *bytes, Get get) {
  for (int tries = 0; tries < 8; ++tries) {
    ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    if (!bytes->resize(static_cast<size_t>(size) + 1)) {
      errno = ENOMEM;
      return false;
    }
    ssize_t got = get(bytes->data(), static_cast<size_t>(size) + 1);
    if (got >= 0) return bytes->resize(static_cast<size_t>(got));
    if (errno != ERANGE) return false;
  }
  errno = ERANGE;
  return false;
}

// Copies the attribute `name` of `from` onto `to`. False, with errno, only
// where an attribute of the system's namespace is not kept, or memory ran
// out: what the process may not set of the others is left out.
bool copy_attribute(int from, int to, const char *name, Buffer<char> *value) {
  bool access = starts_with(name, kSystem);
  if (!read_sized(value, [&](char *into, size_t size) { return fgetxattr(from, name, into, size); }))
    return errno == ENODATA || (!access && errno != ENOMEM);  // gone meanwhile, or unreadable
  if (fsetxattr(to, name, value->data(), value->size(), 0) == 0) return true;
  return !access && errno != ENOMEM;
}
#endif

}  // namespace

bool keep_attributes(int from, int to) {
#ifdef __EMSCRIPTEN__
  (void)from;
  (void)to;
  return true;
#else
  Buffer<char> names, value;
  if (!read_sized(&names, [&](char *into, size_t size) { return flistxattr(from, into, size); }))
    return without_attributes(errno);
  bool access_list = false;
  for (size_t at = 0; at < names.size(); at += strlen(names.data() + at) + 1) {
    const char *name = names.data() + at;
    if (strcmp(name, kAccessList) == 0) access_list = true;
    if (!copy_attribute(from, to, name, &value)) return false;
  }
  // A list the new file took from its directory's default would let in
  // whom the old file's mode did not.
  if (!access_list && fremovexattr(to, kAccessList) != 0 && errno != ENODATA && !without_attributes(errno))
    return false;
  return true;
#endif
}
