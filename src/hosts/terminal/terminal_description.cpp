// The terminal's description from terminfo, the environment and the kernel, apart from the
// curses session (term.h names its capabilities as macros, which the session's own files do
// not want).
#include "hosts/terminal/terminal_description.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
// term.h names the capabilities as macros; this one is a field of the description.
#undef columns

#include <cstdlib>
#include <cstring>

#include "hosts/terminal/curses_screen.h"

namespace hosts {

namespace {

bool startsWith(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool hasString(const char* name) {
  char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

}  // namespace

bool takeWindowSize(int fd, TerminalDescription& d) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  d.rows = ws.ws_row;
  d.columns = ws.ws_col;
  d.kernelCell = {};
  if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0)
    d.kernelCell = {ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row};
  return true;
}

TerminalDescription describeTerminal(int fd) {
  TerminalDescription d;
  const char* term = std::getenv("TERM");
  d.type = term ? term : "";
  int error = 0;
  if (setupterm(nullptr, fd, &error) == OK) {
    d.described = true;
    d.cursorAddressing = hasString("cup");
    const int colours = tigetnum("colors");
    d.colours = colours > 0 ? colours : 0;
    d.mouse = hasString("kmous");
    d.directColour = tigetflag("RGB") == 1 || tigetflag("Tc") == 1;
    del_curterm(cur_term);
    cur_term = nullptr;
  }
  const char* colourTerm = std::getenv("COLORTERM");
  if (colourTerm &&
      (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0))
    d.directColour = true;
  d.multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr ||
                  startsWith(term, "screen") || startsWith(term, "tmux");
  d.linuxConsole = term && std::strcmp(term, "linux") == 0;
  // The user's own character type, which says what the terminal's font shows: the session
  // writes UTF-8 all the same (useUtf8Locale makes it so where it can).
  d.utf8 = userLocaleIsUtf8();
  // Terminals that show images and are known by their type alone.
  d.listedKitty = term && std::strcmp(term, "xterm-kitty") == 0;
  d.listedSixel =
      startsWith(term, "foot") || startsWith(term, "mlterm") || startsWith(term, "contour");
  takeWindowSize(fd, d);
  return d;
}

}  // namespace hosts
