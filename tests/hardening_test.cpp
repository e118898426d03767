// The programs against careless use and hostile input: an output that is
// an input, output files that fail or are interrupted half-way, closed
// standard streams, bytes that would drive a terminal, and too little memory.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../tools/bench_image.h"
#include "output_files.h"
#include "program_outputs.h"
#include "programs.h"
#include "run_program.h"

namespace {

using namespace std::string_literals;

const std::string kOverview = file_text(example("overview.obj"));
const std::string kOverviewListing = file_text(example("overview.lst"));

// A directory holding overview.obj as io.obj, its hard link hard.obj, a
// symbolic link to it, and a text form io.tq5.
std::string inputs_directory() {
  std::string directory = fresh_directory();
  write_file(directory + "/io.obj", kOverview);
  write_file(directory + "/io.tq5", "code 0\n  1234\n");
  link((directory + "/io.obj").c_str(), (directory + "/hard.obj").c_str());
  symlink("io.obj", (directory + "/soft.obj").c_str());
  return directory;
}

TEST(Outputs, AreNeverAnInput) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string shown;  // the output's name in the message
    bool to_standard_output = false;
  } cases[] = {
      {kListing, {"-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"--sections", "-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"--sections", "-t", "-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"--sections", "--format=json", "-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"-t", "--format=json", "-o", "io.obj", "io.obj"}, "io.obj"},
      {kListing, {"-o", "io.obj", example("formats.obj"), "io.obj"}, "io.obj"},
      {kListing, {"-o", "./io.obj", "io.obj"}, "./io.obj"},
      {kListing, {"-o", "hard.obj", "io.obj"}, "hard.obj"},
      {kListing, {"-o", "soft.obj", "io.obj"}, "soft.obj"},
      {kListing, {"-o", "io.obj", "-"}, "io.obj"},
      {kListing, {"--sections", "io.obj"}, "standard output", true},
      {kListing, {"-o", "/dev/stdout", "io.obj"}, "/dev/stdout", true},
      {kObjmake, {"io.tq5", "io.tq5"}, "io.tq5"},
      {kObjmake, {"--dump", "io.obj", "hard.obj"}, "hard.obj"},
      {kObjmake, {"--dump", "io.obj", "./soft.obj"}, "./soft.obj"},
      {kObjmake, {"--dump", "io.obj"}, "standard output", true},
  };
  for (const Case &c : cases) {
    std::string directory = inputs_directory();
    RunSetup setup;
    setup.in_file = directory + "/io.obj";  // for "-"
    if (c.to_standard_output) {
      setup.out_file = directory + "/io.obj";
      setup.out_append = true;
    }
    ProgramRun result = run(c.program, c.args, directory, setup);
    std::string name = c.program.substr(c.program.rfind('/') + 1);
    std::string what = name + " " + c.args[0] + " " + c.args[1];
    EXPECT_EQ(result.status, 1) << what;
    EXPECT_EQ(result.out, "") << what;
    EXPECT_EQ(result.err, name + ": " + c.shown + ": is also an input; not overwritten\n") << what;
    EXPECT_EQ(file_text(directory + "/io.obj"), kOverview) << what;
    EXPECT_EQ(file_text(directory + "/io.tq5"), "code 0\n  1234\n") << what;
    EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << what;
  }
}

// An input that is no regular file (/dev/null here) is not destroyed by
// writing it: such an output is written.
TEST(Outputs, AreRefusedOnlyWhereWritingDestroysAnInput) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {kListing, {"-o", "/dev/null", "/dev/null"}},
      {kListing, {"--sections", "-"}},
      {kObjmake, {"--dump", "-", "-"}},
      {kObjmake, {"--dump", "/dev/null", "/dev/stdout"}},
  };
  for (const Case &c : cases) {
    RunSetup setup;
    setup.in_file = setup.out_file = "/dev/null";
    ProgramRun result = run(c.program, c.args, "/tmp", setup);
    EXPECT_EQ(result.status, 0) << c.args[0] << " " << c.args[1] << ": " << result.err;
  }
}

