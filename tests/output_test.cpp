// Output files opened together: each puts its own content in its own place.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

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

TEST(OutputFiles, SeveralOpenAtOnceEachReplaceTheirOwnTarget) {
  char pattern[] = "/tmp/tq5_outputs.XXXXXX";
  std::string directory = mkdtemp(pattern);
  std::string first = directory + "/first", second = directory + "/second", third = directory + "/third";
  std::ofstream(first) << "old first";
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
  EXPECT_EQ(contents(first), "new 0");
  EXPECT_EQ(contents(third), "new 2");
  EXPECT_EQ(names_in(directory), (std::set<std::string>{"first", "third"}));
  unlink(first.c_str());
  unlink(third.c_str());
  rmdir(directory.c_str());
}

}  // namespace
