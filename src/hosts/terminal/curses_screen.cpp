// The curses session of the terminal host.
#define NCURSES_WIDECHAR 1
#include "hosts/terminal/curses_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/cp437.h"
#include "platform/monitor_image.h"
#include "platform/write_all.h"

namespace hosts {

namespace {

// The user's character type was UTF-8, as useUtf8Locale found it (-1: not looked at yet).
int gUserUtf8 = -1;

}  // namespace

bool userLocaleIsUtf8() {
  if (gUserUtf8 >= 0) return gUserUtf8 == 1;
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void useUtf8Locale() {
  // Only the character type: numbers keep the C locale's decimal point.
  std::setlocale(LC_CTYPE, "");
  gUserUtf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? 1 : 0;
  if (gUserUtf8 == 1) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

namespace {

// Errors of a write that did not reach the terminal (curses reports none itself).
bool isWriteFailure(int error) {
  switch (error) {
    case EIO:
    case EPIPE:
    case EBADF:
    case ENXIO:
    case ENODEV:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return true;
    default:
      return false;
  }
}

// The pair of colour combination `index` (background * colours + foreground; white is 7 in
// both the DOS and the curses numbering). Pair 0 stands for the terminal's default colours;
// where the terminal has a pair for every combination besides it, combination i takes pair
// i + 1. Else pair 0 is made white on black, the PC's own default, and the others follow in
// order, so that n x n combinations need only n * n pairs (64 for 8 colours, 256 for 16).
// Pair 0 costs bytes then: curses returns to it at the end of every update.
short pairOfCombination(int index, bool whiteOnBlackIsPairZero) {
  constexpr int kWhiteOnBlack = 7;
  if (!whiteOnBlackIsPairZero) return static_cast<short>(index + 1);
  if (index == kWhiteOnBlack) return 0;
  return static_cast<short>(index < kWhiteOnBlack ? index + 1 : index);
}

// The DOS base colours (0-7) that read as light: green, cyan, brown, grey.
constexpr bool isLightBase(int dosColour) {
  return dosColour == 2 || dosColour == 3 || dosColour == 6 || dosColour == 7;
}

}  // namespace

CursesScreen::CursesScreen(std::FILE* out, std::FILE* in, const char* term, bool directColour)
    : out_(out) {
  screen_ = newterm(term, out, in);
  if (!screen_) return;
  set_term(screen_);
  outFd_ = fileno(out);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  // curses would stop an update half way when input is waiting; the screen must be whole.
  typeahead(-1);
  curs_set(0);
  // Ctrl-S and Ctrl-Q are keys here, not flow control.
  const int inFd = fileno(in);
  termios modes{};
  if (isatty(inFd) && tcgetattr(inFd, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(inFd, TCSANOW, &modes);
    def_prog_mode();
  }
  if (directColour) {
    depth_ = ColourDepth::Direct;
    sizeDirect();
  } else {
    setUpColours();
  }
  setMeta(true);
}

void CursesScreen::setMeta(bool on) {
  if (on == metaSet_) return;
  std::fputs(on ? kMetaSendsEscapeOn : kMetaSendsEscapeBack, out_);
  std::fflush(out_);
  metaSet_ = on;
}

namespace {

// A fatal signal while the terminal sends mouse reports: they are switched off (one write,
// safe in a handler) before the signal ends the process as it would have.
volatile std::sig_atomic_t gMouseOnAt = -1;  // the terminal's descriptor, -1: reports off
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gFatalSaved[std::size(kFatalSignals)];
bool gFatalInstalled = false;

void mouseOffAndDie(int signalNumber, siginfo_t* info, void*) {
  const int fd = gMouseOnAt;
  if (fd >= 0) {
    const ssize_t n = ::write(fd, kMouseReportsOff, sizeof kMouseReportsOff - 1);
    (void)n;
  }
  std::size_t i = 0;
  while (i < std::size(kFatalSignals) && kFatalSignals[i] != signalNumber)
    ++i;
  if (i < std::size(kFatalSignals)) sigaction(signalNumber, &gFatalSaved[i], nullptr);
  // A fault of the memory happens again as the handler returns and goes to the handler before
  // with its address (the index's guard of mapped files takes a file cut under it); a signal
  // sent is raised again.
  if (info == nullptr || info->si_code <= 0 || signalNumber == SIGABRT) raise(signalNumber);
}

void watchFatalSignals(bool on) {
  if (on == gFatalInstalled) return;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (on) {
      struct sigaction a {};
      a.sa_sigaction = &mouseOffAndDie;
      sigemptyset(&a.sa_mask);
      a.sa_flags = SA_NODEFER | SA_SIGINFO;
      sigaction(kFatalSignals[i], &a, &gFatalSaved[i]);
    } else {
      sigaction(kFatalSignals[i], &gFatalSaved[i], nullptr);
    }
  }
  gFatalInstalled = on;
}

}  // namespace

void CursesScreen::setMouse(bool on) {
  mouseWanted_ = on;
  if (!on) setMouseReports(false);
}

void CursesScreen::setMouseReports(bool on) {
  if (on == mouseSet_) return;
  std::fputs(on ? kMouseReportsOn : kMouseReportsOff, out_);
  std::fflush(out_);
  mouseSet_ = on;
  gMouseOnAt = on ? fileno(out_) : -1;
  watchFatalSignals(on);
}

CursesScreen::~CursesScreen() {
  restore();
  if (screen_) delscreen(screen_);
}

void CursesScreen::restore() {
  if (!screen_) return;
  set_term(screen_);
  setMeta(false);
  setMouseReports(false);
  if (!isendwin()) {
    curs_set(1);
    endwin();
  }
  std::fflush(out_);
}

void CursesScreen::suspend() {
  if (!screen_) return;
  set_term(screen_);
  setMeta(false);
  setMouseReports(false);
  if (!isendwin()) endwin();
  std::fflush(out_);
}

void CursesScreen::setUpColours() {
  depth_ = ColourDepth::Mono;
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 256 && COLOR_PAIRS >= 256) {
    depth_ = ColourDepth::Palette256;
  } else if (COLORS >= 16 && COLOR_PAIRS >= 256) {
    depth_ = ColourDepth::Sixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    depth_ = ColourDepth::Eight;
  } else {
    return;
  }
  const int colours = depth_ == ColourDepth::Eight ? 8 : 16;
  whiteOnBlackIsPairZero_ = COLOR_PAIRS <= colours * colours;
  if (whiteOnBlackIsPairZero_) assume_default_colors(colourOf(7), colourOf(0));
  // The pairs are made as cells first need them (put): a screen uses a dozen of the 256.
  pairReady_.fill(false);
}

int CursesScreen::colourOf(int dosColour) const {
  return depth_ == ColourDepth::Palette256 ? kVgaXterm256[static_cast<std::size_t>(dosColour)]
                                           : cursesColourOf(dosColour);
}

void CursesScreen::readyPair(short pair, int foreground, int background) {
  if (pair <= 0 || static_cast<std::size_t>(pair) >= pairReady_.size() ||
      pairReady_[static_cast<std::size_t>(pair)])
    return;
  const int colours = depth_ == ColourDepth::Eight ? 8 : 16;
  init_pair(pair, static_cast<short>(colourOf(foreground % colours)),
            static_cast<short>(colourOf(background % colours)));
  pairReady_[static_cast<std::size_t>(pair)] = true;
}

short CursesScreen::pairOf(int foreground, int background) const {
  if (depth_ == ColourDepth::Eight) {
    // In curses' colour order, bright foregrounds on their base colour.
    return pairOfCombination(cursesColourOf(background & 7) * 8 + cursesColourOf(foreground & 7),
                             whiteOnBlackIsPairZero_);
  }
  return pairOfCombination(background * 16 + foreground, whiteOnBlackIsPairZero_);
}

int CursesScreen::rows() const {
  return screen_ ? getmaxy(stdscr) : 0;
}
int CursesScreen::columns() const {
  return screen_ ? getmaxx(stdscr) : 0;
}

void CursesScreen::resize(int rows, int columns) {
  if (!screen_ || rows <= 0 || columns <= 0) return;
  resizeterm(rows, columns);
  if (depth_ == ColourDepth::Direct) sizeDirect();
  invalidate();
}

void CursesScreen::sizeDirect() {
  gridColumns_ = columns();
  const std::size_t cells =
      static_cast<std::size_t>(rows()) * static_cast<std::size_t>(gridColumns_);
  want_.assign(cells, ScreenCell{});
  sent_.assign(cells, ScreenCell{});
  repaint_ = true;
}

bool CursesScreen::updateDirect() {
  setMeta(true);  // back from a suspend
  setMouseReports(mouseWanted_);
  errno = 0;
  if (!entered_ || isendwin()) {
    // curses takes the terminal (again): its modes, the alternate screen, a cleared screen.
    wnoutrefresh(stdscr);
    doupdate();
    if (isWriteFailure(errno)) return false;
    entered_ = true;
    repaint_ = true;
    cursorSent_ = true;  // as curses left it: hidden below, whatever it was
  }
  std::string bytes;
  char text[64];
  int atRow = -1;  // where the terminal's cursor stands after the last cell written
  int atColumn = -1;
  int foreground = -1;
  int background = -1;
  const int rowCount = rows();
  for (int row = 0; row < rowCount; ++row) {
    for (int column = 0; column < gridColumns_; ++column) {
      const std::size_t i = static_cast<std::size_t>(row * gridColumns_ + column);
      const ScreenCell& cell = want_[i];
      if (!repaint_ && cell == sent_[i]) continue;
      if (row != atRow || column != atColumn) {
        const int n = std::snprintf(text, sizeof text, "\033[%d;%dH", row + 1, column + 1);
        bytes.append(text, static_cast<std::size_t>(n));
      }
      if (cell.foreground != foreground || cell.background != background) {
        const std::uint32_t f = platform::kVgaPalette[static_cast<std::size_t>(cell.foreground)];
        const std::uint32_t b = platform::kVgaPalette[static_cast<std::size_t>(cell.background)];
        const int n = std::snprintf(text, sizeof text, "\033[0;38;2;%u;%u;%u;48;2;%u;%u;%um",
                                    (f >> 16) & 0xFF, (f >> 8) & 0xFF, f & 0xFF, (b >> 16) & 0xFF,
                                    (b >> 8) & 0xFF, b & 0xFF);
        bytes.append(text, static_cast<std::size_t>(n));
        foreground = cell.foreground;
        background = cell.background;
      }
      // A character the terminal would not show in one cell shows as a blank.
      char32_t c = cell.c;
      if (c < 0x20 || c == 0x7F || (c >= 0x7F && !fillsOneCell(c))) c = U' ';
      char utf8[4];
      bytes.append(utf8, platform::encodeUtf8(c, utf8));
      sent_[i] = cell;
      atRow = row;
      // After the last column the cursor waits at the edge: the next cell is placed anew.
      atColumn = column + 1 < gridColumns_ ? column + 1 : -1;
    }
  }
  repaint_ = false;
  if (foreground >= 0) bytes += "\033[0m";
  if (cursorVisible_) {
    const int n =
        std::snprintf(text, sizeof text, "\033[%d;%dH", cursorRow_ + 1, cursorColumn_ + 1);
    bytes.append(text, static_cast<std::size_t>(n));
    if (!cursorSent_) bytes += "\033[?25h";
    cursorSent_ = true;
  } else if (cursorSent_) {
    bytes += "\033[?25l";
    cursorSent_ = false;
  }
  return bytes.empty() || writeRaw(bytes.data(), bytes.size());
}

void CursesScreen::renditionOf(int foreground, int background, unsigned& attributes, short& pair) {
  foreground &= 15;
  background &= 15;
  attributes = A_NORMAL;
  pair = 0;
  switch (depth_) {
    case ColourDepth::Palette256:
    case ColourDepth::Sixteen:
      pair = pairOf(foreground, background);
      readyPair(pair, foreground, background);
      break;
    case ColourDepth::Eight:
      // Eight colours fold bright onto dark: a text whose colours fold into one (grey on white,
      // yellow on brown) would vanish, so it takes black on the light ones, white on the dark.
      if (foreground != background && (foreground & 7) == (background & 7))
        foreground = isLightBase(background & 7) ? 0 : 15;
      pair = pairOf(foreground, background);
      readyPair(pair, foreground, background);
      if (foreground >= 8) attributes |= A_BOLD;
      break;
    case ColourDepth::Mono:
      if (background != 0 && foreground == 0) attributes |= A_REVERSE;
      if (foreground >= 8) attributes |= A_BOLD;
      break;
    case ColourDepth::Direct:  // the cells never reach curses
      break;
  }
}

void CursesScreen::put(int row, int column, char32_t c, int foreground, int background) {
  if (!screen_ || row < 0 || column < 0 || row >= rows() || column >= columns()) return;
  if (depth_ == ColourDepth::Direct) {
    want_[static_cast<std::size_t>(row * gridColumns_ + column)] = {c, foreground & 15,
                                                                    background & 15};
    return;
  }
  unsigned attributes = A_NORMAL;
  short pair = 0;
  renditionOf(foreground, background, attributes, pair);
  wchar_t text[2] = {static_cast<wchar_t>(c), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attributes, pair, nullptr);
  // The bottom right cell cannot move the cursor on; curses stores it all the same.
  mvwadd_wch(stdscr, row, column, &cell);
  if (!fillsOneCell(c)) cellByCell_ = true;
}

bool CursesScreen::fillsOneCell(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return true;
  OneCellAnswer& answer = oneCell_[c % oneCell_.size()];
  if (answer.c != c || c == 0) {
    const auto w = static_cast<wchar_t>(c);
    answer.c = c;
    answer.oneCell = c != 0 && iswprint(static_cast<wint_t>(w)) && wcwidth(w) == 1;
  }
  return answer.oneCell;
}

void CursesScreen::putRun(int row, int column, const ScreenCell* cells, int count) {
  if (!screen_ || row < 0 || row >= rows()) return;
  if (depth_ == ColourDepth::Direct) {
    for (int i = 0; i < count; ++i)
      put(row, column + i, cells[i].c, cells[i].foreground, cells[i].background);
    return;
  }
  if (column < 0) {
    cells -= column;
    count += column;
    column = 0;
  }
  if (count > columns() - column) count = columns() - column;
  if (count <= 0) return;
  // Cells go to curses a stretch at a time, and a line of equal cells (blanks, frame lines)
  // as one line: both store the cells as adding them one by one would. From a character that
  // is not simply one cell on (a wide one, one curses spells out), every cell goes through put:
  // curses mends the neighbours of wide characters differently for a stretch.
  constexpr int kStretch = 128;
  constexpr int kLineFrom = 8;  // equal cells from which a line is cheaper than a stretch
  cchar_t stretch[kStretch];
  int stretchStart = 0;
  int stretchLength = 0;
  const auto sendStretch = [&] {
    if (stretchLength > 0)
      mvwadd_wchnstr(stdscr, row, column + stretchStart, stretch, stretchLength);
    stretchLength = 0;
  };
  const auto cursesCell = [&](const ScreenCell& cell, cchar_t& to) {
    unsigned attributes = A_NORMAL;
    short pair = 0;
    renditionOf(cell.foreground, cell.background, attributes, pair);
    const wchar_t text[2] = {static_cast<wchar_t>(cell.c), L'\0'};
    setcchar(&to, text, attributes, pair, nullptr);
  };
  bool lastAlone = false;
  int i = 0;
  while (i < count) {
    const ScreenCell& cell = cells[i];
    lastAlone = cellByCell_ || !fillsOneCell(cell.c);
    if (lastAlone) {
      sendStretch();
      put(row, column + i, cell.c, cell.foreground, cell.background);
      ++i;
      continue;
    }
    int equal = 1;
    while (i + equal < count && cells[i + equal] == cell)
      ++equal;
    cchar_t converted;
    cursesCell(cell, converted);
    if (equal >= kLineFrom) {
      sendStretch();
      mvwhline_set(stdscr, row, column + i, &converted, equal);
    } else {
      for (int k = 0; k < equal; ++k) {
        if (stretchLength == kStretch) sendStretch();
        if (stretchLength == 0) stretchStart = i + k;
        stretch[stretchLength++] = converted;
      }
    }
    i += equal;
  }
  sendStretch();
  if (lastAlone) return;  // put has moved the cursor on
  // The cursor goes where adding the last cell would have put it: after it, at the start of
  // the next row from the right edge, or at the bottom right cell itself.
  const int last = column + count - 1;
  if (last + 1 < columns()) {
    wmove(stdscr, row, last + 1);
  } else if (row + 1 < rows()) {
    wmove(stdscr, row + 1, 0);
  } else {
    wmove(stdscr, row, last);
  }
}

void CursesScreen::putText(int row, int column, const char* utf8, int foreground, int background) {
  std::mbstate_t state{};
  const char* p = utf8;
  const char* end = utf8 + std::strlen(utf8);
  while (p < end) {
    wchar_t w = 0;
    const std::size_t n = std::mbrtowc(&w, p, static_cast<std::size_t>(end - p), &state);
    if (n == 0 || n > static_cast<std::size_t>(end - p)) break;
    put(row, column++, static_cast<char32_t>(w), foreground, background);
    p += n;
  }
}

void CursesScreen::erase() {
  if (!screen_) return;
  if (depth_ == ColourDepth::Direct) std::fill(want_.begin(), want_.end(), ScreenCell{});
  werase(stdscr);
  cellByCell_ = false;  // no wide character is left
}

void CursesScreen::showCursor(int row, int column) {
  if (!screen_) return;
  if (depth_ == ColourDepth::Direct) {
    if (row >= 0 && column >= 0 && row < rows() && column < columns()) {
      cursorRow_ = row;
      cursorColumn_ = column;
    }
    cursorVisible_ = true;
    return;
  }
  if (row >= 0 && column >= 0 && row < rows() && column < columns()) wmove(stdscr, row, column);
  if (!cursorVisible_) curs_set(1);
  cursorVisible_ = true;
}

void CursesScreen::hideCursor() {
  if (!screen_ || !cursorVisible_) return;
  if (depth_ == ColourDepth::Direct) {
    cursorVisible_ = false;
    return;
  }
  curs_set(0);
  cursorVisible_ = false;
}

void CursesScreen::invalidate() {
  if (screen_) clearok(curscr, TRUE);
  repaint_ = true;
}

bool CursesScreen::update() {
  if (!screen_) return false;
  if (depth_ == ColourDepth::Direct) return updateDirect();
  setMeta(true);  // back from a suspend
  setMouseReports(mouseWanted_);
  errno = 0;
  wnoutrefresh(stdscr);
  doupdate();
  return !isWriteFailure(errno);
}

bool CursesScreen::writeRaw(const char* bytes, std::size_t length) {
  return platform::writeAll(outFd_, bytes, length) == 0;
}

}  // namespace hosts
