// The text screen on a terminal: the bytes curses writes for a change, control codes as their
// glyphs, and DOS colours as the terminal's colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/terminal/curses_screen.h"
#include "hosts/terminal/recorded_terminal.h"
#include "hosts/terminal/text_presenter.h"
#include "platform/cp437.h"
#include "platform/monitor_image.h"
#include "platform/text_screen.h"

// ncurses keeps the index of its colour pairs in a tsearch tree that delscreen does not free;
// each session of these tests would report it as a leak under LeakSanitizer.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:tsearch\n";
}

namespace {

using terminal_testing::RecordedTerminal;
using terminal_testing::split;
using terminal_testing::SplitOutput;

std::string utf8Of(std::string_view cp437) {
  std::string s;
  for (const char c : cp437) {
    char buf[4];
    s.append(buf,
             platform::encodeUtf8(platform::cp437ToUnicode(static_cast<unsigned char>(c)), buf));
  }
  return s;
}

void drawAndUpdate(RecordedTerminal& t, const platform::TextScreen& screen) {
  hosts::drawTextScreen(t.screen(), screen);
  ASSERT_TRUE(t.screen().update());
}

// The VGA colours' xterm indices are the compiler's: black, the cube's corners and its
// nearest levels (0x55 and 0xAA fall on 95 and 175), the greys.
static_assert(hosts::kVgaXterm256[0] == 16);
static_assert(hosts::kVgaXterm256[15] == 231);
static_assert(hosts::kVgaXterm256[4] == 124);   // 0xAA0000: red level 3 of the cube
static_assert(hosts::kVgaXterm256[8] == 240);   // 0x555555: grey 88 of the ramp
static_assert(hosts::kVgaXterm256[14] == 227);  // 0xFFFF55

TEST(TextRenderer, AChangeSendsOnlyTheChangedCells) {
  RecordedTerminal t("xterm-256color");
  ASSERT_TRUE(t.screen().started());
  platform::TextScreen screen;
  screen.setForeground(10);
  screen.setBackground(5);
  screen.clear();
  screen.write("Orvenka V1.003");
  drawAndUpdate(t, screen);
  const std::string first = t.take();
  EXPECT_NE(split(first).text.find("Orvenka V1.003"), std::string::npos);

  // Nothing changed: nothing is sent.
  drawAndUpdate(t, screen);
  EXPECT_EQ(t.take(), "");

  screen.gotoXY(30, 12);
  screen.setForeground(14);
  screen.write("Xyz12");
  drawAndUpdate(t, screen);
  const std::string second = t.take();
  EXPECT_EQ(split(second).text, "Xyz12");
  EXPECT_LT(second.size(), 64u);
}

TEST(TextRenderer, ThePresenterPlacesOnlyTheCellsThatChangedSinceItsLastFrame) {
  RecordedTerminal t("xterm-256color");
  ASSERT_TRUE(t.screen().started());
  platform::TextScreen screen;
  hosts::TextPresenter presenter;
  EXPECT_EQ(presenter.draw(t.screen(), screen), 2000);
  ASSERT_TRUE(t.screen().update());
  t.take();
  EXPECT_EQ(presenter.draw(t.screen(), screen), 0);
  // A reading rewritten with the same digits but one: one cell.
  screen.gotoXY(20, 9);
  screen.write("1.234 V");
  EXPECT_EQ(presenter.draw(t.screen(), screen), 6);  // the blank was one already
  screen.gotoXY(20, 9);
  screen.write("1.235 V");
  EXPECT_EQ(presenter.draw(t.screen(), screen), 1);
  ASSERT_TRUE(t.screen().update());
  EXPECT_NE(split(t.take()).text.find("1.235 V"), std::string::npos);
  // A scroll moves every row: the rows that differ are placed again, the blank ones not.
  screen.gotoXY(1, 25);
  screen.lineEnd();
  EXPECT_EQ(presenter.draw(t.screen(), screen), 12);  // row 8 now shows it, row 9 is blank
  // After forget() (a new size, the surface in between) everything again.
  presenter.forget();
  t.screen().invalidate();
  EXPECT_EQ(presenter.draw(t.screen(), screen), 2000);
  ASSERT_TRUE(t.screen().update());
  EXPECT_NE(split(t.take()).text.find("1.235 V"), std::string::npos);
}

TEST(TextRenderer, ControlCodesReachTheTerminalAsTheirGlyphs) {
  RecordedTerminal t("xterm-256color");
  ASSERT_TRUE(t.screen().started());
  platform::TextScreen screen;
  drawAndUpdate(t, screen);
  t.take();

  // A setting typed with an escape character, and every other code the console stores.
  std::string codes = "\x1b[2J\x1b]0;title\a";
  codes.erase(codes.size() - 1);  // the bell rings, it is not stored
  for (int c = 1; c < 32; ++c) {
    if (c != 7 && c != 8 && c != 10 && c != 13) codes += static_cast<char>(c);
  }
  codes += '\x7f';
  for (int c = 0x80; c < 0x100; ++c)
    codes += static_cast<char>(c);
  screen.gotoXY(1, 3);
  screen.write(codes);
  drawAndUpdate(t, screen);
  const std::string bytes = t.take();
  const SplitOutput out = split(bytes);
  EXPECT_EQ(out.stray, "");
  EXPECT_NE(out.text.find(utf8Of(codes.substr(0, 80))), std::string::npos);
  EXPECT_NE(out.text.find(utf8Of(codes.substr(80, 80))), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b]0;"), std::string::npos);
  // No C1 control either: every character shown is a printable one.
  std::size_t pos = 0;
  while (pos < out.text.size()) {
    const char32_t c = platform::decodeUtf8(out.text, pos);
    EXPECT_FALSE(c >= 0x80 && c < 0xA0) << static_cast<unsigned>(c);
    EXPECT_NE(c, 0xFFFDu);
  }
}

struct ColourCase {
  const char* term;
  hosts::ColourDepth depth;
  int foreground;
  int background;
  const char* expected;  // the colour sequences of that cell
};

TEST(TextRenderer, DosColoursBecomeTheTerminalsColours) {
  using hosts::ColourDepth;
  const ColourCase cases[] = {
      // DOS 1 is blue, 4 red: curses and ANSI number them the other way round. (rxvt-unicode
      // has 88 colours: the terminal's own 16 are used.)
      {"rxvt-unicode", ColourDepth::Sixteen, 1, 0, "\x1b[38;5;4m"},
      {"rxvt-unicode", ColourDepth::Sixteen, 4, 0, "\x1b[38;5;1m"},
      {"rxvt-unicode", ColourDepth::Sixteen, 12, 5, "\x1b[38;5;9m"},
      {"rxvt-unicode", ColourDepth::Sixteen, 10, 5, "\x1b[48;5;5m"},
      // 8 colours: a bright foreground is bold on the base colour.
      {"xterm", ColourDepth::Eight, 10, 5, "\x1b[0;1m"},
      {"xterm", ColourDepth::Eight, 10, 5, "\x1b[32m"},
      {"xterm", ColourDepth::Eight, 6, 1, "\x1b[44m"},
      // 256 colours: the VGA colours exactly as the cube has them (AA5500 is 130).
      {"xterm-256color", ColourDepth::Palette256, 6, 0, "\x1b[38;5;130m"},
      {"xterm-256color", ColourDepth::Palette256, 15, 1, "\x1b[48;5;19m"},
  };
  for (const ColourCase& c : cases) {
    RecordedTerminal t(c.term);
    ASSERT_TRUE(t.screen().started()) << c.term;
    EXPECT_EQ(t.screen().depth(), c.depth) << c.term;
    platform::TextScreen screen;
    drawAndUpdate(t, screen);
    t.take();
    screen.gotoXY(40, 10);
    screen.setForeground(c.foreground);
    screen.setBackground(c.background);
    screen.write("#");
    drawAndUpdate(t, screen);
    const std::string bytes = t.take();
    EXPECT_NE(bytes.find(c.expected), std::string::npos)
        << c.term << " " << c.foreground << "/" << c.background << ": "
        << testing::PrintToString(bytes);
  }
}

// The colours a terminal of 8 colours shows a character in: the ANSI numbers of the last SGR
// before it (39 and 49, the defaults, as pair 0's white on black), -1 where none came.
struct ShownColours {
  int foreground = -1;
  int background = -1;
};
ShownColours coloursOfFirst(const std::string& bytes, char c) {
  ShownColours now{7, 0};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == c) return now;
    if (bytes.compare(i, 2, "\x1b[") != 0) continue;
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E))
      ++end;
    if (end >= bytes.size()) break;
    if (bytes[end] == 'm') {
      std::string params = bytes.substr(i + 2, end - i - 2);
      if (params.empty()) params = "0";
      std::size_t at = 0;
      while (at <= params.size()) {
        std::size_t semicolon = params.find(';', at);
        if (semicolon == std::string::npos) semicolon = params.size();
        const int p = std::atoi(params.substr(at, semicolon - at).c_str());
        if (p == 0) now = {7, 0};
        if (p >= 30 && p <= 37) now.foreground = p - 30;
        if (p == 39) now.foreground = 7;
        if (p >= 40 && p <= 47) now.background = p - 40;
        if (p == 49) now.background = 0;
        at = semicolon + 1;
      }
    }
    i = end;
  }
  return {};
}

