// Temporary files that take their targets' places or are removed, named
// and unnamed, and the scratch file in TMPDIR.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "output_files.h"
#include "run_program.h"
#include "tq5_fatal_signals.h"
#include "tq5_literal.h"
#include "tq5_temporary.h"

namespace {

const TemporaryKind kKinds[] = {TemporaryKind::unnamed_first, TemporaryKind::named};

const char *kind_name(TemporaryKind kind) { return kind == TemporaryKind::named ? "named" : "unnamed first"; }

// The names in `directory` that are a temporary file's.
size_t temporaries_in(const std::string &directory) {
  size_t temporaries = 0;
  for (const std::string &name : names_in(directory))
    temporaries += name.size() == kTemporaryNameSize - 1 && name.rfind(".tq5_output.", 0) == 0;
  return temporaries;
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Several made at once in one directory, each put in its own target's place
// or removed, in another order than made: an old file takes the new
// content with its mode, a new one the mode the umask leaves, and no
// temporary file is left. A named one is seen while it is made; an unnamed
// one, where the file system has them, is not.
TEST(Temporaries, TakeTheirOwnTargetsPlacesOrLeaveNothing) {
  for (TemporaryKind kind : kKinds) {
    Directory directory;
    write_file(directory / "first", "old first");
    ASSERT_EQ(chmod((directory / "first").c_str(), 0640), 0);
    struct stat old;
    ASSERT_EQ(stat((directory / "first").c_str(), &old), 0);
    const bool unnamed = kind == TemporaryKind::unnamed_first && has_unnamed_files(directory.path);
    Temporary temporaries[3];
    int fds[3];
    for (int i = 0; i < 3; ++i) {
      fds[i] = make_temporary(directory.fd, kind, i == 0 ? &old : nullptr, &temporaries[i]);
      ASSERT_NE(fds[i], -1) << kind_name(kind) << " " << i << ": " << strerror(errno);
      std::string content = "new " + std::to_string(i);
      ASSERT_EQ(write(fds[i], content.data(), content.size()), static_cast<ssize_t>(content.size()));
      if (unnamed) {
        EXPECT_EQ(names_in(directory.path), std::set<std::string>{"first"}) << kind_name(kind);
      } else if (kind == TemporaryKind::named) {
        EXPECT_TRUE(temporary_is_named(&temporaries[i]));
        EXPECT_EQ(temporaries_in(directory.path), 1u + static_cast<size_t>(i)) << kind_name(kind);
        EXPECT_EQ(names_in(directory.path).size(), 2u + static_cast<size_t>(i)) << kind_name(kind);
      }
    }
    EXPECT_TRUE(put_in_place(&temporaries[2], fds[2], "third")) << kind_name(kind) << ": " << strerror(errno);
    remove_temporary(&temporaries[1]);
    EXPECT_TRUE(put_in_place(&temporaries[0], fds[0], "first")) << kind_name(kind) << ": " << strerror(errno);
    for (int fd : fds) close(fd);
    EXPECT_EQ(file_text(directory / "first"), "new 0") << kind_name(kind);
    EXPECT_EQ(file_text(directory / "third"), "new 2") << kind_name(kind);
    EXPECT_EQ(names_in(directory.path), (std::set<std::string>{"first", "third"})) << kind_name(kind);
    struct stat first, third;
    ASSERT_EQ(stat((directory / "first").c_str(), &first), 0);
    ASSERT_EQ(stat((directory / "third").c_str(), &third), 0);
    EXPECT_EQ(first.st_mode & 07777, 0640u) << kind_name(kind);
    EXPECT_NE(first.st_ino, old.st_ino) << kind_name(kind);
    EXPECT_EQ(third.st_mode & 07777, new_file_mode()) << kind_name(kind);
  }
}

// A signal that ends the program while a temporary file is made leaves none
// behind: a named one by the handler, an unnamed one by having no name
// (then SIGKILL too).
TEST(Temporaries, LeaveNothingWhenASignalEndsTheProgram) {
  struct Case {
    TemporaryKind kind;
    int signal_number;
  } cases[] = {{TemporaryKind::named, SIGTERM},
               {TemporaryKind::named, SIGINT},
               {TemporaryKind::unnamed_first, SIGKILL}};
  for (const Case &c : cases) {
    Directory directory;
    write_file(directory / "out", "OLD");
    if (c.kind == TemporaryKind::unnamed_first && !has_unnamed_files(directory.path)) {
      printf("SIGKILL left out: the file system of /tmp has no unnamed files\n");
      continue;
    }
    int status = in_child([&] {
      Temporary temporary;
      int fd = make_temporary(directory.fd, c.kind, nullptr, &temporary);
      const Literal text = "NEW";
      if (fd == -1 || write(fd, text.text, text.length) != static_cast<ssize_t>(text.length)) _exit(100);
      raise(c.signal_number);
    });
    std::string what = std::string(kind_name(c.kind)) + ", " + strsignal(c.signal_number);
    EXPECT_TRUE(ended_by(status, c.signal_number)) << what << ": " << status;
    EXPECT_EQ(file_text(directory / "out"), "OLD") << what;
    EXPECT_EQ(names_in(directory.path), std::set<std::string>{"out"}) << what;
  }
}

// One made for a directory that lets no name go (append-only) takes a new
// target's place in one step and never has a name of its own: over a file
// that came meanwhile it fails, and that file stays as it was.
TEST(Temporaries, UnnamedOnlyOnesNeverHaveANameOfTheirOwn) {
  Directory directory;
  if (!has_unnamed_files(directory.path))
    GTEST_SKIP() << "left out: the file system of /tmp has no unnamed files";
  write_file(directory / "there", "kept");
  for (const char *target : {"new", "there"}) {
    Temporary temporary;
    int fd = make_temporary(directory.fd, TemporaryKind::unnamed_only, nullptr, &temporary);
    ASSERT_NE(fd, -1) << target << ": " << strerror(errno);
    ASSERT_EQ(write(fd, "NEW", 3), 3);
    const bool placed = put_in_place(&temporary, fd, target);
    EXPECT_EQ(placed, std::string(target) == "new") << target;
    if (!placed) {
      EXPECT_EQ(errno, EEXIST) << target;
    }
    close(fd);
  }
  EXPECT_EQ(file_text(directory / "new"), "NEW");
  EXPECT_EQ(file_text(directory / "there"), "kept");
  EXPECT_EQ(names_in(directory.path), (std::set<std::string>{"new", "there"}));
}

// What cannot be made or put in place leaves the directory as it was: more
// named files than the handler's table holds, and a target that is a
// directory, which no rename replaces.
TEST(Temporaries, FailuresLeaveTheDirectoryAsItWas) {
  for (TemporaryKind kind : kKinds) {
    Directory directory;
    ASSERT_EQ(mkdir((directory / "dir").c_str(), 0755), 0);
    write_file(directory / "dir/file", "kept");
    Temporary temporary;
    int fd = make_temporary(directory.fd, kind, nullptr, &temporary);
    ASSERT_NE(fd, -1) << kind_name(kind);
    errno = 0;
    EXPECT_FALSE(put_in_place(&temporary, fd, "dir")) << kind_name(kind);
    EXPECT_TRUE(errno == EISDIR || errno == ENOTEMPTY) << kind_name(kind) << ": " << strerror(errno);
    EXPECT_FALSE(temporary_is_named(&temporary)) << kind_name(kind);
    close(fd);
    EXPECT_EQ(names_in(directory.path), std::set<std::string>{"dir"}) << kind_name(kind);
    EXPECT_EQ(file_text(directory / "dir/file"), "kept") << kind_name(kind);
  }
  Directory directory;
  Temporary temporaries[kRemovedAtOnce + 1];
  int fds[kRemovedAtOnce + 1];
  for (int i = 0; i < kRemovedAtOnce; ++i) {
    fds[i] = make_temporary(directory.fd, TemporaryKind::named, nullptr, &temporaries[i]);
    ASSERT_NE(fds[i], -1) << i;
  }
  errno = 0;
  EXPECT_EQ(make_temporary(directory.fd, TemporaryKind::named, nullptr, &temporaries[kRemovedAtOnce]), -1);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(temporaries_in(directory.path), static_cast<size_t>(kRemovedAtOnce));
  EXPECT_EQ(names_in(directory.path).size(), static_cast<size_t>(kRemovedAtOnce));
  for (int i = 0; i < kRemovedAtOnce; ++i) {
    remove_temporary(&temporaries[i]);
    close(fds[i]);
  }
  EXPECT_EQ(names_in(directory.path), std::set<std::string>());
}

// Sets TMPDIR (null: unsets it) while it lives.
struct ScratchDirectory {
  std::string saved;
  bool was_set;
  explicit ScratchDirectory(const char *value) {
    const char *old = getenv("TMPDIR");
    was_set = old != nullptr;
    if (was_set) saved = old;
    if (value != nullptr)
      setenv("TMPDIR", value, 1);
    else
      unsetenv("TMPDIR");
  }
  ~ScratchDirectory() {
    if (was_set)
      setenv("TMPDIR", saved.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
};

// The scratch file is in TMPDIR (/tmp when it is unset or empty), has no
// name there, and holds what is written to it; a TMPDIR that is not there
// makes none.
TEST(ScratchFiles, HaveNoNameInTheirDirectory) {
  Directory directory;
  struct Case {
    const char *tmpdir;
    std::string directory;
  } cases[] = {{nullptr, "/tmp"}, {"", "/tmp"}, {directory.path.c_str(), directory.path}};
  for (const Case &c : cases) {
    ScratchDirectory scratch(c.tmpdir);
    EXPECT_EQ(scratch_directory(), c.directory) << (c.tmpdir == nullptr ? "unset" : c.tmpdir);
  }
  ScratchDirectory scratch(directory.path.c_str());
  FILE *file = scratch_file();
  ASSERT_NE(file, nullptr) << strerror(errno);
  EXPECT_EQ(names_in(directory.path), std::set<std::string>());
  fputs("held", file);
  rewind(file);
  char back[8] = {};
  EXPECT_EQ(fread(back, 1, sizeof back, file), 4u);
  EXPECT_STREQ(back, "held");
  fclose(file);
  ScratchDirectory missing((directory / "missing").c_str());
  errno = 0;
  EXPECT_EQ(scratch_file(), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