// A path naming standard output or error, or the file standard output is,
// goes through that descriptor: what the shell opened to append keeps what
// it held and stays the same file, never renamed over.
TEST(Outputs, GoThroughTheStandardStreamsByAnyName) {
  std::string directory = fresh_directory();
  const std::string report = directory + "/report";
  const std::string dumped = run(kObjmake, {"--dump", example("overview.obj")}, "/tmp").out;
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string written;  // after the header
    bool to_standard_error = false;
  } cases[] = {
      {kListing, {"-o", "/dev/stdout", example("overview.obj")}, kOverviewListing},
      {kListing, {"-o", "/proc/self/fd/1", example("overview.obj")}, kOverviewListing},
      {kListing,
       {"--sections", "-o", "/dev/fd/1", example("overview.obj")},
       run(kListing, {"--sections", example("overview.obj")}, "/tmp").out},
      {kListing, {"-o", report, example("overview.obj")}, kOverviewListing},
      {kListing, {"-o", "/dev/stderr", example("overview.obj")}, kOverviewListing, true},
      {kObjmake, {example("overview.tq5"), "/dev/stdout"}, kOverview},
      {kObjmake, {"--dump", example("overview.obj"), report}, dumped},
  };
  for (const Case &c : cases) {
    write_file(report, "header\n");
    struct stat before, after;
    ASSERT_EQ(stat(report.c_str(), &before), 0);
    RunSetup setup;
    (c.to_standard_error ? setup.err_file : setup.out_file) = report;
    setup.out_append = true;
    ProgramRun result = run(c.program, c.args, directory, setup);
    std::string what = c.args[0] + " " + c.args[1];
    EXPECT_EQ(result.status, 0) << what << ": " << result.err;
    EXPECT_EQ(file_text(report), "header\n" + c.written) << what;
    ASSERT_EQ(stat(report.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << what;
    EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << what;
  }
}

// Each case writes OUT (which holds OLD) and fails half-way or at the end:
// OLD stays, and no temporary file is left.
TEST(Outputs, StayAsTheyWereWhenWritingFails) {
  struct Case {
    const char *name;
    std::string program;
    std::vector<std::string> args;
    long file_size_limit;
    std::string err;
    std::vector<std::string> environment = {};
  } cases[] = {
      {"listing past the size limit",
       kListing,
       {"-o", "out", example("formats.obj")},
       100,
       "tq5_listing: out: cannot write: File too large\n"},
      {"sections past the size limit",
       kListing,
       {"--sections", "-o", "out", example("formats.obj")},
       100,
       "tq5_listing: out: cannot write: File too large\n"},
      {"sections of a file that fails",
       kListing,
       {"--sections", "-o", "out", example("labels.obj")},
       -1,
       "for_symbol malloc fails\ntq5_listing: " + example("labels.obj") +
           ": a symbol names an address that no code or data section filled\n"},
      {"a hard-linked output past the size limit",
       kListing,
       {"-o", "linked", example("formats.obj")},
       100,
       "tq5_listing: linked: cannot write: File too large\n"},
      {"object file past the size limit",
       kObjmake,
       {example("formats.tq5"), "out"},
       64,
       "tq5_objmake: out: cannot write: File too large\n"},
      {"dump past the size limit",
       kObjmake,
       {"--dump", example("formats.obj"), "out"},
       100,
       "tq5_objmake: out: cannot write: File too large\n"},
      {"a hard-linked output held back in a missing TMPDIR",
       kListing,
       {"-o", "linked", example("formats.obj")},
       -1,
       "tq5_listing: linked: cannot make a temporary file in /nonexistent: No such file or directory\n",
       {"TMPDIR=/nonexistent"}},
      {"standard output held back in a missing TMPDIR",
       kObjmake,
       {example("formats.tq5"), "-"},
       -1,
       "tq5_objmake: standard output: cannot make a temporary file in /nonexistent: No such file or "
       "directory\n",
       {"TMPDIR=/nonexistent"}},
      {"the reason after a long TMPDIR",
       kObjmake,
       {example("formats.tq5"), "-"},
       -1,
       "tq5_objmake: standard output: cannot make a temporary file in /tmp/" + std::string(200, 'd') +
           ": No such file or directory\n",
       {"TMPDIR=/tmp/" + std::string(200, 'd')}},
  };
  for (const Case &c : cases) {
    std::string directory = fresh_directory();
    write_file(directory + "/out", "OLD");
    link((directory + "/out").c_str(), (directory + "/linked").c_str());
    RunSetup setup;
    setup.file_size_limit = c.file_size_limit;
    setup.environment = c.environment;
    ProgramRun result = run(c.program, c.args, directory, setup);
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(file_text(directory + "/out"), "OLD") << c.name;
    EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << c.name;
  }
}

// Fills the file system of `directory` to the last byte.
void fill(const std::string &directory) {
  int fd = open((directory + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  static const char kBlock[4096] = {};
  while (write(fd, kBlock, sizeof kBlock) > 0) {
  }
  while (write(fd, kBlock, 1) > 0) {
  }
  close(fd);
}

// A file system full to the last byte, or one that cannot reserve space
// (ramfs): an old file, hard-linked or not, stays as it was, and no
// temporary file is left; one that would be overwritten in place without
// the space reserved is refused before the run.
TEST(Outputs, StayAsTheyWereOnAFullDisk) {
  std::string inputs = fresh_directory();
  std::string words = "code 0\n";
  for (int line = 0; line < 2000; ++line) words += "1234 5678 9ABC 1234 5678 9ABC 1234 5678 9ABC 1234\n";
  write_file(inputs + "/big.tq5", words);
  ASSERT_EQ(run(kObjmake, {"big.tq5", "big.obj"}, inputs).status, 0);
  const std::string old(30000, 'o');
  const std::string refused =
      ": has other hard links, and its file system cannot reserve the space to overwrite it safely; not "
      "overwritten\n";
  struct Case {
    const char *name;
    const char *type;  // of the file system that holds the output
    std::string program;
    std::vector<std::string> args;  // the output is "fs/out", linked to "fs/other" when `linked`
    bool linked;
    bool in_scratch;  // TMPDIR is the full file system
    std::string err;
  } cases[] = {
      {"a listing over a hard-linked file",
       "tmpfs",
       kListing,
       {"-o", "fs/out", "big.obj"},
       true,
       false,
       "tq5_listing: fs/out: cannot write: No space left on device\n"},
      {"an object over a hard-linked file",
       "tmpfs",
       kObjmake,
       {"big.tq5", "fs/out"},
       true,
       false,
       "tq5_objmake: fs/out: cannot write: No space left on device\n"},
      {"a dump over a file",
       "tmpfs",
       kObjmake,
       {"--dump", "big.obj", "fs/out"},
       false,
       false,
       "tq5_objmake: fs/out: cannot write: No space left on device\n"},
      {"held back in a full TMPDIR",
       "tmpfs",
       kObjmake,
       {"big.tq5", "-"},
       false,
       true,
       "tq5_objmake: standard output: cannot write: No space left on device\n"},
      {"a listing over a hard-linked file, no reserving",
       "ramfs",
       kListing,
       {"-o", "fs/out", "big.obj"},
       true,
       false,
       "tq5_listing: fs/out" + refused},
      {"an object over a hard-linked file, no reserving",
       "ramfs",
       kObjmake,
       {"big.tq5", "fs/out"},
       true,
       false,
       "tq5_objmake: fs/out" + refused},
      {"refused before the input is read",
       "ramfs",
       kListing,
       {"-o", "fs/out", "missing.obj"},
       true,
       false,
       "tq5_listing: fs/out" + refused},
  };
  for (const Case &c : cases) {
    Mounted fs(c.type, "size=256k");
    if (fs.path.empty()) GTEST_SKIP() << "left out: mounting a small file system needs root";
    unlink((inputs + "/fs").c_str());
    ASSERT_EQ(symlink(fs.path.c_str(), (inputs + "/fs").c_str()), 0);
    write_file(fs.path + "/out", old);
    if (c.linked) {
      ASSERT_EQ(link((fs.path + "/out").c_str(), (fs.path + "/other").c_str()), 0);
    }
    if (std::string(c.type) == "tmpfs") fill(fs.path);
    RunSetup setup;
    if (c.in_scratch) setup.environment = {"TMPDIR=" + fs.path};
    ProgramRun result = run(c.program, c.args, inputs, setup);
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_TRUE(file_text(fs.path + "/out") == old) << c.name;
    if (c.linked) {
      EXPECT_TRUE(file_text(fs.path + "/other") == old) << c.name;
    }
    EXPECT_EQ(temporaries(fs.path), std::vector<std::string>()) << c.name;
  }
}

// A replaced file keeps its mode, its owner and group and its other names;
// one the user may not write is refused as opening it would be.
TEST(Outputs, KeepWhatTheOldFileWas) {
  const bool root = getuid() == 0;
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string made;
  } cases[] = {
      {kListing, {"-o", "out", "overview.obj"}, kOverviewListing},
      {kListing, {"--sections", "-o", "out", "overview.obj"}, ""},
      {kObjmake,
       {"--dump", "overview.obj", "out"},
       run(kObjmake, {"--dump", example("overview.obj")}, "/tmp").out},
      {kObjmake, {"overview.tq5", "out"}, kOverview},
  };
  for (const Case &c : cases) {
    std::string directory = fresh_directory();
    write_file(directory + "/overview.obj", kOverview);
    write_file(directory + "/overview.tq5", file_text(example("overview.tq5")));
    std::string out = directory + "/out";
    write_file(out, "OLD");
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    ASSERT_EQ(link(out.c_str(), (directory + "/other").c_str()), 0);
    // As root, the file belongs to someone else, whose it stays.
    if (root) {
      ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
    }
    ProgramRun result = run(c.program, c.args, directory);
    EXPECT_EQ(result.status, 0) << c.args[0] << ": " << result.err;
    struct stat status;
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << c.args[0];
    EXPECT_EQ(status.st_nlink, 2u) << c.args[0];
    if (root) {
      EXPECT_EQ(status.st_uid, 65534u) << c.args[0];
    }
    if (!c.made.empty()) {
      EXPECT_EQ(file_text(out), c.made) << c.args[0];
    }
    EXPECT_EQ(file_text(directory + "/other"), file_text(out)) << c.args[0];

    // Read-only: refused, to its owner or to root without the privileges
    // that override file permissions (the file is nobody's then).
    ASSERT_EQ(chmod(out.c_str(), 0444), 0);
    std::string name = c.program.substr(c.program.rfind('/') + 1);
    RunSetup setup;
    setup.without_file_privileges = true;
    ProgramRun refused = run(c.program, c.args, directory, setup);
    EXPECT_EQ(refused.status, 1) << c.args[0];
    EXPECT_EQ(refused.err, name + ": out: cannot write: Permission denied\n") << c.args[0];
    EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << c.args[0];
  }
}

// Whether `path` is a symbolic link to `target`.
bool links_to(const std::string &path, const std::string &target) {
  char text[4096];
  ssize_t length = readlink(path.c_str(), text, sizeof text);
  return length >= 0 && std::string(text, static_cast<size_t>(length)) == target;
}

// An output path is followed as the shell follows it: a dangling link makes
// the file it names, relative to the link's directory; what cannot be
// followed is an error that changes nothing, said before any OBJECT is read.
TEST(Outputs, FollowLinksAsTheShellDoes) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string made;    // the file that gets the listing, or none
    std::string reason;  // why the output cannot be written, or none
  } cases[] = {
      {"a dangling link", {"-o", "dangling", "overview.obj"}, "made.lst", ""},
      {"a dangling link in another directory", {"-o", "links/up", "overview.obj"}, "up.lst", ""},
      {"a chain of links", {"-o", "chain", "overview.obj"}, "made.lst", ""},
      {"a link loop", {"-o", "loop", "overview.obj"}, "", "Too many levels of symbolic links"},
      {"a link into a missing directory", {"-o", "nowhere", "overview.obj"}, "", "No such file or directory"},
      {"a link into a directory that cannot be searched",
       {"-o", "hidden", "overview.obj"},
       "",
       "Permission denied"},
      {"decided before the inputs are read",
       {"-o", "loop", "missing.obj"},
       "",
       "Too many levels of symbolic links"},
  };
  for (const Case &c : cases) {
    std::string directory = fresh_directory();
    write_file(directory + "/overview.obj", kOverview);
    mkdir((directory + "/links").c_str(), 0755);
    mkdir((directory + "/closed").c_str(), 0);
    const std::pair<const char *, const char *> links[] = {
        {"dangling", "made.lst"}, {"links/up", "../up.lst"}, {"chain", "dangling"}, {"loop", "loop2"},
        {"loop2", "loop"},        {"nowhere", "missing/x"},  {"hidden", "closed/x"}};
    for (auto [link, target] : links) ASSERT_EQ(symlink(target, (directory + "/" + link).c_str()), 0);
    RunSetup setup;
    setup.without_file_privileges = true;  // so that root cannot search "closed" either
    ProgramRun result = run(kListing, c.args, directory, setup);
    EXPECT_EQ(result.status, c.made.empty() ? 1 : 0) << c.name;
    EXPECT_EQ(result.err,
              c.reason.empty() ? "" : "tq5_listing: " + c.args[1] + ": cannot write: " + c.reason + "\n")
        << c.name;
    for (auto [link, target] : links)
      EXPECT_TRUE(links_to(directory + "/" + link, target)) << c.name << ": " << link;
    if (!c.made.empty()) {
      EXPECT_EQ(file_text(directory + "/" + c.made), kOverviewListing) << c.name;
    }
    chmod((directory + "/closed").c_str(), 0755);
  }
}

