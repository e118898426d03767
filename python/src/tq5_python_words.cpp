/*
 * Turns the rows of a segmented memory table into Python objects. iterate_words places a
 * WordIterator at a start address, and each step of it follows the table's buckets and yields a
 * Word, an address or a pair of both. Numbers and assembly texts come from caches shared by the
 * whole process, and dropped Words go to a spare list that new ones are taken from. None of this
 * state has a lock of its own, so callers must hold the interpreter's lock. make_word_types must
 * succeed before a Word or an iterator is made.
 */
#include "tq5_python_words.h"

#include <stdio.h>
#include <string.h>
#include <structmember.h>

#include "tq5_object_loading.h"

namespace {

// These type pointers are null until make_word_types fills them, and their references are kept
// from then on.
PyTypeObject *word_type = nullptr;
PyTypeObject *iterator_type = nullptr;

// The numbers 0 to 0xFFFF, each made once when first needed and kept for
// good: addresses and contents are shared as Python shares its small ints,
// and a Word holds its two without a reference of its own.
PyObject *numbers[0x10000];

// The number (borrowed), or null with a Python error set.
PyObject *shared_number(uint16_t value) {
  // A failed creation leaves the slot null, so a later call for the same value tries again.
  PyObject *&made = numbers[value];
  if (made == nullptr) made = PyLong_FromLong(value);
  return made;
}

PyObject *numbers_zero() { return shared_number(0); }

// The same number with a reference of the caller's own, for results handed straight to Python.
PyObject *number(uint16_t value) {
  PyObject *made = shared_number(value);
  Py_XINCREF(made);
  return made;
}

// The text of each word, made once when first needed: a row's text is the
// one disassemble_word gives its contents, whoever gave it (the walk, or
// every word's).
PyObject *assembly_texts[0x10000];

// The rare path of assembly_text: it fills the slot for these contents and returns it borrowed. On
// failure the slot stays null, and the next call tries again.
__attribute__((noinline)) PyObject *new_assembly_text(const row_of_memory *row) {
  return assembly_texts[row->contents] = PyUnicode_DecodeUTF8(
             row->assembly, static_cast<Py_ssize_t>(strlen(row->assembly)), "surrogateescape");
}

inline PyObject *assembly_text(const row_of_memory *row) {
  PyObject *text = assembly_texts[row->contents];
  if (text == nullptr && (text = new_assembly_text(row)) == nullptr) return nullptr;
  // The cache keeps its own reference; this one belongs to the caller.
  Py_INCREF(text);
  return text;
}

// A Word: immutable, a sequence of its four fields as a tuple is: the
// address and contents (shared numbers, borrowed), the label and assembly
// (str or None, its own references). Its fields are slots, which the
// interpreter reads as fast as a tuple's items. It refers to nothing that
// could refer back to it, and so needs no garbage collection.
enum { kAddress, kContents, kLabel, kAssembly, kFields };
struct Word {
  // The order here is shared by the enum, word_tuple, word_new and the member table; changing one
  // means changing all of them.
  PyObject_HEAD PyObject *fields[kFields];
};

// Words given back, kept for the next ones (each still holding its
// reference to the type): iterating a memory makes and drops one a word.
Word *spare_words[64];
int spare_count = 0;

// Gives a Word with one reference and fields not yet set. The caller must fill all four before
// anything can release it, because free_word drops the label and assembly unconditionally.
inline Word *new_word() {
  if (spare_count > 0) {
    Word *word = spare_words[--spare_count];
    // A spare was parked with a count of zero, so it is brought back to life by hand.
    Py_SET_REFCNT(word, 1);
    return word;
  }
  return PyObject_New(Word, word_type);
}

void free_word(PyObject *self) {
  Word *word = reinterpret_cast<Word *>(self);
  // Address and contents are borrowed from `numbers`, so only these two references are dropped.
  Py_DECREF(word->fields[kLabel]);
  Py_DECREF(word->fields[kAssembly]);
  if (spare_count < static_cast<int>(sizeof spare_words / sizeof *spare_words)) {
    // The object's memory and its reference to the type both stay, which is why new_word takes no
    // new type reference for a spare.
    spare_words[spare_count++] = word;
    return;
  }
  PyObject_Free(self);
  Py_DECREF(word_type);
}

// Negative indexes are already shifted by the time they get here: word_subscript adds the length
// itself, and the sequence protocol does so through word_length. One still negative is out of
// range.
PyObject *word_item(PyObject *self, Py_ssize_t i) {
  if (i < 0 || i >= kFields) {
    PyErr_SetString(PyExc_IndexError, "Word index out of range");
    return nullptr;
  }
  return Py_NewRef(reinterpret_cast<Word *>(self)->fields[i]);
}

Py_ssize_t word_length(PyObject *) { return kFields; }

// A new tuple with references of its own; slicing, comparing, hashing and pickling all go through
// it, which keeps them in step with tuple behaviour.
PyObject *word_tuple(PyObject *self) {
  PyObject **fields = reinterpret_cast<Word *>(self)->fields;
  return PyTuple_Pack(kFields, fields[0], fields[1], fields[2], fields[3]);
}

// word[i] as sq_item has it, word[i:j] as the tuple's slice.
PyObject *word_subscript(PyObject *self, PyObject *key) {
  if (PyIndex_Check(key)) {
    Py_ssize_t i = PyNumber_AsSsize_t(key, PyExc_IndexError);
    // -1 is also a valid index, so only a pending error tells a failed conversion apart.
    if (i == -1 && PyErr_Occurred()) return nullptr;
    // word[-1] becomes -1 + 4 = 3, the assembly; word[-5] becomes -1, which word_item refuses.
    return word_item(self, i < 0 ? i + kFields : i);
  }
  PyObject *tuple = word_tuple(self);
  if (tuple == nullptr) return nullptr;
  PyObject *part = PyObject_GetItem(tuple, key);
  Py_DECREF(tuple);
  return part;
}

// An iterator over a Word's four fields, for unpacking: made and dropped
// once a word, so spare ones are kept as spare words are.
struct WordFields {
  // An own reference, so the Word outlives the loop that unpacks it.
  PyObject_HEAD PyObject *word;
  Py_ssize_t next;
};

PyTypeObject *fields_type = nullptr;
WordFields *spare_fields[8];
int spare_fields_count = 0;

PyObject *word_iter(PyObject *self) {
  WordFields *it;
  if (spare_fields_count > 0) {
    it = spare_fields[--spare_fields_count];
    Py_SET_REFCNT(it, 1);
  } else if ((it = PyObject_New(WordFields, fields_type)) == nullptr) {
    return nullptr;
  }
  // Both fields are set anew because a spare iterator still holds the values of its last use.
  it->word = Py_NewRef(self);
  it->next = 0;
  return reinterpret_cast<PyObject *>(it);
}

PyObject *next_field(PyObject *self) {
  WordFields *it = reinterpret_cast<WordFields *>(self);
  // Null without an error set means the end. `next` stays at 4, so further calls end as well.
  if (it->next >= kFields) return nullptr;
  return Py_NewRef(reinterpret_cast<Word *>(it->word)->fields[it->next++]);
}

void free_fields(PyObject *self) {
  WordFields *it = reinterpret_cast<WordFields *>(self);
  // Dropped before the iterator is parked, so a spare keeps no Word alive.
  Py_DECREF(it->word);
  if (spare_fields_count < static_cast<int>(sizeof spare_fields / sizeof *spare_fields)) {
    spare_fields[spare_fields_count++] = it;
    return;
  }
  PyObject_Free(self);
  Py_DECREF(fields_type);
}

PyType_Slot fields_slots[] = {{Py_tp_iter, reinterpret_cast<void *>(PyObject_SelfIter)},
                              {Py_tp_iternext, reinterpret_cast<void *>(next_field)},
                              {Py_tp_dealloc, reinterpret_cast<void *>(free_fields)},
                              {0, nullptr}};
// Python code cannot call this type, so an iterator comes from word_iter and its `word` is set.
PyType_Spec fields_spec = {"tq5.WordFields", sizeof(WordFields), 0,
                           Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, fields_slots};

// Compared and hashed as the tuple of its fields.
PyObject *word_compare(PyObject *self, PyObject *other, int op) {
  PyObject *mine = word_tuple(self);
  if (mine == nullptr) return nullptr;
  // A Word is swapped for its tuple and anything else is passed as it is, so a Word equals a plain
  // tuple with the same fields, and other types get the answer a tuple would give them.
  PyObject *theirs = Py_IS_TYPE(other, word_type) ? word_tuple(other) : Py_NewRef(other);
  PyObject *result = theirs != nullptr ? PyObject_RichCompare(mine, theirs, op) : nullptr;
  Py_DECREF(mine);
  Py_XDECREF(theirs);
  return result;
}

// Equal to the hash of the field tuple, as equality with tuples requires: either can look up the
// other in a dict. -1 reports an error.
Py_hash_t word_hash(PyObject *self) {
  PyObject *tuple = word_tuple(self);
  if (tuple == nullptr) return -1;
  Py_hash_t hash = PyObject_Hash(tuple);
  Py_DECREF(tuple);
  return hash;
}

PyObject *word_repr(PyObject *self) {
  PyObject **fields = reinterpret_cast<Word *>(self)->fields;
  // Two 16-bit values make 31 characters, as in address=0x3000, contents=0x1021, so 48 bytes are
  // enough.
  char numbers[48];
  snprintf(numbers, sizeof numbers, "address=0x%04lX, contents=0x%04lX", PyLong_AsLong(fields[kAddress]),
           PyLong_AsLong(fields[kContents]));
  return PyUnicode_FromFormat("Word(%s, label=%R, assembly=%R)", numbers, fields[kLabel], fields[kAssembly]);
}

PyObject *word_label_bytes(PyObject *self, void *) {
  PyObject *label = reinterpret_cast<Word *>(self)->fields[kLabel];
  if (label == Py_None) return Py_NewRef(Py_None);
  // Reverses label_text: the byte 0xFF was decoded to the lone surrogate U+DCFF and becomes 0xFF
  // again here. A strict encoding would refuse it.
  return PyUnicode_AsEncodedString(label, "utf-8", "surrogateescape");
}

// Pickling and copying rebuild the Word by calling its type with the four fields. The N in the
// format hands over the tuple's reference, so it is not dropped here.
PyObject *word_reduce(PyObject *self, PyObject *) {
  PyObject *fields = word_tuple(self);
  if (fields == nullptr) return nullptr;
  return Py_BuildValue("(ON)", reinterpret_cast<PyObject *>(Py_TYPE(self)), fields);
}

// A 16-bit value of a new Word.
bool take_field(PyObject *value, const char *name, uint16_t *field) {
  // bool is a subclass of int, so True would otherwise pass as 1.
  if (!PyLong_Check(value) || PyBool_Check(value)) {
    PyErr_Format(PyExc_TypeError, "%s must be an int, not %s", name, Py_TYPE(value)->tp_name);
    return false;
  }
  long number = PyLong_AsLong(value);
  // An int too large for a long also gives -1, with an overflow error. Clearing that lets the
  // range check below report it in the same words as other values out of range.
  if (number == -1 && PyErr_Occurred()) PyErr_Clear();
  if (number < 0 || number > 0xFFFF) {
    // Shown as the package shows addresses: 0x and four hexadecimal digits at least.
    int negative = PyObject_RichCompareBool(value, numbers_zero(), Py_LT);
    PyObject *magnitude = PyNumber_Absolute(value), *spec = PyUnicode_FromString("04X");
    PyObject *digits = magnitude != nullptr && spec != nullptr ? PyObject_Format(magnitude, spec) : nullptr;
    // 0x12345 is reported as 0x12345 and -1 as -0x0001: the sign is written apart so that the
    // digits follow the 0x. If formatting failed, its own error stands instead.
    if (digits != nullptr)
      PyErr_Format(PyExc_ValueError, "%s must be from 0x0000 to 0xFFFF, not %s0x%U", name,
                   negative > 0 ? "-" : "", digits);
    Py_XDECREF(magnitude);
    Py_XDECREF(spec);
    Py_XDECREF(digits);
    return false;
  }
  *field = static_cast<uint16_t>(number);
  return true;
}

bool take_text(PyObject *value, const char *name) {
  if (value == Py_None || PyUnicode_Check(value)) return true;
  PyErr_Format(PyExc_TypeError, "%s must be a str or None, not %s", name, Py_TYPE(value)->tp_name);
  return false;
}

// The type argument is ignored because Word cannot be subclassed. All checks come before new_word,
// so a bad argument never leaves a half-filled Word to release.
PyObject *word_new(PyTypeObject *, PyObject *args, PyObject *kwargs) {
  static const char *names[] = {"address", "contents", "label", "assembly", nullptr};
  PyObject *address, *contents, *label = Py_None, *assembly = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|OO:Word", const_cast<char **>(names), &address,
                                   &contents, &label, &assembly))
    return nullptr;
  uint16_t a, c;
  if (!take_field(address, "address", &a) || !take_field(contents, "contents", &c) ||
      !take_text(label, "label") || !take_text(assembly, "assembly"))
    return nullptr;
  PyObject *fields[kFields] = {shared_number(a), shared_number(c), label, assembly};
  Word *word = fields[kAddress] != nullptr && fields[kContents] != nullptr ? new_word() : nullptr;
  // Whichever step failed has set the error, and no reference has been taken yet.
  if (word == nullptr) return nullptr;
  memcpy(word->fields, fields, sizeof fields);
  // The arguments are borrowed from the caller, so the Word takes its own references; the shared
  // numbers need none.
  Py_INCREF(label);
  Py_INCREF(assembly);
  return reinterpret_cast<PyObject *>(word);
}

