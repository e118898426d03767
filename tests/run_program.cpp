#include "run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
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

ProgramRun run_program(const std::vector<std::string> &argv, const std::string &directory,
                       const std::vector<std::string> &environment) {
  std::string capture = fresh_directory();
  std::string out_path = capture + "/out", err_path = capture + "/err";
  std::vector<char *> args;
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (const std::string &entry : environment) putenv(const_cast<char *>(entry.c_str()));
    execv(args[0], args.data());
    _exit(127);
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  ProgramRun run{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status),
                 file_text(out_path), file_text(err_path)};
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  rmdir(capture.c_str());
  return run;
}
