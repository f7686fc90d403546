// The terminal host's signals: while it runs they are its own and wait, blocked, for its
// service; afterwards (also after a start that failed) every action and the signal mask are
// the process's own again, with nothing of curses' left behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "hosts/terminal/terminal_host.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGCONT, SIGTSTP};

// In a child on a pseudo terminal of its own, as a new process finds its signals: starts the
// host for terminal type `term` and shuts it down. The exit status names the first check that
// failed (0: none).
int childStatus(const char* term, bool startsExpected) {
  for (const int s : kSignals)
    std::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setenv("TERM", term, 1);
  unsetenv("TMUX");
  hosts::TerminalHost host;
  std::string error;
  if (host.start(error) != startsExpected) return 10;
  if (startsExpected) {
    // Ctrl-Z is the host's now, and blocked until the host waits.
    struct sigaction action {};
    sigaction(SIGTSTP, nullptr, &action);
    if (action.sa_handler == SIG_DFL) return 11;
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (const int s : kSignals) {
      if (sigismember(&mask, s) != 1) return 12;
    }
    host.shutdown();
  }
  int check = 20;
  for (const int s : kSignals) {
    struct sigaction action {};
    sigaction(s, nullptr, &action);
    if (action.sa_handler != SIG_DFL || (action.sa_flags & SA_SIGINFO)) return check;
    ++check;
  }
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  for (const int s : kSignals) {
    if (sigismember(&mask, s) == 1) return check;
    ++check;
  }
  return 0;
}

// Runs childStatus in a child process and returns its exit status, or -1 when it did not exit.
int runInChild(const char* term, bool startsExpected) {
  int master = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return -1;
  if (pid == 0) _exit(childStatus(term, startsExpected));
  // Take what curses writes, so that it never waits for the terminal.
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    if (::read(master, buf, sizeof buf) <= 0) break;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ::close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalSignals, TheProcessHasItsOwnActionsBackAfterTheHost) {
  EXPECT_EQ(runInChild("xterm-256color", true), 0);
}

TEST(TerminalSignals, AFailedStartLeavesTheProcessItsOwnActions) {
  EXPECT_EQ(runInChild("orvenka-no-such-terminal", false), 0);
}

}  // namespace
