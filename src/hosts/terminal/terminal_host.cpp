// The terminal host: waiting on the terminal with poll, signals, frames at a capped rate.
#include "hosts/terminal/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "hosts/common/real_clock.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/text_presenter.h"
#include "platform/halt.h"
#include "platform/machine.h"

namespace hosts {

namespace {

// A lone ESC is the Esc key once this long has passed without a byte following it.
constexpr int kEscapeDelayMs = 25;
// The text screen is drawn at most about 60 times a second while the user types, and 25 times
// a second when only a run changes it: readings that change 100 times a second cannot be read
// faster, and every frame costs curses some writes.
constexpr int kTextFrameMs = 16;
constexpr int kRunFrameMs = 40;
constexpr int kTypingMs = 250;  // a key this recent counts as typing
// The diagram's frames of a run: a trace moves at most a pixel a sample, 12.5 frames a second
// show it moving; while the user types, the presenter's own pace.
constexpr int kRunSurfaceFrameMs = 80;
// While the program starts, its first screens go out at once: the frame cap would hold the
// first whole screen back behind the blank one of the start.
constexpr int kStartUncappedMs = 100;
// How long a terminal that was asked to grow to 80 x 25 has to do it before the notice shows.
constexpr int kResizeWaitMs = 150;
// How long the terminal has to answer the graphics query.
constexpr int kQueryTimeoutMs = 150;
// A look at the terminal without waiting this soon after the last poll makes no system call.
constexpr std::chrono::microseconds kPollAgainAfter{2000};

volatile std::sig_atomic_t gStopSignal = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gSuspend = 0;

void onStopSignal(int signalNumber) {
  gStopSignal = signalNumber;
}
void onResize(int) {
  gResized = 1;
}
void onSuspend(int) {
  gSuspend = 1;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Every signal the host takes, and what it does with it: the stop signals end the program; a
// new size, and a return after the process was stopped from outside (SIGSTOP), mean a whole
// new frame; Ctrl-Z (SIGTSTP) gives the terminal back and stops.
struct CaughtSignal {
  int number;
  void (*handler)(int);
};
constexpr CaughtSignal kCaughtSignals[] = {
    {SIGINT, onStopSignal},  {SIGTERM, onStopSignal}, {SIGHUP, onStopSignal},
    {SIGQUIT, onStopSignal}, {SIGWINCH, onResize},    {SIGCONT, onResize},
    {SIGTSTP, onSuspend},
};

// The signals stay blocked while the program runs and are taken only inside ppoll, so none
// can slip in between a check and the sleep, and none runs in the middle of a frame.
sigset_t gWaitMask;
sigset_t gSavedMask;
struct sigaction gSavedActions[std::size(kCaughtSignals)];

// Installed before curses starts: curses puts handlers of its own on SIGINT, SIGTERM, SIGTSTP
// and SIGWINCH where it finds the default action (and leaves them there after it ends), and
// its SIGTSTP handler would redraw at any moment, even in the middle of a frame.
// Returns 0, or the errno of the call that failed, with every action put back as it was.
int installSignals() {
  sigset_t blocked;
  sigemptyset(&blocked);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  std::size_t i = 0;
  for (const CaughtSignal& c : kCaughtSignals) {
    action.sa_handler = c.handler;
    if (sigaction(c.number, &action, &gSavedActions[i]) != 0) {
      const int error = errno;
      while (i > 0) {
        --i;
        sigaction(kCaughtSignals[i].number, &gSavedActions[i], nullptr);
      }
      return error;
    }
    ++i;
    sigaddset(&blocked, c.number);
  }
  if (sigprocmask(SIG_BLOCK, &blocked, &gSavedMask) != 0) {
    const int error = errno;
    for (std::size_t k = 0; k < std::size(kCaughtSignals); ++k)
      sigaction(kCaughtSignals[k].number, &gSavedActions[k], nullptr);
    return error;
  }
  gWaitMask = gSavedMask;
  for (const CaughtSignal& c : kCaughtSignals)
    sigdelset(&gWaitMask, c.number);
  // A terminal that went away must give a write error, not kill the process unrestored.
  std::signal(SIGPIPE, SIG_IGN);
  return 0;
}

// Takes a signal that waits, blocked, without running its handler.
void takePending(int signalNumber) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signalNumber);
  const timespec now{};
  sigtimedwait(&one, nullptr, &now);
}

bool isPending(int signalNumber) {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, signalNumber) == 1;
}