const char kAddressDoc[] = "The word's address, 0 to 0xFFFF.";
const char kContentsDoc[] = "The word itself, 0 to 0xFFFF.";
const char kLabelDoc[] =
    "The symbol that labels the address, or None: a str decoded from the file's bytes as UTF-8 with "
    "surrogateescape, so that label.encode('utf-8', 'surrogateescape') == label_bytes.";
const char kAssemblyDoc[] = "The word's assembly text as the listing shows it (as 'ADD R1 R2 R3'), or None.";

// The byte offset of one field within a Word: with a 16-byte object header and 8-byte pointers,
// kLabel gives 16 + 2 * 8 = 32.
#define TQ5_WORD_FIELD(i) static_cast<Py_ssize_t>(offsetof(Word, fields) + (i) * sizeof(PyObject *))
// READONLY is what keeps the fields from being reassigned, on which the stable hash and the
// borrowed numbers rely.
PyMemberDef word_members[] = {{"address", T_OBJECT_EX, TQ5_WORD_FIELD(kAddress), READONLY, kAddressDoc},
                              {"contents", T_OBJECT_EX, TQ5_WORD_FIELD(kContents), READONLY, kContentsDoc},
                              {"label", T_OBJECT_EX, TQ5_WORD_FIELD(kLabel), READONLY, kLabelDoc},
                              {"assembly", T_OBJECT_EX, TQ5_WORD_FIELD(kAssembly), READONLY, kAssemblyDoc},
                              {nullptr, 0, 0, 0, nullptr}};
