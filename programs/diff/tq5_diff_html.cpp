/*
 * Writes tq5_diff's HTML page into the Gathered buffer that DiffOutput points to, front to back,
 * with tags opened in one function and closed in another. For a single pair, write_pair_html or
 * write_failed_pair_html puts the whole page around its section. When output.many is set they
 * write the section alone, and the caller must put begin_html_report before the sections and
 * end_html_report after them. Both also keep the pair's names with its counts or its error in
 * output.result, which write_html_pairs reads, so the results must be filled before that table is
 * written.
 */
#include "tq5_diff_html.h"

#include <stdio.h>
#include <string.h>

#include "tq5_diff_assembly.h"
#include "tq5_diff_compare.h"
#include "tq5_diff_map.h"
#include "tq5_diff_text.h"
#include "tq5_digits.h"
#include "tq5_gathered.h"
#include "tq5_object_loading.h"
#include "tq5_xml.h"

namespace {

// The page's style, in its light and dark forms and for print: each kind
// of difference a tint on its row and a colour behind its symbol, the same
// colours as the map's.
const char kStyle[] =
    ":root{color-scheme:light dark;--page:#fff;--text:#1a1a1a;--rule:#c4c4c4;--head:#efefef;--link:#0a58a8;"
    "--moved:#dcf0fb;--relabelled:#fbf7d2;--added:#ccede2;--removed:#f4e2ec;--changed:#f8ddcc}\n"
    "@media (prefers-color-scheme:dark){:root{--page:#1b1b1b;--text:#ececec;--rule:#555;--head:#2b2b2b;"
    "--link:#8fc6ff;--moved:#1c3a4c;--relabelled:#45411a;--added:#143d31;--removed:#45283a;--changed:#4a2a16}"
    "}\n"
    "body{margin:0 auto;max-width:84rem;padding:1rem;background:var(--page);color:var(--text);"
    "font:15px/1.45 \"DejaVu Sans\",system-ui,sans-serif}\n"
    "h1{font-size:1.4rem;margin:.2rem 0 .6rem}h2{font-size:1.15rem;margin:2rem 0 .3rem}a{color:var(--link)}\n"
    "table{border-collapse:collapse;width:100%;margin:.4rem 0 1rem}\n"
    "th,td{border:1px solid var(--rule);padding:.1rem .4rem;text-align:left;vertical-align:top}\n"
    "thead th,.hunk th{background:var(--head)}\n"
    ".words td,.hunk th{font-family:\"DejaVu Sans Mono\",monospace;font-size:13px;white-space:pre}\n"
    ".words td.label{white-space:pre-wrap;overflow-wrap:anywhere}\n"
    ".gap td{font-style:italic;text-align:center}\n"
    ".mark,.words td.mark{color:#000;font:bold 16px/1.2 \"DejaVu Sans\",sans-serif;text-align:center}"
    ".words td.mark{width:1.6rem}\n"
    ".legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.3rem 1.2rem}\n"
    ".legend .mark{display:inline-block;border:1px solid var(--rule);margin-right:.3rem;width:1.4rem}\n"
    ".moved td{background:var(--moved)}.relabelled td{background:var(--relabelled)}"
    ".added td{background:var(--added)}.removed td{background:var(--removed)}"
    ".changed td{background:var(--changed)}\n"
    ".moved .mark,.legend .moved{background:#56b4e9}.relabelled .mark,.legend .relabelled{background:#f0e442}"
    ".added .mark,.legend .added{background:#009e73}.removed .mark,.legend .removed{background:#cc79a7}"
    ".changed .mark,.legend .changed{background:#d55e00}\n"
    ".differs{font-weight:bold;text-decoration:underline}\n"
    ".error{font-weight:bold}\n"
    ".sr{position:absolute;width:1px;height:1px;margin:-1px;padding:0;border:0;overflow:hidden;"
    "clip:rect(0 0 0 0);white-space:nowrap}\n"
    "@media print{:root{--page:#fff;--text:#000;--rule:#888;--head:#eee;--link:#000;--moved:#dcf0fb;"
    "--relabelled:#fbf7d2;--added:#ccede2;--removed:#f4e2ec;--changed:#f8ddcc}"
    "body{max-width:none;padding:0;font-size:10pt}thead{display:table-header-group}tr{break-inside:avoid}"
    "td,th,.mark{-webkit-print-color-adjust:exact;print-color-adjust:exact}}\n";

// Each difference's class, symbol and words, by Difference.
struct Look {
  // The name doubles as the CSS class that kStyle colours, on a word's row and on the legend's
  // mark, so renaming one means changing the style too.
  const char *name, *symbol, *words;
};
// Indexed by a Difference cast to int, so the order here must follow that enum; the legend also
// relies on moved to changed standing together. The symbols are spelt as UTF-8 bytes, which the
// page's charset declaration matches: E2 86 92 is the arrow of a moved word.
const Look kLooks[] = {
    {"", "", ""},
    {"same", "", "the same"},
    {"moved", "\xE2\x86\x92", "moved"},
    {"relabelled", "\xE2\x80\xA2", "relabelled"},
    {"added", "+", "only in NEW"},
    {"removed", "\xE2\x88\x92", "only in OLD"},
    {"changed", "\xC3\x97", "changed"},
};

// Text that comes from outside the program (labels, file names, errors) goes through here, so that
// a < or & in it can't become markup. The name must not be null, since its length is taken with
// strlen.
void put_name(Gathered &out, const char *name) { write_xml_text(out, name, strlen(name)); }

// The symbol of a difference, hidden from a reader of the page's text,
// and its words, shown to that reader alone.
void put_mark(Gathered &out, const Look &look) {
  out.write("<span aria-hidden=\"true\">");
  gather_text(out, look.symbol);
  out.write("</span><span class=\"sr\">");
  gather_text(out, look.words);
  out.write("</span>");
}

// The four cells of one side of a word's row: address, contents, assembly
// text and label, those that differ from the other side's marked; one
// empty cell across them where the side has no word.
void put_side(const DiffOutput &output, const row_of_memory *row, const row_of_memory *other) {
  Gathered &out = *output.out;
  // The single cell spans four columns so that the row still adds up to nine: the mark, four for
  // OLD and four for NEW.
  if (row == NULL) {
    out.write("<td colspan=\"4\"></td>");
    return;
  }
  // With no word on the other side there is nothing to compare with, so no cell is marked and the
  // row's own tint and symbol tell the difference.
  const bool paired = other != NULL;
  // The two addresses can differ when the memories are aligned as sequences, where a word may be
  // paired with one from another place.
  gather_text(out, paired && other->address != row->address ? "<td class=\"differs\">" : "<td>");
  out.done(put_hex4(out.room(), row->address));
  const bool contents_differ = paired && other->contents != row->contents;
  gather_text(out, contents_differ ? "</td><td class=\"differs\">" : "</td><td>");
  out.done(put_hex4(out.room(), row->contents));
  gather_text(out, contents_differ ? "</td><td class=\"differs\">" : "</td><td>");
  int length;
  // The assembly text is made from the contents alone, so its cell shares contents_differ with the
  // contents cell. It is written by the length handed back, not up to a terminator.
  const char *assembly = assembly_of(output.assembly, row->contents, &length);
  out.write(assembly, static_cast<size_t>(length));
  const bool label_differs = paired && labels_differ(row, other);
  gather_text(out, label_differs ? "</td><td class=\"label differs\">" : "</td><td class=\"label\">");
  // The quotes tell an empty label, shown as "", from no label, which leaves the cell empty;
  // labels_differ counts those two as different.
  if (row->label != NULL) {
    out.write("\"");
    put_name(out, row->label);
    out.write("\"");
  }
  out.write("</td>");
}

// Each side is put with the other as its counterpart, so a differing cell is marked in both halves
// of the row. A side that is null in the entry becomes the empty cell.
void put_word_row(const DiffOutput &output, const WordEntry &entry) {
  Gathered &out = *output.out;
  const Look &look = kLooks[static_cast<int>(entry_difference(entry))];
  out.write("<tr class=\"");
  gather_text(out, look.name);
  out.write("\"><td class=\"mark\">");
  put_mark(out, look);
  out.write("</td>");
  put_side(output, entry.old_row, entry.new_row);
  put_side(output, entry.new_row, entry.old_row);
  out.write("</tr>\n");
}

// A row for the entries [from, to) that no hunk shows: words the same, or
// moved with those beside them.
void put_gap(Gathered &out, const WordScript &script, size_t from, size_t to) {
  // Nothing is hidden when a hunk begins right where the last one ended, or at the first entry, or
  // when the last hunk reaches the end.
  if (from == to) return;
  long moved = 0;
  for (size_t k = from; k < to; ++k) moved += script.entries[k].change == WordChange::moved;
  // Whatever is not moved is counted as the same, so the range must hold no other kind of change.
  // With entries 10 to 25 and 4 of them moved, same is 15 - 4 = 11, and the row reads "11 words
  // the same and 4 words moved with those beside them".
  const long same = static_cast<long>(to - from) - moved;
  out.write("<tbody><tr class=\"gap\"><td colspan=\"9\">Not shown: ");
  if (same > 0) {
    gather_number(out, same);
    gather_text(out, same == 1 ? " word the same" : " words the same");
  }
  if (same > 0 && moved > 0) out.write(" and ");
  if (moved > 0) {
    gather_number(out, moved);
    gather_text(out, moved == 1 ? " word moved with those beside it" : " words moved with those beside them");
  }
  out.write("</td></tr></tbody>\n");
}

// Each hunk is a tbody of its own, which makes its header cell, scoped to the row group, the
// heading of just these rows. The loop takes in hunk.last, as a hunk's last position is inclusive.
void put_hunk(const DiffOutput &output, const WordScript &script, const Hunk &hunk) {
  Gathered &out = *output.out;
  char about[24];
  describe_hunk(script, hunk, about);
  out.write("<tbody><tr class=\"hunk\"><th colspan=\"9\" scope=\"rowgroup\">");
  out.done(put_hunk_header(out.room(), hunk, about));
  out.write("</th></tr>\n");
  for (size_t k = hunk.first; k <= hunk.last; ++k) put_word_row(output, script.entries[k]);
  out.write("</tbody>\n");
}

// The heading of a pair's words: which file is OLD and which NEW.
void put_words_head(const DiffOutput &output) {
  Gathered &out = *output.out;
  // The Difference cell spans both heading rows, so the second row holds only the four column
  // names of each side. The total of nine columns is what the colspan of 9 in gaps and hunk
  // headers depends on. The table is left open for write_pair_html to close.
  out.write(
      "<table class=\"words\">\n<thead><tr><th scope=\"col\" rowspan=\"2\">Difference</th>"
      "<th scope=\"colgroup\" colspan=\"4\">OLD: ");
  put_name(out, output.old_name);
  out.write("</th><th scope=\"colgroup\" colspan=\"4\">NEW: ");
  put_name(out, output.new_name);
  out.write("</th></tr>\n<tr>");
  for (int side = 0; side < 2; ++side)
    out.write(
        "<th scope=\"col\">address</th><th scope=\"col\">contents</th><th scope=\"col\">assembly</th>"
        "<th scope=\"col\">label</th>");
  out.write("</tr></thead>\n");
}

// The id "pair-N" is the target of the links in write_html_pairs, so both must number pairs from
// 1. The section stays open, and the caller closes it.
void begin_section(const DiffOutput &output, int number) {
  Gathered &out = *output.out;
  out.write("<section id=\"pair-");
  gather_number(out, number);
  out.write("\" aria-labelledby=\"pair-");
  gather_number(out, number);
  out.write("-name\">\n<h2 id=\"pair-");
  gather_number(out, number);
  out.write("-name\">");
  put_name(out, output.old_name);
  out.write(" and ");
  put_name(out, output.new_name);
  out.write("</h2>\n");
}

// What the page compares: "OLD and NEW compared", "REF compared with N
// files" or "N files compared with REF".
void put_report_name(Gathered &out, const DiffOptions &options, const DiffOutput &output, int pairs) {
  // Without a reference the names come from the output and `pairs` is not used; with one, the name
  // comes from the options and the output's names are not read.
  if (options.reference == Reference::none) {
    put_name(out, output.old_name);
    out.write(" and ");
    put_name(out, output.new_name);
    out.write(" compared");
    return;
  }
  const bool from = options.reference == Reference::from;
  if (!from) {
    gather_number(out, pairs);
    gather_text(out, pairs == 1 ? " file compared with " : " files compared with ");
  }
  put_name(out, object_name(options.reference_path));
  if (!from) return;
  out.write(" compared with ");
  gather_number(out, pairs);
  gather_text(out, pairs == 1 ? " file" : " files");
}

void put_cell_number(Gathered &out, long value) {
  out.write("<td>");
  gather_number(out, value);
  out.write("</td>");
}

}  // namespace

