/*
 * Both directions wrap memory in stdio streams: assembling parses a byte stream into `object`,
 * while dumping first copies the bytes to an anonymous in-memory file and reads that back.
 */
#include "tq5_python_objmake.h"

#include <errno.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

bool assemble_object(const char *text, size_t size, const Interruption &interruption, MemoryText *object,
                     TextError *error) {
  FILE *in = open_bytes(text, size, interruption);
  FILE *out = object->open();
  bool made = in != nullptr && out != nullptr && text_to_object(in, out, *error);
  if (in != nullptr) fclose(in);
  // A failed close counts only after a good parse, so a bad text keeps the line and reason the
  // parser gave.
  if (in == nullptr || out == nullptr || (!object->close() && made)) {
    error->line = 0;
    error->reason = "out of memory";
    return false;
  }
  return made;
}

Dumped dump_object(const char *bytes, size_t size, MemoryText *text) {
  int fd = memfd_create("tq5-dump", MFD_CLOEXEC);
  if (fd == -1) return Dumped::read_error;
  for (size_t done = 0; done < size;) {
    ssize_t put = write(fd, bytes + done, size - done);
    if (put < 0) {
      int why = errno;
      close(fd);
      // close may change errno, which the caller reads for the cause.
      errno = why;
      return Dumped::read_error;
    }
    done += static_cast<size_t>(put);
  }
  // The writes left the offset at the end; without the seek the dump would start there.
  FILE *object = lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "rb") : nullptr;
  if (object == nullptr) {
    int why = errno;
    close(fd);
    errno = why;
    return Dumped::read_error;
  }
  FILE *out = text->open();
  if (out == nullptr) {
    fclose(object);
    return Dumped::out_of_memory;
  }
  Dumped dumped = object_to_text(object, out);
  if (!text->close() && dumped == Dumped::done) dumped = Dumped::out_of_memory;
  return dumped;
}
