// The entries of the WebAssembly build: tq5_listing and tq5_diff themselves,
// run over files in the in-memory file system, and tq5_objmake's two ways
// between an object file and its text form. A run's output and
// diagnostics are kept in buffers that last from run to run, which the page
// or node reads straight from the module's memory; the modules' own
// messages are kept apart in a file.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

#include "tq5_buffer.h"
#include "tq5_diff_options.h"
#include "tq5_diff_run.h"
#include "tq5_listing_run.h"
#include "tq5_memory.h"
#include "tq5_objmake_dump.h"
#include "tq5_objmake_text.h"

namespace {
const char kMessages[] = "/tq5/messages";

// What each stream of the last run holds (the output, the diagnostics), in
// a buffer kept for the next runs: a listing writes into room that the one
// before made, with no copy as it grows, nor memory cleared.
Buffer<char> captured[2];
char buffers[2][65536];  // the streams' own buffers: a write to the kept bytes each 64 KiB
LineRecord lines;        // the last diff's lines, as its text writer began them

// JavaScript reads an entry of the record as three 32-bit numbers.
static_assert(sizeof(LineRecord::Entry) == 12, "an entry is start, end and kind, 32 bits each");

// Sends the modules' own messages to kMessages, emptied, unbuffered so
// that the file holds each as soon as it is written. Until it can be opened
// again they go to standard output.
bool capture_messages() {
  static FILE *messages = NULL;
  tq5_set_message_stream(NULL);
  if (messages != NULL) fclose(messages);
  messages = fopen(kMessages, "wb");
  if (messages == NULL) return false;
  setvbuf(messages, NULL, _IONBF, 0);
  tq5_set_message_stream(messages);
  return true;
}

// Adds what a stream writes to its captured bytes; a write that finds no
// memory fails (errno ENOMEM), as a full disk would.
ssize_t keep(void *cookie, const char *bytes, size_t size) {
  if (!static_cast<Buffer<char> *>(cookie)->append(bytes, size)) return -1;
  return static_cast<ssize_t>(size);
}

// Where a stream that keeps its bytes stands: at their end (for ftell,
// which the diff's record of its lines asks).
int stand(void *cookie, off_t *offset, int whence) {
  off_t end = static_cast<off_t>(static_cast<const Buffer<char> *>(cookie)->size());
  if (whence == SEEK_SET ? *offset != end : *offset != 0) return -1;
  *offset = end;
  return 0;
}

// A stream that writes into captured[which], emptied; null when none can be made.
FILE *capture(int which) {
  captured[which].clear();
  cookie_io_functions_t kept = {NULL, keep, stand, NULL};
  FILE *stream = fopencookie(&captured[which], "w", kept);
  if (stream != NULL) setvbuf(stream, buffers[which], _IOFBF, sizeof buffers[which]);
  return stream;
}

int run_listing(int argc, char **argv, FILE *out, FILE *err) { return listing_main(argc, argv, out, err); }
int run_diff(int argc, char **argv, FILE *out, FILE *err) { return diff_main(argc, argv, out, err, &lines); }

// Forgets the last run's streams (keeping their room) and record.
void forget_last_run() {
  for (Buffer<char> &stream : captured) stream.clear();
  lines = LineRecord();
}

// Runs `program_main` with `argv`, its output and diagnostics kept.
// Returns its exit status, or -1 when the streams cannot be made.
int run_captured(int (*program_main)(int, char **, FILE *, FILE *), int argc, char **argv) {
  forget_last_run();
  FILE *out = capture(0);
  FILE *err = capture(1);
  int status = out != NULL && err != NULL && capture_messages() ? program_main(argc, argv, out, err) : -1;
  if (out != NULL) fclose(out);
  if (err != NULL) fclose(err);
  return status;
}
}  // namespace

// Runs tq5_listing (tq5_web_run) or tq5_diff (tq5_web_diff) with `argv`;
// what it writes and its diagnostics are kept for tq5_web_bytes(0) and
// tq5_web_bytes(1), the modules' messages go to /tq5/messages. Returns the
// exit status, or -1 when the streams cannot be made.
extern "C" int tq5_web_run(int argc, char **argv) { return run_captured(run_listing, argc, argv); }
extern "C" int tq5_web_diff(int argc, char **argv) { return run_captured(run_diff, argc, argv); }

