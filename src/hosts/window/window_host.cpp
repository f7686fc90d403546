// The window host: the monitor picture in an SDL window, integer-scaled, and its events.
#include "hosts/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "hosts/window/window_keys.h"
#include "platform/cp437.h"
#include "platform/font8x8.h"
#include "platform/halt.h"
#include "platform/machine.h"

namespace hosts {

namespace {

// The monitor is redrawn at most about 60 times a second.
constexpr int kFrameMs = 16;

// The largest whole scale at which a picture fits the window, and its place in the middle.
SDL_Rect placement(SDL_Renderer* renderer, int width, int height) {
  int outWidth = width;
  int outHeight = height;
  SDL_GetRendererOutputSize(renderer, &outWidth, &outHeight);
  int scale = outWidth / width < outHeight / height ? outWidth / width : outHeight / height;
  if (scale < 1) scale = 1;
  SDL_Rect r;
  r.w = width * scale;
  r.h = height * scale;
  r.x = (outWidth - r.w) / 2;
  r.y = (outHeight - r.h) / 2;
  return r;
}

}  // namespace

WindowHost::WindowHost()
    : argb_(static_cast<std::size_t>(platform::MonitorImage::kMaxWidth) *
            platform::MonitorImage::kMaxHeight) {}

WindowHost::~WindowHost() {
  shutdown();
}

bool WindowHost::start(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("kein Fenster möglich: ") + SDL_GetError();
    return false;
  }
  started_ = true;
  // Twice the monitor's size where the desktop has room for it.
  int scale = 1;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w >= 1400 && desktop.h >= 1080) {
    scale = 2;
  }
  window_ = SDL_CreateWindow("Orvenka", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                             480 * scale, SDL_WINDOW_RESIZABLE);
  if (window_) SDL_SetWindowMinimumSize(window_, 640, 480);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_) {
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          platform::MonitorImage::kMaxWidth, platform::MonitorImage::kMaxHeight);
  }
  if (!texture_) {
    error = std::string("kein Fenster möglich: ") + SDL_GetError();
    shutdown();
    return false;
  }
  SDL_StartTextInput();
  startClock();
  return true;
}

void WindowHost::alert(std::string_view text) {
  if (!started_) return;
  const std::string title = "Orvenka: " + std::string(text);
  SDL_SetWindowTitle(window_, title.c_str());
  if (!audioTried_) {
    audioTried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = 44100;
      want.format = AUDIO_F32SYS;
      want.channels = 1;
      want.samples = 1024;
      SDL_AudioSpec have{};
      audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (audio_ != 0) {
        // A quarter of a second at 880 Hz, faded in and out so it does not click.
        const int count = have.freq / 4;
        tone_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
          const double fade = std::min(1.0, std::min(i, count - i) / (have.freq * 0.01));
          tone_[static_cast<std::size_t>(i)] = static_cast<float>(
              0.3 * fade * std::sin(2.0 * std::numbers::pi * 880.0 * i / have.freq));
        }
        SDL_PauseAudioDevice(audio_, 0);
      }
    }
  }
  if (audio_ != 0 && SDL_GetQueuedAudioSize(audio_) == 0)
    SDL_QueueAudio(audio_, tone_.data(), static_cast<std::uint32_t>(tone_.size() * sizeof(float)));
}

std::string WindowHost::title() const {
  return window_ ? SDL_GetWindowTitle(window_) : "";
}

void WindowHost::shutdown() {
  if (!started_) return;
  started_ = false;
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_Quit();
}

void WindowHost::handle(const SDL_Event& event) {
  platform::KeyQueue& keys = platform::machine().keys;
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program as Alt-X does.
      haltProgram(0);
    case SDL_WINDOWEVENT:
      whole_ = true;
      break;
    case SDL_KEYDOWN: {
      const WindowKey key =
          windowKeyOf(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod);
      if (key.count == 2) keys.pushExtended(key.bytes[1]);
      if (key.count == 1) keys.pushChar(key.bytes[0]);
      break;
    }
    case SDL_TEXTINPUT: {
      // With the left Alt or Ctrl held the key press has made its key already.
      if (SDL_GetModState() & (KMOD_LALT | KMOD_CTRL)) break;
      const std::string_view text(event.text.text);
      std::size_t pos = 0;
      while (pos < text.size()) {
        const int code = platform::unicodeToCp437(platform::decodeUtf8(text, pos));
        if (code >= 0x20) keys.pushChar(static_cast<std::uint8_t>(code));
      }
      break;
    }
    default:
      break;
  }
}

void WindowHost::service(int timeoutMs) {
  SDL_Event event;
  const int got = timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs);
  if (got == 1) {
    handle(event);
    while (SDL_PollEvent(&event) == 1)
      handle(event);
  }
}

void WindowHost::drawCursor(const platform::TextScreen& screen) {
  // The PC's text cursor: an underline over the two lowest rows of the 8 x 16 cell, in the
  // cell's foreground, drawn steadily (a blinking one would wake the program twice a second).
  // Only the window has it; the snapshots stay the video memory's picture.
  constexpr int kCellWidth = platform::kGlyphWidth;
  constexpr int kCellHeight = platform::kGlyphHeight * 2;
  constexpr int kFirstRow = 14;
  const int column = screen.cursorColumn();
  const int row = screen.cursorRow();
  const std::uint32_t colour =
      0xFF000000u | platform::kVgaPalette[screen.cell(column, row).foreground & 15];
  for (int y = (row - 1) * kCellHeight + kFirstRow; y < row * kCellHeight; ++y) {
    std::uint32_t* line = argb_.data() + static_cast<std::size_t>(y) * image_.width;
    for (int x = (column - 1) * kCellWidth; x < column * kCellWidth; ++x)
      line[x] = colour;
  }
}

void WindowHost::draw() {
  const platform::Machine& m = platform::machine();
  platform::renderMonitor(m, image_);
  const std::size_t n = static_cast<std::size_t>(image_.width) * image_.height;
  for (std::size_t i = 0; i < n; ++i) {
    argb_[i] = 0xFF000000u | platform::kVgaPalette[image_.indices[i] & 15];
  }
  if (!platform::monitorShowsSurface(m)) drawCursor(m.screen);
  SDL_Rect source{0, 0, image_.width, image_.height};
  SDL_UpdateTexture(texture_, &source, argb_.data(), image_.width * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target = placement(renderer_, image_.width, image_.height);
  SDL_RenderCopy(renderer_, texture_, &source, &target);
}

int WindowHost::present() {
  if (followDisplayMode()) whole_ = true;
  const int wait = frameWaitMs(kFrameMs);
  if (wait != 0) return wait;
  presentNow();
  return -1;
}

void WindowHost::presentNow() {
  frameDrawn();
  draw();
  SDL_RenderPresent(renderer_);
}

bool WindowHost::readBack(std::vector<std::uint32_t>& rgb, int& width, int& height) {
  draw();
  const SDL_Rect target = placement(renderer_, image_.width, image_.height);
  width = target.w;
  height = target.h;
  rgb.assign(static_cast<std::size_t>(width) * height, 0);
  const bool ok = SDL_RenderReadPixels(renderer_, &target, SDL_PIXELFORMAT_ARGB8888, rgb.data(),
                                       width * 4) == 0;
  SDL_RenderPresent(renderer_);
  for (std::uint32_t& p : rgb)
    p &= 0xFFFFFFu;
  return ok;
}

}  // namespace hosts
