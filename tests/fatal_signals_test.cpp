// The signals that end a program, held back and released, and the table of
// files their handler removes before it lets one end the program.
#include <errno.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <string>

#include "output_files.h"
#include "tq5_fatal_signals.h"

namespace {

TEST(FatalSignals, AreThoseWhoseDefaultEndsTheProgram) {
  for (int number : ending_signals()) EXPECT_TRUE(ends_program(number)) << strsignal(number);
  // Those that cannot be handled, that stop, continue or do nothing.
  for (int number :
       {0, SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGWINCH, SIGURG, NSIG})
    EXPECT_FALSE(ends_program(number)) << number;
}

// Every signal that ends the program removes the files in the table, by the
// name that was entered (the caller's copy is gone), and those alone; the
// program then ends by that signal.
TEST(FatalSignals, RemoveTheFilesOfTheTableBeforeTheyEndTheProgram) {
  for (int signal_number : ending_signals()) {
    Directory directory;
    for (const char *name : {"removed", "forgotten", "kept"}) close(creat((directory / name).c_str(), 0600));
    int status = in_child([&] {
      sigset_t saved = hold_signals();
      char name[] = "removed";
      if (remove_at_fatal_signal(directory.fd, name) == -1) _exit(100);
      memset(name, 'x', sizeof name - 1);
      forget_at_fatal_signal(remove_at_fatal_signal(directory.fd, "forgotten"));
      release_signals(&saved);
      raise(signal_number);
      _exit(101);
    });
    EXPECT_TRUE(ended_by(status, signal_number)) << strsignal(signal_number) << ": " << status;
    EXPECT_EQ(names_in(directory.path), (std::set<std::string>{"forgotten", "kept"}))
        << strsignal(signal_number);
  }
}

int caught = 0;
void count(int) { ++caught; }

// A signal the program handles or ignores stays its own while the table has
// entries; one the handler took has its default action again once the last
// entry is forgotten. A signal held back acts when released.
TEST(FatalSignals, LeaveTheProgramsOwnActionsAndGiveTheirsBack) {
  Directory directory;
  close(creat((directory / "file").c_str(), 0600));
  signal(SIGUSR1, count);
  signal(SIGTERM, SIG_IGN);
  sigset_t saved = hold_signals();
  int entry = remove_at_fatal_signal(directory.fd, "file");
  release_signals(&saved);
  ASSERT_NE(entry, -1);
  struct sigaction action;
  ASSERT_EQ(sigaction(SIGINT, nullptr, &action), 0);
  EXPECT_NE(action.sa_handler, SIG_DFL);
  raise(SIGUSR1);
  raise(SIGTERM);
  EXPECT_EQ(caught, 1);
  EXPECT_EQ(names_in(directory.path), std::set<std::string>{"file"});
  saved = hold_signals();
  raise(SIGUSR1);
  EXPECT_EQ(caught, 1);
  forget_at_fatal_signal(entry);
  release_signals(&saved);
  EXPECT_EQ(caught, 2);
  ASSERT_EQ(sigaction(SIGINT, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
  signal(SIGUSR1, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

// The table has kRemovedAtOnce entries; a full table and a name too long
// change nothing.
TEST(FatalSignals, RefuseWhatTheTableCannotHold) {
  Directory directory;
  sigset_t saved = hold_signals();
  std::vector<int> entries;
  for (int i = 0; i < kRemovedAtOnce; ++i) {
    entries.push_back(remove_at_fatal_signal(directory.fd, ("file" + std::to_string(i)).c_str()));
    EXPECT_NE(entries.back(), -1) << i;
  }
  errno = 0;
  EXPECT_EQ(remove_at_fatal_signal(directory.fd, "one more"), -1);
  EXPECT_EQ(errno, EMFILE);
  forget_at_fatal_signal(entries[1]);
  errno = 0;
  EXPECT_EQ(remove_at_fatal_signal(directory.fd, std::string(NAME_MAX + 1, 'n').c_str()), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  entries[1] = remove_at_fatal_signal(directory.fd, std::string(NAME_MAX, 'n').c_str());
  EXPECT_NE(entries[1], -1);
  forget_at_fatal_signal(-1);
  for (int entry : entries) forget_at_fatal_signal(entry);
  release_signals(&saved);
  struct sigaction action;
  ASSERT_EQ(sigaction(SIGHUP, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

}  // namespace
