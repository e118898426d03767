#include "tq5_xml.h"

#include <string.h>

#include "tq5_digits.h"
#include "tq5_escape.h"
#include "tq5_gathered.h"
#include "tq5_literal.h"

namespace {

// The entity of a character of markup, or null for another byte.
const char *entity_of(unsigned char byte) {
  switch (byte) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
  }
  return NULL;
}

// Whether the byte is printable ASCII that shows as it is.
inline bool plain(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '\\'; }

// Calls `put(piece, size, characters)` for the pieces of the XML text of
// `bytes`, each with the number of characters it shows, until put returns
// false.
template <typename Put>
void xml_pieces(const char *bytes, size_t length, Put put) {
  const unsigned char *text = reinterpret_cast<const unsigned char *>(bytes);
  size_t at = 0;
  while (at < length) {
    size_t run = at;
    while (run < length && plain(text[run]) && entity_of(text[run]) == NULL) ++run;
    if (run > at && !put(bytes + at, run - at, run - at)) return;
    if (run == length) return;
    const char *entity = entity_of(text[run]);
    if (entity != NULL) {
      if (!put(entity, strlen(entity), 1)) return;
      at = run + 1;
      continue;
    }
    char shown[12];
    size_t taken;
    char *end = shown;
    // U+FFFE and U+FFFF are well-formed UTF-8 that no XML may hold.
    if (length - run >= 3 && text[run] == 0xEF && text[run + 1] == 0xBF && (text[run + 2] | 1) == 0xBF) {
      for (size_t i = 0; i < 3; ++i) {
        *end++ = '\\';
        *end++ = 'x';
        memcpy(end, kHexPairs.pair[text[run + i]], 2);
        end += 2;
      }
      taken = 3;
    } else {
      end = put_shown_character(bytes + run, length - run, shown, &taken);
    }
    // A character kept whole is one character; an escape, one a byte shown.
    const size_t size = static_cast<size_t>(end - shown);
    const bool kept = size == taken && shown[0] != '\\';
    if (!put(shown, size, kept ? 1 : size)) return;
    at = run + taken;
  }
}

}  // namespace

char *put_xml_text(char *out, const char *bytes, size_t length) {
  xml_pieces(bytes, length, [&](const char *piece, size_t size, size_t) {
    memcpy(out, piece, size);
    out += size;
    return true;
  });
  return out;
}

void write_xml_text(Gathered &out, const char *bytes, size_t length) {
  xml_pieces(bytes, length, [&](const char *piece, size_t size, size_t) {
    out.write(piece, size);
    return true;
  });
}

void write_xml_text_cut(Gathered &out, const char *bytes, size_t length, size_t most) {
  size_t shown = 0;
  bool cut = false;
  xml_pieces(bytes, length, [&](const char *piece, size_t size, size_t characters) {
    if (shown + characters > most) {
      // A plain run is cut inside, escaped bytes between their escapes (\xHH
      // each); an entity, a backslash's escape or a character is kept whole
      // or not at all.
      const bool escapes = size > 1 && piece[0] == '\\' && piece[1] == 'x';
      if (characters == size && (piece[0] != '\\' || escapes))
        out.write(piece, escapes ? (most - shown) / 4 * 4 : most - shown);
      cut = true;
      return false;
    }
    out.write(piece, size);
    shown += characters;
    return true;
  });
  static const Literal kEllipsis = "\xE2\x80\xA6";
  if (cut) out.write(kEllipsis.text, kEllipsis.length);
}
