/*
 * Loads object files into one table of words and answers from it: counts, equality, a new object
 * file, and the listing, symbol, section and map views. load() reads the inputs in order, with
 * callbacks that record each file, piece and warning; sections() later replays these records, as
 * the inputs are not read again. Each view opens a MemoryText, writes to its stdio stream and
 * closes it, which is where a failed write shows. Tables with other disassembly or escaped labels
 * are copies, made under a lock when first asked for and kept until the memory goes.
 */
#include "tq5_python_memory.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "tq5_diff_compare.h"
#include "tq5_disassembler.h"
#include "tq5_listing_map.h"
#include "tq5_listing_options.h"
#include "tq5_listing_sections.h"
#include "tq5_listing_views.h"
#include "tq5_object_writer.h"
#include "tq5_python_messages.h"

namespace {

// The program's name, which no message of the package shows.
const char kProgram[] = "tq5";

// Where the program's own failure lines go: the failure is told to the
// watcher, and raised from there.
ssize_t discard(void *, const char *, size_t size) { return static_cast<ssize_t>(size); }

// Made at the first call, which the language guards against two threads at once, then shared by
// every load for the life of the process.
FILE *discarded() {
  static FILE *const stream = [] {
    cookie_io_functions_t functions = {nullptr, discard, nullptr, nullptr};
    return fopencookie(nullptr, "w", functions);
  }();
  return stream;
}

// The reading of the inputs, as the watcher sees it.
struct Reading {
  // The three lists belong to the LoadedMemory being built, and the last of `files` is the file
  // being read.
  std::vector<LoadedFile> *files = nullptr;
  std::vector<Piece> *pieces = nullptr;
  std::vector<LoadedWarning> *warnings = nullptr;
  bool out_of_memory = false;
  std::string error;  // why the current file failed
};

// Being noexcept, it would end the program if an exception left it, so running out of memory is
// noted in the flag and reported by record_end().
void record_piece(void *context, const tq5_section *section, const char *warning) noexcept {
  Reading *reading = static_cast<Reading *>(context);
  try {
    reading->pieces->push_back(Piece{reading->files->size() - 1, *section, std::string(), warning != NULL,
                                     warning != NULL ? warning : ""});
    Piece &piece = reading->pieces->back();
    // The copied section still points to the loader's name, so the pointer is cleared and the
    // bytes go to piece.name. They are taken by count, so a name with zero bytes in it is kept
    // whole.
    piece.section.name = NULL;
    if (section->kind == TQ5_SYMBOL_SECTION && section->name != NULL)
      piece.name.assign(section->name, static_cast<size_t>(section->held));
    if (warning != NULL) reading->warnings->push_back({piece.file, section->offset, warning});
  } catch (const std::bad_alloc &) {
    reading->out_of_memory = true;
  }
}

void record_file_warning(void *context, const char *warning) noexcept {
  Reading *reading = static_cast<Reading *>(context);
  try {
    // Offset -1 marks a warning about the file as a whole; sections() picks these out by their
    // negative offset.
    reading->warnings->push_back({reading->files->size() - 1, -1, warning});
  } catch (const std::bad_alloc &) {
    reading->out_of_memory = true;
  }
}

// Keeps the summary of a failed file too. The result is false once any callback has run out of
// memory, this one included.
bool record_end(void *context, const char *, const FileSummary &summary, const char *error) noexcept {
  Reading *reading = static_cast<Reading *>(context);
  reading->files->back().summary = summary;
  try {
    if (error != NULL) reading->error = error;
  } catch (const std::bad_alloc &) {
    reading->out_of_memory = true;
  }
  return !reading->out_of_memory;
}

// The input opened for reading, its size found; null (errno saying why)
// when it cannot be opened.
FILE *open_input(const Input &input, const Interruption &interruption, LoadedFile *file) {
  // An input is bytes when `data` is set and a path otherwise. The size of bytes is known at once;
  // for a path the opening call is given the place to put it.
  if (input.data != nullptr) {
    file->bytes = static_cast<long long>(input.size);
    return open_bytes(input.data, input.size, interruption);
  }
  return open_interruptible(input.path.c_str(), interruption, &file->bytes);
}

// The rows at start <= address < stop, in ascending address: `visit(row)`
// for each.
template <typename Visit>
void each_row(const tq5_memory_segmented *table, uint32_t start, uint32_t stop, Visit visit) {
  // An empty range ends here, so a start and stop of 0x10000 never reach segment_of_address().
  if (start >= stop) return;
  for (int i = segment_of_address(table, start); i < table->num_of_buckets; ++i)
    for (const row_of_memory *row = search_address_from(table->buckets[i], start); row != NULL;
         row = row->next) {
      // Buckets run in ascending address, and so do the rows in each, so the first row at or past
      // `stop` ends the whole walk and not just its bucket.
      if (row->address >= stop) return;
      visit(row);
    }
}

// Two null texts are the same, but null and an empty text are not: no label differs from a label
// without characters.
bool same_text(const char *a, const char *b) {
  return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0);
}

}  // namespace

