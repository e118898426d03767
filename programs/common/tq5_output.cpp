#include "tq5_output.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "tq5_attributes.h"
#include "tq5_outcome.h"
#include "tq5_overwrite.h"
#include "tq5_report.h"
#include "tq5_streams.h"

namespace {

// Keeps why the output fails, unless that is kept already; errno stays.
bool fail(OutputFile *output, OutputFailure::Kind kind = OutputFailure::cannot_write) {
  int reason = errno;
  if (output->failure.kind == OutputFailure::none) {
    output->failure.kind = kind;
    output->failure.reason = reason;
  }
  errno = reason;
  return false;
}

// Makes the scratch file where the output is held back until it is whole.
bool hold_back(OutputFile *output) {
  output->stream = scratch_file();
  if (output->stream != NULL) return true;
  output->failure.scratch = scratch_directory();
  return fail(output, OutputFailure::no_scratch_file);
}

// Writes through the target's descriptor; standard output is
// `standard_output`, whatever its descriptor.
bool open_descriptor(OutputFile *output, FILE *standard_output) {
  int fd = output->target.descriptor;
  if (fd == STDOUT_FILENO) {
    output->destination = standard_output;
    return true;
  }
  int copy = dup(fd);
  if (copy == -1) return false;
  output->destination = fdopen(copy, "w");
  if (output->destination == NULL) {
    close_quietly(&copy);
    return false;
  }
  output->owns_destination = true;
  return true;
}

// Says why the target is refused.
bool refused(OutputFile *output) {
  errno = output->target.error;
  if (output->target.why == nullptr) return false;
  output->failure.why = output->target.why;
  return fail(output, OutputFailure::cannot_reserve);
}

// Opens the new file that is to replace the target, with the old file's
// attributes; or, where its directory takes none or it cannot keep the old
// file's access control list, the target to be overwritten in place.
bool open_replacement(OutputFile *output) {
  OutputTarget *target = &output->target;
  TemporaryKind kind = target->one_step ? TemporaryKind::unnamed_only : TemporaryKind::unnamed_first;
  int fd = make_temporary(target->directory, kind, target->exists ? &target->old : NULL, &output->temporary);
  if (fd == -1) {
    if (errno != EACCES && errno != EPERM) return false;
    if (no_new_file_taken(target, errno) == OutputWay::overwritten_in_place) return hold_back(output);
    return refused(output);
  }
  if (target->exists && !keep_attributes(target->file, fd)) {
    int reason = errno;
    close_quietly(&fd);
    remove_temporary(&output->temporary);
    errno = reason;
    if (reason == ENOMEM) return false;
    if (access_not_kept(target) == OutputWay::overwritten_in_place) return hold_back(output);
    return refused(output);
  }
  close_quietly(&target->file);
  output->stream = fdopen(fd, "w");
  if (output->stream != NULL) return true;
  close_quietly(&fd);
  remove_temporary(&output->temporary);
  return false;
}

// Opens the output the way its target says.
bool open_by_way(OutputFile *output, const char *path, FILE *standard_output) {
  switch (find_output_target(path, fileno(standard_output), &output->target)) {
    case OutputWay::through_descriptor:
      return open_descriptor(output, standard_output);
    case OutputWay::written_directly:
      output->destination = fopen(path, "w");
      output->owns_destination = output->destination != NULL;
      return output->owns_destination;
    case OutputWay::replaced:
      return open_replacement(output);
    case OutputWay::overwritten_in_place:
      return hold_back(output);
    case OutputWay::refused:
      break;
  }
  return refused(output);
}

// Syncs the complete new file and puts it in the target's place. An
// unnamed one is linked in by its descriptor, and closed after; a named one
// is closed first, so that nothing takes the place that did not close well.
bool put_replacement(OutputFile *output, FILE *stream) {
  Outcome placed;
  placed.check(synced(fileno(stream)));
  if (!temporary_is_named(&output->temporary)) {
    if (placed.ok) placed.check(put_in_place(&output->temporary, fileno(stream), output->target.name));
    placed.check(fclose(stream) == 0);
    return placed.result();
  }
  placed.check(fclose(stream) == 0);
  if (placed.ok)
    placed.check(put_in_place(&output->temporary, -1, output->target.name));
  else
    remove_temporary(&output->temporary);
  return placed.result();
}

// Closes what the output holds once it is committed or abandoned.
void close_output(OutputFile *output) {
  release_output_target(&output->target);
  output->stream = NULL;
  output->destination = NULL;
  output->owns_destination = false;
}

}  // namespace

