// Bytes from outside (labels, file names) as the text of an SVG picture or
// an HTML page, by one rule: each character shows as the terminal rule of
// tq5_escape.h shows it (so that no control, no byte that is not UTF-8 and
// no bidirectional control reaches the page, and no two labels read the
// same), U+FFFE and U+FFFF, which XML cannot hold, as their bytes in \xHH,
// and the five characters of markup, & < > " ', as entities. The result is
// text wherever it goes, between tags or inside a quoted attribute.
#ifndef TQ5_XML_H
#define TQ5_XML_H

#include <stddef.h>
#include <stdio.h>

class Gathered;

// The most bytes the XML text of `length` bytes takes.
constexpr size_t xml_text_room(size_t length) { return 6 * length; }

// The XML text of the `length` bytes into `out`, which holds at least
// xml_text_room(length) bytes; returns the end of what it put there.
char *put_xml_text(char *out, const char *bytes, size_t length);

// The same into a gathered output, whatever its length.
void write_xml_text(Gathered &out, const char *bytes, size_t length);

// The XML text of at most the first `most` characters that the rule shows
// for the `length` bytes (an escape such as \x1B counts as the characters
// it shows, and is never cut inside), then "…" where that cut something
// off; into a gathered output.
void write_xml_text_cut(Gathered &out, const char *bytes, size_t length, size_t most);

#endif
