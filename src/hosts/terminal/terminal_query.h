// Asking the terminal what it draws: the primary device attributes (DA1), kitty's graphics
// query and the size of its cells in pixels (XTWINOPS), and the decoding of the replies.
#pragma once

#include <string>
#include <string_view>

namespace hosts {

// The kitty graphics query (a 1 x 1 image that is checked, not stored), the cell size, the text
// area's size in pixels and in cells (XTWINOPS 16, 14, 18), the largest sixel image
// (XTSMGRAPHICS 2;1), the terminal's name and version (XTVERSION), and DA1 after them. Every
// terminal answers DA1, and answers in order, so the DA1 reply ends the wait: a kitty reply
// before it means kitty images work; a terminal without the others says nothing to those.
inline constexpr std::string_view kGraphicsQuery =
    "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\\033[16t\033[14t\033[18t\033[?2;1;0S\033[>q"
    "\033[c";

// A sixel limit beyond this is taken as no answer (it would only overflow the placement's sums).
inline constexpr int kLargestImagePixels = 32768;

struct TerminalReply {
  bool answered = false;  // the DA1 reply came
  bool sixel = false;     // DA1 lists attribute 4
  bool kitty = false;     // the kitty query was answered OK
  // One cell in pixels: from the cell size (16), else the text area (14) over its cells (18);
  // 0 where the terminal did not say.
  int cellWidth = 0;
  int cellHeight = 0;
  // The largest sixel image the terminal draws (XTSMGRAPHICS); 0 where it did not say.
  int sixelMaxWidth = 0;
  int sixelMaxHeight = 0;
  // XTVERSION names kitty, whose images take frame edits (the animation part of the protocol).
  bool kittyFrames = false;
  friend constexpr bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// Takes the replies out of `input`. `rest` gets every byte that is no part of them (keys typed
// meanwhile), in order.
TerminalReply decodeTerminalReply(std::string_view input, std::string& rest);

// Writes the query to `outFd` and reads `inFd` until the DA1 reply or `timeoutMs` passes; the
// bytes that are no part of the replies go to `rest`.
TerminalReply queryTerminal(int inFd, int outFd, int timeoutMs, std::string& rest);

}  // namespace hosts
