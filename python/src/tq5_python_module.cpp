// tq5._tq5: the modules and the programs' working, bound for the package
// tq5 (python/tq5/__init__.py), which checks the arguments and says what
// everything is. What takes time runs with the interpreter's lock released.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <string.h>

#include "tq5_disassembler.h"
#include "tq5_python_diff.h"
#include "tq5_python_memory.h"
#include "tq5_python_messages.h"
#include "tq5_python_objmake.h"
#include "tq5_python_words.h"
#include "tq5_section_text.h"
#include "tq5_version.h"

namespace py = pybind11;

namespace {

// A view's text as a str: its bytes as UTF-8, any other byte kept as a lone
// surrogate, so that encoding it with surrogateescape gives the bytes.
py::str text_of(const MemoryText &text) {
  PyObject *str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (str == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(str);
}

// Runs `write` (a view of `memory`) without the interpreter's lock and
// gives its text.
template <typename Write>
py::str view(Write write) {
  MemoryText text;
  bool made;
  {
    py::gil_scoped_release released;
    made = write(&text);
  }
  if (!made) throw std::bad_alloc();
  return text_of(text);
}

ViewOptions view_options(uint32_t start, uint32_t stop, bool every_instruction, bool escape_labels) {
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

// A buffer that stays exported (and so unchanged in size) while a load reads it.
struct HeldBuffer {
  Py_buffer view;
  explicit HeldBuffer(PyObject *object) {
    if (PyObject_GetBuffer(object, &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  HeldBuffer(const HeldBuffer &) = delete;
  ~HeldBuffer() { PyBuffer_Release(&view); }
};

// _load([(name, path or None, bytes-like or None), ...], segments, strict):
// (memory, None), or (None, (index, file, reason, messages, out of memory)).
py::tuple load(py::list inputs, long segments, bool strict) {
  std::vector<Input> taken(inputs.size());
  std::vector<std::unique_ptr<HeldBuffer>> held;
  for (size_t i = 0; i < taken.size(); ++i) {
    py::tuple input = inputs[i].cast<py::tuple>();
    taken[i].name = input[0].cast<std::string>();
    if (!input[2].is_none()) {
      held.emplace_back(new HeldBuffer(input[2].ptr()));
      taken[i].data = static_cast<const char *>(held.back()->view.buf);
      taken[i].size = static_cast<size_t>(held.back()->view.len);
      if (taken[i].data == nullptr) taken[i].data = "";
    } else {
      taken[i].path = input[1].cast<std::string>();
    }
  }
  LoadFailure failure;
  LoadedMemory *memory;
  {
    py::gil_scoped_release released;
    memory = LoadedMemory::load(taken, segments, strict, &failure);
  }
  if (memory != nullptr)
    return py::make_tuple(py::cast(memory, py::return_value_policy::take_ownership), py::none());
  py::list messages;
  for (const std::string &message : failure.messages)
    messages.append(py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "surrogateescape")));
  return py::make_tuple(py::none(), py::make_tuple(failure.index, failure.file, failure.reason,
                                                   py::tuple(messages), failure.out_of_memory));
}

// The pieces of every file: (file, kind, offset, size, first, address or
// None, count or None, held, name (str) or None, labelled, warning or None).
py::list pieces(const LoadedMemory &memory) {
  py::list pieces;
  for (const Piece &piece : memory.pieces()) {
    const tq5_section &s = piece.section;
    py::object name = py::none();
    if (s.kind == TQ5_SYMBOL_SECTION && s.has_count) {
      PyObject *text = PyUnicode_DecodeUTF8(piece.name.data(), static_cast<Py_ssize_t>(piece.name.size()),
                                            "surrogateescape");
      if (text == nullptr) throw py::error_already_set();
      name = py::reinterpret_steal<py::object>(text);
    }
    pieces.append(py::make_tuple(
        piece.file, section_kind_name(s.kind), s.offset, s.size, s.first,
        s.has_address ? py::object(py::int_(s.address)) : py::object(py::none()),
        s.has_count ? py::object(py::int_(s.count)) : py::object(py::none()), s.held, name, s.labelled != 0,
        piece.irregular ? py::object(py::str(piece.warning)) : py::object(py::none())));
  }
  return pieces;
}

// _assemble(bytes-like): the object file's bytes, or (line, reason).
py::object assemble(py::object text) {
  HeldBuffer held(text.ptr());
  MemoryText object;
  TextError error;
  bool made;
  {
    py::gil_scoped_release released;
    made = assemble_object(static_cast<const char *>(held.view.buf), static_cast<size_t>(held.view.len),
                           &object, &error);
  }
  if (!made) {
    if (error.line == 0) throw std::bad_alloc();
    return py::make_tuple(error.line, py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(
                                          error.reason.data(), static_cast<Py_ssize_t>(error.reason.size()),
                                          "surrogateescape")));
  }
  return py::bytes(object.data(), object.size());
}

// _dump(bytes-like): the text form.
py::str dump(py::object data) {
  HeldBuffer held(data.ptr());
  MemoryText text;
  Dumped dumped;
  int why;
  {
    py::gil_scoped_release released;
    MessageCapture capture;
    dumped = dump_object(static_cast<const char *>(held.view.buf), static_cast<size_t>(held.view.len), &text);
    why = errno;
  }
  if (dumped == Dumped::out_of_memory) throw std::bad_alloc();
  if (dumped == Dumped::read_error) {
    errno = why;
    PyErr_SetFromErrno(PyExc_OSError);
    throw py::error_already_set();
  }
  return text_of(text);
}

// Two memories compared, kept alive by their Python objects.
struct DiffCore {
  py::object old_memory, new_memory;
  std::unique_ptr<ComparedMemories> memories;
};

py::object word_or_none(const row_of_memory *row) {
  if (row == nullptr) return py::none();
  PyObject *word = make_word(row);
  if (word == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(word);
}

const char *const kChanges[] = {"same", "moved", "changed", "removed", "added"};

// _diff(old, new, context, start, stop, by_address, escape_labels, old
// name, new name): (core, [(kind, old word or None, new word or None)] of
// every entry that is not the same, (changed, removed, added, relabelled,
// moved)).
py::tuple compare(py::object old_memory, py::object new_memory, long context, uint32_t start, uint32_t stop,
                  bool by_address, bool escape_labels, const std::string &old_name,
                  const std::string &new_name) {
  DiffRequest request;
  request.context = context;
  request.start = start;
  request.stop = stop;
  request.by_address = by_address;
  request.escape_labels = escape_labels;
  request.old_name = old_name;
  request.new_name = new_name;
  std::unique_ptr<DiffCore> core(new DiffCore{old_memory, new_memory, nullptr});
  const LoadedMemory &a = old_memory.cast<const LoadedMemory &>(),
                     &b = new_memory.cast<const LoadedMemory &>();
  {
    py::gil_scoped_release released;
    core->memories.reset(new ComparedMemories(a, b, request));
  }
  if (!core->memories->compared()) throw std::bad_alloc();
  const WordScript &script = core->memories->script();
  py::list changes;
  for (size_t i = 0; i < script.count; ++i) {
    const WordEntry &entry = script.entries[i];
    if (entry.change != WordChange::same)
      changes.append(py::make_tuple(kChanges[static_cast<int>(entry.change)], word_or_none(entry.old_row),
                                    word_or_none(entry.new_row)));
  }
  const WordSummary &summary = script.summary;
  return py::make_tuple(
      py::cast(core.release(), py::return_value_policy::take_ownership), changes,
      py::make_tuple(summary.changed, summary.removed, summary.added, summary.relabelled, summary.moved));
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
  py::class_<DiffCore>(m, "_Diff")
      .def("text",
           [](const DiffCore &core, bool stat) {
             return view([&](MemoryText *text) { return core.memories->text(stat, text); });
           })
      .def("json", [](const DiffCore &core) {
        return view([&](MemoryText *text) { return core.memories->json(text); });
      });

  py::class_<LoadedMemory>(m, "_Memory")
      .def("__len__", &LoadedMemory::words)
      .def("word",
           [](py::object self, uint16_t address) -> py::object {
             const row_of_memory *row = search_tbl_by_address(self.cast<LoadedMemory &>().table(), address);
             if (row == nullptr) return py::none();
             PyObject *word = make_word(row);
             if (word == nullptr) throw py::error_already_set();
             return py::reinterpret_steal<py::object>(word);
           })
      .def("words",
           [](py::object self, uint32_t start, uint32_t stop) {
             PyObject *it = iterate_words(self.ptr(), self.cast<LoadedMemory &>().table(), start, stop);
             if (it == nullptr) throw py::error_already_set();
             return py::reinterpret_steal<py::object>(it);
           })
      .def("symbols",
           [](const LoadedMemory &memory) {
             py::dict symbols;
             const tq5_memory_segmented *table = memory.table();
             for (int i = 0; i < table->num_of_buckets; ++i)
               for (const row_of_memory *row = table->buckets[i]; row != NULL; row = row->next)
                 if (row->label != nullptr) symbols[py::int_(row->address)] = label_or_none(row->label);
             return symbols;
           })
      .def("files",
           [](const LoadedMemory &memory) {
             py::list files;
             for (const LoadedFile &file : memory.files())
               files.append(py::make_tuple(
                   file.name, file.bytes >= 0 ? py::object(py::int_(file.bytes)) : py::object(py::none())));
             return files;
           })
      .def("pieces", &pieces)
      .def("warnings",
           [](const LoadedMemory &memory) {
             py::list warnings;
             for (const Piece &piece : memory.pieces())
               if (piece.irregular)
                 warnings.append(py::make_tuple(piece.file, piece.section.offset, piece.warning));
             return warnings;
           })
      .def("listing",
           [](LoadedMemory &memory, uint32_t start, uint32_t stop, bool every_instruction,
              bool escape_labels) {
             ViewOptions options = view_options(start, stop, every_instruction, escape_labels);
             return view([&](MemoryText *text) { return memory.listing(options, text); });
           })
      .def("symbol_table",
           [](const LoadedMemory &memory, uint32_t start, uint32_t stop, bool escape_labels) {
             ViewOptions options = view_options(start, stop, false, escape_labels);
             return view([&](MemoryText *text) { return memory.symbol_table(options, text); });
           })
      .def("to_json",
           [](LoadedMemory &memory, uint32_t start, uint32_t stop, bool symbols, bool every_instruction,
              bool escape_labels) {
             ViewOptions options = view_options(start, stop, every_instruction, escape_labels);
             return view([&](MemoryText *text) { return memory.rows_json(options, symbols, text); });
           })
      .def("sections", [](const LoadedMemory &memory, bool json, bool escape_labels) {
        return view([&](MemoryText *text) { return memory.sections(json, escape_labels, text); });
      });
}
