// The --sections view of tq5_listing: what the loader read from each
// OBJECT, a line (or JSON object) per piece of the file, then its summary.
#ifndef TQ5_LISTING_SECTIONS_H
#define TQ5_LISTING_SECTIONS_H

#include <stddef.h>
#include <stdio.h>

#include "tq5_json.h"
#include "tq5_listing_options.h"
#include "tq5_object_loading.h"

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
  long listed_warnings = 0;  // JSON: the current file's warnings in `gathered`
  long more_warnings = 0;    // JSON: and those beyond kListedWarnings, counted alone
};

// Begins the view on `out`: the title row, or the "files" member. File
// names are shown for a terminal when `terminal`, names of symbols when
// `escape_labels`.
void begin_sections(SectionsView *view, FILE *out, OutputFormat format, bool terminal, bool escape_labels);

// The watcher that shows each OBJECT's entry as it is read: its pieces,
// then its summary (in text, only when the file loaded) or why it failed.
// In JSON a file's entry is
//   {"file": NAME, "bytes": SIZE or null, "sections": [PIECE...],
//    "warnings": [{"offset": N or null, "text": TEXT}...], "more_warnings": N,
//    "error": REASON or null}
// with its first kListedWarnings warnings (of a piece at its offset, of the
// whole file with none) and the number of the others (0 when every one is
// listed), and a NAME that is not valid UTF-8 with its "file_bytes" after
// it (write_json_member). It shows no warnings when there was no memory to
// gather them: the file then fails for it.
ObjectWatcher sections_watcher(SectionsView *view);

// Ends the view.
void end_sections(SectionsView *view);

#endif