// The first stop signal that waits, blocked, to be taken (0: none).
int pendingStopSignal() {
  for (const int s : kStopSignals) {
    if (isPending(s) && sigismember(&gSavedMask, s) == 0) return s;
  }
  return 0;
}

void restoreSignals() {
  // A stop signal that came while the program was already ending is taken here, still
  // blocked: a hang-up is seen by the read (POLLHUP) while its SIGHUP is still pending, and
  // once unblocked with its old action it would kill the process half way through its exit
  // path, before the exit status and any runtime error line. A Ctrl-Z then would only hold
  // the ending up.
  for (int s = pendingStopSignal(); s != 0; s = pendingStopSignal())
    takePending(s);
  if (isPending(SIGTSTP) && sigismember(&gSavedMask, SIGTSTP) == 0) takePending(SIGTSTP);
  // Each action and the mask are put back even where another fails: the program is ending,
  // and what can be restored is.
  std::size_t i = 0;
  for (const CaughtSignal& c : kCaughtSignals) {
    if (sigaction(c.number, &gSavedActions[i++], nullptr) != 0) {
      std::perror("orvenka: sigaction");
    }
  }
  if (sigprocmask(SIG_SETMASK, &gSavedMask, nullptr) != 0) std::perror("orvenka: sigprocmask");
}

// Stops the process as Ctrl-Z stops a program without a handler of its own, so the shell
// reports it as stopped by the terminal; returns once the process is continued. (A process
// group with no shell to continue it, an orphaned one, is not stopped, as for any program.)
void stopAsCtrlZDoes() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction ours {};
  // Without the default action the process could not stop: it goes on as if continued.
  if (sigaction(SIGTSTP, &byDefault, &ours) != 0) return;
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);                                                        // waits, blocked
  const bool unblocked = sigprocmask(SIG_UNBLOCK, &tstp, nullptr) == 0;  // the process stops
  if (unblocked && sigprocmask(SIG_BLOCK, &tstp, nullptr) != 0) {        // continued
    std::perror("orvenka: sigprocmask");
  }
  if (sigaction(SIGTSTP, &ours, nullptr) != 0) std::perror("orvenka: sigaction");
  if (!unblocked) takePending(SIGTSTP);
  // The SIGCONT of the return waits, blocked; the repaint it asks for follows at once.
  takePending(SIGCONT);
}

}  // namespace

TerminalHost::TerminalHost(GraphicsChoice graphics, bool windowBuilt)
    : graphics_(graphics), windowBuilt_(windowBuilt) {}

TerminalHost::~TerminalHost() {
  shutdown();
}

namespace {

std::string unknownTerminalMessage() {
  const char* term = std::getenv("TERM");
  return std::string("das Terminal \"") + (term ? term : "") + "\" ist unbekannt";
}

}  // namespace

