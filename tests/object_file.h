// Object files for tests, written from bytes the test shows.
#ifndef TQ5_TESTS_OBJECT_FILE_H
#define TQ5_TESTS_OBJECT_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Writes `bytes` to a new temporary file and opens it with open_file; the
// file's name is gone once it is open.
FILE *open_object(const Bytes &bytes);

// The bytes of `text` without its terminator, for symbol names in a fixture.
Bytes text_bytes(const std::string &text);

// Concatenation, so a fixture can be written piece by piece.
Bytes operator+(Bytes left, const Bytes &right);

// How many descriptors the process has open: shows whether a stream was closed.
int open_descriptors();

#endif
