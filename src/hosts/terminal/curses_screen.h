// One curses session on a terminal: its modes, its colour pairs, cells in DOS colours, updates.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hosts/terminal/colours.h"

struct screen;  // curses' SCREEN, kept out of the other files

namespace hosts {

// xterm's metaSendsEscape (mode 1036): saved (XTSAVE) and set at the start, so that Alt-G comes
// as ESC g and not as the 8-bit meta byte, which a UTF-8 terminal encodes as a character (ç)
// no different from a typed one; put back (XTRESTORE) at the end. Terminals without the mode
// ignore both.
inline constexpr char kMetaSendsEscapeOn[] = "\033[?1036s\033[?1036h";
inline constexpr char kMetaSendsEscapeBack[] = "\033[?1036r";
// xterm's mouse reports: presses and releases (1000), motions with a button held (1002), in the
// SGR form (1006), which has no limit of 223 cells; and all of them off again.
inline constexpr char kMouseReportsOn[] = "\033[?1000h\033[?1002h\033[?1006h";
inline constexpr char kMouseReportsOff[] = "\033[?1006l\033[?1002l\033[?1000l";

// Makes the C library's character type UTF-8 (the terminal's own if it is UTF-8, else C.UTF-8),
// so that curses writes the box-drawing characters and umlauts as UTF-8. Numbers keep the C
// locale.
void useUtf8Locale();
// Whether the user's own character type (LC_ALL, LC_CTYPE, LANG) is UTF-8: what the terminal is
// taken to show, also after useUtf8Locale has put a UTF-8 one in its place.
bool userLocaleIsUtf8();

// One character cell as the presenters hand it over: the character and its DOS colours.
struct ScreenCell {
  char32_t c = U' ';
  int foreground = 7;
  int background = 0;
  friend constexpr bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

class CursesScreen {
 public:
  // Starts curses on `out` and `in` (the terminal, or files in tests) for terminal type `term`
  // (null: $TERM). The terminal goes into the alternate screen, without echo, keys unbuffered;
  // Ctrl-C still raises SIGINT. Alt sends ESC and the key: xterm's metaSendsEscape is saved
  // and set (kMetaSendsEscapeOn), and put back when the terminal is given back. With
  // `directColour` (the terminal says it has 24-bit colour) the cells go out in the VGA
  // colours exactly: curses keeps the terminal's modes, and the cells that changed are written
  // here with SGR 38;2 and 48;2, which curses sends only for a terminfo entry with RGB.
  CursesScreen(std::FILE* out, std::FILE* in, const char* term = nullptr,
               bool directColour = false);
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  bool started() const { return screen_ != nullptr; }
  // Gives the terminal back as it was (main screen, echo, line mode). Idempotent.
  void restore();
  // Gives the terminal back for a while (Ctrl-Z); the next update takes it over again, with
  // its modes and cursor as they were, and repaints every cell.
  void suspend();
  // Mouse reports wanted (`on`) or not: switched on with the next update, off when the terminal
  // is given back (restore, suspend; a fatal signal writes the off sequence before it ends the
  // process) and again on the return from a suspend.
  void setMouse(bool on);

  int rows() const;
  int columns() const;
  // Takes a new terminal size (after SIGWINCH).
  void resize(int rows, int columns);
  ColourDepth depth() const { return depth_; }

  // Places one character cell, 0-based, in DOS colours: foreground and background 0-15 (a
  // text screen passes backgrounds 0-7). Outside the terminal: ignored.
  void put(int row, int column, char32_t c, int foreground, int background);
  // Places `count` cells side by side from `row`, `column` on, as `count` calls of put would,
  // the cursor of the window left where they would leave it; curses takes the run in one call.
  void putRun(int row, int column, const ScreenCell* cells, int count);
  void putText(int row, int column, const char* utf8, int foreground, int background);
  void erase();
  void showCursor(int row, int column);
  void hideCursor();
  // Forgets what the terminal shows, so the next update repaints every cell.
  void invalidate();
  // Sends the changed cells to the terminal. False when the terminal could not be written.
  bool update();
  // Writes bytes straight to the terminal (inline images), after the pending update.
  bool writeRaw(const char* bytes, std::size_t length);
  int outputFd() const { return outFd_; }

 private:
  void setUpColours();
  // The colour pair of a DOS foreground and background at this depth.
  short pairOf(int foreground, int background) const;
  // The terminal's colour number of a DOS colour at this depth.
  int colourOf(int dosColour) const;
  // Defines `pair` as `foreground` on `background` the first time a cell uses it.
  void readyPair(short pair, int foreground, int background);
  // The attributes and the pair of a cell in DOS colours at this depth (the pair made ready).
  void renditionOf(int foreground, int background, unsigned& attributes, short& pair);
  // Whether curses keeps `c` in one cell as it is (printable, one column wide): such
  // characters can go in a run; any other goes through put, as curses shows it there.
  bool fillsOneCell(char32_t c);

  screen* screen_ = nullptr;
  std::FILE* out_ = nullptr;
  int outFd_ = -1;
  ColourDepth depth_ = ColourDepth::Mono;
  bool cursorVisible_ = false;
  bool whiteOnBlackIsPairZero_ = false;  // the terminal has no pair to spare for its default
  bool metaSet_ = false;                 // metaSendsEscape is set and its old value saved
  bool mouseWanted_ = false;             // setMouse(true)
  bool mouseSet_ = false;                // the terminal sends mouse reports
  std::array<bool, 257> pairReady_{};    // the pairs defined so far
  // The characters beyond ASCII last asked about fillsOneCell, by their low bits: a frame
  // uses a few dozen (box lines, umlauts), so the locale is asked once for each.
  struct OneCellAnswer {
    char32_t c = 0;  // 0: none yet
    bool oneCell = false;
  };
  std::array<OneCellAnswer, 64> oneCell_{};
  // A character that is not one cell has been put: runs go cell by cell from then on.
  bool cellByCell_ = false;
  // Saves and sets metaSendsEscape, or puts it back.
  void setMeta(bool on);
  void setMouseReports(bool on);

  // Direct colour: the cells as they are to be and as the terminal has them, row by row.
  bool updateDirect();
  void sizeDirect();
  std::vector<ScreenCell> want_;
  std::vector<ScreenCell> sent_;
  int gridColumns_ = 0;
  bool repaint_ = true;      // every cell goes out at the next update
  bool entered_ = false;     // curses has taken the terminal (alternate screen, modes)
  bool cursorSent_ = false;  // the terminal shows its cursor
  int cursorRow_ = 0;        // where the cursor shows while it is visible
  int cursorColumn_ = 0;
};

}  // namespace hosts