bool TerminalHost::start(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "kein Terminal an Ein- und Ausgabe";
    return false;
  }
  if (const int failed = installSignals(); failed != 0) {
    error =
        std::string("die Signale des Terminals lassen sich nicht setzen: ") + std::strerror(failed);
    return false;
  }
  useUtf8Locale();
  terminal_ = describeTerminal(STDOUT_FILENO);
  if (!terminal_.described || !terminal_.cursorAddressing) {
    error = terminal_.described
                ? "das Terminal \"" + terminal_.type + "\" kann den Cursor nicht setzen"
                : unknownTerminalMessage();
    restoreSignals();
    return false;
  }
  // An image asked for by name: the terminal is asked now, so that a mode it cannot show is
  // said before the screen covers the line.
  const GraphicsPresenter asked = graphicsModeRow(graphics_).presenter;
  if (asked == GraphicsPresenter::KittyImage || asked == GraphicsPresenter::SixelImage) {
    if (shouldQueryTerminal(graphics_, terminal_)) {
      termios modes{};
      const bool raw = tcgetattr(STDIN_FILENO, &modes) == 0;
      if (raw) {
        termios quiet = modes;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
      }
      askTerminal();
      if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    if (chooseSurface(graphics_, terminal_).refused) warning_ = refusalOf(graphics_, terminal_);
  }
  started_ = true;
  startClock();
  return true;
}

void TerminalHost::askTerminal() {
  if (terminal_.asked) return;
  terminal_.asked = true;
  std::string typed;
  terminal_.reply = queryTerminal(STDIN_FILENO, STDOUT_FILENO, kQueryTimeoutMs, typed);
  takeInput(typed.data(), typed.size());
}

bool TerminalHost::openScreen() {
  if (out_) return true;
  // The session starts with the first frame, which the system draws while it waits its first
  // millisecond (setDefaults): the start of curses is part of that wait, not added before it.
  useUtf8Locale();
  out_ = std::make_unique<CursesScreen>(stdout, stdin, nullptr, terminal_.directColour);
  if (!out_->started()) {
    out_.reset();
    return false;
  }
  takeNewSize();
  out_->setMouse(pointerOn_);
  return true;
}

void TerminalHost::reportPointer(bool on) {
  // Only a terminal whose description says it reports the mouse is asked to: another would
  // show the request, or take the reports for keys.
  pointerOn_ = on && terminal_.mouse;
  if (!on) pointer_.clear();
  if (out_) out_->setMouse(on);
}

platform::CellPane TerminalHost::cellPane() {
  if (!started_ || shutDown_ || !surfacePresenter().takesCellPictures()) return {};
  const int rows = out_ ? out_->rows() : terminal_.rows;
  const int columns = out_ ? out_->columns() : terminal_.columns;
  if (rows < platform::TextScreen::kRows || columns < platform::TextScreen::kColumns) return {};
  return {columns, rows};
}

void TerminalHost::showCells(const platform::CellPicture& picture) {
  // A picture of no cells gives the surface back, drawn whole.
  if (picture.cells.empty() && !picture_.cells.empty()) whole_ = true;
  picture_ = picture;
  ++pictureGeneration_;
}

bool TerminalHost::featureWaits() const {
  if (!pointer_.empty()) return true;
  return out_ && !picture_.cells.empty() &&
         (out_->rows() != picture_.rows || out_->columns() != picture_.columns);
}

bool TerminalHost::showingPicture() {
  return showingSurface_ && !picture_.cells.empty() && surfacePresenter().takesCellPictures();
}

void TerminalHost::drawPicture(bool whole) {
  const int rows = std::min(out_->rows(), picture_.rows);
  const int columns = std::min(out_->columns(), picture_.columns);
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  if (whole || pictureShown_.size() != count) {
    out_->erase();
    pictureShown_.assign(count, ScreenCell{U'\0', -1, -1});
  }
  out_->hideCursor();
  // The cells that changed side by side in a row go to curses as one run.
  for (int row = 0; row < rows; ++row) {
    int column = 0;
    while (column < columns) {
      const auto cellOf = [&](int c) {
        const platform::PictureCell& cell = picture_.at(row, c);
        return ScreenCell{cell.c != 0 ? cell.c : brailleOf(cell.dots), cell.colour, 0};
      };
      const auto shownAt = [&](int c) -> ScreenCell& {
        return pictureShown_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                             static_cast<std::size_t>(c)];
      };
      if (shownAt(column) == cellOf(column)) {
        ++column;
        continue;
      }
      const int start = column;
      run_.clear();
      while (column < columns && !(shownAt(column) == cellOf(column))) {
        run_.push_back(cellOf(column));
        shownAt(column) = run_.back();
        ++column;
      }
      out_->putRun(row, start, run_.data(), static_cast<int>(run_.size()));
    }
  }
  drawnPicture_ = pictureGeneration_;
  if (!out_->update()) terminalFailed();
}

