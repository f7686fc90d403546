// Whether curses knows the terminal: its description looked up without starting a session.
#pragma once

namespace hosts {

// Whether the terminal type of $TERM has a description curses can work with (one that is not
// unknown, generic or hard copy), looked up for the terminal on `fd`. Nothing is sent to it.
bool terminalDescribed(int fd);

}  // namespace hosts
