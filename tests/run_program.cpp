#include "run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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
    std::error_code ignored;
    for (const std::string &path : paths) std::filesystem::remove_all(path, ignored);
  }
} made_directories;
}  // namespace

std::string fresh_directory() {
  char name[] = "/tmp/tq5_runXXXXXX";
  if (mkdtemp(name) == nullptr) throw std::runtime_error("no temporary directory");
  made_directories.paths.push_back(name);
  return name;
}

std::string file_text(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

std::string bytes_of(std::initializer_list<int> bytes) {
  std::string out;
  for (int byte : bytes) out.push_back(static_cast<char>(byte));
  return out;
}

namespace {

// Runs `argv` in `directory` with `input` on standard input, standard error
// to a file, and standard output to a file or, with `terminal`, to a
// pseudo-terminal in raw mode, read as the program writes.
ProgramRun run(const std::vector<std::string> &argv, const std::string &directory,
               const std::vector<std::string> &environment, const std::string &input, bool terminal) {
  std::string capture = fresh_directory();
  std::string in_path = capture + "/in", out_path = capture + "/out", err_path = capture + "/err";
  write_file(in_path, input);
  std::vector<char *> args;
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  int master = -1, slave = -1;
  if (terminal) {
    struct termios raw;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("no pseudo-terminal");
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = terminal ? slave : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (terminal) close(master);
    for (const std::string &entry : environment) putenv(const_cast<char *>(entry.c_str()));
    execv(args[0], args.data());
    _exit(127);
  }
  std::string shown;
  if (terminal) {
    close(slave);
    char chunk[4096];
    ssize_t got;
    while ((got = read(master, chunk, sizeof chunk)) > 0) shown.append(chunk, static_cast<size_t>(got));
    close(master);
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  ProgramRun result{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status),
                    terminal ? shown : file_text(out_path), file_text(err_path)};
  for (const std::string &path : {in_path, out_path, err_path}) std::remove(path.c_str());
  rmdir(capture.c_str());
  return result;
}

}  // namespace

ProgramRun run_program(const std::vector<std::string> &argv, const std::string &directory,
                       const std::vector<std::string> &environment) {
  return run(argv, directory, environment, "", false);
}

ProgramRun run_with_input(const std::vector<std::string> &argv, const std::string &directory,
                          const std::string &input) {
  return run(argv, directory, {}, input, false);
}

ProgramRun run_on_terminal(const std::vector<std::string> &argv, const std::string &directory) {
  return run(argv, directory, {}, "", true);
}