bool TerminalHost::takePointer(platform::PointerEvent& out) {
  if (pointer_.empty()) return false;
  out = pointer_.front();
  pointer_.pop_front();
  return true;
}

void TerminalHost::terminalUnknown() {
  platform::ProgramHalt halt;
  halt.code = 2;
  const std::string message = unknownTerminalMessage();
  halt.messageLength = message.copy(halt.message.data(), halt.message.size());
  throw halt;
}

void TerminalHost::alert(std::string_view text) {
  if (!started_ || shutDown_) return;
  if (!openScreen()) terminalUnknown();
  std::string bytes = "\a";
  if (!titleSaved_) {
    bytes += "\033[22;2t";  // push the window title
    titleSaved_ = true;
  }
  bytes += "\033]2;Orvenka: ";
  for (char c : text) {
    // Control characters would end the sequence early.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) bytes += c;
  }
  bytes += '\a';
  if (!out_->writeRaw(bytes.data(), bytes.size())) terminalFailed();
}

void TerminalHost::shutdown() {
  if (!started_ || shutDown_) return;
  shutDown_ = true;
  if (out_) {
    if (titleSaved_) out_->writeRaw("\033[23;2t", 7);  // pop the title the terminal had
    if (showingSurface_ && presenter_) presenter_->leave(*out_);
    out_->restore();
  }
  restoreSignals();
}

void TerminalHost::terminalFailed() {
  // A terminal that has been hung up fails its writes before the SIGHUP it was sent is taken:
  // that is the end of a hang-up, not a device error.
  if (const int s = pendingStopSignal(); s != 0) haltProgram(signalExitStatus(s));
  const char* name = ttyname(STDOUT_FILENO);
  runtimeError(160, name ? name : "Terminal");
}

void TerminalHost::suspend() {
  // Ctrl-Z: the shell gets the terminal back as it was; on the return every cell, and an
  // inline image, is drawn afresh at the terminal's size then.
  if (showingSurface_ && presenter_ && !presenter_->leave(*out_)) terminalFailed();
  out_->suspend();
  stopAsCtrlZDoes();
  takeNewSize();
}

void TerminalHost::takeNewSize() {
  if (takeWindowSize(STDOUT_FILENO, terminal_)) out_->resize(terminal_.rows, terminal_.columns);
  whole_ = true;
}

SurfacePresenter& TerminalHost::surfacePresenter() {
  if (presenter_) return *presenter_;
  if (shouldQueryTerminal(graphics_, terminal_)) askTerminal();
  presenter_ = makeSurfacePresenter(chooseSurface(graphics_, terminal_), terminal_);
  return *presenter_;
}

void TerminalHost::takeInput(const char* bytes, std::size_t length) {
  if (length == 0) return;
  if (length > pending_.size() - pendingLength_) length = pending_.size() - pendingLength_;
  std::memcpy(pending_.data() + pendingLength_, bytes, length);
  pendingLength_ += length;
  lastInputMs_ = monotonicMs();
}

