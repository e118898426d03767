// The way an output is written, decided from its path alone: every way and
// every reason, with no byte written and no file made by deciding.
#include <errno.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>

#include <map>
#include <string>

#include "output_files.h"
#include "run_program.h"
#include "tq5_output_target.h"

namespace {

// As root, the privileges that override file permissions are off while it
// lives (in this thread), so that permissions refuse as they refuse a user.
struct WithoutFilePrivileges {
  // Version 3 of the capability calls reads and writes two data structs of 32 bits each, so the
  // arrays below hold two. Process 0 means the calling thread.
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved[2] = {};
  // Set once capset has succeeded, so the destructor restores only what was really taken away.
  bool dropped = false;
  WithoutFilePrivileges() {
    // A user without root has nothing to drop, and when capget fails `saved` holds nothing to put
    // back.
    if (geteuid() != 0 || syscall(SYS_capget, &header, saved) != 0) return;
    __user_cap_data_struct fewer[2] = {saved[0], saved[1]};
    // The capability number picks a word and a bit in it: CAP_FOWNER is 3, so it is bit 3 of word
    // 0. Just the effective set is cleared. The permitted set stays, and without it the destructor
    // could not raise the privileges again.
    for (int privilege : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      fewer[privilege / 32].effective &= ~(1u << (privilege % 32));
    dropped = syscall(SYS_capset, &header, fewer) == 0;
  }
  ~WithoutFilePrivileges() {
    if (dropped) syscall(SYS_capset, &header, saved);
  }
};

// Standard output is the file `path` while it lives.
struct StandardOutputTo {
  // A duplicate of the descriptor that was standard output before, owned here and closed by the
  // destructor.
  int saved;
  explicit StandardOutputTo(const std::string &path) {
    // Text still buffered by stdio belongs to the old standard output. Left in the buffer, it
    // could be written to the file later and change the content that the test compares.
    fflush(stdout);
    saved = dup(STDOUT_FILENO);
    // Neither O_CREAT nor O_TRUNC: the file has to exist already, and opening it leaves its
    // content as it was.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~StandardOutputTo() {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
};

// Every file below `directory` with its content (directories as "/").
std::map<std::string, std::string> tree(const std::string &directory, const std::string &prefix = "") {
  // Keys are paths relative to the first directory and start with a slash, so a tree with
  // locked/file gives "/locked" -> "/" and "/locked/file" -> "OLD".
  std::map<std::string, std::string> files;
  for (const std::string &name : names_in(directory + prefix)) {
    std::string path = prefix + "/" + name;
    struct stat status;
    // lstat records a symbolic link as itself. With stat, a dangling or looping link would fail
    // and drop out of the comparison.
    if (lstat((directory + path).c_str(), &status) != 0) continue;
    // The mode bits are asked, not what this process may do, so root and a user get the same map.
    // A directory with mode 0 is listed with empty content and not entered.
    if (S_ISDIR(status.st_mode) && (status.st_mode & 0500) == 0500) {
      files[path] = "/";
      std::map<std::string, std::string> below = tree(directory, path);
      files.insert(below.begin(), below.end());
    } else {
      // Only regular files are read, since opening a fifo for reading can wait for a writer that
      // never comes.
      files[path] = S_ISREG(status.st_mode) ? file_text(directory + path) : "";
    }
  }
  return files;
}

// Words for failure messages. The switch has no default, so a compiler that checks enum switches
// can point out a way added later without a name.
const char *way_name(OutputWay way) {
  switch (way) {
    case OutputWay::through_descriptor:
      return "through the descriptor";
    case OutputWay::written_directly:
      return "written directly";
    case OutputWay::replaced:
      return "replaced";
    case OutputWay::overwritten_in_place:
      return "overwritten in place";
    case OutputWay::refused:
      break;
  }
  return "refused";
}

// One path is prepared for each condition, then a snapshot is taken and all cases run against that
// same tree. No case may change it, so their order does not matter.
TEST(OutputTargets, AreDecidedFromThePathWithoutWritingAByte) {
  Directory directory;
  const std::string d = directory.path;
  write_file(d + "/alone", "OLD");
  write_file(d + "/linked", "OLD");
  ASSERT_EQ(link((d + "/linked").c_str(), (d + "/other").c_str()), 0);
  write_file(d + "/read-only", "OLD");
  ASSERT_EQ(chmod((d + "/read-only").c_str(), 0444), 0);
  write_file(d + "/standard", "OLD");
  // The targets are relative to the directory. "made" is never created, the two loops point at
  // each other (ELOOP), and "hidden" leads through a directory that cannot be searched (EACCES).
  const std::pair<const char *, const char *> links[] = {
      {"soft", "alone"}, {"dangling", "made"}, {"loop", "loop2"}, {"loop2", "loop"}, {"hidden", "closed/x"}};
  for (auto [link, target] : links) ASSERT_EQ(symlink(target, (d + "/" + link).c_str()), 0);
  ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((d + "/closed").c_str(), 0), 0);
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
  // A directory that takes no new file, holding a file anyone may write.
  ASSERT_EQ(mkdir((d + "/locked").c_str(), 0755), 0);
  write_file(d + "/locked/file", "OLD");
  // An explicit chmod, because the umask may take bits away from the mode a file is created with.
  ASSERT_EQ(chmod((d + "/locked/file").c_str(), 0666), 0);
  // Closed after the file is inside, as a user could not create it there afterwards.
  ASSERT_EQ(chmod((d + "/locked").c_str(), 0555), 0);
  const bool root = geteuid() == 0;
  // In a sticky directory a file can be replaced by its owner, the directory's owner or a holder
  // of CAP_FOWNER. Both owners here differ from root, and WithoutFilePrivileges takes that
  // capability away.
  if (root) {  // another user's file in another user's sticky directory
    ASSERT_EQ(mkdir((d + "/sticky").c_str(), 0755), 0);
    write_file(d + "/sticky/file", "OLD");
    ASSERT_EQ(chmod((d + "/sticky/file").c_str(), 0666), 0);
    ASSERT_EQ(chown((d + "/sticky/file").c_str(), 65533, 65533), 0);
    ASSERT_EQ(chown((d + "/sticky").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((d + "/sticky").c_str(), 01777), 0);
  }
  // A file bound over another, and a file system that cannot reserve space.
  const bool mounts = own_mount_namespace();
  if (mounts) {
    write_file(d + "/bound", "OLD");
    write_file(d + "/source", "OLD");
    // The kernel refuses to rename a file over a mount point, so "bound" can only be overwritten
    // where it is.
    ASSERT_EQ(mount((d + "/source").c_str(), (d + "/bound").c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(mkdir((d + "/ramfs").c_str(), 0755), 0);
    ASSERT_EQ(mount("none", (d + "/ramfs").c_str(), "ramfs", 0, nullptr), 0);
    write_file(d + "/ramfs/linked", "OLD");
    ASSERT_EQ(link((d + "/ramfs/linked").c_str(), (d + "/ramfs/other").c_str()), 0);
    write_file(d + "/ramfs/alone", "OLD");
  }
  int read_only = open("/dev/null", O_RDONLY), write_only = open("/dev/null", O_WRONLY);
  // A number well above both descriptors, taken as one that is not open: with 5 and 6 it is "106".
  const std::string unopened = std::to_string(std::max(read_only, write_only) + 100);
  // Deleted files, reached by this process's descriptors' links in /proc
  // as another process reaches them: one open for writing, one for reading.
  int deleted_writable = open((d + "/deleted").c_str(), O_RDWR | O_CREAT, 0600);
  // Opened while the name still exists; after the unlink below, the file lives on through these
  // two descriptors alone.
  int deleted_readable = open((d + "/deleted").c_str(), O_RDONLY);
  ASSERT_EQ(unlink((d + "/deleted").c_str()), 0);
  const std::string descriptors = "/proc/" + std::to_string(getpid()) + "/fd/";

  struct Case {
    std::string path;
    OutputWay way;
    // For the other ways this is 0 and is not compared.
    int error_or_descriptor;  // refused: errno; through a descriptor: which
    const char *why;          // overwritten in place, or refused for want of a reservation
    bool needs_root = false, needs_mounts = false;
    // What the caller's standard output stream has as its descriptor: -1 for a stream without one,
    // `read_only` for one that cannot be written.
    int standard_output = STDOUT_FILENO;
  } cases[] = {
      {"-", OutputWay::through_descriptor, STDOUT_FILENO, nullptr},
      {"-", OutputWay::through_descriptor, STDOUT_FILENO, nullptr, false, false, -1},  // a memory stream
      {"-", OutputWay::refused, EBADF, nullptr, false, false, read_only},
      {"/dev/stdout", OutputWay::through_descriptor, STDOUT_FILENO, nullptr},
      {"/dev/stderr", OutputWay::through_descriptor, STDERR_FILENO, nullptr},
      {"/dev/fd/" + std::to_string(write_only), OutputWay::through_descriptor, write_only, nullptr},
      {"/proc/self/fd/" + std::to_string(write_only), OutputWay::through_descriptor, write_only, nullptr},
      {"/dev/fd/" + std::to_string(read_only), OutputWay::refused, EBADF, nullptr},
      {"/dev/fd/" + unopened, OutputWay::refused, EBADF, nullptr},
      {d + "/standard", OutputWay::through_descriptor, STDOUT_FILENO, nullptr},
      {descriptors + std::to_string(deleted_writable), OutputWay::through_descriptor, deleted_writable,
       nullptr},
      {descriptors + std::to_string(deleted_readable), OutputWay::overwritten_in_place, 0,
       "has no name to be replaced by"},
      {"/dev/null", OutputWay::written_directly, 0, nullptr},
      {d + "/fifo", OutputWay::written_directly, 0, nullptr},
      {d + "/alone", OutputWay::replaced, 0, nullptr},
      {d + "/soft", OutputWay::replaced, 0, nullptr},
      {d + "/dangling", OutputWay::replaced, 0, nullptr},
      {d + "/new", OutputWay::replaced, 0, nullptr},
      {d + "/linked", OutputWay::overwritten_in_place, 0, "has other hard links"},
      {d + "/locked/file", OutputWay::overwritten_in_place, 0,
       "cannot be replaced: its directory takes no new file"},
      {d + "/sticky/file", OutputWay::overwritten_in_place, 0, "cannot be replaced in its sticky directory",
       true},
      {d + "/bound", OutputWay::overwritten_in_place, 0, "is a mount point", true, true},
      {d + "/ramfs/alone", OutputWay::replaced, 0, nullptr, true, true},
      {d + "/ramfs/linked", OutputWay::refused, EOPNOTSUPP, "has other hard links", true, true},
      {d + "/locked/new", OutputWay::refused, EACCES, nullptr},
      {d + "/read-only", OutputWay::refused, EACCES, nullptr},
      {d + "/hidden", OutputWay::refused, EACCES, nullptr},
      {d + "/loop", OutputWay::refused, ELOOP, nullptr},
      {d + "/missing/new", OutputWay::refused, ENOENT, nullptr},
      {d + "/alone/new", OutputWay::refused, ENOTDIR, nullptr},
      {d + "/sub", OutputWay::refused, EISDIR, nullptr},
      {d + "/sub/", OutputWay::refused, EISDIR, nullptr},
      {d + "/" + std::string(NAME_MAX + 1, 'n'), OutputWay::refused, ENAMETOOLONG, nullptr},
      {"", OutputWay::refused, ENOENT, nullptr},
  };
  // Taken once all files, links and mounts are in place, since each case is compared with it.
  const std::map<std::string, std::string> before = tree(d);
  for (const Case &c : cases) {
    // The files of these cases were not made without root or mounts, so running them would test a
    // missing path instead.
    if ((c.needs_root && !root) || (c.needs_mounts && !mounts)) {
      printf("%s: left out, it needs root\n", c.path.c_str());
      continue;
    }
    OutputTarget target;
    OutputWay way;
    {
      // Standard output is redirected before the privileges go, and they come back in reverse
      // order. The block ends before the checks, so failure messages reach the real standard
      // output.
      StandardOutputTo standard(d + "/standard");
      WithoutFilePrivileges user;
      way = find_output_target(c.path.c_str(), c.standard_output, &target);
    }
    const std::string &what = c.path;
    EXPECT_EQ(way, target.way) << what;
    EXPECT_STREQ(way_name(way), way_name(c.way)) << what << ": " << strerror(target.error);
    if (way == OutputWay::refused) {
      EXPECT_EQ(target.error, c.error_or_descriptor) << what << ": " << strerror(target.error);
    }
    if (way == OutputWay::through_descriptor) {
      EXPECT_EQ(target.descriptor, c.error_or_descriptor) << what;
    }
    // EXPECT_STREQ tells a null pointer from an empty string, so both sides turn null into "".
    EXPECT_STREQ(target.why == nullptr ? "" : target.why, c.why == nullptr ? "" : c.why) << what;
    if (way == OutputWay::overwritten_in_place) {
      EXPECT_NE(target.file, -1) << what;
    }
    // Replacing covers new files too: `exists` is false for "new" and for the dangling link, whose
    // target is not there.
    if (way == OutputWay::replaced) {
      EXPECT_EQ(target.exists, c.path != d + "/new" && c.path != d + "/dangling") << what;
    }
    release_output_target(&target);
    EXPECT_EQ(target.directory, -1) << what;
    EXPECT_EQ(target.file, -1) << what;
    // Compared after each case, so that a failure names the path whose decision changed something.
    EXPECT_TRUE(tree(d) == before) << what << ": the decision changed a file";
  }
  for (int fd : {read_only, write_only, deleted_writable, deleted_readable}) close(fd);
  // A user needs write permission on the directory again to remove the file in it.
  chmod((d + "/locked").c_str(), 0755);
  chmod((d + "/closed").c_str(), 0755);
  if (mounts) {
    // Unmounted before the removal below, because a mount point in use as one cannot be removed.
    umount2((d + "/bound").c_str(), MNT_DETACH);
    umount2((d + "/ramfs").c_str(), MNT_DETACH);
  }
  if (root) {
    unlink((d + "/sticky/file").c_str());
    rmdir((d + "/sticky").c_str());
  }
  // Directory's destructor unlinks only the entries directly in it, so subdirectories go here,
  // contents first. Each name is tried as a file and as a directory; the call that does not fit
  // just fails.
  for (const char *below : {"/locked/file", "/locked", "/closed", "/sub", "/ramfs", "/bound"}) {
    unlink((d + below).c_str());
    rmdir((d + below).c_str());
  }
}

// An output that is an input is refused where writing it destroys the
// input: a regular file by any name; not /dev/null.
TEST(OutputTargets, AreInputsWhenTheyAreTheSameFileHoldingData) {
  // Names are matched by the file they lead to: "hard" and "soft" reach the input under other
  // names, while "else" holds data but is another file.
  Directory directory;
  write_file(directory / "input", "IN");
  ASSERT_EQ(link((directory / "input").c_str(), (directory / "hard").c_str()), 0);
  ASSERT_EQ(symlink("input", (directory / "soft").c_str()), 0);
  write_file(directory / "else", "ELSE");
  std::string input = directory / "input";
  // Plain char pointers, like the arguments of main. `input` is a named string because the array
  // points into it until the last case.
  char *inputs[] = {const_cast<char *>("/dev/null"), const_cast<char *>(input.c_str())};
  struct Case {
    std::string output;
    bool is_input;
  } cases[] = {
      {directory / "input", true}, {directory / "hard", true},     {directory / "soft", true},
      {directory / "else", false}, {directory / "missing", false}, {"/dev/null", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(output_is_an_input(c.output.c_str(), inputs, 2), c.is_input) << c.output;
}

}  // namespace
