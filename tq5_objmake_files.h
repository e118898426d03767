// Whole files in and out for tq5_objmake, "-" being standard input or
// standard output.
#ifndef TQ5_OBJMAKE_FILES_H
#define TQ5_OBJMAKE_FILES_H

#include <string>

// Reads all of `path` into `bytes`; false with `reason` when it cannot.
bool read_whole_file(const std::string &path, std::string &bytes, std::string &reason);

// Writes `bytes` as all of `path`, so that it is never left half-written:
// a regular file (or one a link leads to) is replaced by a complete new one
// with the old one's permissions, anything else is written in place. False
// with `reason` when it cannot; a regular file is then as it was.
bool write_whole_file(const std::string &path, const std::string &bytes, std::string &reason);

// The name of `path` in messages.
std::string shown_name(const std::string &path, bool output);

#endif
