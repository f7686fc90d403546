// The tests' own tmux server.
#include "support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "hosts/terminal/command_output.h"
#include "support/program_run.h"

namespace testing_support {

using terminal_testing::commandOutput;

// Drives a private tmux server through shell command lines: tmux() runs one command and returns
// its printed text, and the other members build on it. The constructor starts the session, keys()
// and type() feed the pane, and waitFor() polls pane() because typed input reaches the screen with
// a delay.
bool haveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

std::string trimmedScreen(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::string out;
  int lines = 0;
  while (std::getline(in, line) && lines < 25) {
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    out += line;
    out += '\n';
    ++lines;
  }
  return out;
}

Tmux::Tmux() {
  std::string folder =
      (std::filesystem::temp_directory_path() / "orvenka-tmux-socket-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the string's own buffer. On failure folder_ stays empty,
  // and the destructor then removes nothing.
  if (::mkdtemp(folder.data()) == nullptr) return;  // no folder: every command fails
  folder_ = folder;
  socket_ = folder_ / "server";
  tmux("new-session -d -x 80 -y 25 -s t \"env PS1='$ ' sh\"");
}

Tmux::~Tmux() {
  tmux("kill-server 2>/dev/null");
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::string Tmux::tmux(const std::string& args) {
  return commandOutput("LC_ALL=C.UTF-8 tmux -u -S '" + socket_.string() + "' -f /dev/null " + args);
}

void Tmux::keys(const std::string& keys) {
  tmux("send-keys -t t " + keys);
}

void Tmux::type(const std::string& text) {
  tmux("send-keys -t t -l \"" + text + "\"");
}

std::string Tmux::pane() {
  return trimmedScreen(tmux("capture-pane -p -t t"));
}

std::string Tmux::format(const std::string& f) {
  std::string s = tmux("display -p -t t '" + f + "'");
  while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
    s.pop_back();
  return s;
}

std::string Tmux::waitFor(const std::string& expected, bool contains) {
  std::string shown;
  // 200 looks with 25 ms pauses give the pane at least 5 seconds. After that the last screen is
  // returned, so the caller must still compare it.
  for (int i = 0; i < 200; ++i) {
    shown = pane();
    if (contains ? shown.find(expected) != std::string::npos : shown == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return shown;
}

pid_t Tmux::programPid() {
  const std::string shell = format("#{pane_pid}");
  const std::string children = readFile("/proc/" + shell + "/task/" + shell + "/children");
  // The file lists process ids separated by blanks; atol takes the first and gives 0 when the
  // shell has no child.
  return static_cast<pid_t>(std::atol(children.c_str()));
}

}  // namespace testing_support
