// The terminal host: the screens through curses, keys from the terminal, the real clock.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "hosts/common/real_time_host.h"
#include "hosts/terminal/curses_screen.h"
#include "hosts/terminal/surface_presenter.h"
#include "hosts/terminal/text_presenter.h"

namespace hosts {

class TerminalHost final : public RealTimeHost {
 public:
  // `graphics`: how the surface is shown (--graphics, ORVENKA_GRAPHICS); `windowBuilt`: the
  // build has the window display, which the notice of a small terminal may offer.
  explicit TerminalHost(GraphicsChoice graphics = GraphicsChoice::Auto, bool windowBuilt = false);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Takes over the terminal on standard input and output. False with `error` when it cannot
  // (no terminal description for $TERM, or one without cursor addressing). An image mode asked
  // for by name is checked here (the terminal is asked at once); one the terminal cannot show
  // leaves a line in warning(). The curses session itself starts with the first frame or wait.
  bool start(std::string& error);
  // What the start found to warn of ("" for nothing): said before the screen comes.
  const std::string& warning() const { return warning_; }
  const TerminalDescription& description() const { return terminal_; }

  bool graphicsAvailable() override { return true; }
  // Rings the bell and shows `text` as the terminal's title (xterm's OSC 2, which terminals
  // without titles ignore); the title they had comes back at the end (xterm's title stack).
  void alert(std::string_view text) override;
  void shutdown() override;
  // xterm's mouse reports (SGR) while `on`, as events in the surface's pixels.
  void reportPointer(bool on) override;
  bool takePointer(platform::PointerEvent& out) override;
  // The terminal's cells where the surface shows as braille and the terminal has 80 x 25 at
  // least; the picture then shows in their place, written cell by cell as it changes.
  platform::CellPane cellPane() override;
  void showCells(const platform::CellPicture& picture) override;

  // Exit status of an end by signal: 128 + the signal number, as shells report it.
  static int signalExitStatus(int signalNumber) { return 128 + signalNumber; }

 private:
  // Takes signals, a new size and waiting input (waiting at most `timeoutMs`, -1: no limit),
  // and turns complete input into keys.
  void service(int timeoutMs) override;
  void serviceUs(std::int64_t timeoutUs) override;
  int present() override;
  // Until a lone ESC counts as the Esc key.
  int inputDeadlineMs() const override;
  // A pointer event not taken yet, or a cell picture of another size than the terminal's.
  bool featureWaits() const override;
  void decodeInput();
  // Gives the terminal back and stops (Ctrl-Z); a whole frame follows the return.
  void suspend();
  void takeNewSize();
  // Starts the curses session if it has not started yet; false when curses cannot start.
  bool openScreen();
  // Ends the program as a start on an unknown terminal does (status 2 and its message).
  [[noreturn]] void terminalUnknown();
  // The presenter of the surface, chosen when the surface is first shown: only then is the
  // terminal asked what it draws (unless the start asked), so the start waits for no answer.
  SurfacePresenter& surfacePresenter();
  // Whether the surface is to show as the feature's cell picture.
  bool showingPicture();
  // Writes the cells of the picture that changed since the last frame (all after `whole`).
  void drawPicture(bool whole);
  // Asks the terminal once and keeps the answers in the description.
  void askTerminal();
  // Input that came while the terminal was asked, as if read by service.
  void takeInput(const char* bytes, std::size_t length);
  [[noreturn]] void terminalFailed();

  std::unique_ptr<CursesScreen> out_;
  GraphicsChoice graphics_;
  bool windowBuilt_ = false;
  TerminalDescription terminal_;  // filled at start; its size follows the window
  std::string warning_;
  std::unique_ptr<SurfacePresenter> presenter_;
  TextPresenter text_;
  bool shutDown_ = false;

  // Input: bytes of a sequence not complete yet, and when the last byte came.
  std::array<char, 512> pending_{};
  std::size_t pendingLength_ = 0;
  std::int64_t lastInputMs_ = 0;
  // When the last poll of the terminal returned.
  std::chrono::steady_clock::time_point lastPolled_{};

  // What the terminal shows besides the frames.
  bool noticeShown_ = false;  // the terminal is too small and says so
  bool resizeAsked_ = false;  // the terminal has been asked once to grow to 80 x 25
  std::int64_t resizeAskedMs_ = 0;
  std::uint64_t bells_ = 0;   // bells of the text screen rung on the terminal
  bool titleSaved_ = false;   // an alarm has pushed the terminal's title; popped at the end
  bool cursorShown_ = false;  // the text screen's cursor shows (the system waits for a key)
  bool pointerOn_ = false;    // reportPointer(true)
  std::deque<platform::PointerEvent> pointer_;  // events not taken yet, at most a few hundred
  // A feature's picture in cells, shown in place of the surface while it has cells; what the
  // terminal shows of it.
  platform::CellPicture picture_;
  std::uint64_t pictureGeneration_ = 0;
  std::uint64_t drawnPicture_ = 0;
  std::vector<ScreenCell> pictureShown_;
  std::vector<ScreenCell> run_;
};

}  // namespace hosts
