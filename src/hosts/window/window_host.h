// The window host: one SDL window that is the PC's monitor, keys from SDL, the real clock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/real_time_host.h"
#include "platform/monitor_image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace hosts {

class WindowHost final : public RealTimeHost {
 public:
  WindowHost();
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window (SDL picks the video driver; SDL_VIDEODRIVER and SDL_RENDER_DRIVER
  // choose). False with `error` when there is no display.
  bool start(std::string& error);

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
  // Reads the monitor's picture (with the text cursor in text mode) back from the window's
  // renderer, at one window pixel per monitor pixel (the window at its smallest size):
  // 0xRRGGBB values, row by row.
  bool readBack(std::vector<std::uint32_t>& rgb, int& width, int& height);

 private:
  // Takes the events that have come, waiting at most `timeoutMs` for the first (-1: no limit).
  void service(int timeoutMs) override;
  int present() override;
  void handle(const SDL_Event& event);
  void draw();
  // Puts the text cursor over the text screen's picture in argb_.
  void drawCursor(const platform::TextScreen& screen);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::uint32_t audio_ = 0;  // the audio device of the alarm tone, 0 when none is open
  bool audioTried_ = false;  // the device has been asked for once
  std::vector<float> tone_;  // the tone's samples, formed with the device
  platform::MonitorImage image_;
  std::vector<std::uint32_t> argb_;
};

}  // namespace hosts
