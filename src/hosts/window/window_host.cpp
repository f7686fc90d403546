// The window host: the monitor picture in an SDL window, integer-scaled, and its events.
#include "hosts/window/window_host.h"

#include <SDL.h>

#include <string_view>

#include "hosts/common/real_clock.h"
#include "hosts/window/window_keys.h"
#include "platform/cp437.h"
#include "platform/halt.h"
#include "platform/machine.h"

namespace hosts {

namespace {

// The monitor is redrawn at most about 60 times a second.
constexpr int kFrameMs = 16;

int minTimeout(int a, std::int64_t b) {
  if (b < 0) return a;
  const int bi = b > 1000000 ? 1000000 : static_cast<int>(b);
  return a < 0 ? bi : (a < bi ? a : bi);
}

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
  startMs_ = monotonicMs();
  return true;
}

void WindowHost::shutdown() {
  if (!started_) return;
  started_ = false;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_Quit();
}

platform::ClockTime WindowHost::timeOfDay() {
  return localTimeOfDay();
}

std::int64_t WindowHost::elapsedMs() {
  return monotonicMs() - startMs_;
}

void WindowHost::handle(const SDL_Event& event) {
  platform::KeyQueue& keys = platform::machine().keys;
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program as Alt-X does.
      haltProgram(0);
    case SDL_WINDOWEVENT:
      dirty_ = true;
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

void WindowHost::draw() {
  const platform::Machine& m = platform::machine();
  platform::renderMonitor(m, image_);
  const std::size_t n = static_cast<std::size_t>(image_.width) * image_.height;
  for (std::size_t i = 0; i < n; ++i) {
    argb_[i] = 0xFF000000u | platform::kVgaPalette[image_.indices[i] & 15];
  }
  SDL_Rect source{0, 0, image_.width, image_.height};
  SDL_UpdateTexture(texture_, &source, argb_.data(), image_.width * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target = placement(renderer_, image_.width, image_.height);
  SDL_RenderCopy(renderer_, texture_, &source, &target);
}

int WindowHost::present() {
  const platform::Machine& m = platform::machine();
  const bool surface = platform::monitorShowsSurface(m);
  if (surface != showingSurface_) {
    showingSurface_ = surface;
    dirty_ = true;
  }
  const bool changed =
      surface ? m.surface.generation() != drawnSurface_ : m.screen.generation() != drawnText_;
  if (!dirty_ && !changed) return -1;
  const std::int64_t now = monotonicMs();
  if (!dirty_ && now < lastFrameMs_ + kFrameMs)
    return static_cast<int>(lastFrameMs_ + kFrameMs - now);
  presentNow();
  return -1;
}

void WindowHost::presentNow() {
  const platform::Machine& m = platform::machine();
  drawnSurface_ = m.surface.generation();
  drawnText_ = m.screen.generation();
  dirty_ = false;
  lastFrameMs_ = monotonicMs();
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

void WindowHost::pollInput() {
  service(0);
  present();
}

void WindowHost::waitForKeyOrTime(const platform::ClockTime& until) {
  const platform::KeyQueue& keys = platform::machine().keys;
  for (;;) {
    if (!keys.empty()) return;
    const std::int64_t left = msUntilTimeOfDay(until);
    if (left <= 0) return;
    service(minTimeout(present(), left));
  }
}

void WindowHost::waitForKey() {
  const platform::KeyQueue& keys = platform::machine().keys;
  while (keys.empty())
    service(present());
}

void WindowHost::delayMs(unsigned milliseconds) {
  const std::int64_t end = monotonicMs() + milliseconds;
  for (;;) {
    const std::int64_t left = end - monotonicMs();
    if (left <= 0) return;
    service(minTimeout(present(), left));
  }
}

}  // namespace hosts
