// The window host: the monitor picture in an SDL window, integer-scaled, and its events.
#include "hosts/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
// Changed parts sent in one frame; more are joined.
constexpr int kMaxParts = 16;

// SDL's own words for a failure, which are English, in a German line: "Fehler der
// Grafikbibliothek SDL (x11 not available)".
std::string sdlFailure() {
  return std::string("Fehler der Grafikbibliothek SDL (") + SDL_GetError() + ")";
}

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

std::string valueOf(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The video drivers to try when SDL_VIDEODRIVER does not name one: those whose display the
// environment names. Left to itself SDL would go on to its offscreen driver, which shows
// nothing, and a Wayland attempt without XDG_RUNTIME_DIR prints a line of its own.
std::string displayDrivers() {
  std::string drivers;
  if (isSet("DISPLAY")) drivers = "x11";
  if (isSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

}  // namespace

WindowHost::WindowHost() = default;

WindowHost::~WindowHost() {
  shutdown();
}

bool WindowHost::connect(std::string& error) {
  if (started_) return true;
  const bool driverNamed = isSet("SDL_VIDEODRIVER");
  if (driverNamed) {
    where_ = "SDL_VIDEODRIVER=" + valueOf("SDL_VIDEODRIVER");
  } else {
    const std::string drivers = displayDrivers();
    if (drivers.empty()) {
      error =
          "kein Fenster möglich: keine grafische Oberfläche (DISPLAY und WAYLAND_DISPLAY sind "
          "leer; SDL_VIDEODRIVER wählt einen Treiber)";
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    where_ = isSet("DISPLAY") ? "DISPLAY=" + valueOf("DISPLAY")
                              : "WAYLAND_DISPLAY=" + valueOf("WAYLAND_DISPLAY");
  }
  // The stop signals are the host's (SDL would make a quit event of SIGINT and SIGTERM), and
  // blocked before SDL starts threads of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  signals_.block();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = "kein Fenster möglich (" + where_ + "): " + sdlFailure();
    SDL_Quit();  // what the failed start set up (its D-Bus connection) goes again
    signals_.restore();
    return false;
  }
  started_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view driverName = driver ? driver : "";
  if (!driverNamed && (driverName == "offscreen" || driverName == "dummy")) {
    error = "kein Fenster möglich (" + where_ + "): SDL fand nur den Treiber " +
            std::string(driverName);
    shutdown();
    return false;
  }
  // On X11 the window's pixels go to the server as shared-memory images of the parts that
  // changed; a GPU texture would send the whole window at every frame (and without a GPU
  // cost a software OpenGL's threads). SDL_FRAMEBUFFER_ACCELERATION=1 chooses the texture.
  if (driverName == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  signalEvent_ = SDL_RegisterEvents(1);
  if (signalEvent_ == static_cast<std::uint32_t>(-1)) {
    error = "kein Fenster möglich (" + where_ + "): " + sdlFailure();
    shutdown();
    return false;
  }
  return true;
}

bool WindowHost::start(std::string& error) {
  if (!connect(error)) return false;
  if (window_) return true;
  // Twice the monitor's size where the desktop has room for it.
  int scale = 1;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w >= 1400 && desktop.h >= 1080) {
    scale = 2;
  }
  window_ = SDL_CreateWindow("Orvenka", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                             480 * scale, SDL_WINDOW_RESIZABLE);
  if (window_) SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
  if (!window_ || !SDL_GetWindowSurface(window_)) {
    error = "kein Fenster möglich (" + where_ + "): " + sdlFailure();
    shutdown();
    return false;
  }
  signals_.listen(signalEvent_);
  SDL_StartTextInput();
  startClock();
  return true;
}

void WindowHost::closeWindow() {
  if (canvas_) SDL_FreeSurface(canvas_);
  if (window_) SDL_DestroyWindow(window_);
  canvas_ = nullptr;
  canvasFormat_ = 0;
  window_ = nullptr;
  surfaceWidth_ = 0;
  surfaceHeight_ = 0;
  shown_.width = 0;
  shown_.height = 0;
}

void WindowHost::alert(std::string_view text) {
  if (!started_ || !window_) return;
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
  signals_.restore();
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  closeWindow();
  SDL_Quit();
}

void WindowHost::handle(const SDL_Event& event) {
  if (event.type == signalEvent_) haltProgram(128 + event.user.code);
  platform::KeyQueue& keys = platform::machine().keys;
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program as Alt-X does.
      haltProgram(0);
    case SDL_WINDOWEVENT:
      // A new size or a picture the window system lost: all of it is drawn again. Focus and
      // pointer crossings change nothing on the monitor.
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          whole_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const WindowKey key =
          windowKeyOf(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod);
      if (key.count == 2) keys.pushExtended(key.bytes[1]);
      if (key.count == 1) keys.pushChar(key.bytes[0]);
      break;
    }
    case SDL_MOUSEWHEEL:
      if (pointerOn_ && event.wheel.y != 0) {
        const bool up = (event.wheel.y > 0) != (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED);
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        for (int n = event.wheel.y < 0 ? -event.wheel.y : event.wheel.y; n > 0; --n)
          pushPointer(
              up ? platform::PointerEvent::Kind::WheelUp : platform::PointerEvent::Kind::WheelDown,
              x, y, false);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (pointerOn_ &&
          (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT))
        pushPointer(event.type == SDL_MOUSEBUTTONDOWN ? platform::PointerEvent::Kind::Press
                                                      : platform::PointerEvent::Kind::Release,
                    event.button.x, event.button.y, event.button.button == SDL_BUTTON_RIGHT);
      break;
    case SDL_MOUSEMOTION:
      if (pointerOn_ && (event.motion.state & SDL_BUTTON_LMASK) != 0)
        pushPointer(platform::PointerEvent::Kind::Drag, event.motion.x, event.motion.y, false);
      break;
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

void WindowHost::reportPointer(bool on) {
  pointerOn_ = on;
  if (!on) pointer_.clear();
}

bool WindowHost::takePointer(platform::PointerEvent& out) {
  if (pointer_.empty()) return false;
  out = pointer_.front();
  pointer_.pop_front();
  return true;
}

void WindowHost::pushPointer(platform::PointerEvent::Kind kind, int x, int y, bool right) {
  // A pointer that nobody takes must not grow without end.
  if (pointer_.size() >= 512) pointer_.pop_front();
  platform::PointerEvent e;
  e.kind = kind;
  e.right = right;
  e.shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
  // From the window's pixels to the monitor's: the picture is placed at `placed_`.
  const int w = placed_.width > 0 ? placed_.width : frame_.width;
  const int h = placed_.height > 0 ? placed_.height : frame_.height;
  const int fw = frame_.width > 0 ? frame_.width : platform::PixelSurface::kWidth;
  const int fh = frame_.height > 0 ? frame_.height : platform::PixelSurface::kHeight;
  e.x = w > 0 ? std::clamp((x - placed_.x) * fw / w, 0, fw - 1) : 0;
  e.y = h > 0 ? std::clamp((y - placed_.y) * fh / h, 0, fh - 1) : 0;
  pointer_.push_back(e);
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
  const std::uint8_t colour = screen.cell(column, row).foreground & 15;
  for (int y = (row - 1) * kCellHeight + kFirstRow; y < row * kCellHeight; ++y) {
    std::uint8_t* line = frame_.indices.data() + static_cast<std::size_t>(y) * frame_.width;
    for (int x = (column - 1) * kCellWidth; x < column * kCellWidth; ++x)
      line[x] = colour;
  }
}

void WindowHost::copyToWindow(SDL_Surface* target, const PictureRect& part) {
  for (int y = part.y; y < part.y + part.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(canvas_->pixels) +
                                                 static_cast<std::size_t>(y) * canvas_->pitch);
    const std::uint8_t* in = frame_.indices.data() + static_cast<std::size_t>(y) * frame_.width;
    for (int x = part.x; x < part.x + part.width; ++x)
      row[x] = canvasColours_[in[x] & 15];
  }
  SDL_Rect from{part.x, part.y, part.width, part.height};
  if (placed_.width < frame_.width) {
    // Shrunk: the whole picture, smoothed so that lines of one pixel stay visible.
    SDL_Rect to{placed_.x, placed_.y, placed_.width, placed_.height};
    // SDL_SoftStretchLinear takes two surfaces of one format only.
    if (canvas_->format->format == target->format->format) {
      SDL_SoftStretchLinear(canvas_, &from, target, &to);
    } else {
      SDL_BlitScaled(canvas_, &from, target, &to);
    }
    return;
  }
  const int scale = placed_.width / frame_.width;
  SDL_Rect to{placed_.x + part.x * scale, placed_.y + part.y * scale, part.width * scale,
              part.height * scale};
  if (scale == 1) {
    SDL_BlitSurface(canvas_, &from, target, &to);
  } else {
    SDL_BlitScaled(canvas_, &from, target, &to);
  }
}

bool WindowHost::draw(bool whole) {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return false;
  const platform::Machine& m = platform::machine();
  platform::renderMonitor(m, frame_);
  if (!platform::monitorShowsSurface(m) && m.waitingForKey) drawCursor(m.screen);
  const PictureRect place = placePicture(target->w, target->h, frame_.width, frame_.height);
  if (target->w != surfaceWidth_ || target->h != surfaceHeight_ || !(place == placed_) ||
      frame_.width != shown_.width || frame_.height != shown_.height ||
      target->format->format != canvasFormat_) {
    whole = true;
  }
  if (!canvas_ || (target->format->format != canvasFormat_ && target->format->BytesPerPixel == 4)) {
    // The canvas has the window's own pixel format where it has four bytes a pixel, so that
    // copies are plain; any other is converted by the copy.
    if (canvas_) SDL_FreeSurface(canvas_);
    const std::uint32_t format = target->format->BytesPerPixel == 4
                                     ? target->format->format
                                     : static_cast<std::uint32_t>(SDL_PIXELFORMAT_ARGB8888);
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, platform::MonitorImage::kMaxWidth,
                                             platform::MonitorImage::kMaxHeight, 32, format);
    if (!canvas_) return false;
    SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t rgb = platform::kVgaPalette[i];
      canvasColours_[i] =
          SDL_MapRGB(canvas_->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
  }
  canvasFormat_ = target->format->format;
  const std::size_t pixels = static_cast<std::size_t>(frame_.width) * frame_.height;
  const bool shrunk = place.width < frame_.width;
  PictureRect parts[kMaxParts];
  int count = 0;
  if (!whole && shrunk) {
    if (std::memcmp(frame_.indices.data(), shown_.indices.data(), pixels) == 0) return false;
    whole = true;
  }
  if (!whole) {
    count = findChangedRects(shown_.indices.data(), frame_.indices.data(), frame_.width,
                             frame_.height, parts, kMaxParts);
    if (count == 0) return false;
  }
  placed_ = place;
  surfaceWidth_ = target->w;
  surfaceHeight_ = target->h;
  if (whole) {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    copyToWindow(target, PictureRect{0, 0, frame_.width, frame_.height});
    SDL_UpdateWindowSurface(window_);
  } else {
    const int scale = place.width / frame_.width;
    SDL_Rect sent[kMaxParts];
    for (int i = 0; i < count; ++i) {
      copyToWindow(target, parts[i]);
      sent[i] = SDL_Rect{place.x + parts[i].x * scale, place.y + parts[i].y * scale,
                         parts[i].width * scale, parts[i].height * scale};
    }
    SDL_UpdateWindowSurfaceRects(window_, sent, count);
  }
  shown_.width = frame_.width;
  shown_.height = frame_.height;
  std::memcpy(shown_.indices.data(), frame_.indices.data(), pixels);
  ++framesSent_;
  return true;
}

int WindowHost::present() {
  if (followDisplayMode()) whole_ = true;
  const int wait = frameWaitMs(kFrameMs);
  if (wait != 0) return wait;
  presentNow();
  return -1;
}

void WindowHost::presentNow() {
  const bool whole = whole_;
  frameDrawn();
  draw(whole);
}

bool WindowHost::readBack(std::vector<std::uint32_t>& rgb, int& width, int& height) {
  presentNow();
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target || placed_.width == 0) return false;
  width = placed_.width;
  height = placed_.height;
  rgb.assign(static_cast<std::size_t>(width) * height, 0);
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  const int bytes = target->format->BytesPerPixel;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = static_cast<const std::uint8_t*>(target->pixels) +
                              static_cast<std::size_t>(placed_.y + y) * target->pitch;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, row + static_cast<std::size_t>(placed_.x + x) * bytes,
                  static_cast<std::size_t>(bytes));
      std::uint8_t r = 0;
      std::uint8_t g = 0;
      std::uint8_t b = 0;
      SDL_GetRGB(pixel, target->format, &r, &g, &b);
      rgb[static_cast<std::size_t>(y) * width + x] = (std::uint32_t{r} << 16) | (g << 8) | b;
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  return true;
}

}  // namespace hosts