// A file the user may write, in a directory where no new file can be made
// or replace it, is written in place (as the shell's > would write it), not
// refused after the run; a new file there is refused before it.
TEST(Outputs, AreWrittenInPlaceWhereNoNewFileCanTakeTheirPlace) {
  const bool root = getuid() == 0;
  struct Case {
    const char *name;
    mode_t directory_mode;
    bool others;  // the directory and the file belong to two other users
    bool bound;   // out is another file bound over it, a mount point
    std::string out;
    int status;
    std::string err;
  } cases[] = {
      {"a directory the user may not write", 0555, false, false, "out", 0, ""},
      {"a new file there", 0555, false, false, "new", 1,
       "tq5_listing: dir/new: cannot write: Permission denied\n"},
      {"another user's file in a sticky directory", 01777, true, false, "out", 0, ""},
      {"a file bound over another", 0755, false, true, "out", 0, ""},
  };
  for (const Case &c : cases) {
    if ((c.others && !root) || (c.bound && !own_mount_namespace())) {
      std::printf("%s: left out, it needs root\n", c.name);
      continue;
    }
    std::string directory = fresh_directory(), place = directory + "/dir";
    write_file(directory + "/overview.obj", kOverview);
    ASSERT_EQ(mkdir(place.c_str(), 0755), 0);
    write_file(place + "/out", "OLD");
    ASSERT_EQ(chmod((place + "/out").c_str(), 0666), 0);
    if (c.bound) {
      write_file(place + "/source", "OLD");
      ASSERT_EQ(chmod((place + "/source").c_str(), 0666), 0);
      if (mount((place + "/source").c_str(), (place + "/out").c_str(), nullptr, MS_BIND, nullptr) != 0) {
        std::printf("%s: left out, files cannot be bound here\n", c.name);
        continue;
      }
    }
    if (c.others) {
      ASSERT_EQ(chown((place + "/out").c_str(), 65533, 65533), 0);
      ASSERT_EQ(chown(place.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(place.c_str(), c.directory_mode), 0);
    struct stat before, after;
    ASSERT_EQ(stat((place + "/out").c_str(), &before), 0);
    RunSetup setup;
    setup.without_file_privileges = true;
    ProgramRun result = run(kListing, {"-o", "dir/" + c.out, "overview.obj"}, directory, setup);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(file_text(place + "/out"), c.status == 0 ? kOverviewListing : "OLD") << c.name;
    ASSERT_EQ(stat((place + "/out").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
    EXPECT_EQ(temporaries(place), std::vector<std::string>()) << c.name;
    chmod(place.c_str(), 0755);
    if (c.bound) {
      EXPECT_EQ(file_text(place + "/source"), kOverviewListing) << c.name;
      umount2((place + "/out").c_str(), MNT_DETACH);
    }
  }
}

// The content of the file `name` in the directory `at`.
std::string text_at(int at, const char *name) {
  std::string text;
  int fd = openat(at, name, O_RDONLY);
  char chunk[4096];
  for (ssize_t got; fd != -1 && (got = read(fd, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<size_t>(got));
  if (fd != -1) close(fd);
  return text;
}

// From a working directory deeper than PATH_MAX, a file is replaced, or
// with other links overwritten, keeping its mode and its links.
TEST(Outputs, AreWrittenFromADeepWorkingDirectory) {
  const std::string name(200, 'd');
  std::string deep = fresh_directory();
  std::vector<int> levels = {open(deep.c_str(), O_RDONLY | O_DIRECTORY)};
  while (deep.size() <= PATH_MAX) {
    ASSERT_EQ(mkdirat(levels.back(), name.c_str(), 0755), 0);
    levels.push_back(openat(levels.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_NE(levels.back(), -1);
    deep += "/" + name;
  }
  int here = levels.back();
  for (const char *file : {"linked", "alone"}) {
    int fd = openat(here, file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string old = "OLD";
    ASSERT_EQ(write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
    close(fd);
  }
  ASSERT_EQ(linkat(here, "linked", here, "other", 0), 0);
  for (const char *file : {"linked", "alone"}) {
    ProgramRun result = run(kListing, {"-o", file, example("overview.obj")}, deep);
    EXPECT_EQ(result.status, 0) << file << ": " << result.err;
    struct stat status;
    ASSERT_EQ(fstatat(here, file, &status, 0), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << file;
    EXPECT_EQ(status.st_nlink, std::string(file) == "linked" ? 2u : 1u) << file;
    EXPECT_EQ(text_at(here, file), kOverviewListing) << file;
  }
  EXPECT_EQ(text_at(here, "other"), kOverviewListing);
  for (const char *file : {"linked", "alone", "other"}) unlinkat(here, file, 0);
  for (size_t level = levels.size() - 1; level > 0; --level) {
    close(levels[level]);
    unlinkat(levels[level - 1], name.c_str(), AT_REMOVEDIR);
  }
  close(levels[0]);
}

// Writing to standard output fails: said, with status 1.
TEST(Outputs, FailuresOfStandardOutputAreReported) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {kListing, {example("formats.obj")}},
      {kListing, {"--sections", example("formats.obj")}},
      {kListing, {"--help"}},
      {kListing, {"--version"}},
      {kObjmake, {"--dump", example("formats.obj")}},
      {kObjmake, {example("formats.tq5"), "-"}},
      {kObjmake, {"--help"}},
      {kObjmake, {"--version"}},
  };
  for (const Case &c : cases) {
    RunSetup setup;
    setup.out_file = "/dev/full";
    ProgramRun result = run(c.program, c.args, "/tmp", setup);
    std::string name = c.program.substr(c.program.rfind('/') + 1);
    EXPECT_EQ(result.status, 1) << name << " " << c.args[0];
    EXPECT_EQ(result.err, name + ": standard output: cannot write: No space left on device\n")
        << name << " " << c.args[0];
  }
}

// Whether the process `pid` has a file in `directory` open: its output's
// temporary file, with a name or without.
bool has_file_open_in(pid_t pid, const std::string &directory) {
  std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
  DIR *dir = opendir(descriptors.c_str());
  bool found = false;
  for (struct dirent *entry; !found && dir != nullptr && (entry = readdir(dir)) != nullptr;) {
    char target[4096];
    ssize_t length = readlink((descriptors + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    found = length > 0 && std::string(target, static_cast<size_t>(length)).rfind(directory + "/", 0) == 0;
  }
  if (dir != nullptr) closedir(dir);
  return found;
}

// Starts `argv` in `directory` reading standard input from a pipe that stays
// open, waits until it has its output's temporary file open, and ends it
// with `signal_number`. Returns how it ended.
int interrupted(const std::vector<std::string> &argv, const std::string &directory, int signal_number) {
  int input[2];
  if (pipe(input) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    close(input[0]);
    close(input[1]);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(input[0]);
  for (int tries = 0; !has_file_open_in(child, directory) && tries < 500; ++tries) usleep(10000);
  kill(child, signal_number);
  int status = 0;
  waitpid(child, &status, 0);
  close(input[1]);
  return status;
}

// Every signal whose default action ends a program, and SIGKILL where the
// temporary file has no name.
TEST(Outputs, LeaveNoTemporaryFileWhenInterrupted) {
  const std::vector<std::vector<std::string>> commands = {
      {kListing, "--sections", "-o", "out", "-"},
      {kObjmake, "-", "out"},
      {kObjmake, "--dump", "-", "out"},
  };
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGRTMIN};
  if (has_unnamed_files(fresh_directory()))
    signals.push_back(SIGKILL);
  else
    std::printf("SIGKILL left out: the file system of /tmp has no unnamed files\n");
  for (const std::vector<std::string> &command : commands) {
    for (int signal_number : signals) {
      std::string directory = fresh_directory();
      write_file(directory + "/out", "OLD");
      int status = interrupted(command, directory, signal_number);
      std::string what = command[1] + " " + strsignal(signal_number);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << what;
      EXPECT_EQ(file_text(directory + "/out"), "OLD") << what;
      EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << what;
    }
  }
}

// With a standard descriptor closed, no file takes its place: nothing meant
// for standard output or error lands in a file the program writes.
TEST(StandardStreams, ClosedOnesTakeNoFilesPlace) {
  std::string directory = fresh_directory();
  const std::string sections = run(kListing, {"--sections", "-w", example("segments.obj")}, "/tmp").out;
  struct Case {
    const char *name;
    std::string program;
    std::vector<std::string> args;
    std::vector<int> closed;
    std::string written;  // what "out" holds afterwards
    int status;
  } cases[] = {
      {"a warning, standard error closed",
       kListing,
       {"--sections", "-o", "out", example("segments.obj")},
       {2},
       sections,
       0},
      {"a failure, standard output closed",
       kListing,
       {"--sections", "-o", "out", example("labels.obj")},
       {1},
       "OLD",
       1},
      {"a listing, standard output closed",
       kListing,
       {"-o", "out", example("formats.obj")},
       {1},
       file_text(example("formats.lst")),
       0},
      {"standard input closed",
       kListing,
       {"-o", "out", "-"},
       {0},
       "<label>   <address>   <contents>   <assembly>\n",
       0},
      {"all three closed", kListing, {"-o", "out", example("overview.obj")}, {0, 1, 2}, kOverviewListing, 0},
      {"all three closed, making an object",
       kObjmake,
       {example("overview.tq5"), "out"},
       {0, 1, 2},
       kOverview,
       0},
      {"all three closed, a dump", kObjmake, {"--dump", "-", "out"}, {0, 1, 2}, "", 0},
  };
  for (const Case &c : cases) {
    write_file(directory + "/out", "OLD");
    RunSetup setup;
    setup.closed = c.closed;
    EXPECT_EQ(run(c.program, c.args, directory, setup).status, c.status) << c.name;
    EXPECT_EQ(file_text(directory + "/out"), c.written) << c.name;
  }
}

// A message lost to a standard error that fails changes no status: an
// output written stays written, and a run that failed still says so.
TEST(StandardStreams, AFailingStandardErrorChangesNoStatus) {
  std::string directory = fresh_directory();
  const std::string listed = file_text(example("segments.lst"));
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string written;  // what "out" holds afterwards
  } cases[] = {
      {kListing, {"-o", "out", example("segments.obj")}, 0, listed},
      {kListing, {"-o", "out", "--strict", example("segments.obj")}, 1, "OLD"},
      {kListing, {"-o", "out", "missing.obj"}, 1, "OLD"},
      {kDiff, {example("segments.obj"), example("segments.obj")}, 0, "OLD"},
      {kObjmake, {"missing.tq5", "out"}, 1, "OLD"},
  };
  for (const Case &c : cases) {
    write_file(directory + "/out", "OLD");
    RunSetup setup;
    setup.err_file = "/dev/full";
    ProgramRun result = run(c.program, c.args, directory, setup);
    EXPECT_EQ(result.status, c.status) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(file_text(directory + "/out"), c.written) << c.args[0] << " " << c.args[1];
  }
}

// No buffer on the stack is big enough to end a program run with a stack
// of 64 KB: the copies in place and from a held-back output among them.
TEST(StandardStreams, ProgramsRunOnASmallStack) {
  std::string directory = fresh_directory();
  write_file(directory + "/out", "OLD");
  ASSERT_EQ(link((directory + "/out").c_str(), (directory + "/other").c_str()), 0);
  const std::vector<std::vector<std::string>> commands = {
      {kListing, "-o", "out", example("formats.obj")},
      {kListing, "--format=json", example("formats.obj")},
      {kObjmake, example("formats.tq5"), "out"},
      {kObjmake, example("formats.tq5"), "-"},
      {kDiff, "--sections", example("formats.obj"), example("library.obj")},
  };
  for (std::vector<std::string> command : commands) {
    RunSetup setup;
    setup.stack_limit = 64 * 1024;
    std::string program = command[0];
    command.erase(command.begin());
    ProgramRun result = run(program, command, directory, setup);
    EXPECT_LT(result.status, 2) << command[0] << " " << command[1] << ": " << result.err;
  }
}

// Files whose names and labels hold what a terminal acts on.
struct HostileFiles {
  std::string directory = fresh_directory();
  // a stray word first: one warning
  const std::string odd = "odd\x1B[2J.obj";
  const std::string missing = "\x1B]0;title\x07.obj";
  const std::string label = "\x1B[31m\x7F\x9B|\xC2\x9B|\xE2\x80\xAE|\xFF|\xC3\xA9\\";
  const std::string shown_label = "\\x1B[31m\\x7F\\x9B|\\xC2\\x9B|\\xE2\\x80\\xAE|\\xFF|\xC3\xA9\\\\";
  HostileFiles() {
    write_file(directory + "/" + odd, bytes_of({0x00, 0x42}) + kOverview);
    write_file(directory + "/evil.obj",
               kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, static_cast<int>(label.size())}) + label);
    write_file(directory + "/evil.tq5", "code 0\n\x1B[2Jzz\n");
  }
};

const std::string kOddWarning = "warning: byte 0x0000: word 0042 is no section header; passed over\n";

// The text form of evil.obj: its hostile label as raw bytes.
const std::string kEvilDump =
    "code 0000\n  ADD R1 R0 #-12  # 1234\n  AND R3 R1 #-8   # 5678\n  9ABC\nsymbol 0000 MAIN\n"
    "raw C3B7 0001 0014 1B 5B 33 31 6D       # symbol at 0001 whose name holds a '#', a control character, "
    "bytes that are no UTF-8 or a blank at an end\nraw 7F 9B 7C C2 9B 7C E2 80\nraw AE 7C FF 7C C3 A9 5C\n";

// On a terminal, every byte from outside goes through the one escaping
// rule, on standard output and standard error alike; to a file or a pipe,
// labels and file names keep their bytes. The text form holds no control
// character anywhere, and an object file reaches a terminal only when the
// user insists.
TEST(Terminal, NothingFromOutsideDrivesIt) {
  HostileFiles files;
  const std::string &odd = files.odd, &label = files.label, &shown = files.shown_label;
  const std::string odd_shown = "odd\\x1B[2J.obj",
                    listing_head = "<label>   <address>   <contents>   <assembly>\n";
  struct Case {
    const char *name;
    std::string program;
    std::vector<std::string> args;
    std::string out, err;                      // on terminals
    std::string out_elsewhere, err_elsewhere;  // to files
  } cases[] = {
      {"a warning names the file",
       kListing,
       {"-o", "/dev/null", odd},
       "",
       "tq5_listing: " + odd_shown + ": " + kOddWarning,
       "",
       "tq5_listing: " + odd + ": " + kOddWarning},
      {"a file that cannot be opened",
       kListing,
       {files.missing},
       "",
       "error in open\ntq5_listing: \\x1B]0;title\\x07.obj: cannot open: No such file or directory\n",
       "",
       "error in open\ntq5_listing: " + files.missing + ": cannot open: No such file or directory\n"},
      {"--strict",
       kListing,
       {"--strict", "-w", odd},
       "",
       "tq5_listing: " + odd_shown + ": malformed object file (1 warning)\n",
       "",
       "tq5_listing: " + odd + ": malformed object file (1 warning)\n"},
      {"the sections' summary, whatever the labels",
       kListing,
       {"--sections", "-w", "--raw-labels", odd},
       "offset      kind    address  count   held  name\n0x0000      stray   -            -      1\n"
       "0x0002      code    0000         3      3\n0x000E      symbol  0000         4      4  MAIN\n" +
           odd_shown + ": 3 sections, 3 words, 1 symbol, 1 warning\n",
       "",
       "offset      kind    address  count   held  name\n0x0000      stray   -            -      1\n"
       "0x0002      code    0000         3      3\n0x000E      symbol  0000         4      4  MAIN\n" +
           odd + ": 3 sections, 3 words, 1 symbol, 1 warning\n",
       ""},
      {"an option's value",
       kListing,
       {"--segments=\x1B[31m", "x"},
       "",
       "tq5_listing: --segments takes a power of two from 1 to 65536, not '\\x1B[31m'\n" + kHint,
       "",
       "tq5_listing: --segments takes a power of two from 1 to 65536, not '\x1B[31m'\n" + kHint},
      {"an unknown option",
       kListing,
       {"--\xC2\x9B"
        "2J",
        "x"},
       "",
       "tq5_listing: unknown option '--\\xC2\\x9B2J'\n" + kHint,
       "",
       "tq5_listing: unknown option '--\xC2\x9B"
       "2J'\n" +
           kHint},
      {"a long value, cut",
       kListing,
       {"--format=" + std::string(100, 'x'), "x"},
       "",
       "tq5_listing: --format takes text, json or svg, not '" + std::string(64, 'x') + "...'\n" + kHint,
       "",
       "tq5_listing: --format takes text, json or svg, not '" + std::string(64, 'x') + "...'\n" + kHint},
      {"a line of a text form",
       kObjmake,
       {"evil.tq5", "out.obj"},
       "",
       "tq5_objmake: evil.tq5:2: unexpected '\\x1B[2Jzz'\n",
       "",
       "tq5_objmake: evil.tq5:2: unexpected '\x1B[2Jzz'\n"},
      {"labels in the listing",
       kListing,
       {"evil.obj"},
       listing_head + "MAIN0000        1234         ADD R1 R0 #-12\n" + shown +
           "0001        5678         AND R3 R1 #-8\n           0002        9ABC         \n",
       "",
       listing_head + "MAIN0000        1234         ADD R1 R0 #-12\n" + label +
           "0001        5678         AND R3 R1 #-8\n           0002        9ABC         \n",
       ""},
      {"labels in the symbol table",
       kListing,
       {"-t", "evil.obj"},
       "0000 MAIN\n0001 " + shown + "\n",
       "",
       "0000 MAIN\n0001 " + label + "\n",
       ""},
      {"labels in the sections",
       kListing,
       {"--sections", "evil.obj"},
       "offset      kind    address  count   held  name\n0x0000      code    0000         3      3\n"
       "0x000C      symbol  0000         4      4  MAIN\n0x0016      symbol  0001        20     20  " +
           shown + "\nevil.obj: 3 sections, 3 words, 2 symbols, 0 warnings\n",
       "",
       "offset      kind    address  count   held  name\n0x0000      code    0000         3      3\n"
       "0x000C      symbol  0000         4      4  MAIN\n0x0016      symbol  0001        20     20  " +
           label + "\nevil.obj: 3 sections, 3 words, 2 symbols, 0 warnings\n",
       ""},
      {"labels in the text form: raw lines", kObjmake, {"--dump", "evil.obj"}, kEvilDump, "", kEvilDump, ""},
      {"an object file",
       kObjmake,
       {example("overview.tq5"), "-"},
       "",
       "tq5_objmake: standard output: an object file is not written to a terminal (--force writes it)\n",
       kOverview,
       ""},
      {"labels in JSON: the same strings",
       kListing,
       {"-t", "--format=json", "evil.obj"},
       "{\"symbols\": [\n  {\"address\": 0, \"name\": \"MAIN\"},\n"
       "  {\"address\": 1, \"name\": "
       "\"\\u001b[31m\\u007f\xEF\xBF\xBD|\\u009b|\\u202e|\xEF\xBF\xBD|\xC3\xA9\\\\\", "
       "\"name_bytes\": \"1B5B33316D7F9B7CC29B7CE280AE7CFF7CC3A95C\"}\n]}\n",
       "",
       "{\"symbols\": [\n  {\"address\": 0, \"name\": \"MAIN\"},\n"
       "  {\"address\": 1, \"name\": "
       "\"\\u001b[31m\x7F\xEF\xBF\xBD|\xC2\x9B|\xE2\x80\xAE|\xEF\xBF\xBD|\xC3\xA9\\\\\", "
       "\"name_bytes\": \"1B5B33316D7F9B7CC29B7CE280AE7CFF7CC3A95C\"}\n]}\n",
       ""},
  };
  for (const Case &c : cases) {
    RunSetup terminal;
    terminal.out_on_terminal = terminal.err_on_terminal = true;
    ProgramRun shown_run = run(c.program, c.args, files.directory, terminal);
    EXPECT_EQ(shown_run.out, c.out) << c.name;
    EXPECT_EQ(shown_run.err, c.err) << c.name;
    ProgramRun written = run(c.program, c.args, files.directory);
    EXPECT_EQ(written.out, c.out_elsewhere) << c.name;
    EXPECT_EQ(written.err, c.err_elsewhere) << c.name;
  }
  // Standard error is escaped on a terminal whatever standard output is.
  RunSetup err_only;
  err_only.err_on_terminal = true;
  ProgramRun mixed = run(kListing, {odd}, files.directory, err_only);
  EXPECT_EQ(mixed.err, "tq5_listing: " + odd_shown + ": " + kOddWarning);
  RunSetup out_only;
  out_only.out_on_terminal = true;
  ProgramRun forced = run(kObjmake, {"--force", example("overview.tq5"), "-"}, files.directory, out_only);
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.out, kOverview);
}

// Out of memory: a clean end with the program's own words, never an abort,
// and no output file.
TEST(OutOfMemory, EndsEveryProgramCleanly) {
  if (TQ5_SANITIZED) GTEST_SKIP() << "the sanitizer runtime owns the allocator and reserves its own memory";
  std::string directory = fresh_directory();
  const std::vector<std::vector<std::string>> commands = {
      {kObjmake, example("formats.tq5"), "out"},
      {kObjmake, "--dump", example("segments.obj"), "out"},
      {kObjmake, "--dump", example("formats.obj")},
  };
  for (const std::vector<std::string> &command : commands) {
    int failures = 0;
    for (int k = 1; k < 1000; ++k) {
      std::remove((directory + "/out").c_str());
      const std::string name = command[1] + ", from allocation " + std::to_string(k);
      ProgramRun result = run_with_environment(
          command, directory, {"LD_PRELOAD=" TQ5_FAIL_ALLOC, "TQ5_FAIL_FROM=" + std::to_string(k)});
      if (result.status == 0) break;
      ++failures;
      EXPECT_EQ(result.status, 1) << name << ": " << result.err;
      EXPECT_NE(result.err.find("out of memory\n"), std::string::npos) << name << ": " << result.err;
      EXPECT_EQ(result.out, "") << name;
      EXPECT_EQ(file_text(directory + "/out"), "") << name;
      EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << name;
    }
    EXPECT_GT(failures, 2) << command[1];
  }
}

// Under a limit on the address space: the dump of a large file streams in
// bounded memory (reading it whole, as it once did, took 285 MB), and what
// cannot fit ends as out of memory. The limit leaves room for the address
// space that an allocator such as mimalloc reserves at its start.
TEST(OutOfMemory, BoundedUnderAnAddressSpaceLimit) {
  if (TQ5_SANITIZED) GTEST_SKIP() << "the sanitizer runtime reserves more address space than any limit here";
  std::string directory = fresh_directory();
  write_file(directory + "/zeros.obj", std::string(10 * 1000 * 1000, '\0'));
  write_file(directory + "/token.tq5", "code 0\n" + std::string(40 * 1000 * 1000, 'A') + "\n");
  write_file(directory + "/comment.tq5", "code 0\n# " + std::string(40 * 1000 * 1000, 'A') + "\n  1234\n");
  const std::string dumped = run(kObjmake, {"--dump", "zeros.obj"}, directory).out;
  RunSetup limited;
  limited.memory_limit = 64000L * 1024;
  ProgramRun dump = run(kObjmake, {"--dump", "zeros.obj", "zeros.tq5"}, directory, limited);
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_TRUE(file_text(directory + "/zeros.tq5") == dumped);
  ProgramRun make = run(kObjmake, {"zeros.tq5", "rebuilt.obj"}, directory, limited);
  EXPECT_EQ(make.status, 0) << make.err;
  EXPECT_TRUE(file_text(directory + "/rebuilt.obj") == file_text(directory + "/zeros.obj"));
  write_file(directory + "/out", "OLD");
  ProgramRun token = run(kObjmake, {"token.tq5", "out"}, directory, limited);
  EXPECT_EQ(token.status, 1);
  EXPECT_EQ(token.err, "tq5_objmake: token.tq5:2: line too long\n");
  EXPECT_EQ(file_text(directory + "/out"), "OLD");
  ProgramRun comment = run(kObjmake, {"comment.tq5", "out"}, directory, limited);
  EXPECT_EQ(comment.status, 0) << comment.err;
  EXPECT_EQ(file_text(directory + "/out"), "\xCA\xDE\x00\x00\x00\x01\x12\x34"s);
  // The listing of a full memory, at limits from too small to start up to enough.
  std::vector<uint8_t> image = object_writer::bench_image(65536);
  write_file(directory + "/image.obj", std::string(image.begin(), image.end()));
  int out_of_memory = 0;
  for (long limit = 2000; limit <= 64000; limit += 2000) {
    limited.memory_limit = limit * 1024;
    ProgramRun listed =
        run(kListing, {"--segments", "65536", "-o", "out.lst", "image.obj"}, directory, limited);
    if (listed.status == 127) continue;  // too little to load the program at all
    if (listed.status == 0) break;
    ++out_of_memory;
    EXPECT_EQ(listed.status, 1) << limit;
    EXPECT_NE(listed.err.find("out of memory\n"), std::string::npos) << limit << ": " << listed.err;
  }
  EXPECT_GT(out_of_memory, 0);
}

}  // namespace
