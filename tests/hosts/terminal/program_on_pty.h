// Test support: the program as the child on a pseudo terminal, read as an emulator would.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace terminal_testing {

// The program (or the copy at `program`) on a pseudo terminal of `columns` x `rows`, as a
// terminal emulator would run it, with the converter `converter` ("none" unless given) and
// TERM `term`, and the options `more` after them; `environment` holds NAME=value settings made
// for it (COLORTERM is unset unless one of them sets it).
class ProgramOnPty {
 public:
  ProgramOnPty(int columns, int rows, const char* program = ORVENKA_BINARY,
               const char* converter = "none", const char* term = "xterm-256color",
               std::vector<std::string> more = {}, std::vector<std::string> environment = {}) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", term, 1);
      unsetenv("TMUX");
      unsetenv("STY");
      unsetenv("ORVENKA_GRAPHICS");
      unsetenv("COLORTERM");
      for (std::string& setting : environment)
        putenv(setting.data());
      std::vector<char*> argv = {const_cast<char*>(program), const_cast<char*>("--converter"),
                                 const_cast<char*>(converter)};
      for (std::string& option : more)
        argv.push_back(option.data());
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(127);
    }
  }
  ~ProgramOnPty() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads until the output holds `text` from byte `from` on (true) or `seconds` pass.
  bool readUntil(const std::string& text, std::size_t from = 0, int seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Alt-X, and the exit status.
  int quit() {
    (void)!::write(master_, "\033x", 2);
    readUntil("\033[?1049l");  // the main screen is back
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }
  void signal(int number) { ::kill(pid_, number); }
  // Waits for the end; the exit status (-1: ended by a signal).
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

}  // namespace terminal_testing
