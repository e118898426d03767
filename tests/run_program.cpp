/*
 * Starts a program in a forked child with its standard streams on files or pseudo-terminals, waits
 * for it to end, and returns its status and output. The three-argument run_program does the work;
 * the other run functions fill in a RunSetup and pass it on. Terminals are drained before the
 * wait, because a program blocked on a full terminal would never exit. The capture directories
 * come from fresh_directory, whose shared list clears up at exit whatever a run left behind.
 */
#include "run_program.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
// Every directory fresh_directory made, removed with its contents at exit.
struct MadeDirectories {
  std::vector<std::string> paths;
  ~MadeDirectories() {
    // With an error_code remove_all reports failures there instead of throwing out of a
    // destructor. A directory run_program has already removed is no error.
    std::error_code ignored;
    for (const std::string &path : paths) std::filesystem::remove_all(path, ignored);
  }
} made_directories;
}  // namespace

std::string fresh_directory() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char name[] = "/tmp/tq5_runXXXXXX";
  if (mkdtemp(name) == nullptr) throw std::runtime_error("no temporary directory");
  made_directories.paths.push_back(name);
  return name;
}

std::string file_text(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // A missing or empty file inserts nothing and only sets the fail bit on `text`; str() then still
  // gives an empty string.
  text << file.rdbuf();
  return text.str();
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // The flush brings out write errors that the destructor would swallow. A failed open is caught
  // here too, since the stream is already in a failed state.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

std::string bytes_of(std::initializer_list<int> bytes) {
  std::string out;
  for (int byte : bytes) out.push_back(static_cast<char>(byte));
  return out;
}

namespace {

// A pseudo-terminal in raw mode: the program writes to `slave`, the test
// reads `master`.
struct Terminal {
  // -1 marks a terminal that was not asked for; run_program and read_terminals both test for it.
  int master = -1, slave = -1;
  void open() {
    struct termios raw;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("no pseudo-terminal");
    tcgetattr(slave, &raw);
    // Without raw mode the terminal would turn each "\n" into "\r\n" and the comparisons with
    // expected text would fail.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
};

// Reads both terminals (those open) until the program has closed them.
void read_terminals(Terminal &out, Terminal &err, std::string &shown_out, std::string &shown_err) {
  struct pollfd fds[2] = {{out.master, POLLIN, 0}, {err.master, POLLIN, 0}};
  std::string *shown[2] = {&shown_out, &shown_err};
  int open_count = (out.master >= 0) + (err.master >= 0);
  while (open_count > 0) {
    // Both terminals are polled together, because a program stuck writing to one would never get
    // round to closing the other. An unopened one has descriptor -1, which poll ignores.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        shown[i]->append(chunk, static_cast<size_t>(got));
        continue;
      }
      // On Linux, reading a master whose slaves are all closed fails with EIO instead of returning
      // 0; both results end up here.
      close(fds[i].fd);
      fds[i].fd = -1;  // poll passes it over from now on
      --open_count;
    }
  }
}

// In the child: the limits and the user the setup asks for.
void limit_child(const RunSetup &setup) {
  for (auto [resource, limit] :
       {std::pair{RLIMIT_FSIZE, setup.file_size_limit}, std::pair{RLIMIT_AS, setup.memory_limit},
        std::pair{RLIMIT_STACK, setup.stack_limit}}) {
    // Zero is a real limit, so only negative values mean none.
    if (limit < 0) continue;
    // The hard limit is set along with the soft one, so an unprivileged program cannot raise it
    // again.
    struct rlimit bound = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(resource, &bound) != 0) _exit(127);
  }
  // Dropped from the bounding set, the privileges stay dropped in the program run.
  if (setup.without_file_privileges && geteuid() == 0)
    for (int privilege : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      if (prctl(PR_CAPBSET_DROP, privilege, 0, 0, 0) != 0) _exit(127);
}

// Changes to `directory`, a part at a time when it is too long for one call.
bool change_directory(const std::string &directory) {
  if (chdir(directory.c_str()) == 0) return true;
  if (errno != ENAMETOOLONG) return false;
  if (directory[0] == '/' && chdir("/") != 0) return false;
  // "/a//b" becomes steps to "/", "a" and "b", the empty parts being skipped. A failure midway
  // leaves the process in between, which is acceptable only because the child then exits.
  std::stringstream parts(directory);
  for (std::string part; std::getline(parts, part, '/');)
    if (!part.empty() && chdir(part.c_str()) != 0) return false;
  return true;
}

}  // namespace