int TerminalHost::inputDeadlineMs() const {
  if (pendingLength_ == 0) return -1;
  const std::int64_t left = lastInputMs_ + kEscapeDelayMs - monotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

void TerminalHost::service(int timeoutMs) {
  serviceUs(timeoutMs < 0 ? -1 : timeoutMs * std::int64_t{1000});
}

void TerminalHost::serviceUs(std::int64_t timeoutUs) {
  if (!openScreen()) terminalUnknown();
  // A look without waiting right after the terminal was last polled (the main loop's key check
  // after a wait, and again at the next turn) would find what that poll found: it is left to
  // the next wait, which takes input and signals at once. One poll a loop turn that waits.
  const auto now = std::chrono::steady_clock::now();
  if (timeoutUs == 0 && now - lastPolled_ < kPollAgainAfter) {
    decodeInput();
    return;
  }
  pollfd input{STDIN_FILENO, POLLIN, 0};
  timespec wait{};
  timespec* waitPointer = nullptr;
  if (timeoutUs >= 0) {
    wait.tv_sec = static_cast<time_t>(timeoutUs / 1000000);
    wait.tv_nsec = static_cast<long>(timeoutUs % 1000000) * 1000L;
    waitPointer = &wait;
  }
  const int ready = ppoll(&input, 1, waitPointer, &gWaitMask);
  lastPolled_ = std::chrono::steady_clock::now();
  if (gStopSignal != 0) haltProgram(signalExitStatus(gStopSignal));
  if (gSuspend != 0) {
    gSuspend = 0;
    suspend();
  }
  if (gResized != 0) {
    gResized = 0;
    takeNewSize();
  }
  if (ready > 0 && (input.revents & POLLIN)) {
    if (pendingLength_ == pending_.size()) pendingLength_ = 0;  // noise: start afresh
    const ssize_t n =
        ::read(STDIN_FILENO, pending_.data() + pendingLength_, pending_.size() - pendingLength_);
    if (n > 0) {
      pendingLength_ += static_cast<std::size_t>(n);
      lastInputMs_ = monotonicMs();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      haltProgram(signalExitStatus(SIGHUP));  // the terminal has gone
    }
  } else if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    haltProgram(signalExitStatus(SIGHUP));
  }
  decodeInput();
}

void TerminalHost::decodeInput() {
  platform::KeyQueue& keys = platform::machine().keys;
  std::size_t used = 0;
  const bool final = monotonicMs() - lastInputMs_ >= kEscapeDelayMs;
  while (used < pendingLength_) {
    const DecodedKey key =
        decodeTerminalKey(std::string_view(pending_.data() + used, pendingLength_ - used), final);
    if (key.kind == DecodedKey::Kind::Incomplete) break;
    if (key.kind == DecodedKey::Kind::Pointer && pointerOn_ && out_) {
      using Kind = platform::PointerEvent::Kind;
      platform::PointerEvent e;
      const int code = key.pointer.code;
      if ((code & 64) != 0) {
        e.kind = (code & 1) != 0 ? Kind::WheelDown : Kind::WheelUp;
      } else if ((code & 32) != 0) {
        e.kind = Kind::Drag;
      } else {
        e.kind = key.pointer.release ? Kind::Release : Kind::Press;
      }
      e.right = (code & 3) == 2;
      e.shift = (code & 4) != 0;
      if (showingPicture()) {
        // The picture's dots: the middle of the cell.
        e.x = std::clamp(2 * (key.pointer.column - 1) + 1, 0, 2 * picture_.columns - 1);
        e.y = std::clamp(4 * (key.pointer.row - 1) + 2, 0, 4 * picture_.rows - 1);
      } else if (showingSurface_ && presenter_) {
        presenter_->pixelOfCell(*out_, key.pointer.row - 1, key.pointer.column - 1, e.x, e.y);
      } else {
        surfacePresenter().pixelOfCell(*out_, key.pointer.row - 1, key.pointer.column - 1, e.x,
                                       e.y);
      }
      // A pointer nobody takes must not grow without end; a drag of a middle button is none.
      if (pointer_.size() >= 512) pointer_.pop_front();
      if ((code & 3) != 1 || (code & 64) != 0) pointer_.push_back(e);
    } else if (key.kind == DecodedKey::Kind::Key) {
      if (key.count == 2) {
        keys.pushExtended(key.bytes[1]);
      } else {
        keys.pushChar(key.bytes[0]);
      }
    }
    used += key.consumed;
  }
  if (used > 0) {
    std::memmove(pending_.data(), pending_.data() + used, pendingLength_ - used);
    pendingLength_ -= used;
  }
}