void begin_html_report(const DiffOptions &options, const DiffOutput &output, int pairs) {
  Gathered &out = *output.out;
  // The policy blocks every load, and 'unsafe-inline' for styles is the one exception: without it
  // the browser would ignore the page's own style element. Main and body stay open until
  // end_html_report.
  out.write(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n<title>");
  put_report_name(out, options, output, pairs);
  out.write("</title>\n<style>\n");
  out.write(kStyle);
  out.write("</style>\n</head>\n<body>\n<main>\n<h1>");
  put_report_name(out, options, output, pairs);
  out.write("</h1>\n");
  out.write("<p>tq5_diff: each word a row, OLD's beside NEW's");
  gather_text(out, options.match == WordMatch::aligned ? ", the two memories aligned as sequences of words"
                                                       : ", address by address");
  out.write("; what differs is marked:</p>\n<ul class=\"legend\">\n");
  // Starts at moved, which leaves the look for equal words out of the legend. The symbol is hidden
  // from screen readers because the words follow it as plain text.
  for (int i = static_cast<int>(Difference::moved); i <= static_cast<int>(Difference::changed); ++i) {
    out.write("<li><span class=\"mark ");
    gather_text(out, kLooks[i].name);
    out.write("\" aria-hidden=\"true\">");
    gather_text(out, kLooks[i].symbol);
    out.write("</span>");
    gather_text(out, kLooks[i].words);
    out.write("</li>\n");
  }
  out.write("</ul>\n");
}

void write_html_pairs(const DiffOptions &options, const DiffOutput &output, const PairResult *results,
                      int count) {
  Gathered &out = *output.out;
  const bool aligned = options.match == WordMatch::aligned;
  out.write(
      "<table class=\"pairs\">\n<caption>Each pair</caption>\n<thead><tr><th scope=\"col\">File</th>"
      "<th scope=\"col\">Status</th><th scope=\"col\">Changed</th><th scope=\"col\">Only in OLD</th>"
      "<th scope=\"col\">Only in NEW</th><th scope=\"col\">Relabelled</th>");
  if (aligned) out.write("<th scope=\"col\">Moved</th>");
  out.write("<th scope=\"col\">Similarity</th>");
  out.write("<th scope=\"col\">Error</th></tr></thead>\n<tbody>\n");
  // Indexed by result.status, so the order must be that of DiffStatus. keep_pair_result does not
  // set the status; whoever fills the results has to.
  static const char *const kStatus[] = {"the same", "differs", "trouble"};
  for (int i = 0; i < count; ++i) {
    const PairResult &result = results[i];
    out.write("<tr><th scope=\"row\"><a href=\"#pair-");
    // results[i] belongs to the section numbered i + 1, so the results must stand in the order of
    // the pairs' numbers.
    gather_number(out, i + 1);
    out.write("\">");
    // When the reference is the OLD side, its name would be the same in each row, so the NEW name
    // identifies the pair; otherwise the OLD name does.
    put_name(out, options.reference == Reference::from ? result.new_name : result.old_name);
    out.write("</a></th><td>");
    gather_text(out, kStatus[result.status]);
    out.write("</td>");
    const WordSummary &s = result.summary;
    if (result.status == kTrouble) {
      // A pair in trouble has no counts to show. Its blank cells stand for four counts and the
      // similarity, five in all, or six with the Moved column, so that the error still falls under
      // its heading.
      gather_text(out, aligned ? "<td></td><td></td><td></td><td></td><td></td><td></td>"
                               : "<td></td><td></td><td></td><td></td><td></td>");
    } else {
      put_cell_number(out, s.changed);
      put_cell_number(out, s.removed);
      put_cell_number(out, s.added);
      put_cell_number(out, s.relabelled);
      if (aligned) put_cell_number(out, s.moved);
      out.write("<td>");
      gather_number(out, similarity(s));
      out.write("%</td>");
    }
    out.write("<td>");
    put_name(out, result.error);
    out.write("</td></tr>\n");
  }
  out.write("</tbody>\n</table>\n");
}

// The names are kept as pointers, so their text must live until the table is written, while the
// error is copied and cut to 319 characters if longer. A null summary or error leaves that part of
// the result as it was.
void keep_pair_result(const DiffOutput &output, const WordSummary *summary, const char *error) {
  PairResult *result = output.result;
  if (result == NULL) return;
  result->old_name = output.old_name;
  result->new_name = output.new_name;
  if (summary != NULL) result->summary = *summary;
  if (error != NULL) snprintf(result->error, sizeof result->error, "%s", error);
}

bool write_pair_html(const DiffOptions &options, const WordScript &script, const DiffOutput &output) {
  Gathered &out = *output.out;
  const bool differ = script.summary.any();
  size_t shown_to = 0;  // the entries before this one are in a hunk or a gap
  // Handed to find_word_hunks rather than run before it, so that a failure there returns false
  // with nothing written and no result kept.
  auto begin = [&] {
    if (!output.many) begin_html_report(options, output, 1);
    begin_section(output, output.number);
    out.write("<p>");
    out.done(put_words_counts(out.room(), options, script.summary));
    out.write("</p>\n");
    if (differ) put_words_head(output);
  };
  // Hunks must come in ascending order, since each gap runs from the end of the last hunk to the
  // start of this one. With 40 entries and hunks 5 to 9 and 20 to 24, the gaps are [0, 5), [10,
  // 20) and, put after the search, [25, 40).
  auto found = [&](const Hunk &hunk) {
    put_gap(out, script, shown_to, hunk.first);
    put_hunk(output, script, hunk);
    shown_to = hunk.last + 1;
  };
  if (!find_word_hunks(options, script, begin, found)) return false;
  keep_pair_result(output, &script.summary, NULL);
  // The same flag decided in begin whether the table was opened, so it is closed here under the
  // same condition.
  if (differ) {
    put_gap(out, script, shown_to, script.count);
    out.write("</table>\n");
  } else {
    out.write("<p>The two files load the same words.</p>\n");
  }
  out.write("</section>\n");
  if (!output.many) end_html_report(output);
  return true;
}

void write_failed_pair_html(const DiffOptions &options, const DiffOutput &output, const char *error) {
  Gathered &out = *output.out;
  keep_pair_result(output, NULL, error);
  if (!output.many) begin_html_report(options, output, 1);
  begin_section(output, output.number);
  // A full stop is added after the reason, so `error` should come without one.
  out.write("<p class=\"error\">Not compared: ");
  put_name(out, error);
  out.write(".</p>\n</section>\n");
  if (!output.many) end_html_report(output);
}

void end_html_report(const DiffOutput &output) { output.out->write("</main>\n</body>\n</html>\n"); }