ProgramRun run_program(const std::vector<std::string> &argv, const std::string &directory,
                       const RunSetup &setup) {
  std::string capture = fresh_directory();
  std::string in_path = capture + "/in",
              out_path = setup.out_file.empty() ? capture + "/out" : setup.out_file,
              err_path = capture + "/err";
  write_file(in_path, setup.input);
  std::vector<char *> args;
  // The pointers borrow from `argv`, which must stay unchanged until execv.
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  Terminal out_terminal, err_terminal;
  if (setup.out_on_terminal) out_terminal.open();
  if (setup.err_on_terminal) err_terminal.open();

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int to_file = O_WRONLY | O_CREAT | (setup.out_append ? O_APPEND : O_TRUNC);
    // The files are opened before the directory change, so relative paths in the setup count from
    // the test's own directory.
    int in = open(setup.in_file.empty() ? in_path.c_str() : setup.in_file.c_str(), O_RDONLY);
    int out = setup.out_on_terminal ? out_terminal.slave : open(out_path.c_str(), to_file, 0600);
    int err = setup.err_on_terminal    ? err_terminal.slave
              : setup.err_file.empty() ? open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                       : open(setup.err_file.c_str(), to_file, 0600);
    // _exit skips the exit handlers and static destructors inherited from the test, which would
    // delete the parent's directories.
    if (in < 0 || out < 0 || err < 0 || !change_directory(directory)) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (int fd :
         {in, out, err, out_terminal.master, out_terminal.slave, err_terminal.master, err_terminal.slave})
      if (fd > STDERR_FILENO) close(fd);
    // This follows the dup2 calls, which would otherwise open the descriptors again.
    for (int fd : setup.closed) close(fd);
    for (const std::string &entry : setup.environment) putenv(const_cast<char *>(entry.c_str()));
    // The limits come last, so that the opens and the directory change above are not subject to
    // them.
    limit_child(setup);
    execv(args[0], args.data());
    _exit(127);
  }
  std::string shown_out, shown_err;
  // While the parent holds a slave open, the master never reports the program's end and
  // read_terminals would wait forever.
  for (Terminal *terminal : {&out_terminal, &err_terminal})
    if (terminal->slave >= 0) close(terminal->slave);
  read_terminals(out_terminal, err_terminal, shown_out, shown_err);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  // A program killed by signal 11 gives 139.
  ProgramRun result{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status),
                    setup.out_on_terminal    ? shown_out
                    : setup.out_file.empty() ? file_text(out_path)
                                             : "",
                    setup.err_on_terminal    ? shown_err
                    : setup.err_file.empty() ? file_text(err_path)
                                             : ""};
  // The capture path is spelled out instead of using out_path, which may be the caller's own file
  // and must survive.
  for (const std::string &path : {in_path, capture + "/out", err_path}) std::remove(path.c_str());
  rmdir(capture.c_str());
  return result;
}

ProgramRun run_program(const std::vector<std::string> &argv, const std::string &directory) {
  return run_program(argv, directory, RunSetup());
}

ProgramRun run_with_environment(const std::vector<std::string> &argv, const std::string &directory,
                                const std::vector<std::string> &environment) {
  RunSetup setup;
  setup.environment = environment;
  return run_program(argv, directory, setup);
}

ProgramRun run_with_input(const std::vector<std::string> &argv, const std::string &directory,
                          const std::string &input) {
  RunSetup setup;
  setup.input = input;
  return run_program(argv, directory, setup);
}

ProgramRun run_on_terminal(const std::vector<std::string> &argv, const std::string &directory) {
  RunSetup setup;
  setup.out_on_terminal = true;
  return run_program(argv, directory, setup);
}