// On 8 colours every text stays readable: no two different DOS colours of a cell fold into one
// terminal colour (grey on white, the diagram's menu bar, took #E5E5E5 on #E5E5E5).
TEST(TextRenderer, EightColoursKeepEveryTextReadable) {
  for (int background = 0; background < 16; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      if (foreground == background) continue;
      RecordedTerminal t("xterm");
      ASSERT_EQ(t.screen().depth(), hosts::ColourDepth::Eight);
      ASSERT_TRUE(t.screen().update());
      t.take();
      t.screen().put(3, 3, U'#', foreground, background);
      ASSERT_TRUE(t.screen().update());
      const ShownColours shown = coloursOfFirst(t.take(), '#');
      ASSERT_GE(shown.foreground, 0);
      EXPECT_NE(shown.foreground, shown.background) << "DOS " << foreground << " on " << background;
    }
  }
}

// A terminal of 24-bit colour as far as the cells go: cursor moves, SGR 0, 38;2 and 48;2, and
// UTF-8 characters; other sequences (modes, the alternate screen) change no cell.
struct DirectTerminal {
  struct Cell {
    char32_t c = U' ';
    std::uint32_t foreground = 0xAAAAAA;
    std::uint32_t background = 0;
  };
  std::vector<Cell> cells = std::vector<Cell>(25 * 80);
  int row = 0;
  int column = 0;
  std::uint32_t foreground = 0xAAAAAA;
  std::uint32_t background = 0;
  int paletteColours = 0;  // SGR 38;5 or 48;5 seen

