#include "tq5_objmake_dump.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "tq5_buffer.h"
#include "tq5_digits.h"
#include "tq5_disassembler.h"
#include "tq5_escape.h"
#include "tq5_gathered.h"
#include "tq5_loader.h"
#include "tq5_section_text.h"

namespace {

// Raw tokens a line: short enough to read.
const int kRawPerLine = 8;
// Bytes of a piece told a chunk at a time.
const size_t kChunk = 65536;
// The file's bytes held at a time, read in one read: at least a code or
// data section whole (its head and 65,535 words).
const size_t kWindow = 2 * 65536 + 64;

struct Dump {
  int object = -1;  // the file's descriptor, to read a piece's bytes again
  long start = 0;   // where the file stood when the dump began: the pieces' offsets count from there
  Gathered text;
  Buffer<uint8_t> window;  // the file's bytes from window_at on, as last read
  long window_at = 0;
  bool out_of_memory = false;
  int read_error = 0;  // errno of a failed read
};

// The `size` bytes (kWindow at most) of the file from `offset`: from the
// window when it holds them, else from a window read anew from there. Null
// when the read fails or memory runs out, which the dump notes.
const uint8_t *bytes_at(Dump &dump, long offset, size_t size) {
  if (offset >= dump.window_at &&
      offset - dump.window_at + static_cast<long>(size) <= static_cast<long>(dump.window.size()))
    return dump.window.data() + (offset - dump.window_at);
  if (!dump.window.resize(kWindow)) {
    dump.out_of_memory = true;
    return nullptr;
  }
  size_t done = 0;
  int error = 0;
  while (done < kWindow) {
    ssize_t got = pread(dump.object, dump.window.data() + done, kWindow - done,
                        dump.start + offset + static_cast<long>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    done += static_cast<size_t>(got);
  }
  bool resized = dump.window.resize(done);  // never grows: cannot fail
  (void)resized;
  dump.window_at = offset;
  if (done >= size) return dump.window.data();
  dump.read_error = error != 0 ? error : EIO;
  return nullptr;
}

uint16_t word_at(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// Whether a symbol's name can stand as it is on a symbol line, which ends
// at a '#' or a line break and is trimmed of blanks: plain text by the
// terminal rule, so that the text form holds no control character.
bool name_fits_a_line(const char *name, long length) {
  if (length > 0 && (name[0] == ' ' || name[length - 1] == ' ')) return false;
  size_t size = static_cast<size_t>(length);
  return memchr(name, '#', size) == nullptr && is_plain_text(name, size);
}

// A whole code or data section: a word a line, an instruction by name with
// its word in a comment, put by hand as "%s %04X", "  %-16s# %04X" and
// "  %04X" would put them.
void write_words(Dump &dump, const tq5_section &section) {
  const size_t words = static_cast<size_t>(section.held);
  const uint8_t *body =
      words > 0 ? bytes_at(dump, section.offset + TQ5_SECTION_HEAD_SIZE, 2 * words) : nullptr;
  if (words > 0 && body == nullptr) return;
  Gathered &text = dump.text;
  const char *kind = section_kind_name(section.kind);
  const size_t kind_length = strlen(kind);
  char *put = put_text(text.room(), kind, kind_length);
  *put++ = ' ';
  put = put_hex4(put, section.address);
  *put++ = '\n';
  text.done(put);
  for (size_t at = 0; at < words; ++at) {
    uint16_t word = word_at(body + 2 * at);
    put = text.room();
    *put++ = ' ';
    *put++ = ' ';
    int length = disassemble_word(word, put);
    if (length > 0) {
      // The text, blanks up to 16 columns, and the word in a comment.
      memset(put + length, ' ', 16);
      put += length < 16 ? 16 : length;
      *put++ = '#';
      *put++ = ' ';
    }
    put = put_hex4(put, word);
    *put++ = '\n';
    text.done(put);
  }
}

// Raw lines, the first with a comment saying what the bytes are; made by
// hand, a token at a time, for runs of stray words of any length.
class RawLines {
 public:
  RawLines(Gathered &text, const char *comment) : text_(text), comment_(comment) {}
  void add_word(uint16_t word) { add(word, 4); }
  void add_byte(uint8_t byte) { add(byte, 2); }
  void end_line() {
    if (tokens_ == 0) return;
    if (first_) {
      // The comment from the 41st column, or a blank after a longer line.
      static const char kBlanks[] = "                                        ";
      size_t used = static_cast<size_t>(end_ - line_);
      text_.write(line_, used);
      text_.write(kBlanks, used < 40 ? 40 - used : 1);
      text_.write("# ");
      text_.write(comment_, strlen(comment_));
      text_.write("\n");
      first_ = false;
    } else {
      *end_++ = '\n';
      text_.write(line_, static_cast<size_t>(end_ - line_));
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
  Gathered &text_;
  const char *comment_;
  char line_[3 + kRawPerLine * 5 + 1] = {'r', 'a', 'w'};
  char *end_ = line_ + 3;
  int tokens_ = 0;
  bool first_ = true;
};

// The piece's bytes as raw lines: its words (the first `word_bytes` bytes,
// two by two), then single bytes. Taken a chunk at a time, so that a run of
// stray words of any length needs no more memory than one window.
void write_raw(Dump &dump, const tq5_section &section, long word_bytes, const char *comment) {
  RawLines lines(dump.text, comment);
  for (long start = 0; start < section.size; start += static_cast<long>(kChunk)) {
    size_t size =
        section.size - start < static_cast<long>(kChunk) ? static_cast<size_t>(section.size - start) : kChunk;
    const uint8_t *chunk = bytes_at(dump, section.offset + start, size);
    if (chunk == nullptr) return;
    for (size_t at = 0; at < size;) {
      if (start + static_cast<long>(at) + 1 < word_bytes && at + 1 < size) {
        lines.add_word(word_at(chunk + at));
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
      char *put = put_hex4(put_text(dump.text.room(), "symbol "), section.address);
      if (section.held > 0) *put++ = ' ';
      dump.text.done(put);
      dump.text.write(section.name, static_cast<size_t>(section.held));
      dump.text.write("\n");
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
  Dump dump;
  dump.object = fileno(object);
  dump.start = start < 0 ? 0 : static_cast<long>(start);
  if (!dump.text.begin(text)) {
    fclose(object);
    return Dumped::out_of_memory;
  }
  // Without a table the loader reads the layout alone; only a name that
  // cannot be allocated or a read that fails makes it fail.
  int result = parse_file_observed(object, nullptr, observe, &dump);
  int reason = errno;
  dump.text.flush();
  bool read_failed = result != 0 && ferror(object);
  if (result != 0) fclose(object);
  if (dump.read_error != 0 || read_failed) {
    errno = dump.read_error != 0 ? dump.read_error : reason;
    return Dumped::read_error;
  }
  return result != 0 || dump.out_of_memory ? Dumped::out_of_memory : Dumped::done;
}
