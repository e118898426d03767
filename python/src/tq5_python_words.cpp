#include "tq5_python_words.h"

#include <string.h>

#include "tq5_object_loading.h"

namespace {

PyTypeObject *word_type = nullptr;
PyTypeObject *iterator_type = nullptr;

// The text of each word, made once: a row's text is its word's.
PyObject *assembly_texts[0x10000];

PyObject *assembly_text(const row_of_memory *row) {
  PyObject *&text = assembly_texts[row->contents];
  if (text == nullptr || strcmp(PyUnicode_AsUTF8(text), row->assembly) != 0) {
    PyObject *made = PyUnicode_DecodeUTF8(row->assembly, static_cast<Py_ssize_t>(strlen(row->assembly)),
                                          "surrogateescape");
    if (made == nullptr) return nullptr;
    Py_XDECREF(text);
    text = made;
  }
  Py_INCREF(text);
  return text;
}

struct WordIterator {
  PyObject_HEAD
  PyObject *owner;
  const tq5_memory_segmented *table;
  int segment;
  const row_of_memory *row;
  uint32_t stop;
};

PyObject *next_word(PyObject *self) {
  WordIterator *it = reinterpret_cast<WordIterator *>(self);
  if (it->table == nullptr) return nullptr;
  while (it->row == nullptr && it->segment + 1 < it->table->num_of_buckets)
    it->row = it->table->buckets[++it->segment];
  if (it->row == nullptr || it->row->address >= it->stop) {
    it->table = nullptr;
    return nullptr;
  }
  const row_of_memory *row = it->row;
  it->row = row->next;
  return make_word(row);
}

void free_iterator(PyObject *self) {
  WordIterator *it = reinterpret_cast<WordIterator *>(self);
  PyTypeObject *type = Py_TYPE(self);
  Py_XDECREF(it->owner);
  type->tp_free(self);
  Py_DECREF(type);
}

PyType_Slot iterator_slots[] = {{Py_tp_iter, reinterpret_cast<void *>(PyObject_SelfIter)},
                                {Py_tp_iternext, reinterpret_cast<void *>(next_word)},
                                {Py_tp_dealloc, reinterpret_cast<void *>(free_iterator)},
                                {Py_tp_doc, const_cast<char *>("An iterator over the words of a tq5.Memory.")},
                                {0, nullptr}};
PyType_Spec iterator_spec = {"tq5.WordIterator", sizeof(WordIterator), 0, Py_TPFLAGS_DEFAULT, iterator_slots};

}  // namespace

bool set_word_type(PyObject *type) {
  if (!PyType_Check(type) || !PyType_IsSubtype(reinterpret_cast<PyTypeObject *>(type), &PyTuple_Type) ||
      reinterpret_cast<PyTypeObject *>(type)->tp_basicsize != PyTuple_Type.tp_basicsize) {
    PyErr_SetString(PyExc_TypeError, "the word type must be a tuple type without instance attributes");
    return false;
  }
  if (iterator_type == nullptr) {
    iterator_type = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&iterator_spec));
    if (iterator_type == nullptr) return false;
  }
  Py_INCREF(type);
  Py_XDECREF(reinterpret_cast<PyObject *>(word_type));
  word_type = reinterpret_cast<PyTypeObject *>(type);
  return true;
}

PyObject *label_text(const char *label) {
  return PyUnicode_DecodeUTF8(label, static_cast<Py_ssize_t>(strlen(label)), "surrogateescape");
}

PyObject *make_word(const row_of_memory *row) {
  PyObject *word = word_type->tp_alloc(word_type, 4);
  if (word == nullptr) return nullptr;
  PyObject *label = row->label != nullptr ? label_text(row->label) : Py_NewRef(Py_None);
  PyObject *assembly = row->assembly != nullptr ? assembly_text(row) : Py_NewRef(Py_None);
  PyTuple_SET_ITEM(word, 0, PyLong_FromLong(row->address));
  PyTuple_SET_ITEM(word, 1, PyLong_FromLong(row->contents));
  PyTuple_SET_ITEM(word, 2, label);
  PyTuple_SET_ITEM(word, 3, assembly);
  for (int i = 0; i < 4; ++i)
    if (PyTuple_GET_ITEM(word, i) == nullptr) {
      Py_DECREF(word);
      return nullptr;
    }
  return word;
}

PyObject *iterate_words(PyObject *owner, const tq5_memory_segmented *table, uint32_t start, uint32_t stop) {
  WordIterator *it = PyObject_New(WordIterator, iterator_type);
  if (it == nullptr) return nullptr;
  Py_INCREF(owner);
  it->owner = owner;
  it->table = table;
  it->stop = stop;
  it->segment = 0;
  it->row = nullptr;
  if (table->num_of_buckets > 0 && start < stop) {
    it->segment = segment_of_address(table, start);
    it->row = search_address_from(table->buckets[it->segment], start);
  } else {
    it->table = nullptr;
  }
  return reinterpret_cast<PyObject *>(it);
}