#undef TQ5_WORD_FIELD

// Encoded afresh on each access; the null setter makes it read-only.
PyGetSetDef word_getset[] = {{"label_bytes", word_label_bytes, nullptr,
                              "The label's bytes exactly as the object file holds them, or None.", nullptr},
                             {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyMethodDef word_methods[] = {{"__reduce__", word_reduce, METH_NOARGS, nullptr},
                              {nullptr, nullptr, 0, nullptr}};

// The first line, ended by the "--" line, is taken by the interpreter as the signature and left
// out of __doc__.
const char word_doc[] =
    "Word(address, contents, label=None, assembly=None)\n--\n\n"
    "One word of a memory: its address and contents (0 to 0xFFFF), the label of\n"
    "its address and its assembly text (each a str, or None). A Word is\n"
    "immutable, and behaves as the tuple (address, contents, label, assembly):\n"
    "it unpacks, indexes, compares and hashes as that tuple does.\n\n"
    "Labels are any bytes: label is a str decoded with surrogateescape, and\n"
    "label_bytes gives the bytes exactly.";

// word[i] in Python goes through the mapping slot, which also takes slices, while the C sequence
// calls use sq_item; both end in word_item for a single index.
PyType_Slot word_slots[] = {{Py_tp_new, reinterpret_cast<void *>(word_new)},
                            {Py_tp_dealloc, reinterpret_cast<void *>(free_word)},
                            {Py_tp_repr, reinterpret_cast<void *>(word_repr)},
                            {Py_tp_hash, reinterpret_cast<void *>(word_hash)},
                            {Py_tp_richcompare, reinterpret_cast<void *>(word_compare)},
                            {Py_tp_iter, reinterpret_cast<void *>(word_iter)},
                            {Py_sq_length, reinterpret_cast<void *>(word_length)},
                            {Py_sq_item, reinterpret_cast<void *>(word_item)},
                            {Py_mp_length, reinterpret_cast<void *>(word_length)},
                            {Py_mp_subscript, reinterpret_cast<void *>(word_subscript)},
                            {Py_tp_members, word_members},
                            {Py_tp_getset, word_getset},
                            {Py_tp_methods, word_methods},
                            {Py_tp_doc, const_cast<char *>(word_doc)},
                            {0, nullptr}};
// Without the base-type flag there are no subclasses, so word_compare can test for the exact type.
PyType_Spec word_spec = {"tq5.Word", sizeof(Word), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
                         word_slots};

// The Word of `row`; null with a Python error set.
__attribute__((always_inline)) inline PyObject *row_word(const row_of_memory *row) {
  // Borrowed and fetched first, so a failure here has nothing to release.
  PyObject *address = shared_number(row->address), *contents = shared_number(row->contents);
  if (address == nullptr || contents == nullptr) return nullptr;
  PyObject *label = row->label != nullptr ? label_text(row->label) : Py_NewRef(Py_None);
  if (label == nullptr) return nullptr;
  PyObject *assembly = row->assembly != nullptr ? assembly_text(row) : Py_NewRef(Py_None);
  Word *word = assembly != nullptr ? new_word() : nullptr;
  // Reached when either the assembly text or the Word could not be made; the text may be null, the
  // label is not.
  if (word == nullptr) {
    Py_DECREF(label);
    Py_XDECREF(assembly);
    return nullptr;
  }
  word->fields[kAddress] = address;
  word->fields[kContents] = contents;
  // The references to the label and assembly pass to the Word, so neither is dropped here.
  word->fields[kLabel] = label;
  word->fields[kAssembly] = assembly;
  return reinterpret_cast<PyObject *>(word);
}

// A position in the table. `row` is the next row to yield, or null when the search must go on in
// the bucket after `segment`; a null `table` marks the iterator as finished. The table is a plain
// pointer, so `owner` is held to keep alive what it belongs to.
struct WordIterator {
  PyObject_HEAD PyObject *owner;
  const tq5_memory_segmented *table;
  int segment;
  const row_of_memory *row;
  // Exclusive, and wider than 16 bits so that 0x10000 can take in the last address, 0xFFFF.
  uint32_t stop;
  Yielding yielding;
};

PyObject *next_word(PyObject *self) {
  WordIterator *it = reinterpret_cast<WordIterator *>(self);
  if (it->table == nullptr) return nullptr;
  // Skips empty buckets and moves on when a chain has run out.
  while (it->row == nullptr && it->segment + 1 < it->table->num_of_buckets)
    it->row = it->table->buckets[++it->segment];
  // The first row at or past `stop` ends the whole walk, which relies on rows coming in ascending
  // address order. With a stop of 0x3002, the rows 0x3000 and 0x3001 are yielded and 0x3002 ends
  // it.
  if (it->row == nullptr || it->row->address >= it->stop) {
    // Remembered, so that each later call ends at once without touching the table.
    it->table = nullptr;
    return nullptr;
  }
  const row_of_memory *row = it->row;
  // Advanced before any object is made, so after an error the next call goes on with the following
  // row.
  it->row = row->next;
  switch (it->yielding) {
    case Yielding::words:
      return row_word(row);
    case Yielding::addresses:
      return number(row->address);
    case Yielding::items:
      break;
  }
  // If the address fails, no Word is tried, and one test below covers both failures.
  PyObject *address = number(row->address), *word = address != nullptr ? row_word(row) : nullptr;
  if (word == nullptr) {
    Py_XDECREF(address);
    return nullptr;
  }
  PyObject *item = PyTuple_Pack(2, address, word);
  // PyTuple_Pack took references of its own, so these are dropped whether or not it succeeded.
  Py_DECREF(address);
  Py_DECREF(word);
  return item;
}

void free_iterator(PyObject *self) {
  WordIterator *it = reinterpret_cast<WordIterator *>(self);
  // Read before the memory is freed, since the instance's reference to its type must be given up
  // last.
  PyTypeObject *type = Py_TYPE(self);
  Py_XDECREF(it->owner);
  PyObject_Free(self);
  Py_DECREF(type);
}

PyType_Slot iterator_slots[] = {
    {Py_tp_iter, reinterpret_cast<void *>(PyObject_SelfIter)},
    {Py_tp_iternext, reinterpret_cast<void *>(next_word)},
    {Py_tp_dealloc, reinterpret_cast<void *>(free_iterator)},
    {Py_tp_doc, const_cast<char *>("An iterator over the words, addresses or items of a tq5.Memory.")},
    {0, nullptr}};
PyType_Spec iterator_spec = {"tq5.WordIterator", sizeof(WordIterator), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, iterator_slots};

}  // namespace

// Makes each type on the first call only; later calls reuse them. Returns a new reference to the
// Word type, or null with a Python error set.
PyObject *make_word_types() {
  if (word_type == nullptr) {
    word_type = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&word_spec));
    if (word_type == nullptr) return nullptr;
    // Lets a match statement take the fields by position, as in case Word(address, contents).
    PyObject *match = Py_BuildValue("(ssss)", "address", "contents", "label", "assembly");
    // Set in its dictionary: the type is immutable from then on.
    if (match == nullptr || PyDict_SetItemString(word_type->tp_dict, "__match_args__", match) != 0) {
      Py_XDECREF(match);
      return nullptr;
    }
    Py_DECREF(match);
    // The dictionary was changed directly, so the interpreter must be told to drop what it cached
    // about the type's attributes.
    PyType_Modified(word_type);
  }
  if (iterator_type == nullptr) {
    iterator_type = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&iterator_spec));
    if (iterator_type == nullptr) return nullptr;
  }
  if (fields_type == nullptr) {
    fields_type = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&fields_spec));
    if (fields_type == nullptr) return nullptr;
  }
  return Py_NewRef(reinterpret_cast<PyObject *>(word_type));
}

