// The terminal's description looked up in terminfo, apart from the curses session (term.h names
// its capabilities as macros, which the session's own files do not want).
#include "hosts/terminal/terminal_description.h"

#include <curses.h>
#include <term.h>

namespace hosts {

bool terminalDescribed(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace hosts
