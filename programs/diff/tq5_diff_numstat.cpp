/*
 * Prints one tab-separated line per pair: names and status through write_pair(), then six numbers
 * or six dashes, so that each line has nine fields.
 */
#include "tq5_diff_numstat.h"

#include "tq5_digits.h"
#include "tq5_escape.h"

namespace {

// OLD, NEW and the status, each followed by a tab.
void write_pair(const DiffOutput &output, int status) {
  const char *const names[] = {output.old_name, output.new_name};
  for (const char *name : names) {
    // The name goes straight to the stream, so what is gathered must leave first to keep the
    // order.
    output.out->flush();
    write_quoted_name(output.out->stream(), name);
    output.out->write("\t");
  }
  // Makes a single digit, so the status must be 0 to 9.
  char *put = output.out->room();
  *put++ = static_cast<char>('0' + status);
  *put++ = '\t';
  output.out->done(put);
}

}  // namespace

void write_numstat(const DiffOutput &output, const WordSummary &summary, int status) {
  write_pair(output, status);
  const long numbers[] = {similarity(summary), summary.changed,    summary.removed,
                          summary.added,       summary.relabelled, summary.moved};
  char *put = output.out->room();
  for (long number : numbers) {
    put = put_decimal(put, static_cast<unsigned long>(number));
    *put++ = '\t';
  }
  // The tab after the last number becomes the line's end.
  put[-1] = '\n';
  output.out->done(put);
}

void write_failed_numstat(const DiffOutput &output) {
  write_pair(output, 2);
  output.out->write("-\t-\t-\t-\t-\t-\n");
}