  void play(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E))
          ++end;
        const std::string params = bytes.substr(i + 2, end - i - 2);
        std::vector<int> p;
        std::stringstream in(params);
        for (std::string part; std::getline(in, part, ';');)
          p.push_back(std::atoi(part.c_str()));
        if (bytes[end] == 'H' && p.size() == 2) {
          row = p[0] - 1;
          column = p[1] - 1;
        } else if (bytes[end] == 'm' && (params.empty() || params[0] != '?')) {
          for (std::size_t k = 0; k < p.size(); ++k) {
            if (p[k] == 0) {
              foreground = 0xAAAAAA;
              background = 0;
            } else if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size() && p[k + 1] == 5) {
              ++paletteColours;
              k += 2;
            } else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
              const auto rgb =
                  static_cast<std::uint32_t>((p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4]);
              (p[k] == 38 ? foreground : background) = rgb;
              k += 4;
            }
          }
        }
        i = end + 1;
      } else if (b == 0x1B) {
        i += 2;
      } else if (b < 0x20) {
        ++i;
      } else {
        char32_t c = 0;
        int length = 1;
        if (b >= 0xF0) {
          length = 4;
          c = b & 7;
        } else if (b >= 0xE0) {
          length = 3;
          c = b & 15;
        } else if (b >= 0xC0) {
          length = 2;
          c = b & 31;
        } else {
          c = b;
        }
        for (int k = 1; k < length; ++k)
          c = (c << 6) | (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 63);
        if (row >= 0 && row < 25 && column >= 0 && column < 80)
          cells[static_cast<std::size_t>(row * 80 + column)] = {c, foreground, background};
        ++column;
        i += static_cast<std::size_t>(length);
      }
    }
  }
};

