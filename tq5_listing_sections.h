// The --sections view of tq5_listing: what the loader read from each
// OBJECT, a line (or JSON object) per piece of the file, then its summary.
#ifndef TQ5_LISTING_SECTIONS_H
#define TQ5_LISTING_SECTIONS_H

#include <stddef.h>
#include <stdio.h>

#include "tq5_json.h"
#include "tq5_listing_options.h"
#include "tq5_loader.h"

// What one OBJECT gave.
struct FileSummary {
  long pieces = 0;
  long words = 0;    // words of code and data sections held
  long symbols = 0;  // symbols that labelled a word
  long warnings = 0;
};

struct SectionsView {
  FILE *out = nullptr;
  OutputFormat format = OutputFormat::text;
  bool terminal = false;       // file names escaped
  bool escape_labels = false;  // names of symbols escaped
  JsonArray files;             // JSON: the "files" member
  JsonArray sections;          // JSON: the current file's "sections"
  JsonArray warnings;          // JSON: its "warnings", kept in `gathered` until its sections are written
  FILE *gathered = nullptr;
  char *gathered_text = nullptr;
  size_t gathered_size = 0;
};

// Begins the view on `out`: the title row, or the "files" member. File
// names are shown for a terminal when `terminal`, names of symbols when
// `escape_labels`.
void begin_sections(SectionsView *view, FILE *out, OutputFormat format, bool terminal, bool escape_labels);

// Begins the entry of OBJECT `path`, read from `file` (null when it could
// not be opened). False when there is no memory for it.
bool begin_sections_file(SectionsView *view, const char *path, FILE *file);

// One piece of the file, with its warning (null for a regular piece).
void add_section(SectionsView *view, const tq5_section *section, const char *warning);

// Ends the entry: the summary (in text, only when the file loaded), and
// `error` (null when the file loaded).
// False when the warnings gathered for JSON ran out of memory: the entry
// then shows none.
bool end_sections_file(SectionsView *view, const char *path, const FileSummary &summary, const char *error);

// Ends the view.
void end_sections(SectionsView *view);

// The pieces one by one, for views of their own (tq5_diff): a piece's row
// of the text, without its line end (the name of a symbol escaped when
// `escape_names`), and its JSON object.
void write_section_line(FILE *out, const tq5_section *section, bool escape_names);
void write_section_object(FILE *out, const tq5_section *section, bool escape_names);

#endif
