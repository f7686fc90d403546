// Asking the terminal what it draws: the primary device attributes (DA1), kitty's graphics
// query and the size of its cells in pixels (XTWINOPS), and the decoding of the replies.
#pragma once

#include <string>
#include <string_view>

namespace hosts {

// The kitty graphics query (a 1 x 1 image that is checked, not stored), the cell size, the text
// area's size in pixels and in cells (XTWINOPS 16, 14, 18), and DA1 after them. Every terminal
// answers DA1, and answers in order, so the DA1 reply ends the wait: a kitty reply before it
// means kitty images work; a terminal without XTWINOPS says nothing to those.
inline constexpr std::string_view kGraphicsQuery =
    "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\\033[16t\033[14t\033[18t\033[c";

struct TerminalReply {
  bool answered = false;  // the DA1 reply came
  bool sixel = false;     // DA1 lists attribute 4
  bool kitty = false;     // the kitty query was answered OK
  // One cell in pixels: from the cell size (16), else the text area (14) over its cells (18);
  // 0 where the terminal did not say.
  int cellWidth = 0;
  int cellHeight = 0;
  friend constexpr bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// Takes the replies out of `input`. `rest` gets every byte that is no part of them (keys typed
// meanwhile), in order.
TerminalReply decodeTerminalReply(std::string_view input, std::string& rest);

// Writes the query to `outFd` and reads `inFd` until the DA1 reply or `timeoutMs` passes; the
// bytes that are no part of the replies go to `rest`.
TerminalReply queryTerminal(int inFd, int outFd, int timeoutMs, std::string& rest);

}  // namespace hosts