// Where the terminal says it has 24-bit colour, every cell shows the VGA colours exactly
// (#AA00AA, not the 256-colour map's #AF00AF), and later frames send only what changed.
TEST(TextRenderer, DirectColourShowsEveryVgaColourExactly) {
  RecordedTerminal t("xterm-256color", true);
  ASSERT_EQ(t.screen().depth(), hosts::ColourDepth::Direct);
  platform::TextScreen screen;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      screen.gotoXY(1 + foreground * 3, 2 + background);
      screen.setForeground(foreground);
      screen.setBackground(background);
      screen.write("\xDB#");  // a full block and a character
    }
  }
  DirectTerminal terminal;
  const auto expectSame = [&](const char* what) {
    int wrong = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const platform::TextCell& cell = screen.cell(column, row);
        const DirectTerminal::Cell& shown =
            terminal.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
        const bool same = shown.c == platform::cp437ToUnicode(cell.code) &&
                          shown.foreground == platform::kVgaPalette[cell.foreground & 15] &&
                          shown.background == platform::kVgaPalette[cell.background & 15];
        if (!same && ++wrong <= 3)
          ADD_FAILURE() << what << ": cell " << column << "," << row << " shows "
                        << static_cast<unsigned>(shown.c) << " in " << std::hex << shown.foreground
                        << " on " << shown.background;
      }
    }
    EXPECT_EQ(wrong, 0) << what;
  };
  drawAndUpdate(t, screen);
  const std::string first = t.take();
  terminal.play(first);
  EXPECT_EQ(terminal.paletteColours, 0);
  EXPECT_NE(first.find("38;2;170;0;170"), std::string::npos);  // magenta, exactly
  expectSame("the first frame");
  screen.gotoXY(70, 20);
  screen.setForeground(14);
  screen.setBackground(1);
  screen.write("Akku");
  drawAndUpdate(t, screen);
  const std::string update = t.take();
  EXPECT_LT(update.size(), first.size() / 10);
  terminal.play(update);
  expectSame("a later frame");
}

