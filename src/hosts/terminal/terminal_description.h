// What is known of the terminal, in one record: filled once when the host starts (terminfo, the
// environment, the kernel) and completed by the terminal's own answers to the graphics query;
// the curses session and every presenter read it.
#pragma once

#include <string>

#include "hosts/terminal/terminal_query.h"

namespace hosts {

// One terminal cell in pixels; 0 where unknown.
struct CellPixels {
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(const CellPixels&, const CellPixels&) = default;
};

struct TerminalDescription {
  // $TERM's terminfo entry.
  std::string type;               // $TERM as it was
  bool described = false;         // terminfo knows it, and it is no generic or hard-copy type
  bool cursorAddressing = false;  // cup: a cell can be written anywhere (a screen is possible)
  int colours = 0;                // terminfo's colors: 0 none, 8, 16, 256
  bool mouse = false;             // kmous: it can report the mouse (the viewer asks it only then)
  // The environment.
  bool directColour = false;  // 24-bit colour: COLORTERM truecolor or 24bit, terminfo RGB or Tc
  bool utf8 = true;           // the character type is UTF-8
  bool multiplexer = false;   // inside tmux or screen: images would land in the wrong place
  bool linuxConsole = false;  // the kernel's console: its fonts have the half blocks only
  bool listedKitty = false;   // $TERM names a terminal known to show kitty images
  bool listedSixel = false;   // ... sixels
  // The kernel: the size in cells, and in pixels where the terminal told it.
  int rows = 0;
  int columns = 0;
  CellPixels kernelCell;
  // The terminal's answers to the graphics query, asked once (when the diagram first opens,
  // or at the start for an image mode asked for by name).
  bool asked = false;
  TerminalReply reply;

  // The cell size the terminal answered, else the kernel's; 0 where neither says.
  CellPixels cell() const {
    if (reply.cellWidth > 0 && reply.cellHeight > 0) return {reply.cellWidth, reply.cellHeight};
    return kernelCell;
  }
  // Whether kitty images work: answered, else known by $TERM; never behind a multiplexer.
  bool kittyImages() const {
    return !multiplexer && !linuxConsole && (reply.answered ? reply.kitty : listedKitty);
  }
  bool sixelImages() const {
    return !multiplexer && !linuxConsole && (reply.answered ? reply.sixel : listedSixel);
  }
};

// The record of the terminal on `fd` ($TERM, $COLORTERM, $TMUX, $STY, the locale, the kernel's
// window size). Nothing is sent to the terminal.
TerminalDescription describeTerminal(int fd);

// Takes the kernel's window size of `fd` into `d` (after SIGWINCH); false where it has none.
bool takeWindowSize(int fd, TerminalDescription& d);

}  // namespace hosts
