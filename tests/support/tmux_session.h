// A tmux server of the test's own with one 80 x 25 pane running a shell: the real terminal
// emulator in which tests run the terminal host, type keys and read the screen.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

bool haveTmux();

// The first 25 lines of `text`, trailing blanks removed, each ending in a line end.
std::string trimmedScreen(const std::string& text);

class Tmux {
 public:
  Tmux();   // a server on a socket named after the process, with one session "t"
  ~Tmux();  // kills the server
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs tmux with `args` on this server; its standard output.
  std::string tmux(const std::string& args);
  void keys(const std::string& keys);        // send-keys KEYS (tmux key names)
  void type(const std::string& text);        // the characters of `text` as they are
  std::string pane();                        // what the pane shows, as trimmedScreen
  std::string format(const std::string& f);  // display -p F, without its line end

  // Waits until the pane shows `expected` (or `contains` appears); returns what it shows.
  std::string waitFor(const std::string& expected, bool contains = false);

  // The program running in the pane (the shell's child).
  pid_t programPid();

 private:
  std::string socket_;
};

}  // namespace testing_support