// The caller owns the copy and deletes it with delete_table(). Each row goes to the bucket its
// address has under the new number of segments, which may differ from the old.
tq5_memory_segmented *copy_table(const tq5_memory_segmented *table, long segments) {
  tq5_memory_segmented *copy = create_memory(segments);
  if (copy == NULL) return NULL;
  std::vector<const row_of_memory *> rows;
  try {
    for (int i = 0; i < table->num_of_buckets; ++i)
      for (const row_of_memory *row = table->buckets[i]; row != NULL; row = row->next) rows.push_back(row);
    // Rows are added from last to first, so each new one is the lowest yet and stands at the head
    // of its list, where it is picked up for its texts. Rows 3000, 3001 and 3002 go in as 3002,
    // 3001, 3000 and end up ascending.
    for (size_t k = rows.size(); k-- > 0;) {
      row_of_memory **head = &copy->buckets[segment_of_address(copy, rows[k]->address)];
      if (add_to_list(head, rows[k]->address, rows[k]->contents) != 0) throw std::bad_alloc();
      row_of_memory *row = *head;
      // A failed strdup() throws by hand, so that every failure meets the one handler that deletes
      // the half-made copy.
      if (rows[k]->label != NULL && (row->label = strdup(rows[k]->label)) == NULL) throw std::bad_alloc();
      if (rows[k]->assembly != NULL && (row->assembly = strdup(rows[k]->assembly)) == NULL)
        throw std::bad_alloc();
    }
  } catch (const std::bad_alloc &) {
    delete_table(copy);
    return NULL;
  }
  return copy;
}

namespace {

// A stream that stands in for a file of `bytes` bytes where the sections
// view asks what the file was: a regular file of that size, empty. Null
// when none can be made.
FILE *regular_stand_in(long long bytes) {
  // The file lives in memory and is lengthened without being written, so a large size takes up no
  // pages for its contents.
  int fd = memfd_create("tq5-sections", MFD_CLOEXEC);
  if (fd == -1) return NULL;
  FILE *stream = ftruncate(fd, static_cast<off_t>(bytes)) == 0 ? fdopen(fd, "r") : NULL;
  // fdopen() takes over the descriptor only when it succeeds; until then it is ours to close.
  if (stream == NULL) close(fd);
  return stream;
}

// Passes on the range alone. Callers apply the other choices themselves, by the table they pick or
// as an argument to the writer.
ListingOptions listing_options(const ViewOptions &options) {
  ListingOptions listing;
  listing.start = options.start;
  listing.stop = options.stop;
  return listing;
}

}  // namespace

// The text's pages are the kernel's, grown in place or moved by mremap:
// neither copied as they grow nor left in the C library's heap to be
// gathered when they go.
MemoryText::~MemoryText() {
  // The stream goes first: fclose() flushes what stdio still holds through append(), which writes
  // into the buffer.
  if (stream_ != nullptr) fclose(stream_);
  if (buffer_ != nullptr) munmap(buffer_, room_);
}

ssize_t MemoryText::append(void *self, const char *bytes, size_t size) {
  MemoryText *text = static_cast<MemoryText *>(self);
  if (text->size_ + size > text->room_) {
    // Room doubles from 65536 until the text fits: with 60000 bytes held and 80000 to come, it
    // goes to 131072 and then 262144.
    size_t room = text->room_ == 0 ? 65536 : text->room_;
    while (room < text->size_ + size) room *= 2;
    void *more = text->buffer_ == nullptr
                     ? mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                     : mremap(text->buffer_, text->room_, room, MREMAP_MAYMOVE);
    if (more == MAP_FAILED) {
      // buffer_ and room_ are still the old ones, so the text so far stays whole and the
      // destructor unmaps the right length. stdio marks the stream as failed, which close()
      // reports.
      errno = ENOMEM;
      return -1;
    }
    text->buffer_ = static_cast<char *>(more);
    text->room_ = room;
  }
  memcpy(text->buffer_ + text->size_, bytes, size);
  text->size_ += size;
  return static_cast<ssize_t>(size);
}

