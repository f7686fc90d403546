// Asking the terminal what it draws: the replies to DA1 and the kitty query decoded, with and
// without sixel and kitty, with keys typed in between and with no reply at all; the query on a
// pseudo terminal; and the choice of presenter that follows from the answer.
#include "hosts/terminal/terminal_query.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "hosts/terminal/surface_presenter.h"

namespace {

using hosts::TerminalReply;

TEST(TerminalQuery, RepliesAreDecodedAndTheRestIsKeptInOrder) {
  struct Case {
    const char* what;
    std::string input;
    TerminalReply reply;
    std::string rest;
  };
  const Case cases[] = {
      {"xterm without sixel", "\033[?64;1;2;6;9;15;16;17;18;21;22;28c", {true, false, false}, ""},
      {"xterm -ti vt340", "\033[?63;1;2;4;6;9;15;22c", {true, true, false}, ""},
      {"kitty", "\033_Gi=31;OK\033\\\033[?62;c", {true, false, true}, ""},
      {"kitty and sixel", "\033_Gi=31;OK\033\\\033[?62;4;22c", {true, true, true}, ""},
      {"kitty query refused",
       "\033_Gi=31;EINVAL:bad format\033\\\033[?62;22c",
       {true, false, false},
       ""},
      {"a VT132 (class 4 is no sixel)", "\033[?4;2c", {true, false, false}, ""},
      {"VT100", "\033[?1;2c", {true, false, false}, ""},
      {"keys typed around the replies",
       "a\033_Gi=31;OK\033\\b\033[?62;4cc",
       {true, true, true},
       "abc"},
      {"no reply (timeout)", "", {false, false, false}, ""},
      {"only keys, no reply", "x\033x", {false, false, false}, "x\033x"},
      {"a reply cut short", "\033[?62;4", {false, false, false}, "\033[?62;4"},
      {"a cursor key is no reply", "\033[A", {false, false, false}, "\033[A"},
      {"the cell size",
       "\033[6;20;10t\033[4;500;800t\033[8;25;80t\033[?63;4c",
       {true, true, false, 10, 20},
       ""},
      {"the text area over its cells",
       "\033[4;500;800t\033[8;25;80t\033[?63;4c",
       {true, true, false, 10, 20},
       ""},
      {"the text area without its cells", "\033[4;500;800t\033[?63;4c", {true, true, false}, ""},
      {"a key between the sizes", "\033[6;20;10tk\033[?62c", {true, false, false, 10, 20}, "k"},
      {"no size of 0 cells", "\033[4;500;800t\033[8;0;0t\033[?62c", {true, false, false}, ""},
      {"a function key is no size", "\033[15~", {false, false, false}, "\033[15~"},
      {"xterm -ti vt340's sixel limit",
       "\033[6;13;6t\033[?2;0;1000;1000S\033[?63;1;2;4;6;9;15;22c",
       {true, true, false, 6, 13, 1000, 1000},
       ""},
      {"a sixel limit refused (status 3)", "\033[?2;3;0;0S\033[?63;4c", {true, true, false}, ""},
      {"a sixel limit beyond any terminal",
       "\033[?2;0;99999;99999S\033[?63;4c",
       {true, true, false},
       ""},
      {"kitty's name and version",
       "\033_Gi=31;OK\033\\\033P>|kitty(0.26.5)\033\\\033[?62;c",
       {true, false, true, 0, 0, 0, 0, true},
       ""},
      {"another terminal's name", "\033P>|XTerm(379)\033\\\033[?63;4c", {true, true, false}, ""},
  };
  for (const Case& c : cases) {
    std::string rest;
    EXPECT_EQ(hosts::decodeTerminalReply(c.input, rest), c.reply) << c.what;
    EXPECT_EQ(rest, c.rest) << c.what;
  }
}

// A pseudo terminal in raw mode: the program's side and the terminal's side.
struct PseudoTerminal {
  // -1 marks an end that was never opened; the destructor skips it, and the tests check master
  // before using the pair.
  int master = -1;
  int slave = -1;
  PseudoTerminal() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios modes{};
    tcgetattr(slave, &modes);
    // Raw mode turns off echo and line buffering: a reply has no newline, so a line-buffered slave
    // would hold it back, and echo would send it to the master again.
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
  }
  ~PseudoTerminal() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  // What the program wrote, as the terminal reads it.
  std::string readQuery() {
    std::string bytes;
    // One read may return only part of the query, so bytes are gathered until its full length is
    // there. The 2000 ms limit applies to each wait, and a timeout returns what has come so far.
    while (bytes.size() < hosts::kGraphicsQuery.size()) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char buffer[256];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
};

TEST(TerminalQuery, ATerminalThatAnswersIsReadUntilDa1AndOneThatDoesNotTimesOut) {
  {
    PseudoTerminal t;
    ASSERT_GE(t.master, 0);
    // queryTerminal blocks this thread until it returns, so the terminal's side answers from
    // another. It answers only a query that matches byte for byte; any other leaves the call
    // without a reply and fails the checks below.
    std::thread terminal([&t] {
      if (t.readQuery() == hosts::kGraphicsQuery) {
        // The q stands for a key typed before the reply arrives and must come back in rest.
        // Attribute 4 after class 63 means sixel.
        const std::string reply = "q\033[?63;1;4c";
        (void)!::write(t.master, reply.data(), reply.size());
      }
    });
    std::string rest;
    const TerminalReply reply = hosts::queryTerminal(t.slave, t.slave, 5000, rest);
    // The thread uses t by reference, so it has to end before t is destroyed at the end of the
    // block.
    terminal.join();
    EXPECT_EQ(reply, (TerminalReply{true, true, false}));
    EXPECT_EQ(rest, "q");
  }
  {
    PseudoTerminal t;
    ASSERT_GE(t.master, 0);
    std::string rest;
    // Nobody answers here, so the 50 ms run out and the reply keeps its default values.
    const TerminalReply reply = hosts::queryTerminal(t.slave, t.slave, 50, rest);
    EXPECT_EQ(reply, TerminalReply{});
    // The pseudo terminal still holds the bytes written during the call, so the query can be read
    // afterwards.
    EXPECT_EQ(t.readQuery(), hosts::kGraphicsQuery);
  }
}

TEST(SurfaceChoice, ImagesOnlyWhereTheTerminalShowsThemAndARefusalWhereItCannot) {
  using hosts::CellSymbols;
  using hosts::GraphicsChoice;
  using hosts::SurfaceKind;
  using hosts::TerminalDescription;
  const TerminalReply none{};
  const TerminalReply sixel{true, true, false};
  const TerminalReply kitty{true, false, true};
  const TerminalReply neither{true, false, false};
  const auto terminal = [](TerminalReply reply, bool multiplexer = false, bool console = false,
                           bool listedKitty = false, bool listedSixel = false) {
    TerminalDescription d;
    d.reply = reply;
    d.multiplexer = multiplexer;
    d.linuxConsole = console;
    d.listedKitty = listedKitty;
    d.listedSixel = listedSixel;
    return d;
  };
  struct Case {
    const char* what;
    GraphicsChoice choice;
    TerminalDescription terminal;
    hosts::SurfaceChoice expected;
  };
  const Case cases[] = {
      {"sixel answered", GraphicsChoice::Auto, terminal(sixel), {SurfaceKind::Sixels}},
      {"kitty answered", GraphicsChoice::Auto, terminal(kitty), {SurfaceKind::Kitty}},
      {"neither answered", GraphicsChoice::Auto, terminal(neither), {SurfaceKind::Cells}},
      {"the database, no answer",
       GraphicsChoice::Auto,
       terminal(none, false, false, true),
       {SurfaceKind::Kitty}},
      {"an answer overrules the database",
       GraphicsChoice::Auto,
       terminal(neither, false, false, true),
       {SurfaceKind::Cells}},
      {"inside tmux",
       GraphicsChoice::Auto,
       terminal(sixel, true, false, false, true),
       {SurfaceKind::Cells}},
      {"the kernel's console",
       GraphicsChoice::Auto,
       terminal(sixel, false, true),
       {SurfaceKind::Cells, CellSymbols::HalfBlocks}},
      {"sixel asked for, answered", GraphicsChoice::Sixel, terminal(sixel), {SurfaceKind::Sixels}},
      {"sixel asked for, no answer", GraphicsChoice::Sixel, terminal(none), {SurfaceKind::Sixels}},
      {"sixel asked for, answered without",
       GraphicsChoice::Sixel,
       terminal(kitty),
       {SurfaceKind::Cells, CellSymbols::Braille, true}},
      {"kitty asked for, answered without",
       GraphicsChoice::Kitty,
       terminal(neither),
       {SurfaceKind::Cells, CellSymbols::Braille, true}},
      {"sixel asked for inside tmux",
       GraphicsChoice::Sixel,
       terminal(none, true),
       {SurfaceKind::Cells, CellSymbols::Braille, true}},
      {"kitty asked for on the kernel's console",
       GraphicsChoice::Kitty,
       terminal(none, false, true),
       {SurfaceKind::Cells, CellSymbols::HalfBlocks, true}},
      {"cells asked for", GraphicsChoice::Cells, terminal(kitty), {SurfaceKind::Cells}},
      {"blocks asked for",
       GraphicsChoice::Blocks,
       terminal(kitty),
       {SurfaceKind::Cells, CellSymbols::HalfBlocks}},
  };
  for (const Case& c : cases) {
    const hosts::SurfaceChoice got = hosts::chooseSurface(c.choice, c.terminal);
    EXPECT_EQ(got, c.expected) << c.what;
    if (got.refused) {
      const std::string line = hosts::refusalOf(c.choice, c.terminal);
      EXPECT_EQ(line.find('\n'), std::string::npos) << c.what;
      EXPECT_NE(line.find(std::string("--graphics ") +
                          std::string(hosts::graphicsModeRow(c.choice).name)),
                std::string::npos)
          << c.what << ": " << line;
    }
  }
  EXPECT_NE(hosts::refusalOf(GraphicsChoice::Sixel, terminal(none, true)).find("tmux"),
            std::string::npos);
  EXPECT_TRUE(hosts::shouldQueryTerminal(GraphicsChoice::Auto, terminal(none)));
  EXPECT_FALSE(hosts::shouldQueryTerminal(GraphicsChoice::Auto, terminal(none, true)));
  EXPECT_FALSE(hosts::shouldQueryTerminal(GraphicsChoice::Cells, terminal(none)));
  EXPECT_TRUE(hosts::shouldQueryTerminal(GraphicsChoice::Sixel, terminal(none)));
  EXPECT_TRUE(hosts::shouldQueryTerminal(GraphicsChoice::Kitty, terminal(none)));
  EXPECT_FALSE(hosts::shouldQueryTerminal(GraphicsChoice::Kitty, terminal(none, true)));
  EXPECT_FALSE(hosts::shouldQueryTerminal(GraphicsChoice::Blocks, terminal(none)));
}

}  // namespace
