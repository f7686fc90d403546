// The window host: one SDL window that is the PC's monitor, keys from SDL, the real clock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/monitor_image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace hosts {

class WindowHost final : public platform::Host {
 public:
  WindowHost();
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window (SDL picks the video driver; SDL_VIDEODRIVER and SDL_RENDER_DRIVER
  // choose). False with `error` when there is no display.
  bool start(std::string& error);

  platform::ClockTime timeOfDay() override;
  std::int64_t elapsedMs() override;
  void delayMs(unsigned milliseconds) override;
  void pollInput() override;
  void waitForKeyOrTime(const platform::ClockTime& until) override;
  void waitForKey() override;
  bool graphicsAvailable() override { return true; }
  void shutdown() override;

  // Draws the monitor now, whatever the frame cap says.
  void presentNow();
  // Reads the monitor's picture back from the window's renderer, at one window pixel per
  // monitor pixel (the window at its smallest size): 0xRRGGBB values, row by row.
  bool readBack(std::vector<std::uint32_t>& rgb, int& width, int& height);

 private:
  // Takes the events that have come, waiting at most `timeoutMs` for the first (-1: no limit).
  void service(int timeoutMs);
  void handle(const SDL_Event& event);
  // Draws what changed if a frame is due; returns the milliseconds until it is due when a
  // change waits, else -1.
  int present();
  void draw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool started_ = false;
  std::int64_t startMs_ = 0;
  bool dirty_ = true;  // repaint whatever the generations say (exposed, resized, mode)
  bool showingSurface_ = false;
  std::uint64_t drawnText_ = 0;
  std::uint64_t drawnSurface_ = 0;
  std::int64_t lastFrameMs_ = -1000;
  platform::MonitorImage image_;
  std::vector<std::uint32_t> argb_;
};

}  // namespace hosts