FILE *MemoryText::open() {
  cookie_io_functions_t functions = {nullptr, append, nullptr, nullptr};
  // `this` is what append() gets back as `self`, so the object must stay where it is until the
  // stream is closed.
  stream_ = fopencookie(this, "w", functions);
  if (stream_ != nullptr && setvbuf(stream_, nullptr, _IOFBF, 65536) != 0) {
    fclose(stream_);
    stream_ = nullptr;
  }
  return stream_;
}

// False as well when open() made no stream. The text stays in the buffer after closing, until the
// object goes.
bool MemoryText::close() {
  if (stream_ == nullptr) return false;
  bool written = !ferror(stream_);
  // fclose() writes the last buffered bytes, so its result counts too. It stands first in the
  // condition so that it runs even after an earlier error.
  written = fclose(stream_) == 0 && written;
  stream_ = nullptr;
  return written;
}

LoadedMemory::~LoadedMemory() {
  if (table_ != nullptr) delete_table(table_);
  // variants_ holds copies only, never table_ itself, so no table is deleted twice.
  for (tq5_memory_segmented *variant : variants_)
    if (variant != nullptr) delete_table(variant);
}

// All inputs go into one table, and the first that fails ends the load: `failure` is filled, null
// is returned, and the unique_ptr deletes what was built. On success the caller owns the result.
LoadedMemory *LoadedMemory::load(const std::vector<Input> &inputs, long segments, bool strict,
                                 const Interruption &interruption, LoadFailure *failure) {
  MessageCapture capture;
  std::unique_ptr<LoadedMemory> memory(new LoadedMemory);
  // An index of -1 means a failure that belongs to no single input. Out of memory is known by the
  // reason's exact wording, so each such failure has to use the same words.
  auto fail = [&](long index, const char *reason) -> LoadedMemory * {
    failure->failed = true;
    failure->out_of_memory = strcmp(reason, "out of memory") == 0;
    failure->index = index;
    if (index >= 0) failure->file = inputs[static_cast<size_t>(index)].name;
    failure->reason = reason;
    failure->messages = capture.messages;
    return nullptr;
  };
  memory->table_ = create_memory(segments);
  if (memory->table_ == NULL) return fail(-1, "out of memory");
  ObjectOptions options;
  options.warnings = false;
  options.strict = strict;
  Reading reading;
  reading.files = &memory->files_;
  reading.pieces = &memory->pieces_;
  reading.warnings = &memory->warnings_;
  ObjectWatcher watcher;
  watcher.context = &reading;
  watcher.piece = record_piece;
  watcher.file_warning = record_file_warning;
  watcher.end = record_end;
  memory->files_.reserve(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    // Entered before it is opened, since the callbacks take the last entry for the current file. A
    // size of -1 stands until a size is found.
    memory->files_.push_back(LoadedFile{inputs[i].name, -1, FileSummary()});
    FILE *file = open_input(inputs[i], interruption, &memory->files_.back());
    // An empty error means that no reason was recorded, which is told as out of memory.
    if (!load_opened_object(kProgram, options, &watcher, inputs[i].name.c_str(), file, memory->table_,
                            discarded()))
      return fail(static_cast<long>(i), reading.error.empty() ? "out of memory" : reading.error.c_str());
  }
  // Runs after the last input, when no later file can still change the table.
  if (reverse_assemble(memory->table_) != 0) return fail(-1, "out of memory");
  return memory.release();
}

// A negative count means not counted yet. Two threads may both count at first, but they store the
// same number, so relaxed order is enough.
size_t LoadedMemory::words() const {
  long counted = words_.load(std::memory_order_relaxed);
  if (counted < 0) {
    counted = static_cast<long>(words(0, 0x10000));
    words_.store(counted, std::memory_order_relaxed);
  }
  return static_cast<size_t>(counted);
}

size_t LoadedMemory::words(uint32_t start, uint32_t stop) const {
  size_t words = 0;
  each_row(table_, start, stop, [&](const row_of_memory *) { ++words; });
  return words;
}

// The caller gives room for 0x10000 bytes, one for each address. Pieces are noted in the order
// they were loaded.
void LoadedMemory::loaded_by(uint8_t *loaded_by) const {
  memset(loaded_by, kLoadedByNone, 0x10000);
  for (const Piece &piece : pieces_) note_loaded_by(&piece.section, loaded_by);
}