int TerminalHost::present() {
  if (!openScreen()) terminalUnknown();
  const platform::Machine& m = platform::machine();
  if (out_->rows() < platform::TextScreen::kRows ||
      out_->columns() < platform::TextScreen::kColumns) {
    if (!resizeAsked_) {
      // xterm's window manipulation: many terminals take it, tmux and screen do not. Only once:
      // a terminal made smaller later is the user's will.
      resizeAsked_ = true;
      resizeAskedMs_ = monotonicMs();
      char request[32];
      const int rows =
          out_->rows() > platform::TextScreen::kRows ? out_->rows() : platform::TextScreen::kRows;
      const int columns = out_->columns() > platform::TextScreen::kColumns
                              ? out_->columns()
                              : platform::TextScreen::kColumns;
      const int n = std::snprintf(request, sizeof request, "\033[8;%d;%dt", rows, columns);
      if (!out_->writeRaw(request, static_cast<std::size_t>(n))) terminalFailed();
    }
    const std::int64_t left = resizeAskedMs_ + kResizeWaitMs - monotonicMs();
    if (!noticeShown_ && left > 0) return static_cast<int>(left);
    if (!noticeShown_ || whole_) {
      if (showingSurface_ && presenter_) presenter_->leave(*out_);
      showingSurface_ = false;
      out_->invalidate();
      text_.forget();
      drawSizeNotice(*out_, windowBuilt_);
      if (!out_->update()) terminalFailed();
      noticeShown_ = true;
      whole_ = false;
    }
    return -1;
  }
  if (noticeShown_) {
    noticeShown_ = false;
    whole_ = true;
  }
  if (m.screen.bells() != bells_) {
    bells_ = m.screen.bells();
    if (!out_->writeRaw("\a", 1)) terminalFailed();
  }
  const bool leavingSurface = showingSurface_;
  if (followDisplayMode()) {
    if (leavingSurface && presenter_ && !presenter_->leave(*out_)) terminalFailed();
    whole_ = true;
  }
  SurfacePresenter* surface = showingSurface_ ? &surfacePresenter() : nullptr;
  // The feature's picture goes with the surface: a text screen shown meanwhile ends it.
  if (!showingSurface_) picture_ = platform::CellPicture{};
  const bool picture = showingPicture();
  const bool typing = monotonicMs() - lastInputMs_ < kTypingMs;
  int interval = typing ? kTextFrameMs : kRunFrameMs;
  if (surface) {
    interval = surface->frameIntervalMs();
    if (!typing && interval < kRunSurfaceFrameMs) interval = kRunSurfaceFrameMs;
  }
  if (elapsedMs() < kStartUncappedMs) interval = 0;
  const int wait = frameWaitMs(interval, picture && drawnPicture_ != pictureGeneration_);
  if (wait != 0) {
    // The cursor comes and goes with the wait for a key, also when no cell changed.
    if (!surface && m.waitingForKey != cursorShown_ && !whole_) {
      cursorShown_ = m.waitingForKey;
      if (cursorShown_) {
        out_->showCursor(m.screen.cursorRow() - 1, m.screen.cursorColumn() - 1);
      } else {
        out_->hideCursor();
      }
      if (!out_->update()) terminalFailed();
    }
    return wait;
  }
  const bool whole = whole_;
  frameDrawn();
  if (picture) {
    if (whole) out_->invalidate();
    drawPicture(whole);
    return -1;
  }
  if (surface) {
    if (whole) out_->invalidate();
    if (!surface->draw(*out_, m.surface, whole)) terminalFailed();
    return -1;
  }
  if (whole) {
    out_->erase();
    out_->invalidate();
    text_.forget();
  }
  cursorShown_ = m.waitingForKey;
  text_.draw(*out_, m.screen, cursorShown_);
  if (!out_->update()) terminalFailed();
  return -1;
}

}  // namespace hosts
