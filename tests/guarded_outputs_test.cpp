// Output files where what the system keeps of a file goes beyond its path
// and its mode bits: who may use it (access lists, extended attributes),
// block devices known by what they are, directories the kernel guards,
// files reached only through a descriptor, and the one instant SIGKILL can
// leave a name. Each case is an attacker's or an unlucky user's command,
// with what must hold after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "output_files.h"
#include "program_outputs.h"
#include "programs.h"
#include "run_program.h"

namespace {

const std::string kOverview = file_text(example("overview.obj"));
const std::string kOverviewListing = file_text(example("overview.lst"));

// The path of the program `name` on PATH or in the system's directories,
// or "" when there is none.
std::string tool(const std::string &name) {
  const char *path = getenv("PATH");
  std::string directories = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
  for (size_t at = 0; at <= directories.size();) {
    size_t end = directories.find(':', at);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(at, end - at) + "/" + name;
    if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

// What `program` with `args` writes on standard output, without its last
// newline; "" when it fails.
std::string output_of(const std::string &program, const std::vector<std::string> &args) {
  ProgramRun result = run(program, args, "/tmp");
  if (result.status != 0) return "";
  if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
  return result.out;
}

ino_t inode(const std::string &path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The value of the extended attribute `name` of the file `path`.
std::string attribute(const std::string &path, const char *name) {
  char value[256];
  ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "" : std::string(value, static_cast<size_t>(size));
}

// The whole content of the open file `fd`, read from its start.
std::string content_of(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = pread(fd, chunk, sizeof chunk, static_cast<off_t>(text.size()))) > 0;)
    text.append(chunk, static_cast<size_t>(got));
  return text;
}

// A replaced file keeps who may use it: its access control list, its mode
// as the list shows it, and its extended attributes. Where a new file
// cannot be given the list (a user namespace that has no name for a user
// it names), the file is overwritten in place, not given looser access; a
// list that a new file takes from its directory's default is not given to
// a file that had none.
TEST(Outputs, KeepTheAccessTheOwnerSet) {
  const std::string setfacl = tool("setfacl"), getfacl = tool("getfacl"), unshare = tool("unshare");
  if (setfacl.empty() || getfacl.empty())
    GTEST_SKIP() << "left out: setfacl and getfacl (Debian's acl) are missing";
  const bool namespaces = !unshare.empty() && run(unshare, {"-U", "-r", "true"}, "/tmp").status == 0;
  const std::vector<std::string> restricted = {"-m", "u:1000:rw,g::-"};
  struct Case {
    const char *name;
    std::vector<std::string> file_list, directory_list;  // setfacl's options for "out" and for its directory
    std::vector<std::string> command;                    // run in the directory; its output is "out"
    std::string made;
    bool in_place;  // still the same file afterwards
    bool in_user_namespace = false;
  } cases[] = {
      {"a listing over a file with an access list",
       restricted,
       {},
       {kListing, "-o", "out", "overview.obj"},
       kOverviewListing,
       false},
      {"an object file over one", restricted, {}, {kObjmake, "overview.tq5", "out"}, kOverview, false},
      {"a list naming a user that the user namespace has no name for",
       restricted,
       {},
       {kListing, "-o", "out", "overview.obj"},
       kOverviewListing,
       true,
       true},
      {"no list, in a directory whose default list a new file takes",
       {},
       {"-d", "-m", "u:1000:rwx"},
       {kListing, "-o", "out", "overview.obj"},
       kOverviewListing,
       false},
  };
  for (const Case &c : cases) {
    if (c.in_user_namespace && !namespaces) {
      printf("%s: left out, no user namespace can be made here\n", c.name);
      continue;
    }
    std::string directory = fresh_directory(), out = directory + "/out";
    write_file(directory + "/overview.obj", kOverview);
    write_file(directory + "/overview.tq5", file_text(example("overview.tq5")));
    write_file(out, "OLD");
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    if (setxattr(out.c_str(), "user.tq5.note", "kept", 4, 0) != 0)
      GTEST_SKIP() << "left out: the file system of /tmp keeps no extended attributes";
    for (auto [options, file] : {std::make_pair(c.file_list, "out"), std::make_pair(c.directory_list, ".")}) {
      if (options.empty()) continue;
      options.push_back(file);
      if (run(setfacl, options, directory).status != 0)
        GTEST_SKIP() << "left out: the file system of /tmp keeps no access control lists";
    }
    const std::string access = run(getfacl, {"-c", "-n", "out"}, directory).out;
    const ino_t before = inode(out);
    std::vector<std::string> command = c.command;
    if (c.in_user_namespace) command.insert(command.begin(), {unshare, "-U", "-r"});
    ProgramRun result = run_program(command, directory);
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(file_text(out), c.made) << c.name;
    EXPECT_EQ(run(getfacl, {"-c", "-n", "out"}, directory).out, access) << c.name;
    EXPECT_EQ(attribute(out, "user.tq5.note"), "kept") << c.name;
    EXPECT_EQ(inode(out) == before, c.in_place) << c.name;
    EXPECT_EQ(temporaries(directory), std::vector<std::string>()) << c.name;
  }
}

// A loop device over the file `file` for as long as it lives; none (an
// empty path) where none can be set up.
struct LoopDevice {
  std::string path;
  explicit LoopDevice(const std::string &file) {
    std::string losetup = tool("losetup");
    if (!losetup.empty()) path = output_of(losetup, {"-f", "--show", file});
  }
  ~LoopDevice() {
    if (!path.empty()) run(tool("losetup"), {"-d", path}, "/tmp");
  }
  LoopDevice(const LoopDevice &) = delete;
  LoopDevice &operator=(const LoopDevice &) = delete;
};

// A block device is known by what it is, not by its node: writing one that
// is an input by another node, a loop device and the file behind it either
// way round, or a device holding an input's file system, is refused before
// anything is read. A device is written whole or not at all: a content
// larger than the device is refused before a byte of it is written.
TEST(Outputs, KnowBlockDevicesByWhatTheyAre) {
  Mounted fs("tmpfs", "size=4m");
  if (fs.path.empty()) GTEST_SKIP() << "left out: it needs root, to make device nodes and loop devices";
  const std::string &d = fs.path;
  const std::string blank(65536, 'D');
  write_file(d + "/disk.img", blank);
  write_file(d + "/overview.obj", kOverview);
  std::string words = "code 0\n";
  for (int line = 0; line < 2000; ++line) words += "1234 5678 9ABC 1234 5678 9ABC 1234 5678 9ABC 1234\n";
  write_file(d + "/big.tq5", words);
  ASSERT_EQ(run(kObjmake, {"big.tq5", "big.obj"}, d).status, 0);
  // Two nodes of one device that no driver serves, so that nothing is
  // written should the refusal fail.
  for (const char *node : {"/alias", "/other"})
    ASSERT_EQ(mknod((d + node).c_str(), S_IFBLK | 0600, makedev(240, 7)), 0);
  LoopDevice loop(d + "/disk.img");
  if (loop.path.empty()) printf("the loop device cases: left out, no loop device can be set up here\n");
  // A device holding a file system, with an input on it.
  std::string on_device;
  std::string mkfs = tool("mkfs.ext4");
  write_file(d + "/ext4.img", std::string(1 << 20, '\0'));
  LoopDevice holding(d + "/ext4.img");
  if (!mkfs.empty() && !holding.path.empty() && run(mkfs, {"-q", "-F", holding.path}, d).status == 0 &&
      mkdir((d + "/mnt").c_str(), 0755) == 0 &&
      mount(holding.path.c_str(), (d + "/mnt").c_str(), "ext4", 0, nullptr) == 0) {
    on_device = holding.path;
    write_file(d + "/mnt/overview.obj", kOverview);
  } else {
    printf("a device holding a file system: left out, none can be made here\n");
  }
  const std::string dump = run(kObjmake, {"--dump", "overview.obj"}, d).out;
  const std::string refused = ": is also an input; not overwritten\n";
  struct Case {
    const char *name;
    std::string device;  // what the case needs ("" for none)
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string image;  // what disk.img holds after
  } cases[] = {
      {"the same device by another node",
       "alias",
       kListing,
       {"-o", "alias", "other"},
       1,
       "tq5_listing: alias" + refused,
       blank},
      {"a loop device over the input",
       loop.path,
       kListing,
       {"-o", loop.path, "disk.img"},
       1,
       "tq5_listing: " + loop.path + refused,
       blank},
      {"the file behind a loop device that is the input",
       loop.path,
       kListing,
       {"-o", "disk.img", loop.path},
       1,
       "tq5_listing: disk.img" + refused,
       blank},
      {"a device holding the input's file system",
       on_device,
       kListing,
       {"-o", on_device, "mnt/overview.obj"},
       1,
       "tq5_listing: " + on_device + refused,
       blank},
      {"a listing larger than the device",
       loop.path,
       kListing,
       {"-o", loop.path, "big.obj"},
       1,
       "tq5_listing: " + loop.path + ": cannot write: No space left on device\n",
       blank},
      {"a dump larger than the device",
       loop.path,
       kObjmake,
       {"--dump", "big.obj", loop.path},
       1,
       "tq5_objmake: " + loop.path + ": cannot write: No space left on device\n",
       blank},
      {"a dump that fits, written from the device's start",
       loop.path,
       kObjmake,
       {"--dump", "overview.obj", loop.path},
       0,
       "",
       dump + blank.substr(dump.size())},
  };
  for (const Case &c : cases) {
    if (c.device.empty()) continue;
    ProgramRun result = run(c.program, c.args, d);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_TRUE(file_text(d + "/disk.img") == c.image) << c.name;
  }
  if (!on_device.empty()) umount2((d + "/mnt").c_str(), MNT_DETACH);
}

// Sets or clears the append-only attribute (chattr +a) of the directory
// `path`; false where the file system has none.
bool set_append_only(const std::string &path, bool on) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  bool set =
      fd != -1 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
      (flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd != -1) close(fd);
  return set;
}

// fs.protected_regular as the programs read it, for as long as it lives:
// a file of the test's own is bound over the setting in the test's mount
// namespace, and the system's own is left alone.
struct ProtectedRegular {
  std::string setting;  // the file bound, "" when none is
  explicit ProtectedRegular(int level) {
    if (level < 0) return;
    std::string file = fresh_directory() + "/protected_regular";
    write_file(file, std::to_string(level) + "\n");
    if (mount(file.c_str(), "/proc/sys/fs/protected_regular", nullptr, MS_BIND, nullptr) == 0) setting = file;
  }
  ~ProtectedRegular() {
    if (!setting.empty()) umount2("/proc/sys/fs/protected_regular", MNT_DETACH);
  }
  ProtectedRegular(const ProtectedRegular &) = delete;
  ProtectedRegular &operator=(const ProtectedRegular &) = delete;
};

// An append-only directory takes new files but lets no name in it go: an
// old file there is overwritten in place, a new one is linked to its name
// in one step, and no temporary file is left. A file that someone else
// planted in a sticky directory that others may write is refused as
// fs.protected_regular has the shell's > refuse it, root's too, and
// otherwise overwritten in place as before.
TEST(Outputs, AreWrittenAsTheKernelGuardsTheirDirectories) {
  Mounted fs("tmpfs", "size=1m");
  if (fs.path.empty()) GTEST_SKIP() << "left out: it needs root, to mount a file system of its own";
  const std::string denied = "tq5_listing: dir/out: cannot write: Permission denied\n";
  struct Case {
    const char *name;
    mode_t directory_mode;
    uid_t directory_owner, file_owner;
    bool append_only;
    int protected_regular;  // -1: as the system has it
    std::string out;        // the output, in "dir", which holds "out"
    int status;
    std::string err;
  } cases[] = {
      {"an old file in an append-only directory", 0755, 0, 0, true, -1, "out", 0, ""},
      {"a new file in an append-only directory", 0755, 0, 0, true, -1, "new", 0, ""},
      {"another user's file in another user's sticky directory that anyone may write", 01777, 65534, 65533,
       false, 1, "out", 1, denied},
      {"another user's file in the user's own such directory", 01777, 0, 65533, false, 1, "out", 1, denied},
      {"one in a sticky directory that its group may write, at level 2", 01770, 65534, 65533, false, 2, "out",
       1, denied},
      {"the same at level 1: overwritten in place", 01770, 65534, 65533, false, 1, "out", 0, ""},
      {"not protected: overwritten in place", 01777, 65534, 65533, false, 0, "out", 0, ""},
      {"the directory owner's own file: overwritten in place", 01777, 65534, 65534, false, 1, "out", 0, ""},
  };
  for (const Case &c : cases) {
    const std::string place = fs.path + "/dir";
    ASSERT_EQ(mkdir(place.c_str(), 0755), 0) << c.name;
    write_file(fs.path + "/overview.obj", kOverview);
    write_file(place + "/out", "OLD");
    ASSERT_EQ(chmod((place + "/out").c_str(), 0666), 0);
    ASSERT_EQ(chown((place + "/out").c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(chown(place.c_str(), c.directory_owner, c.directory_owner), 0);
    ASSERT_EQ(chmod(place.c_str(), c.directory_mode), 0);
    if (c.append_only && !set_append_only(place, true)) {
      printf("%s: left out, the file system has no append-only directories\n", c.name);
    } else {
      ProtectedRegular level(c.protected_regular);
      if (c.protected_regular >= 0 && level.setting.empty()) {
        printf("%s: left out, fs.protected_regular cannot be bound here\n", c.name);
      } else {
        const ino_t before = inode(place + "/out");
        ProgramRun result = run(kListing, {"-o", "dir/" + c.out, "overview.obj"}, fs.path);
        const bool written = c.status == 0;
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(file_text(place + "/out"), written && c.out == "out" ? kOverviewListing : "OLD") << c.name;
        EXPECT_EQ(inode(place + "/out"), before) << c.name;
        std::set<std::string> names = {"out"};
        if (written) {
          names.insert(c.out);
          EXPECT_EQ(file_text(place + "/" + c.out), kOverviewListing) << c.name;
        }
        EXPECT_EQ(names_in(place), names) << c.name;
      }
      if (c.append_only) set_append_only(place, false);
    }
    for (const std::string &name : names_in(place)) unlink((place + "/" + name).c_str());
    rmdir(place.c_str());
  }
}

// SIGKILL can leave a name only in the one instant between linking a
// complete new file to a name of its own and renaming it over the old one,
// and then the old file is as it was and the name holds the whole new
// content; a new file is linked to its own name in one step.
TEST(Outputs, LeaveANameToSigkillOnlyBetweenTheLinkAndTheRename) {
  const std::string strace = tool("strace");
  if (strace.empty() || run(strace, {"-o", "/dev/null", "true"}, "/tmp").status != 0)
    GTEST_SKIP() << "left out: strace is missing, or may not trace here";
  if (!has_unnamed_files(fresh_directory()))
    GTEST_SKIP() << "left out: the file system of /tmp has no unnamed files";
  const std::string renaming = "?renameat,renameat2";
  struct Case {
    const char *name;
    std::string call;  // the system call that SIGKILL comes with
    bool old;          // "out" is there before
    int status;
    size_t left;  // the temporary files left
  } cases[] = {
      {"a new file, killed as it is linked", "linkat", false, 128 + SIGKILL, 0},
      {"a new file, which is renamed nowhere", renaming, false, 0, 0},
      {"an old file, killed as the new one is linked", "linkat", true, 128 + SIGKILL, 0},
      {"an old file, killed as the new one is renamed over it", renaming, true, 128 + SIGKILL, 1},
  };
  for (const Case &c : cases) {
    std::string directory = fresh_directory();
    write_file(directory + "/overview.obj", kOverview);
    if (c.old) write_file(directory + "/out", "OLD");
    RunSetup traced;
    traced.environment = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak checker cannot run under ptrace
    ProgramRun result = run(
        strace,
        {"-o", "/dev/null", "-e", "inject=" + c.call + ":signal=KILL", kListing, "-o", "out", "overview.obj"},
        directory, traced);
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
    const std::string out = file_text(directory + "/out");
    EXPECT_EQ(out, c.old ? "OLD" : c.status == 0 ? kOverviewListing : "") << c.name;
    std::vector<std::string> left = temporaries(directory);
    EXPECT_EQ(left.size(), c.left) << c.name;
    for (const std::string &name : left)
      EXPECT_EQ(file_text(directory + "/" + name), kOverviewListing) << c.name;
    EXPECT_EQ(names_in(directory).size(), 1 + c.old + c.left + (!c.old && c.status == 0)) << c.name;
  }
}

// A path that reaches a file with no name only through a descriptor's link
// in /proc (the shell's `-o /proc/$$/fd/7` for a file it has open and that
// was deleted) writes that file: through the program's own descriptor when
// it has it open (where the descriptor stands), else overwritten in place;
// it never makes a file named after the link's text ("gone (deleted)").
TEST(Outputs, ReachFilesWithoutANameThroughTheirDescriptors) {
  struct Case {
    const char *name;
    bool unnamed;    // made without a name, rather than deleted
    bool inherited;  // the program has it open too
    bool by_proc;    // /proc/PID/fd/N of the test, the shell here; else /dev/fd/N
    std::string written;
  } cases[] = {
      {"a deleted file the program has open too, by the shell's /proc/PID/fd/N", false, true, true,
       "OLD" + kOverviewListing},
      {"the same by /dev/fd/N", false, true, false, "OLD" + kOverviewListing},
      {"a deleted file that only the shell has open", false, false, true, kOverviewListing},
      {"an unnamed file that only the shell has open", true, false, true, kOverviewListing},
  };
  for (const Case &c : cases) {
    std::string directory = fresh_directory();
    write_file(directory + "/overview.obj", kOverview);
    const int inheritance = c.inherited ? 0 : O_CLOEXEC;
    int fd = c.unnamed ? open(directory.c_str(), O_TMPFILE | O_RDWR | inheritance, 0600)
                       : open((directory + "/gone").c_str(), O_RDWR | O_CREAT | O_APPEND | inheritance, 0600);
    if (fd == -1) {
      printf("%s: left out, the file system of /tmp has no unnamed files\n", c.name);
      continue;
    }
    ASSERT_EQ(write(fd, "OLD", 3), 3);
    if (!c.unnamed) {
      ASSERT_EQ(unlink((directory + "/gone").c_str()), 0);
    }
    const std::string path =
        (c.by_proc ? "/proc/" + std::to_string(getpid()) + "/fd/" : std::string("/dev/fd/")) +
        std::to_string(fd);
    ProgramRun result = run(kListing, {"-o", path, "overview.obj"}, directory);
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(content_of(fd), c.written) << c.name;
    EXPECT_EQ(names_in(directory), std::set<std::string>{"overview.obj"}) << c.name;
    close(fd);
  }
}

}  // namespace