bool LoadedMemory::same_words(const LoadedMemory &other) const {
  // Equal counts also keep the second walk within `mine`, which it indexes without a check.
  if (words() != other.words()) return false;
  std::vector<const row_of_memory *> mine;
  try {
    mine.reserve(words());
  } catch (const std::bad_alloc &) {
    // False here means no memory for the list of rows, not that a difference was found.
    return false;
  }
  each_row(table_, 0, 0x10000, [&](const row_of_memory *row) { mine.push_back(row); });
  size_t next = 0;
  bool same = true;
  // Both walks ascend by address, so rows pair up by position even when the tables have different
  // numbers of segments.
  each_row(other.table_, 0, 0x10000, [&](const row_of_memory *row) {
    const row_of_memory *match = mine[next++];
    same = same && match->address == row->address && match->contents == row->contents &&
           same_text(match->label, row->label) && same_text(match->assembly, row->assembly);
  });
  return same;
}

// Spreads the table over arrays indexed by address, lays the changes over them, then writes the
// sections and after them the symbols. On false, `object` may hold a part of the file.
bool LoadedMemory::object_file(const WordChanges &changes, bool all_code,
                               std::vector<uint8_t> *object) const {
  try {
    std::vector<uint8_t> kinds(0x10000);
    loaded_by(kinds.data());
    std::vector<uint16_t> contents(0x10000);
    std::vector<std::string> labels(0x10000);
    // Kept apart from the text, since a label may be empty and still be a label.
    std::vector<bool> labelled(0x10000, false);
    each_row(table_, 0, 0x10000, [&](const row_of_memory *row) {
      contents[row->address] = row->contents;
      if (row->label != NULL) {
        labels[row->address] = row->label;
        labelled[row->address] = true;
      }
    });
    for (const auto &change : changes.contents) {
      contents[change.first] = change.second;
      // A word given to an address that nothing loaded becomes code; one that was loaded keeps its
      // kind.
      if (kinds[change.first] == kLoadedByNone) kinds[change.first] = kLoadedByCode;
    }
    for (const auto &change : changes.labels) {
      // A change without a value takes the label away, while an empty string sets an empty label.
      labelled[change.first] = change.second.has_value();
      labels[change.first] = change.second.value_or(std::string());
    }
    object->clear();
    for (uint32_t address = 0; address < 0x10000;) {
      uint8_t kind = kinds[address];
      if (kind == kLoadedByNone) {
        ++address;
        continue;
      }
      if (all_code) kind = kLoadedByCode;
      std::vector<uint16_t> run;
      uint32_t first = address;
      // A run ends at an unloaded address, at another kind unless `all_code`, or at 0xFFFF words.
      // With all 65536 addresses loaded as one kind, this gives a section of 65535 words and a
      // second of one.
      while (address < 0x10000 && kinds[address] != kLoadedByNone && (all_code || kinds[address] == kind) &&
             run.size() < 0xFFFF)
        run.push_back(contents[address++]);
      object_writer::put_section(*object, kind == kLoadedByCode ? object_writer::kCode : object_writer::kData,
                                 static_cast<uint16_t>(first), run);
    }
    // A label at an address that holds no word is left out.
    for (uint32_t address = 0; address < 0x10000; ++address)
      if (labelled[address] && kinds[address] != kLoadedByNone)
        object_writer::put_symbol(*object, static_cast<uint16_t>(address), labels[address]);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

tq5_memory_segmented *LoadedMemory::variant(bool every_instruction, bool escape_labels) {
  if (!every_instruction && !escape_labels) return table_;
  // Held while the copy is made, so threads that ask for the same variant together get one table.
  std::lock_guard<std::mutex> hold(variants_lock_);
  // Every instruction alone takes slot 0, escaped labels alone slot 1, both slot 2. Neither would
  // give -1, which is why that case returns first.
  tq5_memory_segmented *&variant = variants_[(every_instruction ? 1 : 0) + (escape_labels ? 2 : 0) - 1];
  if (variant != nullptr) return variant;
  tq5_memory_segmented *copy = copy_table(table_, table_->num_of_buckets);
  if (copy != NULL && ((every_instruction && disassemble_every_word(copy) != 0) ||
                       (escape_labels && !escape_every_label(copy)))) {
    delete_table(copy);
    copy = NULL;
  }
  // After a failure the slot stays null, so the next call tries again. A table returned from here
  // still belongs to this object.
  variant = copy;
  return variant;
}

bool LoadedMemory::listing(const ViewOptions &options, MemoryText *text) {
  // The variant already carries both choices, so the writer needs only the range.
  tq5_memory_segmented *table = variant(options.every_instruction, options.escape_labels);
  FILE *out = text->open();
  if (table == NULL || out == NULL) return false;
  write_listing(listing_options(options), table, out);
  return text->close();
}

bool LoadedMemory::symbol_table(const ViewOptions &options, MemoryText *text) const {
  FILE *out = text->open();
  if (out == NULL) return false;
  // The writer escapes the labels itself, so the loaded table serves and no variant is made.
  bool written = write_symbols(listing_options(options), table_, options.escape_labels, out);
  return text->close() && written;
}

bool LoadedMemory::rows_json(const ViewOptions &options, bool symbols, MemoryText *text) {
  // Only the disassembly calls for a variant here, as the writers are told about escaping by
  // argument.
  tq5_memory_segmented *table = symbols ? table_ : variant(options.every_instruction, false);
  FILE *out = text->open();
  if (table == NULL || out == NULL) return false;
  putc('{', out);
  bool written = symbols ? write_symbols_json(listing_options(options), table, options.escape_labels, out)
                         : write_rows_json(listing_options(options), table, options.escape_labels, out);
  fputs("}\n", out);
  return text->close() && written;
}

// Plays the load back to the view's watcher: for each file its beginning, its pieces, its own
// warnings and its end. Pieces and warnings were recorded in file order, so `next` and
// `next_warning` only move forward.
bool LoadedMemory::sections(bool json, bool escape_labels, MemoryText *text) const {
  FILE *out = text->open();
  if (out == NULL) return false;
  OutputFormat format = json ? OutputFormat::json : OutputFormat::text;
  if (json) putc('{', out);
  SectionsView view;
  begin_sections(&view, out, format, false, escape_labels);
  ObjectWatcher watcher = sections_watcher(&view);
  bool made = true;
  size_t next = 0, next_warning = 0;
  for (size_t i = 0; i < files_.size(); ++i) {
    const LoadedFile &file = files_[i];
    FILE *stand_in = file.bytes >= 0 ? regular_stand_in(file.bytes) : NULL;
    made = made && (file.bytes < 0 || stand_in != NULL);
    // The call stands before `made`, so that a file is begun, and later ended, even after an
    // earlier failure.
    made = watcher.begin(watcher.context, file.name.c_str(), stand_in) && made;
    if (stand_in != NULL) fclose(stand_in);
    for (; next < pieces_.size() && pieces_[next].file == i; ++next) {
      const Piece &piece = pieces_[next];
      tq5_section section = piece.section;
      // Gives back the name that record_piece() took off, on a copy, as the recorded piece is
      // const here.
      if (section.kind == TQ5_SYMBOL_SECTION) section.name = piece.name.data();
      watcher.piece(watcher.context, &section, piece.irregular ? piece.warning.c_str() : NULL);
    }
    // The file's own warnings, after its pieces' (the warnings are in file order).
    for (; next_warning < warnings_.size() && warnings_[next_warning].file == i; ++next_warning)
      if (warnings_[next_warning].offset < 0)
        watcher.file_warning(watcher.context, warnings_[next_warning].text.c_str());
    made = watcher.end(watcher.context, file.name.c_str(), file.summary, NULL) && made;
  }
  end_sections(&view);
  if (json) fputs("}\n", out);
  return text->close() && made;
}

bool LoadedMemory::map(uint32_t start, uint32_t stop, MemoryText *text) const {
  MemoryMap map;
  if (!begin_memory_map(&map)) return false;
  for (const Piece &piece : pieces_) map_piece(&map, &piece.section);
  std::vector<const char *> names;
  try {
    for (const LoadedFile &file : files_) names.push_back(file.name.c_str());
  } catch (const std::bad_alloc &) {
    return false;
  }
  MemoryMapView view;
  view.start = start;
  view.stop = stop;
  // The view points into `names`, and that into files_, so neither may change until the map is
  // written.
  view.files = names.data();
  view.file_count = static_cast<int>(names.size());
  FILE *out = text->open();
  if (out == NULL) return false;
  bool written = write_memory_map(map, table_, view, out);
  return text->close() && written;
}
