// Output files opened together, and interrupted at chosen points: each
// puts its own content in its own place, or leaves the old one as it was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tq5_output.h"

namespace {

std::string contents(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every name in `directory` (a temporary file left behind among them).
std::set<std::string> names_in(const std::string &directory) {
  std::set<std::string> names;
  DIR *dir = opendir(directory.c_str());
  while (dirent *entry = readdir(dir)) names.insert(entry->d_name);
  closedir(dir);
  names.erase(".");
  names.erase("..");
  return names;
}

// A directory of its own for a test, removed with what it holds.
struct Directory {
  std::string path;
  Directory() {
    char pattern[] = "/tmp/tq5_outputs.XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Directory() {
    for (const std::string &name : names_in(path)) unlink((path + "/" + name).c_str());
    rmdir(path.c_str());
  }
  std::string operator/(const std::string &name) const { return path + "/" + name; }
};

TEST(OutputFiles, SeveralOpenAtOnceEachReplaceTheirOwnTarget) {
  for (bool named : {false, true}) {
    Directory directory;
    std::string first = directory / "first", second = directory / "second", third = directory / "third";
    std::ofstream(first) << "old first";
    output_testing.named_temporaries = named;
    OutputFile outputs[3];
    const std::string paths[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(open_output(&outputs[i], paths[i].c_str(), stdout, false)) << paths[i];
      fprintf(outputs[i].stream, "new %d", i);
    }
    // Put in place in another order than opened; one given up.
    ASSERT_TRUE(commit_output(&outputs[2]));
    abandon_output(&outputs[1]);
    ASSERT_TRUE(commit_output(&outputs[0]));
    output_testing.named_temporaries = false;
    EXPECT_EQ(contents(first), "new 0") << named;
    EXPECT_EQ(contents(third), "new 2") << named;
    EXPECT_EQ(names_in(directory.path), (std::set<std::string>{"first", "third"})) << named;
  }
}

// What a child run of an output does, and the signal raised at `point`.
struct Interruption {
  const char *point;
  int signal_number;
  bool named;  // the temporary file has a name from the start
};
Interruption interruption;

void interrupt_at(const char *point) {
  if (strcmp(point, interruption.point) == 0) raise(interruption.signal_number);
}

// Writes `content` to the output `path` in a child process, which
// `interruption` ends; returns how the child ended.
int interrupted_output(const std::string &path, const std::string &content, const Interruption &at) {
  pid_t child = fork();
  if (child == 0) {
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    interruption = at;
    output_testing.at = interrupt_at;
    output_testing.named_temporaries = at.named;
    OutputFile output;
    if (!open_output(&output, path.c_str(), stdout, false)) _exit(100);
    fwrite(content.data(), 1, content.size(), output.stream);
    _exit(commit_output(&output) ? 0 : 101);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// Whether files in `directory` can be made without a name (O_TMPFILE).
bool has_unnamed_files(const std::string &directory) {
  int fd = open(directory.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd != -1) close(fd);
  return fd != -1;
}

// A signal that ends the program while the new file is being made leaves
// the old one as it was and no temporary file, whatever the signal, with a
// named temporary file or an unnamed one (then SIGKILL too).
TEST(OutputFiles, InterruptedWhileMadeLeaveTheOldFile) {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGABRT, SIGBUS,   SIGFPE,  SIGUSR1,
                              SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU,  SIGXFSZ, SIGVTALRM,
                              SIGPROF, SIGPOLL, SIGPWR,  SIGSYS,  SIGTRAP, SIGRTMIN, SIGRTMAX};
  // A signal the program handles itself is its own: a sanitizer's runtime
  // takes SIGSEGV, SIGBUS and SIGFPE.
  signals.erase(std::remove_if(signals.begin(), signals.end(),
                               [](int number) {
                                 struct sigaction action;
                                 bool own =
                                     sigaction(number, nullptr, &action) == 0 && action.sa_handler != SIG_DFL;
                                 if (own) printf("%s left out: the test handles it\n", strsignal(number));
                                 return own;
                               }),
                signals.end());
  for (bool named : {true, false}) {
    std::vector<int> these = signals;
    if (!named && has_unnamed_files(Directory().path))
      these.push_back(SIGKILL);
    else if (!named)
      printf("SIGKILL left out: the file system of /tmp has no unnamed files\n");
    for (int signal_number : these) {
      Directory directory;
      std::ofstream(directory / "out") << "OLD";
      int status = interrupted_output(directory / "out", "NEW", {"opened", signal_number, named});
      std::string what = std::string(strsignal(signal_number)) + (named ? ", named" : ", unnamed");
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << what << ": " << status;
      EXPECT_EQ(contents(directory / "out"), "OLD") << what;
      EXPECT_EQ(names_in(directory.path), std::set<std::string>{"out"}) << what;
    }
  }
}

// A signal during the copy into a file with other hard links waits until
// the copy is whole: both names hold all of the new content.
TEST(OutputFiles, InterruptedInPlaceCopiesAreWhole) {
  Directory directory;
  std::string content;
  for (int i = 0; content.size() < 300000; ++i) content += std::to_string(i) + "\n";
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM}) {
    for (const char *name : {"out", "other"}) unlink((directory / name).c_str());
    std::ofstream(directory / "out") << std::string(500000, 'o');
    ASSERT_EQ(link((directory / "out").c_str(), (directory / "other").c_str()), 0);
    int status = interrupted_output(directory / "out", content, {"copying", signal_number, false});
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << strsignal(signal_number);
    EXPECT_TRUE(contents(directory / "out") == content) << strsignal(signal_number);
    EXPECT_TRUE(contents(directory / "other") == content) << strsignal(signal_number);
    EXPECT_EQ(names_in(directory.path), (std::set<std::string>{"other", "out"})) << strsignal(signal_number);
  }
}

}  // namespace
