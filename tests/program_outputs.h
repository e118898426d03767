// What the tests of the programs' output files share: a program run by its
// path, the temporary files an output left, and a small file system of the
// test's own.
#ifndef TQ5_TESTS_PROGRAM_OUTPUTS_H
#define TQ5_TESTS_PROGRAM_OUTPUTS_H

#include <dirent.h>
#include <sys/mount.h>

#include <string>
#include <vector>

#include "output_files.h"
#include "run_program.h"

// The temporary files an output left in `directory`.
inline std::vector<std::string> temporaries(const std::string &directory) {
  std::vector<std::string> names;
  DIR *dir = opendir(directory.c_str());
  for (struct dirent *entry; dir != nullptr && (entry = readdir(dir)) != nullptr;)
    if (std::string(entry->d_name).rfind(".tq5_output.", 0) == 0) names.push_back(entry->d_name);
  if (dir != nullptr) closedir(dir);
  return names;
}

inline ProgramRun run(const std::string &program, std::vector<std::string> args, const std::string &directory,
                      RunSetup setup = RunSetup()) {
  args.insert(args.begin(), program);
  return run_program(args, directory, setup);
}

// A small file system mounted for one test in its own namespace; none when
// the test may not mount file systems.
struct Mounted {
  std::string path;
  Mounted(const char *type, const char *options) {
    std::string directory = fresh_directory();
    if (own_mount_namespace() && mount("none", directory.c_str(), type, 0, options) == 0) path = directory;
  }
  ~Mounted() {
    if (!path.empty()) umount2(path.c_str(), MNT_DETACH);
  }
  Mounted(const Mounted &) = delete;
  Mounted &operator=(const Mounted &) = delete;
};

#endif
