#include "tq5_objmake_dump.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "tq5_buffer.h"
#include "tq5_disassembler.h"
#include "tq5_escape.h"
#include "tq5_loader.h"
#include "tq5_section_text.h"

namespace {

// Raw tokens a line: short enough to read.
const int kRawPerLine = 8;
// Bytes of a piece read again at a time.
const size_t kChunk = 65536;

struct Dump {
  int object;  // the file's descriptor, to read a piece's bytes again
  long start;  // where the file stood when the dump began: the pieces' offsets count from there
  FILE *text;
  bool out_of_memory = false;
  int read_error = 0;  // errno of a failed read
};

// Reads `size` bytes of the file from `offset` into `bytes`; false when the
// read fails or memory runs out, which the dump notes.
bool read_at(Dump &dump, long offset, Buffer<uint8_t> &bytes, size_t size) {
  if (!bytes.resize(size)) {
    dump.out_of_memory = true;
    return false;
  }
  for (size_t done = 0; done < size;) {
    ssize_t got =
        pread(dump.object, bytes.data() + done, size - done, dump.start + offset + static_cast<long>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      dump.read_error = got < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

uint16_t word_at(const Buffer<uint8_t> &bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Whether a symbol's name can stand as it is on a symbol line, which ends
// at a '#' or a line break and is trimmed of blanks: plain text by the
// terminal rule, so that the text form holds no control character.
bool name_fits_a_line(const char *name, long length) {
  if (length > 0 && (name[0] == ' ' || name[length - 1] == ' ')) return false;
  size_t size = static_cast<size_t>(length);
  return memchr(name, '#', size) == nullptr && is_plain_text(name, size);
}

// A whole code or data section: a word a line, an instruction by name with
// its word in a comment.
void write_words(Dump &dump, const tq5_section &section) {
  Buffer<uint8_t> body;
  if (!read_at(dump, section.offset + TQ5_SECTION_HEAD_SIZE, body, 2 * static_cast<size_t>(section.held)))
    return;
  fprintf(dump.text, "%s %04X\n", section_kind_name(section.kind), section.address);
  for (size_t at = 0; at < body.size(); at += 2) {
    uint16_t word = word_at(body, at);
    char instruction[TQ5_ASSEMBLY_SIZE];
    if (disassemble_word(word, instruction) > 0)
      fprintf(dump.text, "  %-16s# %04X\n", instruction, word);
    else
      fprintf(dump.text, "  %04X\n", word);
  }
}

// Raw lines, the first with a comment saying what the bytes are; made by
// hand, a token at a time, for runs of stray words of any length.
class RawLines {
 public:
  RawLines(FILE *text, const char *comment) : text_(text), comment_(comment) {}
  void add_word(uint16_t word) { add(word, 4); }
  void add_byte(uint8_t byte) { add(byte, 2); }
  void end_line() {
    if (tokens_ == 0) return;
    if (first_) {
      size_t used = static_cast<size_t>(end_ - line_);
      fwrite(line_, 1, used, text_);
      fprintf(text_, "%*s# %s\n", used < 40 ? static_cast<int>(40 - used) : 1, "", comment_);
      first_ = false;
    } else {
      *end_++ = '\n';
      fwrite(line_, 1, static_cast<size_t>(end_ - line_), text_);
    }
    tokens_ = 0;
  }

 private:
  void add(unsigned value, int digits) {
    static const char kHex[] = "0123456789ABCDEF";
    if (tokens_ == 0) end_ = line_ + 3;  // "raw"
    *end_++ = ' ';
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *end_++ = kHex[(value >> shift) & 0xF];
    if (++tokens_ == kRawPerLine) end_line();
  }
  FILE *text_;
  const char *comment_;
  char line_[3 + kRawPerLine * 5 + 1] = {'r', 'a', 'w'};
  char *end_ = line_ + 3;
  int tokens_ = 0;
  bool first_ = true;
};

// The piece's bytes as raw lines: its words (the first `word_bytes` bytes,
// two by two), then single bytes. Read a chunk at a time, so that a run of
// stray words of any length needs no more memory than one chunk.
void write_raw(Dump &dump, const tq5_section &section, long word_bytes, const char *comment) {
  RawLines lines(dump.text, comment);
  Buffer<uint8_t> chunk;
  for (long start = 0; start < section.size; start += static_cast<long>(kChunk)) {
    size_t size =
        section.size - start < static_cast<long>(kChunk) ? static_cast<size_t>(section.size - start) : kChunk;
    if (!read_at(dump, section.offset + start, chunk, size)) return;
    for (size_t at = 0; at < size;) {
      if (start + static_cast<long>(at) + 1 < word_bytes && at + 1 < size) {
        lines.add_word(word_at(chunk, at));
        at += 2;
      } else {
        lines.add_byte(chunk[at++]);
      }
    }
  }
  lines.end_line();
}

void write_piece(Dump &dump, const tq5_section &section) {
  char irregular[160];
  bool is_irregular = describe_irregularity(&section, irregular, sizeof irregular);
  bool whole = !section_cut_short(&section);
  if (section.kind == TQ5_SYMBOL_SECTION && whole) {
    if (name_fits_a_line(section.name, section.held)) {
      fprintf(dump.text, "symbol %04X", section.address);
      if (section.held > 0) {
        fputc(' ', dump.text);
        fwrite(section.name, 1, static_cast<size_t>(section.held), dump.text);
      }
      fputc('\n', dump.text);
    } else {
      if (!is_irregular)
        snprintf(irregular, sizeof irregular,
                 "symbol at %04X whose name holds a '#', a control character, bytes that are no UTF-8 or a "
                 "blank at an end",
                 section.address);
      write_raw(dump, section, TQ5_SECTION_HEAD_SIZE, irregular);
    }
  } else if ((section.kind == TQ5_CODE_SECTION || section.kind == TQ5_DATA_SECTION) && whole) {
    write_words(dump, section);
  } else {
    write_raw(dump, section, section.kind == TQ5_SYMBOL_SECTION ? TQ5_SECTION_HEAD_SIZE : section.size,
              irregular);
  }
}

void observe(const tq5_section *section, void *context) {
  Dump *dump = static_cast<Dump *>(context);
  if (dump->out_of_memory || dump->read_error != 0) return;
  write_piece(*dump, *section);
}

}  // namespace

Dumped object_to_text(FILE *object, FILE *text) {
  off_t start = ftello(object);
  Dump dump{fileno(object), start < 0 ? 0 : static_cast<long>(start), text};
  // Without a table the loader reads the layout alone; only a name that
  // cannot be allocated or a read that fails makes it fail.
  int result = parse_file_observed(object, nullptr, observe, &dump);
  int reason = errno;
  bool read_failed = result != 0 && ferror(object);
  if (result != 0) fclose(object);
  if (dump.read_error != 0 || read_failed) {
    errno = dump.read_error != 0 ? dump.read_error : reason;
    return Dumped::read_error;
  }
  return result != 0 || dump.out_of_memory ? Dumped::out_of_memory : Dumped::done;
}