// The bytes of the last run's output (0) or diagnostics (1), their count in
// tq5_web_size(which); they stay until the next run.
extern "C" const char *tq5_web_bytes(int which) { return captured[which].data(); }
extern "C" size_t tq5_web_size(int which) { return captured[which].size(); }

// Whether every byte of the last run's output (0) or diagnostics (1) is
// ASCII: then its UTF-8 text is a character a byte, which a runtime makes
// faster than it decodes UTF-8. Looked at eight bytes at a time.
extern "C" int tq5_web_ascii(int which) {
  const Buffer<char> &bytes = captured[which];
  const size_t size = bytes.size(), whole = size / 8 * 8;
  uint64_t seen = 0;
  for (size_t at = 0; at < whole; at += 8) {
    uint64_t eight;
    memcpy(&eight, bytes.data() + at, 8);
    seen |= eight;
  }
  for (size_t at = whole; at < size; ++at) seen |= static_cast<unsigned char>(bytes[at]);
  return (seen & 0x8080808080808080u) == 0;
}

// The lines of the last diff's text (LineRecord), their count in
// tq5_web_line_count(): -1 when the record fell short for want of memory.
// They stay until the next run.
extern "C" const LineRecord::Entry *tq5_web_lines() { return lines.entries.data(); }
extern "C" long tq5_web_line_count() {
  return lines.out_of_memory ? -1 : static_cast<long>(lines.entries.size());
}

// The similarity of the words the last diff compared (0 to 100), or -1
// where it compared none: layouts, -q or -s, trouble.
extern "C" int tq5_web_similarity() { return lines.similarity; }

// Whether tq5_diff takes `argv` as a comparison of two files, and so
// loads them (what it warns of is then what loading each warns of).
extern "C" int tq5_web_diff_loads(int argc, char **argv) {
  char *said = NULL;
  size_t size = 0;
  FILE *err = open_memstream(&said, &size);
  if (err == NULL) return 0;
  DiffOptions options;
  bool loads = parse_diff_options(argc, argv, &options, err) == kSame && !options.help && !options.version;
  fclose(err);
  free(said);
  return loads;
}

// tq5_objmake TEXT OBJECT, from the text form in the file `path`: the
// object file's bytes are kept for tq5_web_bytes(0). Returns 0; or, when
// the text is no valid text form, the line of the error (-1 for none: the
// text could not be read, or memory ran out), its reason kept for
// tq5_web_bytes(1). The modules' messages go to /tq5/messages, as for a run.
extern "C" long tq5_web_objmake(const char *path) {
  forget_last_run();
  capture_messages();
  FILE *in = fopen(path, "rb");
  FILE *out = capture(0);
  TextError error;
  bool made = in != NULL && out != NULL && text_to_object(in, out, error);
  if (!made && error.reason.empty()) error.reason = "cannot read: out of memory";
  if (in != NULL) fclose(in);
  if (out != NULL && fclose(out) != 0) made = false;
  if (made) return 0;
  FILE *err = capture(1);
  if (err != NULL) {
    fwrite(error.reason.data(), 1, error.reason.size(), err);  // whole: it may hold zero bytes
    fclose(err);
  }
  return error.line > 0 ? error.line : -1;
}

// tq5_objmake --dump OBJECT, of the object file `path`: its text form is
// kept for tq5_web_bytes(0). Returns 0, 1 when memory ran out, 2 when the
// file could not be read. The modules' messages go to /tq5/messages.
extern "C" int tq5_web_dump(const char *path) {
  forget_last_run();
  capture_messages();
  FILE *object = fopen(path, "rb");
  if (object == NULL) return 2;
  FILE *out = capture(0);
  if (out == NULL) {
    fclose(object);
    return 1;
  }
  Dumped dumped = object_to_text(object, out);
  if (fclose(out) != 0 && dumped == Dumped::done) dumped = Dumped::out_of_memory;
  return dumped == Dumped::done ? 0 : dumped == Dumped::out_of_memory ? 1 : 2;
}