// Reads up to the terminating zero byte. Bytes that are not valid UTF-8 do not fail but become
// lone surrogates: 0x61 0xFF gives 'a' followed by U+DCFF.
PyObject *label_text(const char *label) {
  return PyUnicode_DecodeUTF8(label, static_cast<Py_ssize_t>(strlen(label)), "surrogateescape");
}

// The entry for other files; next_word has row_word inlined instead.
PyObject *make_word(const row_of_memory *row) { return row_word(row); }

// Yields the rows from `start` up to but not including `stop`. Returns a new reference, or null
// with a Python error set.
PyObject *iterate_words(PyObject *owner, const tq5_memory_segmented *table, uint32_t start, uint32_t stop,
                        Yielding yielding) {
  WordIterator *it = PyObject_New(WordIterator, iterator_type);
  if (it == nullptr) return nullptr;
  it->owner = Py_NewRef(owner);
  it->table = table;
  it->stop = stop;
  it->segment = 0;
  it->row = nullptr;
  it->yielding = yielding;
  // An empty table, an empty range or a start past 0xFFFF is never looked up.
  if (table->num_of_buckets > 0 && start < stop && start < 0x10000) {
    it->segment = segment_of_address(table, start);
    // If nothing is found in this bucket the row is null, and next_word goes on with the next one.
    it->row = search_address_from(table->buckets[it->segment], start);
  } else {
    // Already finished: the first call for a word ends the iteration.
    it->table = nullptr;
  }
  return reinterpret_cast<PyObject *>(it);
}
