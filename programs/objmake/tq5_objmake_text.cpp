#include "tq5_objmake_text.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "tq5_assemble.h"
#include "tq5_buffer.h"
#include "tq5_literal.h"
#include "tq5_loader.h"
#include "tq5_objmake_chars.h"

namespace {

using chars::is;
using chars::kBlank;
using chars::kEndsToken;
using chars::kSpace;

// Bytes of the text read at a time.
const size_t kReadSize = 65536;
// The lines' buffer: the longest line, the byte after it that shows a line
// to be longer, a byte that stands for the rest of a long line's comment;
// then room for a read.
const size_t kLineRoom = kLongestLine + 2;
const size_t kLinesSize = kLineRoom + kReadSize;
// Bytes made and not yet written.
const size_t kOutputSize = 65536;
const size_t kMostWords = 0xFFFF;
// The open code or data section: its head, then its words.
const size_t kSectionSize = TQ5_SECTION_HEAD_SIZE + 2 * kMostWords;

// A run of bytes of a line.
struct Piece {
  const char *at = nullptr;
  size_t length = 0;
};

// The text, taken a line at a time from one buffer filled by large reads.
struct Lines {
  FILE *in = nullptr;
  char *buffer = nullptr;     // kLinesSize bytes
  size_t begin = 0, end = 0;  // the bytes read and not yet taken
  bool first_read = true;
  bool at_end = false;
  int error = 0;  // errno of a read that failed
};

enum class Got { line, end, too_long, failed };

// Reads on into the buffer after its last byte; false when the read fails.
// A byte order mark at the start of the text is passed over.
bool read_more(Lines &lines) {
  size_t wanted = kLinesSize - lines.end;
  size_t got = fread(lines.buffer + lines.end, 1, wanted, lines.in);
  lines.end += got;
  if (got < wanted) {
    if (ferror(lines.in)) {
      lines.error = errno != 0 ? errno : EIO;
      return false;
    }
    lines.at_end = true;
  }
  if (lines.first_read) {
    lines.first_read = false;
    const Literal kByteOrderMark = "\xEF\xBB\xBF";
    if (starts_with(lines.buffer + lines.begin, lines.end - lines.begin, kByteOrderMark))
      lines.begin += kByteOrderMark.length;
  }
  return true;
}

enum class Keyword { none, code, data, symbol, raw };

Keyword keyword_of(const Piece &word) {
  static const struct {
    Literal name;
    Keyword keyword;
  } kKeywords[] = {
      {"code", Keyword::code}, {"data", Keyword::data}, {"symbol", Keyword::symbol}, {"raw", Keyword::raw}};
  for (const auto &known : kKeywords)
    if (same_bytes(word.at, word.length, known.name)) return known.keyword;
  return Keyword::none;
}

// The first run of bytes between white space of the whole line, comment
// and all: a keyword there makes the line a keyword line.
Piece first_word(const char *line, size_t length) {
  size_t at = 0;
  while (at < length && is(line[at], kSpace)) ++at;
  size_t start = at;
  while (at < length && !is(line[at], kSpace)) ++at;
  return {line + start, at - start};
}

// The next token of a line whose first '#' begins its comment, from *at
// on: a run of bytes between white space. False at the end or the comment.
bool next_token(const char *line, size_t length, size_t *at, Piece *token) {
  size_t i = *at;
  while (i < length && is(line[i], kSpace)) ++i;
  *at = i;
  if (i == length || line[i] == '#') return false;
  while (i < length && !is(line[i], kEndsToken)) ++i;
  *token = {line + *at, i - *at};
  *at = i;
  return true;
}

// A token, and whether it is a hexadecimal number of one to four digits.
struct Word {
  Piece token;
  bool hex = false;
  uint16_t value = 0;
};

// The next token, as next_token finds it, read as a number as it is found.
bool next_word(const char *line, size_t length, size_t *at, Word *word) {
  size_t i = *at;
  while (i < length && is(line[i], kSpace)) ++i;
  if (i == length || line[i] == '#') {
    *at = i;
    return false;
  }
  size_t start = i;
  unsigned value = 0;
  for (unsigned digit; i < length && (digit = chars::hex_value(line[i])) < 16; ++i)
    value = value << 4 | digit;
  word->hex = i - start <= 4 && (i == length || is(line[i], kEndsToken));
  while (i < length && !is(line[i], kEndsToken)) ++i;
  word->token = {line + start, i - start};
  word->value = static_cast<uint16_t>(value);
  *at = i;
  return true;
}

// Where the comment of a line begins, from the line's first `length`
// bytes: at its first '#', or, on an instruction line, at the first '#'
// that begins no immediate; `length` when none begins there.
size_t comment_start(const char *line, size_t length) {
  size_t comment;
  if (keyword_of(first_word(line, length)) == Keyword::none && starts_as_instruction(line, length, &comment))
    return comment;
  const void *hash = memchr(line, '#', length);
  return hash == nullptr ? length : static_cast<size_t>(static_cast<const char *>(hash) - line);
}

// A line of more than kLongestLine bytes, whose first kLongestLine + 1 are
// held from `begin`: too long unless its comment begins within them. Then
// the rest of the comment is passed over as it is read, and the line is
// taken as what comes before it, its '#', and one byte that is no blank
// when the rest held anything but blanks (an instruction's '#' with
// nothing after it means an immediate left out).
Got long_line(Lines &lines, const char **line, size_t *length) {
  char *buffer = lines.buffer;
  size_t comment = comment_start(buffer + lines.begin, kLongestLine + 1);
  if (comment >= kLongestLine) return Got::too_long;
  size_t at = lines.begin + comment + 1;
  // To the front: the bytes from `at` on are not moved over.
  memmove(buffer, buffer + lines.begin, comment + 1);
  bool blank = true;
  for (;;) {
    const void *newline = memchr(buffer + at, '\n', lines.end - at);
    size_t stop =
        newline == nullptr ? lines.end : static_cast<size_t>(static_cast<const char *>(newline) - buffer);
    for (; blank && at < stop; ++at) blank = is(buffer[at], kBlank);
    if (newline != nullptr || lines.at_end) {
      lines.begin = newline != nullptr ? stop + 1 : lines.end;
      break;
    }
    // Nothing of the comment is kept: what follows is read after the line.
    lines.begin = lines.end = at = kLineRoom;
    if (!read_more(lines)) return Got::failed;
  }
  *length = comment + 1;
  if (!blank) buffer[(*length)++] = 'x';
  *line = buffer;
  return Got::line;
}

// The next line, without its line break, valid until the next call.
Got next_line(Lines &lines, const char **line, size_t *length) {
  size_t scanned = lines.begin;
  for (;;) {
    const char *start = lines.buffer + lines.begin;
    size_t held = lines.end - lines.begin;
    const void *newline = memchr(lines.buffer + scanned, '\n', lines.end - scanned);
    if (newline != nullptr || lines.at_end) {
      if (newline == nullptr && held == 0) return Got::end;
      size_t size =
          newline == nullptr ? held : static_cast<size_t>(static_cast<const char *>(newline) - start);
      if (size > kLongestLine) return long_line(lines, line, length);
      *line = start;
      *length = size;
      lines.begin += newline == nullptr ? size : size + 1;
      return Got::line;
    }
    if (held > kLongestLine) return long_line(lines, line, length);
    memmove(lines.buffer, start, held);
    lines.begin = 0;
    lines.end = scanned = held;
    if (!read_more(lines)) return Got::failed;
    if (scanned < lines.begin) scanned = lines.begin;
  }
}

// Where the translation stands: the section whose words are being read,
// and the bytes made and not yet written.
struct Translation {
  FILE *out = nullptr;
  uint8_t *output = nullptr;  // kOutputSize bytes
  size_t used = 0;
  uint8_t *section = nullptr;  // kSectionSize bytes
  bool open = false;
  uint16_t header = 0, address = 0;
  size_t words = 0;
  Reason *reason = nullptr;
};

void flush(Translation &t) {
  if (t.used > 0) fwrite(t.output, 1, t.used, t.out);
  t.used = 0;
}

void emit(Translation &t, const void *bytes, size_t size) {
  if (size > kOutputSize - t.used) {
    flush(t);
    if (size >= kOutputSize) {
      fwrite(bytes, 1, size, t.out);
      return;
    }
  }
  memcpy(t.output + t.used, bytes, size);
  t.used += size;
}

void put_word(uint8_t *at, uint16_t word) {
  at[0] = static_cast<uint8_t>(word >> 8);
  at[1] = static_cast<uint8_t>(word & 0xFF);
}

void emit_word(Translation &t, uint16_t word) {
  if (kOutputSize - t.used < 2) flush(t);
  put_word(t.output + t.used, word);
  t.used += 2;
}

void emit_byte(Translation &t, uint8_t byte) {
  if (t.used == kOutputSize) flush(t);
  t.output[t.used++] = byte;
}

void put_head(uint8_t *at, uint16_t header, uint16_t address, size_t count) {
  put_word(at, header);
  put_word(at + 2, address);
  put_word(at + 4, static_cast<uint16_t>(count));
}

void close_section(Translation &t) {
  if (!t.open) return;
  put_head(t.section, t.header, t.address, t.words);
  emit(t, t.section, TQ5_SECTION_HEAD_SIZE + 2 * t.words);
  t.open = false;
  t.words = 0;
}

void open_section(Translation &t, uint16_t header, uint16_t address) {
  t.open = true;
  t.header = header;
  t.address = address;
  t.words = 0;
}

// Says `before`, the token echoed, then `after`; false.
bool refused_at(Translation &t, Literal before, const Piece &token, Literal after) {
  return refused(t.reason, before, token.at, token.length, after);
}

bool add_word(Translation &t, uint16_t word) {
  if (t.words == kMostWords) return refused(t.reason, "a section has at most 65535 words");
  put_word(t.section + TQ5_SECTION_HEAD_SIZE + 2 * t.words++, word);
  return true;
}

// The words of a section's line, from `at` on.
bool read_words(Translation &t, const char *line, size_t length, size_t at) {
  Word word;
  while (next_word(line, length, &at, &word)) {
    if (!word.hex) return refused_at(t, "unexpected '", word.token, "'");
    if (!t.open) return refused_at(t, "word '", word.token, "' outside a code or data section");
    if (!add_word(t, word.value)) return false;
  }
  return true;
}

// The bytes of a raw line, from `at` on: four hexadecimal digits a word,
// two a single byte.
bool read_raw(Translation &t, const char *line, size_t length, size_t at) {
  Word word;
  while (next_word(line, length, &at, &word)) {
    if (!word.hex || (word.token.length != 2 && word.token.length != 4))
      return refused_at(t, "unexpected '", word.token, "'");
    if (word.token.length == 2)
      emit_byte(t, static_cast<uint8_t>(word.value));
    else
      emit_word(t, word.value);
  }
  return true;
}

// A symbol's name: the rest of the line before its comment, from `at` on,
// trimmed of blanks.
bool read_symbol(Translation &t, uint16_t address, const char *line, size_t length, size_t at) {
  const void *hash = memchr(line + at, '#', length - at);
  size_t end = hash == nullptr ? length : static_cast<size_t>(static_cast<const char *>(hash) - line);
  while (at < end && is(line[at], kBlank)) ++at;
  while (end > at && is(line[end - 1], kBlank)) --end;
  size_t size = end - at;
  if (size > 0xFFFF) return refused(t.reason, "a name has at most 65535 bytes");
  uint8_t head[TQ5_SECTION_HEAD_SIZE];
  put_head(head, TQ5_SYMBOL_HEADER, address, size);
  emit(t, head, sizeof head);
  emit(t, line + at, size);
  return true;
}

// A line that starts with a keyword, from `at` after it.
bool read_keyword_line(Translation &t, Keyword keyword, const char *line, size_t length, size_t at) {
  if (keyword == Keyword::raw) {
    close_section(t);
    return read_raw(t, line, length, at);
  }
  Word address;
  if (!next_word(line, length, &at, &address) || !address.hex)
    return refused(t.reason, "expected an address");
  close_section(t);
  if (keyword == Keyword::symbol) return read_symbol(t, address.value, line, length, at);
  open_section(t, keyword == Keyword::code ? TQ5_CODE_HEADER : TQ5_DATA_HEADER, address.value);
  return read_words(t, line, length, at);
}

bool read_line(Translation &t, const char *line, size_t length) {
  if (keyword_of(first_word(line, length)) == Keyword::none) {
    uint16_t word;
    switch (assemble_instruction(line, length, &word, t.reason)) {
      case Instruction::assembled:
        if (!t.open) return refused(t.reason, "an instruction outside a code or data section");
        return add_word(t, word);
      case Instruction::wrong:
        return false;
      case Instruction::none:
        break;
    }
  }
  size_t at = 0;
  Piece first;
  if (!next_token(line, length, &at, &first)) return true;
  Keyword keyword = keyword_of(first);
  if (keyword != Keyword::none) return read_keyword_line(t, keyword, line, length, at);
  return read_words(t, line, length, 0);
}

}  // namespace

bool text_to_object(FILE *in, FILE *out, TextError &error) {
  Buffer<char> memory;
  if (!memory.resize(kLinesSize + kOutputSize + kSectionSize)) {
    error.line = 0;
    error.reason = "out of memory";
    return false;
  }
  Lines lines;
  lines.in = in;
  lines.buffer = memory.data();
  Translation t;
  t.out = out;
  t.output = reinterpret_cast<uint8_t *>(memory.data() + kLinesSize);
  t.section = reinterpret_cast<uint8_t *>(memory.data() + kLinesSize + kOutputSize);
  t.reason = &error.reason;
  bool read = true;
  for (long number = 1; read; ++number) {
    const char *line;
    size_t length;
    Got got = next_line(lines, &line, &length);
    if (got == Got::end) break;
    read = got == Got::line && read_line(t, line, length);
    if (got == Got::too_long) error.reason = "line too long";
    if (got == Got::failed) {
      const char *why = strerror(lines.error);
      error.reason.add("cannot read: ").add(why, strlen(why));
    }
    if (!read) error.line = got == Got::failed ? 0 : number;
  }
  if (read) {
    close_section(t);
    flush(t);
  }
  return read;
}
