// The window host: one SDL window that is the PC's monitor, keys from SDL, the real clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/real_time_host.h"
#include "hosts/window/window_layout.h"
#include "hosts/window/window_module.h"
#include "hosts/window/window_signals.h"
#include "platform/monitor_image.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace hosts {

class WindowHost final : public RealTimeHost, public LoadedWindow {
 public:
  // The smallest window content: the text screen's 640 x 400.
  static constexpr int kMinimumWidth = 640;
  static constexpr int kMinimumHeight = 400;

  WindowHost();
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Reaches the display, showing nothing yet. SDL_VIDEODRIVER, when set, names the video
  // driver; otherwise the window goes to the X server of DISPLAY or the Wayland compositor of
  // WAYLAND_DISPLAY, and without either there is none (SDL would fall back to a driver that
  // shows nothing). False with `error`, one line, when there is no display.
  bool connect(std::string& error) override;
  // Opens the window (reaching the display first where connect() has not). False with
  // `error`, one line, when there is no window.
  bool start(std::string& error) override;
  platform::Host& host() override { return *this; }
  // The pointer's clicks, wheel and drags as events in the monitor's pixels, while `on`.
  void reportPointer(bool on) override;
  bool takePointer(platform::PointerEvent& out) override;

  bool graphicsAvailable() override { return true; }
  // Shows `text` in the window's title and plays a short tone through SDL audio (the title
  // alone where no audio device opens).
  void alert(std::string_view text) override;
  void shutdown() override;
  // The window's title, and whether the alarm tone has an audio device.
  std::string title() const;
  bool hasAudio() const { return audio_ != 0; }

  // Draws the monitor now, whatever the frame cap says.
  void presentNow();
  // Reads the monitor's picture (with the text cursor in text mode) back from the window, at
  // one window pixel per monitor pixel (the window at its smallest size): 0xRRGGBB values,
  // row by row.
  bool readBack(std::vector<std::uint32_t>& rgb, int& width, int& height);
  // Frames that sent pixels to the window so far.
  std::uint64_t framesSent() const { return framesSent_; }
  // The window itself, for tests that change its size as a window manager would.
  SDL_Window* sdlWindow() const { return window_; }

 private:
  // A pointer event not taken yet ends a wait for a key or a time.
  bool featureWaits() const override { return !pointer_.empty(); }
  // Takes the events that have come, waiting at most `timeoutMs` for the first (-1: no limit).
  void service(int timeoutMs) override;
  int present() override;
  void handle(const SDL_Event& event);
  // Brings the window up to what the machine shows: the parts that changed since the last
  // frame, or all of it after a new size, an exposure or a switch of mode. True when pixels
  // went to the window.
  bool draw(bool whole);
  // Puts the text cursor over the text screen's picture in frame_.
  void drawCursor(const platform::TextScreen& screen);
  // Copies `part` of frame_ into the window's surface at the frame's placement.
  void copyToWindow(SDL_Surface* target, const PictureRect& part);
  void closeWindow();

  SDL_Window* window_ = nullptr;
  SDL_Surface* canvas_ = nullptr;  // the picture at 1:1 in the window surface's pixel format
  std::uint32_t canvasFormat_ = 0;
  std::uint32_t canvasColours_[16] = {};  // the 16 colours in the canvas's format
  std::uint32_t signalEvent_ = 0;         // SDL event type of a stop signal
  WindowSignals signals_;
  platform::MonitorImage frame_;  // the picture of this frame, with the text cursor
  platform::MonitorImage shown_;  // the picture the window shows
  PictureRect placed_;            // where shown_ is in the window
  int surfaceWidth_ = 0;          // the window surface the picture was drawn into
  int surfaceHeight_ = 0;
  std::uint64_t framesSent_ = 0;
  std::string where_;        // the display, for messages ("DISPLAY=:0")
  std::uint32_t audio_ = 0;  // the audio device of the alarm tone, 0 when none is open
  bool audioTried_ = false;  // the device has been asked for once
  std::vector<float> tone_;  // the tone's samples, formed with the device

  // The pointer at window pixel (`x`, `y`) as an event of `kind` in the monitor's pixels.
  void pushPointer(platform::PointerEvent::Kind kind, int x, int y, bool right);

  bool pointerOn_ = false;                      // reportPointer(true)
  std::deque<platform::PointerEvent> pointer_;  // events not taken yet, at most a few hundred
};

}  // namespace hosts
