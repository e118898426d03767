// The words of a memory as Python objects: the type tq5.Word, made straight
// from the rows, and the iterator over a range of addresses.
#ifndef TQ5_PYTHON_WORDS_H
#define TQ5_PYTHON_WORDS_H

#include <Python.h>
#include <stdint.h>

#include "tq5_hash.h"
#include "tq5_memory.h"

// Makes the types Word and WordIterator; the Word type (a new reference),
// or null with a Python error set.
PyObject *make_word_types();

// A label's bytes as a str: UTF-8, any other byte kept as a lone surrogate
// (surrogateescape), so that encoding it back gives the bytes exactly.
PyObject *label_text(const char *label);

// The Word of `row`; null with a Python error set.
PyObject *make_word(const row_of_memory *row);

// What an iterator over the words gives for each: its Word, its address,
// or the pair (address, Word).
enum class Yielding { words, addresses, items };

// An iterator over the words of `table` at addresses start <= address <
// stop, in address order, holding `owner` (which keeps the table) alive.
PyObject *iterate_words(PyObject *owner, const tq5_memory_segmented *table, uint32_t start, uint32_t stop,
                        Yielding yielding);

#endif
