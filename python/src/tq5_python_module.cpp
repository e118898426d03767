// tq5._tq5: the modules and the programs' working, bound for the package
// tq5 (python/tq5/__init__.py), which says what everything is. Every
// argument is checked here too, so that no call crashes the interpreter,
// whatever it is given. What takes time runs with the interpreter's lock
// released.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <string.h>

#include <array>

#include "tq5_diff_map.h"
#include "tq5_disassembler.h"
#include "tq5_python_diff.h"
#include "tq5_python_memory.h"
#include "tq5_python_messages.h"
#include "tq5_python_objmake.h"
#include "tq5_python_signals.h"
#include "tq5_python_words.h"
#include "tq5_section_text.h"
#include "tq5_version.h"

namespace py = pybind11;

namespace {

// Whether the `size` bytes at `bytes` are all ASCII: 128 at a time in
// vectors (in AVX2's where the processor has them), where the decoder's own
// check goes a word at a time.
__attribute__((target_clones("avx2", "default"))) bool all_ascii(const char *bytes, size_t size) {
  typedef unsigned char Vector __attribute__((vector_size(32)));
  Vector seen = {};
  size_t i = 0;
  for (; i + 128 <= size; i += 128) {
    Vector parts[4];
    memcpy(parts, bytes + i, sizeof parts);
    seen |= (parts[0] | parts[1]) | (parts[2] | parts[3]);
  }
  unsigned char high = 0;
  for (size_t k = 0; k < sizeof seen; ++k) high |= seen[k];
  for (; i < size; ++i) high |= static_cast<unsigned char>(bytes[i]);
  return high < 0x80;
}

// Bytes as a str: UTF-8, any other byte kept as a lone surrogate, so that
// encoding it with surrogateescape gives the bytes. Text that is all ASCII
// (a listing nearly always is) is copied as it is.
py::str str_of(const char *bytes, size_t size) {
  PyObject *str;
  if (all_ascii(bytes, size)) {
    str = PyUnicode_New(static_cast<Py_ssize_t>(size), 127);
    if (str != nullptr) memcpy(PyUnicode_1BYTE_DATA(str), bytes, size);
  } else {
    str = PyUnicode_DecodeUTF8(bytes, static_cast<Py_ssize_t>(size), "surrogateescape");
  }
  if (str == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(str);
}

// A view's text: its bytes, or the str of them.
py::object text_of(const MemoryText &text, bool as_bytes) {
  if (as_bytes) return py::bytes(text.data(), text.size());
  return str_of(text.data(), text.size());
}

// Runs `write` (a view) without the interpreter's lock and gives its text.
template <typename Write>
py::object view(Write write, bool as_bytes) {
  MemoryText text;
  bool made;
  {
    py::gil_scoped_release released;
    made = write(&text);
  }
  if (!made) throw std::bad_alloc();
  return text_of(text, as_bytes);
}

// The object a method is called on (null for None).
template <typename T>
T &made(T *self, const char *maker) {
  if (self == nullptr) throw py::type_error(std::string("an object made by ") + maker + " is needed");
  return *self;
}

LoadedMemory &made(LoadedMemory *memory) { return made(memory, "tq5.load()"); }

// A range of addresses as the views take it.
void check_range(uint32_t start, uint32_t stop) {
  if (stop > 0x10000 || start > stop)
    throw py::value_error("the addresses must be 0 <= start <= stop <= 0x10000");
}

// A range that the programs take: some address in it, as a map needs.
void check_some_range(uint32_t start, uint32_t stop) {
  if (stop > 0x10000 || start >= stop)
    throw py::value_error("the addresses must be 0 <= start < stop <= 0x10000");
}

ViewOptions view_options(uint32_t start, uint32_t stop, bool every_instruction, bool escape_labels) {
  check_range(start, stop);
  ViewOptions options;
  options.start = start;
  options.stop = stop;
  options.every_instruction = every_instruction;
  options.escape_labels = escape_labels;
  return options;
}

py::object label_or_none(const char *label) {
  if (label == nullptr) return py::none();
  PyObject *text = label_text(label);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(text);
}

// A buffer that stays exported (and so unchanged in size) while a call reads it.
struct HeldBuffer {
  Py_buffer view;
  explicit HeldBuffer(PyObject *object) {
    if (PyObject_GetBuffer(object, &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  HeldBuffer(const HeldBuffer &) = delete;
  ~HeldBuffer() { PyBuffer_Release(&view); }
  const char *data() const { return view.buf != nullptr ? static_cast<const char *>(view.buf) : ""; }
  size_t size() const { return static_cast<size_t>(view.len); }
};

std::string bytes_argument(py::handle value, const char *what) {
  if (!PyBytes_Check(value.ptr())) throw py::type_error(std::string(what) + " must be bytes");
  return std::string(PyBytes_AS_STRING(value.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(value.ptr())));
}

// _load([(name, path or None, bytes-like or None), ...], segments, strict,
// interruptible): (memory, None), or (None, (index, reason, messages, out
// of memory)); names and paths are bytes. KeyboardInterrupt (or whatever a
// signal's handler raises) when the reading was interrupted, in the main
// thread (`interruptible`).
py::tuple load(py::list inputs, long segments, bool strict, bool interruptible) {
  if (segments < 1 || segments > 65536 || (segments & (segments - 1)) != 0)
    throw py::value_error("segments must be a power of two from 1 to 65536");
  std::vector<Input> taken(inputs.size());
  std::vector<std::unique_ptr<HeldBuffer>> held;
  for (size_t i = 0; i < taken.size(); ++i) {
    py::handle input = inputs[i];
    if (!PyTuple_Check(input.ptr()) || PyTuple_GET_SIZE(input.ptr()) != 3)
      throw py::type_error("each input must be a tuple (name, path, data)");
    py::tuple parts = py::reinterpret_borrow<py::tuple>(input);
    taken[i].name = bytes_argument(parts[0], "a name");
    if (!parts[2].is_none()) {
      held.emplace_back(new HeldBuffer(parts[2].ptr()));
      taken[i].data = held.back()->data();
      taken[i].size = held.back()->size();
    } else {
      taken[i].path = bytes_argument(parts[1], "a path");
      if (taken[i].path.find('\0') != std::string::npos)
        throw py::value_error("a path must not hold a zero byte");
    }
  }
  LoadFailure failure;
  LoadedMemory *memory;
  PendingSignals signals(interruptible);
  {
    py::gil_scoped_release released;
    memory = LoadedMemory::load(taken, segments, strict, signals.interruption(), &failure);
  }
  if (signals.restore()) {
    delete memory;
    throw py::error_already_set();
  }
  if (memory != nullptr)
    return py::make_tuple(py::cast(memory, py::return_value_policy::take_ownership), py::none());
  py::list messages;
  for (const std::string &message : failure.messages) messages.append(str_of(message.data(), message.size()));
  return py::make_tuple(py::none(),
                        py::make_tuple(failure.index, str_of(failure.reason.data(), failure.reason.size()),
                                       py::tuple(messages), failure.out_of_memory));
}

// The pieces of every file: (file, kind, offset, size, first, address or
// None, count or None, held, name (str) or None, labelled, warning or None).
py::list pieces(LoadedMemory *self) {
  py::list pieces;
  for (const Piece &piece : made(self).pieces()) {
    const tq5_section &s = piece.section;
    py::object name = py::none();
    if (s.kind == TQ5_SYMBOL_SECTION && s.has_count) name = str_of(piece.name.data(), piece.name.size());
    pieces.append(py::make_tuple(
        piece.file, section_kind_name(s.kind), s.offset, s.size, s.first,
        s.has_address ? py::object(py::int_(s.address)) : py::object(py::none()),
        s.has_count ? py::object(py::int_(s.count)) : py::object(py::none()), s.held, name, s.labelled != 0,
        piece.irregular ? py::object(str_of(piece.warning.data(), piece.warning.size()))
                        : py::object(py::none())));
  }
  return pieces;
}

// A word of the changes to a memory: 0 to 0xFFFF.
uint16_t word_argument(py::handle value, const char *what) {
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
    throw py::type_error(std::string(what) + " must be an int");
  long number = PyLong_AsLong(value.ptr());
  if (number == -1 && PyErr_Occurred()) PyErr_Clear();
  if (number < 0 || number > 0xFFFF) throw py::value_error(std::string(what) + " must be from 0 to 0xFFFF");
  return static_cast<uint16_t>(number);
}

// _Memory.object_file(contents, labels, all_code): the object file's bytes;
// contents maps addresses to words, labels addresses to bytes or None.
py::bytes object_file(LoadedMemory *self, py::dict contents, py::dict labels, bool all_code) {
  const LoadedMemory &memory = made(self);
  WordChanges changes;
  for (auto item : contents)
    changes.contents.emplace_back(word_argument(item.first, "an address"),
                                  word_argument(item.second, "a word"));
  for (auto item : labels) {
    uint16_t address = word_argument(item.first, "an address");
    if (item.second.is_none()) {
      changes.labels.emplace_back(address, std::nullopt);
      continue;
    }
    std::string label = bytes_argument(item.second, "a label");
    if (label.size() > 0xFFFF || label.find('\0') != std::string::npos)
      throw py::value_error("a label must be at most 65535 bytes, none of them zero");
    changes.labels.emplace_back(address, std::move(label));
  }
  std::vector<uint8_t> object;
  bool written;
  {
    py::gil_scoped_release released;
    written = memory.object_file(changes, all_code, &object);
  }
  if (!written) throw std::bad_alloc();
  return py::bytes(reinterpret_cast<const char *>(object.data()), object.size());
}

// _assemble(bytes-like, interruptible): the object file's bytes, or (line,
// reason); what a signal's handler raised, as _load.
py::object assemble(py::object text, bool interruptible) {
  HeldBuffer held(text.ptr());
  MemoryText object;
  TextError error;
  bool made;
  PendingSignals signals(interruptible);
  {
    py::gil_scoped_release released;
    made = assemble_object(held.data(), held.size(), signals.interruption(), &object, &error);
  }
  if (signals.restore()) throw py::error_already_set();
  if (!made) {
    if (error.line == 0) throw std::bad_alloc();
    return py::make_tuple(error.line, str_of(error.reason.data(), error.reason.size()));
  }
  return py::bytes(object.data(), object.size());
}

// _dump(bytes-like, as_bytes): the text form.
py::object dump(py::object data, bool as_bytes) {
  HeldBuffer held(data.ptr());
  MemoryText text;
  Dumped dumped;
  int why;
  {
    py::gil_scoped_release released;
    MessageCapture capture;
    dumped = dump_object(held.data(), held.size(), &text);
    why = errno;
  }
  if (dumped == Dumped::out_of_memory) throw std::bad_alloc();
  if (dumped == Dumped::read_error) {
    errno = why;
    PyErr_SetFromErrno(PyExc_OSError);
    throw py::error_already_set();
  }
  return text_of(text, as_bytes);
}

// Two memories compared, kept alive by their Python objects.
struct DiffCore {
  // Members go in reverse order, so the comparison is destroyed before the references that keep
  // alive the two memories it was built from.
  py::object old_memory, new_memory;
  std::unique_ptr<ComparedMemories> memories;
};

const ComparedMemories &made(DiffCore *core) { return *made(core, "tq5.diff()").memories; }

py::object word_or_none(const row_of_memory *row) {
  if (row == nullptr) return py::none();
  PyObject *word = make_word(row);
  if (word == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(word);
}

// A difference's kind, as Change.kind says it (interned, made once), of
// what the comparison says of the entry: a changed pair whose contents are
// the same is relabelled.
PyObject *change_kind(const WordEntry &entry) {
  static PyObject *kinds[4] = {nullptr, nullptr, nullptr, nullptr};
  static const char *const kNames[4] = {"changed", "relabelled", "removed", "added"};
  const Difference difference = entry_difference(entry);
  const int kind = difference == Difference::removed      ? 2
                   : difference == Difference::added      ? 3
                   : difference == Difference::relabelled ? 1
                                                          : 0;
  if (kinds[kind] == nullptr && (kinds[kind] = PyUnicode_InternFromString(kNames[kind])) == nullptr)
    throw py::error_already_set();
  return Py_NewRef(kinds[kind]);
}

// A tuple of `type` (a tuple's subclass without fields of its own, as a
// NamedTuple), as its __new__ makes one, of the items (whose references it
// takes).
template <size_t N>
PyObject *tuple_of(PyTypeObject *type, const std::array<PyObject *, N> &items) {
  PyObject *tuple = nullptr;
  bool all = true;
  for (PyObject *item : items) all = all && item != nullptr;
  if (all) tuple = type->tp_alloc(type, static_cast<Py_ssize_t>(N));
  if (tuple == nullptr) {
    for (PyObject *item : items) Py_XDECREF(item);
    throw py::error_already_set();
  }
  for (size_t i = 0; i < N; ++i) PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), items[i]);
  return tuple;
}

// A record of the class `type` (a NamedTuple, which a call of _Diff's is
// given) for each of `items`, from `fields(item)`, its four items (new
// references).
template <typename Items, typename Fields>
py::list records(py::handle type, const Items &items, Fields fields) {
  if (!PyType_Check(type.ptr()) ||
      !PyType_IsSubtype(reinterpret_cast<PyTypeObject *>(type.ptr()), &PyTuple_Type))
    throw py::type_error("the records' class must be a subclass of tuple");
  py::list list(items.size());
  Py_ssize_t i = 0;
  for (const auto &item : items)
    PyList_SET_ITEM(list.ptr(), i++, tuple_of<4>(reinterpret_cast<PyTypeObject *>(type.ptr()), fields(item)));
  return list;
}

// _diff(old, new, context, start, stop, by_address, ignore_labels, only
// (0 any, 1 code, 2 data), escape_labels, old name, new name): (core,
// (changed, removed, added, relabelled, moved), similarity, differences).
// The names are bytes. The script, its differences and its moves are made
// with the interpreter's lock released; their objects only when asked.
py::tuple compare(py::object old_memory, py::object new_memory, long context, uint32_t start, uint32_t stop,
                  bool by_address, bool ignore_labels, int only, bool escape_labels, py::bytes old_name,
                  py::bytes new_name) {
  check_some_range(start, stop);
  if (context < 0 || context > 0x7FFFFFFF) throw py::value_error("context must be from 0 to 2**31 - 1");
  if (only < 0 || only > 2) throw py::value_error("only must be 0 (any), 1 (code) or 2 (data)");
  static const WordSource kSources[] = {WordSource::any, WordSource::code, WordSource::data};
  DiffRequest request;
  request.context = context;
  request.start = start;
  request.stop = stop;
  request.by_address = by_address;
  request.labels = !ignore_labels;
  request.only = kSources[only];
  request.escape_labels = escape_labels;
  request.old_name = old_name;
  request.new_name = new_name;
  if (!py::isinstance<LoadedMemory>(old_memory) || !py::isinstance<LoadedMemory>(new_memory))
    throw py::type_error("the memories must be _Memory objects");
  const LoadedMemory &a = made(old_memory.cast<LoadedMemory *>()),
                     &b = made(new_memory.cast<LoadedMemory *>());
  std::unique_ptr<DiffCore> core(new DiffCore{old_memory, new_memory, nullptr});
  {
    py::gil_scoped_release released;
    core->memories.reset(new ComparedMemories(a, b, request));
  }
  if (!core->memories->compared()) throw std::bad_alloc();
  const ComparedMemories &memories = *core->memories;
  const WordSummary &summary = memories.script().summary;
  return py::make_tuple(
      py::cast(core.release(), py::return_value_policy::take_ownership),
      py::make_tuple(summary.changed, summary.removed, summary.added, summary.relabelled, summary.moved),
      similarity(summary), memories.differences().size());
}

// _Diff.changes(Change): [Change(address, old word or None, new word or
// None, kind)] of each difference, in the script's order; the address is
// OLD's word's, or NEW's where OLD has none.
py::list changes(DiffCore *core, py::handle change) {
  const WordEntry *entries = made(core).script().entries;
  return records(change, made(core).differences(), [&](uint32_t k) {
    const WordEntry &entry = entries[k];
    const row_of_memory *row = entry.old_row != nullptr ? entry.old_row : entry.new_row;
    py::object address = py::reinterpret_steal<py::object>(PyLong_FromLong(row->address));
    py::object old_word = word_or_none(entry.old_row), new_word = word_or_none(entry.new_row);
    py::object kind = py::reinterpret_steal<py::object>(change_kind(entry));
    return std::array<PyObject *, 4>{address.release().ptr(), old_word.release().ptr(),
                                     new_word.release().ptr(), kind.release().ptr()};
  });
}

// _Diff.moves(Move): [Move(OLD's first address, NEW's, count, by)] of each
// run of words that moved together.
py::list moves(DiffCore *core, py::handle move) {
  const WordEntry *entries = made(core).script().entries;
  return records(move, made(core).moves(), [&](const MoveRun &run) {
    const WordEntry &first = entries[run.first];
    return std::array<PyObject *, 4>{PyLong_FromLong(first.old_row->address),
                                     PyLong_FromLong(first.new_row->address), PyLong_FromLong(run.count),
                                     PyLong_FromLong(entry_move(first))};
  });
}

// The tp_new of the classes that _load and _diff alone make: a bare
// __new__ would give an object with nothing in it.
PyObject *refuse_new(PyTypeObject *type, PyObject *, PyObject *) {
  PyErr_Format(PyExc_TypeError, "cannot create '%s' objects", type->tp_name);
  return nullptr;
}

template <typename Class>
void made_only_here(const Class &bound) {
  reinterpret_cast<PyTypeObject *>(bound.ptr())->tp_new = refuse_new;
}

// An iterator over the memory's words at start <= address < stop.
py::object iterate(py::object self, uint32_t start, uint32_t stop, Yielding yielding) {
  check_range(start, stop);
  PyObject *it = iterate_words(self.ptr(), made(self.cast<LoadedMemory *>()).table(), start, stop, yielding);
  if (it == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(it);
}

}  // namespace

PYBIND11_MODULE(_tq5, m) {
  m.doc() = "The TQ5 modules and the programs' working, bound for the package tq5.";
  if (!take_module_messages()) throw std::runtime_error("cannot take the modules' messages");
  m.attr("VERSION") = TQ5_VERSION_STRING;

  PyObject *word = make_word_types();
  if (word == nullptr) throw py::error_already_set();
  m.attr("Word") = py::reinterpret_steal<py::object>(word);
  m.def("_load", &load);
  m.def("disassemble", [](uint16_t word) -> py::object {
    char text[TQ5_ASSEMBLY_SIZE];
    if (disassemble_word(word, text) == 0) return py::none();
    return py::str(text);
  });

  m.def("_assemble", &assemble);
  m.def("_dump", &dump);

  m.def("_diff", &compare);
  py::class_<DiffCore> diff(m, "_Diff");
  made_only_here(diff);
  diff.def("text",
           [](DiffCore *core, bool stat, bool as_bytes) {
             const ComparedMemories &memories = made(core);
             return view([&](MemoryText *text) { return memories.text(stat, text); }, as_bytes);
           })
      .def("json",
           [](DiffCore *core, bool as_bytes) {
             const ComparedMemories &memories = made(core);
             return view([&](MemoryText *text) { return memories.json(text); }, as_bytes);
           })
      .def("map",
           [](DiffCore *core, bool as_bytes) {
             const ComparedMemories &memories = made(core);
             return view([&](MemoryText *text) { return memories.map(text); }, as_bytes);
           })
      .def("changes", &changes)
      .def("moves", &moves);

  py::class_<LoadedMemory> memory(m, "_Memory");
  made_only_here(memory);
  memory.def("__len__", [](LoadedMemory *memory) { return made(memory).words(); })
      .def("count",
           [](LoadedMemory *memory, uint32_t start, uint32_t stop) {
             check_range(start, stop);
             return made(memory).words(start, stop);
           })
      .def("word",
           [](LoadedMemory *memory, uint16_t address) -> py::object {
             return word_or_none(search_tbl_by_address(made(memory).table(), address));
           })
      .def("words", [](py::object self, uint32_t start,
                       uint32_t stop) { return iterate(self, start, stop, Yielding::words); })
      .def("addresses", [](py::object self, uint32_t start,
                           uint32_t stop) { return iterate(self, start, stop, Yielding::addresses); })
      .def("items", [](py::object self, uint32_t start,
                       uint32_t stop) { return iterate(self, start, stop, Yielding::items); })
      .def("same",
           [](LoadedMemory *memory, LoadedMemory *other) {
             const LoadedMemory &mine = made(memory), &theirs = made(other);
             py::gil_scoped_release released;
             return mine.same_words(theirs);
           })
      .def("symbols",
           [](LoadedMemory *memory) {
             py::dict symbols;
             const tq5_memory_segmented *table = made(memory).table();
             for (int i = 0; i < table->num_of_buckets; ++i)
               for (const row_of_memory *row = table->buckets[i]; row != NULL; row = row->next)
                 if (row->label != nullptr) symbols[py::int_(row->address)] = label_or_none(row->label);
             return symbols;
           })
      .def("files",
           [](LoadedMemory *memory) {
             py::list files;
             for (const LoadedFile &file : made(memory).files())
               files.append(py::make_tuple(py::bytes(file.name), file.bytes >= 0
                                                                     ? py::object(py::int_(file.bytes))
                                                                     : py::object(py::none())));
             return files;
           })
      .def("pieces", &pieces)
      .def("warnings",
           [](LoadedMemory *memory) {
             py::list warnings;
             for (const LoadedWarning &warning : made(memory).warnings())
               warnings.append(py::make_tuple(
                   warning.file,
                   warning.offset >= 0 ? py::object(py::int_(warning.offset)) : py::object(py::none()),
                   str_of(warning.text.data(), warning.text.size())));
             return warnings;
           })
      .def("object_file", &object_file)
      .def("listing",
           [](LoadedMemory *memory, uint32_t start, uint32_t stop, bool every_instruction, bool escape_labels,
              bool as_bytes) {
             LoadedMemory &loaded = made(memory);
             ViewOptions options = view_options(start, stop, every_instruction, escape_labels);
             return view([&](MemoryText *text) { return loaded.listing(options, text); }, as_bytes);
           })
      .def("symbol_table",
           [](LoadedMemory *memory, uint32_t start, uint32_t stop, bool escape_labels, bool as_bytes) {
             const LoadedMemory &loaded = made(memory);
             ViewOptions options = view_options(start, stop, false, escape_labels);
             return view([&](MemoryText *text) { return loaded.symbol_table(options, text); }, as_bytes);
           })
      .def("to_json",
           [](LoadedMemory *memory, uint32_t start, uint32_t stop, bool symbols, bool every_instruction,
              bool escape_labels, bool as_bytes) {
             LoadedMemory &loaded = made(memory);
             ViewOptions options = view_options(start, stop, every_instruction, escape_labels);
             return view([&](MemoryText *text) { return loaded.rows_json(options, symbols, text); },
                         as_bytes);
           })
      .def("sections",
           [](LoadedMemory *memory, bool json, bool escape_labels, bool as_bytes) {
             const LoadedMemory &loaded = made(memory);
             return view([&](MemoryText *text) { return loaded.sections(json, escape_labels, text); },
                         as_bytes);
           })
      .def("map", [](LoadedMemory *memory, uint32_t start, uint32_t stop, bool as_bytes) {
        check_some_range(start, stop);
        const LoadedMemory &loaded = made(memory);
        return view([&](MemoryText *text) { return loaded.map(start, stop, text); }, as_bytes);
      });
}