bool open_output(OutputFile *output, const char *path, FILE *standard_output, bool whole) {
  output->name = strcmp(path, "-") == 0 ? "standard output" : path;
  output->stream = NULL;
  output->destination = NULL;
  output->owns_destination = false;
  output->temporary = Temporary();
  output->failure = OutputFailure();
  bool opened = open_by_way(output, path, standard_output);
  if (opened && output->stream == NULL) {
    if (!whole) {
      output->stream = output->destination;
    } else if (!hold_back(output)) {
      int reason = errno;
      if (output->owns_destination) fclose(output->destination);
      errno = reason;
      opened = false;
    }
  }
  if (opened) return true;
  fail(output);
  close_output(output);
  return false;
}

bool commit_output(OutputFile *output) {
  FILE *stream = output->stream, *destination = output->destination;
  Outcome written;
  written.check(flushed(stream));
  switch (output->target.way) {
    case OutputWay::replaced:
      if (written.ok) {
        written.check(put_replacement(output, stream));
      } else {
        fclose(stream);
        remove_temporary(&output->temporary);
      }
      break;
    case OutputWay::overwritten_in_place:
      if (written.ok) written.check(overwrite_in_place(output->target.file, stream, ftello(stream)));
      fclose(stream);
      written.check(close(output->target.file) == 0);
      output->target.file = -1;
      break;
    case OutputWay::through_descriptor:
    case OutputWay::written_directly:
      if (stream != destination) {
        if (written.ok) written.check(copy_whole(stream, destination));
        fclose(stream);
      }
      written.check(flushed(destination));
      if (output->owns_destination) written.check(fclose(destination) == 0);
      break;
    case OutputWay::refused:  // never opened
      break;
  }
  close_output(output);
  if (written.result()) return true;
  return fail(output);
}

void abandon_output(OutputFile *output) {
  if (output->stream == NULL) return;
  switch (output->target.way) {
    case OutputWay::replaced:
      fclose(output->stream);
      remove_temporary(&output->temporary);
      break;
    case OutputWay::overwritten_in_place:
      fclose(output->stream);
      break;
    case OutputWay::through_descriptor:
    case OutputWay::written_directly:
      if (output->stream != output->destination) fclose(output->stream);
      if (output->owns_destination)
        fclose(output->destination);
      else
        fflush(output->destination);
      break;
    case OutputWay::refused:
      break;
  }
  close_output(output);
}

void report_output_failure(FILE *err, const char *program, const OutputFile *output) {
  const OutputFailure &failure = output->failure;
  if (failure.kind == OutputFailure::cannot_reserve)
    report(err,
           "%s: %s: %s, and its file system cannot reserve the space to overwrite it safely; not overwritten",
           program, output->name, failure.why);
  else if (failure.reason == ENOMEM)
    report(err, "%s: %s: out of memory", program, output->name);
  else if (failure.kind == OutputFailure::no_scratch_file)
    report(err, "%s: %s: cannot make a temporary file in %s: %s", program, output->name, failure.scratch,
           strerror(failure.reason));
  else
    report(err, "%s: %s: cannot write: %s", program, output->name, strerror(failure.reason));
}

bool output_on_terminal(const OutputFile *output) {
  return output->destination != NULL && isatty(fileno(output->destination)) != 0;
}
