// What the tests of output files share: a directory of a test's own, the
// names in it, a child process that a signal ends, the signals that end a
// program, and what the file systems here allow.
#ifndef TQ5_TESTS_OUTPUT_FILES_H
#define TQ5_TESTS_OUTPUT_FILES_H

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Every name in `directory` (a temporary file left behind among them).
inline std::set<std::string> names_in(const std::string &directory) {
  std::set<std::string> names;
  DIR *dir = opendir(directory.c_str());
  for (dirent *entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) names.insert(entry->d_name);
  if (dir != nullptr) closedir(dir);
  names.erase(".");
  names.erase("..");
  return names;
}

// A directory of its own for a test, removed with what it holds.
struct Directory {
  std::string path;
  int fd;  // open, for the functions that take a directory's descriptor
  Directory() {
    char pattern[] = "/tmp/tq5_outputs.XXXXXX";
    path = mkdtemp(pattern);
    fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~Directory() {
    close(fd);
    for (const std::string &name : names_in(path)) unlink((path + "/" + name).c_str());
    rmdir(path.c_str());
  }
  Directory(const Directory &) = delete;
  Directory &operator=(const Directory &) = delete;
  std::string operator/(const std::string &name) const { return path + "/" + name; }
};

// Runs `work` in a child process without core dumps, which ends it with
// _exit(0) when `work` returns; returns how the child ended.
inline int in_child(const std::function<void()> &work) {
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// Whether `status` says the child was ended by `signal_number`.
inline bool ended_by(int status, int signal_number) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

// Every signal whose default action ends a program and a handler can take,
// but those this test program handles itself: a sanitizer's runtime takes
// SIGSEGV, SIGBUS and SIGFPE (said when left out).
inline std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGABRT, SIGBUS,   SIGFPE,  SIGUSR1,
                              SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU,  SIGXFSZ, SIGVTALRM,
                              SIGPROF, SIGPOLL, SIGPWR,  SIGSYS,  SIGTRAP, SIGRTMIN, SIGRTMAX};
  signals.erase(std::remove_if(signals.begin(), signals.end(),
                               [](int number) {
                                 struct sigaction action;
                                 bool own =
                                     sigaction(number, nullptr, &action) == 0 && action.sa_handler != SIG_DFL;
                                 if (own) printf("%s left out: the test handles it\n", strsignal(number));
                                 return own;
                               }),
                signals.end());
  return signals;
}

// Whether files in `directory` can be made without a name (O_TMPFILE).
inline bool has_unnamed_files(const std::string &directory) {
  int fd = open(directory.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd != -1) close(fd);
  return fd != -1;
}

// Whether this test, and the programs it runs, have a mount namespace of
// their own, where what they mount is seen by them alone (as root).
inline bool own_mount_namespace() {
  static const bool own = getuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                          mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return own;
}

#endif