// A terminal description of the test's own, compiled with ncurses' tic into a folder that
// $TERMINFO names while it lives (curses still finds the system's descriptions after it):
// xterm with 16 colours and no more than 256 colour pairs.
class SixteenColoursIn256Pairs {
 public:
  static constexpr const char* kName = "orvenka-16color";
  SixteenColoursIn256Pairs() {
    char folder[] = "/tmp/orvenka-terminfo-XXXXXX";
    if (!mkdtemp(folder)) return;
    dir_ = folder;
    const std::string source = dir_ + "/entry.src";
    std::FILE* f = std::fopen(source.c_str(), "w");
    if (!f) return;
    std::fputs(
        "orvenka-16color|16 colours in 256 pairs,\n"
        "\tcolors#16, pairs#256,\n"
        "\tsetab=\\E[%?%p1%{8}%<%t%p1%{40}%+%e%p1%{92}%+%;%dm,\n"
        "\tsetaf=\\E[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm,\n"
        "\tuse=xterm,\n",
        f);
    std::fclose(f);
    const std::string tic = "tic -o '" + dir_ + "' '" + source + "' >/dev/null 2>&1";
    compiled_ = std::system(tic.c_str()) == 0;
    if (const char* before = std::getenv("TERMINFO")) before_ = before;
    setenv("TERMINFO", dir_.c_str(), 1);
  }
  ~SixteenColoursIn256Pairs() {
    if (before_) {
      setenv("TERMINFO", before_->c_str(), 1);
    } else {
      unsetenv("TERMINFO");
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool compiled() const { return compiled_; }

 private:
  std::string dir_;
  std::optional<std::string> before_;
  bool compiled_ = false;
};

// The colours a terminal shows text in, followed through the SGR sequences it is sent.
struct SgrState {
  int foreground = -1;  // ANSI number 0-15, -1 the terminal's default
  int background = -1;
  bool bold = false;
};

// The state in which the last '#' of `bytes` is shown, starting from `state`, which ends as
// the state after all of `bytes`.
SgrState stateAtLastMark(const std::string& bytes, SgrState& state) {
  SgrState atMark = state;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '#') atMark = state;
    if (bytes[i] != '\x1b' || i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ++i;
      continue;
    }
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E))
      ++end;
    if (end < bytes.size() && bytes[end] == 'm') {
      std::vector<int> params;
      std::istringstream in(bytes.substr(i + 2, end - i - 2));
      std::string p;
      while (std::getline(in, p, ';'))
        params.push_back(p.empty() ? 0 : std::stoi(p));
      if (params.empty()) params.push_back(0);
      for (const int v : params) {
        if (v == 0) state = SgrState{};
        if (v == 1) state.bold = true;
        if (v >= 30 && v <= 37) state.foreground = v - 30;
        if (v >= 90 && v <= 97) state.foreground = v - 90 + 8;
        if (v == 39) state.foreground = -1;
        if (v >= 40 && v <= 47) state.background = v - 40;
        if (v >= 100 && v <= 107) state.background = v - 100 + 8;
        if (v == 49) state.background = -1;
      }
    }
    i = end + 1;
  }
  return atMark;
}

TEST(TextRenderer, SixteenColoursNeedNoMoreThan256Pairs) {
  const SixteenColoursIn256Pairs entry;
  ASSERT_TRUE(entry.compiled()) << "tic (ncurses-bin) could not compile the test's terminal";
  RecordedTerminal t(SixteenColoursIn256Pairs::kName);
  ASSERT_TRUE(t.screen().started());
  EXPECT_EQ(t.screen().depth(), hosts::ColourDepth::Sixteen);
  // DOS numbers blue as bit 0 and red as bit 2, ANSI the other way round.
  constexpr int kAnsiOfDos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  SgrState state;
  stateAtLastMark(t.take(), state);
  // Every combination of the 16 colours, white on black (the PC's default) among them.
  for (int background = 0; background < 16; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      t.screen().put(9, 39, U'#', foreground, background);
      ASSERT_TRUE(t.screen().update());
      const SgrState shown = stateAtLastMark(t.take(), state);
      EXPECT_EQ(shown.foreground, kAnsiOfDos[foreground]) << foreground << " on " << background;
      EXPECT_EQ(shown.background, kAnsiOfDos[background]) << foreground << " on " << background;
      EXPECT_FALSE(shown.bold) << foreground << " on " << background;
    }
  }
}

TEST(TextRenderer, AWriteThatDoesNotReachTheTerminalIsReported) {
  // A pseudo-terminal whose other end has gone: writes fail with EIO, which curses itself
  // would swallow.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::FILE* pty = std::fopen(ptsname(master), "r+");
  ASSERT_NE(pty, nullptr);
  hosts::useUtf8Locale();
  {
    hosts::CursesScreen out(pty, pty, "xterm-256color");
    ASSERT_TRUE(out.started());
    out.resize(25, 80);
    platform::TextScreen screen;
    screen.write("erste Zeile");
    hosts::drawTextScreen(out, screen);
    EXPECT_TRUE(out.update());
    ::close(master);
    screen.write(" und mehr");
    hosts::drawTextScreen(out, screen);
    EXPECT_FALSE(out.update());
    EXPECT_FALSE(out.writeRaw("x", 1));
  }
  std::fclose(pty);
}

}  // namespace
