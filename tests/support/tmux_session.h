// A tmux server of the test's own with one 80 x 25 pane running a shell: the real terminal
// emulator in which tests run the terminal host, type keys and read the screen.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testing_support {

bool haveTmux();

// The first 25 lines of `text`, trailing blanks removed, each ending in a line end.
std::string trimmedScreen(const std::string& text);

// The server's socket is in a fresh folder of its own. The end of its scope (a failed
// assertion too) stops the server and removes the socket and the folder: a server that is
// killed leaves its socket behind.
class Tmux {
 public:
  Tmux();   // a server with one session "t"
  ~Tmux();  // kills the server, removes its folder
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  const std::filesystem::path& socket() const { return socket_; }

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
  std::filesystem::path folder_;
  std::filesystem::path socket_;
};

}  // namespace testing_support
