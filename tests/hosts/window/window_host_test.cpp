// The window host under SDL's dummy video driver with the software renderer: the pixels read
// back from the window's renderer are the snapshot PNGs of the same screens.
#if defined(ORVENKA_HAVE_SDL2)

#include "hosts/window/window_host.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/key_dispatch.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/xvfb_server.h"
#include "platform/halt.h"
#include "platform/key_queue.h"
#include "platform/machine.h"
#include "platform/monitor_image.h"
#include "support/program_run.h"

#include <SDL.h>

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
};

// A snapshot PNG as 0xRRGGBB values.
Picture readPng(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path;
    return p;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << path;
    return p;
  }
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    p.rgb.push_back((std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) |
                    bytes[i + 2]);
  }
  return p;
}

std::string golden(const std::string& name) {
  return std::string(ORVENKA_SOURCE_DIR) + "/tests/scripts/golden/" + name;
}

// The PC's text cursor, which the window adds to the video memory's picture: the two lowest
// rows (14 and 15) of the cursor's 8 x 16 cell in that cell's foreground.
void addTextCursor(Picture& p) {
  const platform::TextScreen& screen = platform::machine().screen;
  const int column = screen.cursorColumn();
  const int row = screen.cursorRow();
  const std::uint32_t colour = platform::kVgaPalette[screen.cell(column, row).foreground];
  for (int y = (row - 1) * 16 + 14; y < row * 16; ++y) {
    for (int x = (column - 1) * 8; x < column * 8; ++x)
      p.rgb[static_cast<std::size_t>(y) * p.width + x] = colour;
  }
}

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    std::string error;
    ASSERT_TRUE(host_.start(error)) << error;
    previous_ = platform::machine().host;
    platform::machine().host = &host_;
    platform::machine().ports = nullptr;
    resetSystem();
  }
  void TearDown() override {
    host_.shutdown();
    platform::machine().host = previous_;
    resetSystem();
  }

  // The window shows the snapshot picture `png`, with the text cursor over it in text mode
  // while the system waits for a key.
  void expectWindowShows(const std::string& png) {
    Picture expected = readPng(png);
    if (!platform::monitorShowsSurface(platform::machine()) && platform::machine().waitingForKey)
      addTextCursor(expected);
    Picture shown;
    ASSERT_TRUE(host_.readBack(shown.rgb, shown.width, shown.height));
    ASSERT_EQ(shown.width, expected.width) << png;
    ASSERT_EQ(shown.height, expected.height) << png;
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < expected.rgb.size(); ++i) {
      if (shown.rgb[i] != expected.rgb[i] && differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << png << ": first difference at x " << first % 640 << " y "
                             << first / 640;
  }

  Picture shown() {
    Picture p;
    EXPECT_TRUE(host_.readBack(p.rgb, p.width, p.height));
    return p;
  }

  hosts::WindowHost host_;
  platform::Host* previous_ = nullptr;
};

TEST_F(WindowHostTest, TheStartScreenAndTheDiagramFrameAreTheSnapshotPictures) {
  startMainLoop();
  expectWindowShows(golden("start_screen/start.png"));
  switchToDiagram();
  expectWindowShows(golden("diagram_run/frame.png"));
}

TEST_F(WindowHostTest, TheTextCursorIsAnUnderlineWhereTheNextCharacterGoes) {
  // A field waits for a key.
  platform::machine().waitingForKey = true;
  platform::TextScreen& screen = platform::machine().screen;
  screen.setForeground(14);
  screen.setBackground(1);
  screen.clear();
  screen.gotoXY(10, 5);
  screen.write("ab");  // the cursor stands on the blank at column 12
  const Picture p = shown();
  ASSERT_EQ(p.width, 640);
  const auto at = [&](int x, int y) { return p.rgb[static_cast<std::size_t>(y) * p.width + x]; };
  constexpr std::uint32_t kYellow = 0xFFFF55;
  constexpr std::uint32_t kBlue = 0x0000AA;
  const int left = 11 * 8;
  const int top = 4 * 16;
  for (int x = left; x < left + 8; ++x) {
    for (int y = top; y < top + 14; ++y)
      EXPECT_EQ(at(x, y), kBlue) << x << "," << y;
    EXPECT_EQ(at(x, top + 14), kYellow) << x;
    EXPECT_EQ(at(x, top + 15), kYellow) << x;
    // Nothing of it in the cells beside and below.
    EXPECT_EQ(at(x + 8, top + 15), kBlue) << x;
    EXPECT_EQ(at(x, top + 16), kBlue) << x;
  }
  EXPECT_EQ(at(left - 1, top + 15), kBlue);

  // It moves with the console's cursor, and the monitor's own picture (the snapshots) has none.
  screen.gotoXY(1, 25);
  const Picture moved = shown();
  EXPECT_EQ(moved.rgb[static_cast<std::size_t>(top + 15) * 640 + left], kBlue);
  EXPECT_EQ(moved.rgb[static_cast<std::size_t>(24 * 16 + 15) * 640], kYellow);
  platform::MonitorImage image;
  platform::renderMonitor(platform::machine(), image);
  EXPECT_EQ(image.at(0, 24 * 16 + 15), 1);

  // No field (the readout, the menus): no cursor.
  platform::machine().waitingForKey = false;
  screen.gotoXY(2, 25);
  const Picture none = shown();
  EXPECT_EQ(none.rgb[static_cast<std::size_t>(24 * 16 + 15) * 640 + 8], kBlue);
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramAsAltXDoes) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  int code = -1;
  try {
    host_.pollInput();
  } catch (const platform::ProgramHalt& halt) {
    code = halt.code;
  }
  EXPECT_EQ(code, 0);
}

TEST_F(WindowHostTest, TheMouseGivesPointerEventsOnlyForTheViewer) {
  platform::KeyQueue& keys = platform::machine().keys;
  host_.presentNow();
  const auto pushPointer = [] {
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 0;
    press.button.y = 0;
    SDL_PushEvent(&press);
    SDL_Event drag{};
    drag.type = SDL_MOUSEMOTION;
    drag.motion.state = SDL_BUTTON_LMASK;
    drag.motion.x = 100000;
    drag.motion.y = 100000;
    SDL_PushEvent(&drag);
    drag.motion.state = 0;  // moved without a button: nothing
    SDL_PushEvent(&drag);
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&release);
    SDL_Event right = press;
    right.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&right);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&wheel);
    wheel.wheel.y = -1;
    SDL_PushEvent(&wheel);
  };
  // The system has no mouse: nothing comes of it, no key either (a wheel's - would be Alt-X).
  pushPointer();
  host_.pollInput();
  platform::PointerEvent e;
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(host_.takePointer(e));
  host_.reportPointer(true);
  pushPointer();
  host_.pollInput();
  EXPECT_TRUE(keys.empty());
  using Kind = platform::PointerEvent::Kind;
  std::vector<Kind> kinds;
  std::vector<platform::PointerEvent> got;
  while (host_.takePointer(e)) {
    kinds.push_back(e.kind);
    got.push_back(e);
  }
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Press, Kind::Drag, Kind::Release, Kind::Press,
                                      Kind::WheelUp, Kind::WheelUp, Kind::WheelDown}));
  ASSERT_EQ(got.size(), 7u);
  // In the monitor's pixels, clamped to the picture.
  EXPECT_EQ(got[0].x, 0);
  EXPECT_EQ(got[0].y, 0);
  EXPECT_FALSE(got[0].right);
  EXPECT_EQ(got[1].x, platform::PixelSurface::kWidth - 1);
  EXPECT_GT(got[1].y, 300);
  EXPECT_TRUE(got[3].right);
  // Off again: nothing more.
  host_.reportPointer(false);
  pushPointer();
  host_.pollInput();
  EXPECT_FALSE(host_.takePointer(e));
}

TEST_F(WindowHostTest, AFrameGoesOutOnlyWhenThePictureChanged) {
  startMainLoop();
  host_.presentNow();
  const std::uint64_t first = host_.framesSent();
  EXPECT_GE(first, 1u);
  // Nothing changed: neither the frame loop nor a forced frame sends anything.
  host_.pollInput();
  host_.presentNow();
  EXPECT_EQ(host_.framesSent(), first);
  // A character written over itself, the cursor back in its place: the screen has a new
  // generation, the picture is the same.
  platform::TextScreen& screen = platform::machine().screen;
  const int column = screen.cursorColumn();
  const int row = screen.cursorRow();
  const platform::TextCell same = screen.cell(1, 1);
  screen.setForeground(same.foreground);
  screen.setBackground(same.background);
  screen.gotoXY(1, 1);
  screen.writeChar(static_cast<char>(same.code));
  screen.gotoXY(column, row);
  host_.pollInput();
  host_.presentNow();
  EXPECT_EQ(host_.framesSent(), first);
  screen.gotoXY(40, 12);
  screen.writeChar('x');
  host_.presentNow();
  EXPECT_EQ(host_.framesSent(), first + 1);
}

TEST_F(WindowHostTest, TheDiagramInAWindowLowerThanItIsShrunkWithItsLinesKept) {
  // A window at the smallest size it asks for, 640 x 400, shows the whole 640 x 480 diagram
  // at 533 x 400, not a cropped middle; the lines of one pixel stay visible.
  startMainLoop();
  switchToDiagram();
  SDL_SetWindowSize(host_.sdlWindow(), 640, 400);
  host_.pollInput();
  const Picture p = shown();
  ASSERT_EQ(p.width, 533);
  ASSERT_EQ(p.height, 400);
  const Picture frame = readPng(golden("diagram_run/frame.png"));
  ASSERT_EQ(frame.height, 480);
  int warnLines = 0;
  for (int y = 0; y < frame.height; ++y) {
    int red = 0;
    for (int x = 0; x < frame.width; ++x)
      red += frame.rgb[static_cast<std::size_t>(y) * frame.width + x] == 0xAA0000;
    if (red < 300) continue;
    ++warnLines;
    // Somewhere within a row of its shrunk place, most of the line is still reddish.
    int best = 0;
    const int shrunkRow = y * 400 / 480;
    for (int row = std::max(0, shrunkRow - 1); row <= std::min(399, shrunkRow + 1); ++row) {
      int reddish = 0;
      for (int x = 0; x < p.width; ++x) {
        const std::uint32_t c = p.rgb[static_cast<std::size_t>(row) * p.width + x];
        const int r = (c >> 16) & 0xFF;
        const int g = (c >> 8) & 0xFF;
        const int b = c & 0xFF;
        reddish += r >= 0x30 && r > 2 * g && r > 2 * b;
      }
      best = std::max(best, reddish);
    }
    EXPECT_GE(best, red * 533 / 640 * 3 / 4) << "warn line at row " << y;
  }
  EXPECT_EQ(warnLines, 2);
  // A line of one pixel survives on any row (taking every sixth row away would lose some).
  platform::PixelSurface& surface = platform::machine().surface;
  for (int y = 300; y < 306; ++y) {
    surface.setSolidFill(0);
    surface.fillRect(0, 0, 639, 479);
    surface.setDrawColour(12);
    surface.drawLine(0, y, 639, y);
    const Picture line = shown();
    int best = 0;
    for (int row = y * 400 / 480 - 1; row <= y * 400 / 480 + 1; ++row) {
      int lit = 0;
      for (int x = 0; x < line.width; ++x)
        lit += ((line.rgb[static_cast<std::size_t>(row) * line.width + x] >> 16) & 0xFF) >= 0x40;
      best = std::max(best, lit);
    }
    EXPECT_GE(best, 500) << "line at row " << y;
  }
}

TEST(WindowLayout, ThePictureSitsInTheMiddleAtTheLargestWholeScaleOrShrunkToFit) {
  struct Case {
    int outWidth, outHeight, width, height;
    hosts::PictureRect placed;
  };
  const Case cases[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}},
      {640, 480, 640, 400, {0, 40, 640, 400}},
      {1280, 960, 640, 480, {0, 0, 1280, 960}},
      {1280, 960, 640, 400, {0, 80, 1280, 800}},
      {1000, 700, 640, 480, {180, 110, 640, 480}},
      {1920, 1080, 640, 480, {320, 60, 1280, 960}},  // the height limits the scale
      {640, 400, 640, 480, {53, 0, 533, 400}},       // the diagram in the smallest window
      {320, 400, 640, 400, {0, 100, 320, 200}},      // narrower than the minimum
  };
  for (const Case& c : cases) {
    const hosts::PictureRect r = hosts::placePicture(c.outWidth, c.outHeight, c.width, c.height);
    EXPECT_EQ(r, c.placed) << c.outWidth << "x" << c.outHeight << " " << c.width << "x" << c.height
                           << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
  }
}

TEST(WindowLayout, ChangedPartsCoverEveryChangedPixelAndLittleElse) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> changed;  // x, y
    std::vector<hosts::PictureRect> parts;
    int maxParts;
  };
  const Case cases[] = {
      {"nothing", {}, {}, 16},
      {"one pixel", {{100, 200}}, {{100, 200, 1, 1}}, 16},
      {"a column of points joins one band", {{300, 50}, {300, 60}}, {{300, 50, 1, 11}}, 16},
      {"rows far apart are bands of their own",
       {{10, 0}, {630, 100}},
       {{10, 0, 1, 1}, {630, 100, 1, 1}},
       16},
      {"a band is as wide as its changes", {{5, 10}, {600, 12}}, {{5, 10, 596, 3}}, 16},
      {"the last part takes the rest when the parts run out",
       {{1, 0}, {2, 100}, {3, 300}},
       {{1, 0, 1, 1}, {2, 100, 2, 201}},
       2},
  };
  std::vector<std::uint8_t> before(kWidth * kHeight, 1);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> after = before;
    for (const auto& [x, y] : c.changed)
      after[static_cast<std::size_t>(y) * kWidth + x] = 12;
    hosts::PictureRect parts[16];
    const int n =
        hosts::findChangedRects(before.data(), after.data(), kWidth, kHeight, parts, c.maxParts);
    EXPECT_EQ(std::vector<hosts::PictureRect>(parts, parts + n), c.parts) << c.what;
  }
}

// The screen of an Xvfb from its framebuffer file.
Picture readXwd(const std::string& path) {
  const testing_support::ScreenPicture screen = testing_support::readXwd(path);
  if (screen.rgb.empty()) ADD_FAILURE() << "no framebuffer of 32 bits a pixel in " << path;
  return Picture{screen.width, screen.height, screen.rgb};
}

// The window host on an X server of the test's own whose screen gives it twice the monitor's
// size: what the server shows, after whole frames and after frames of changed parts only,
// is the monitor's picture, each pixel as 2 x 2.
class WindowHostOnXvfb : public ::testing::Test {
 protected:
  explicit WindowHostOnXvfb(const std::string& screen = "1920x1200x24")
      : server_{screen, folder_.path().string()} {}

  void SetUp() override {
    if (!server_.running()) GTEST_SKIP() << server_.reason();
    if (testing_support::findOnPath("xwininfo").empty()) {
      GTEST_SKIP() << "xwininfo is not installed (Debian package x11-utils)";
    }
    const char* display = std::getenv("DISPLAY");
    savedDisplay_ = display ? display : "";
    setenv("DISPLAY", server_.display().c_str(), 1);
    // No D-Bus session: libdbus would try to launch one through the X display and, where it
    // cannot, leak a buffer that LeakSanitizer reports.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    savedBus_ = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    std::string error;
    ASSERT_TRUE(host_.start(error)) << error;
    started_ = true;
    previous_ = platform::machine().host;
    platform::machine().host = &host_;
    platform::machine().ports = nullptr;
    resetSystem();
  }
  void TearDown() override {
    if (started_) {
      host_.shutdown();
      platform::machine().host = previous_;
      resetSystem();
    }
    for (const auto& [name, value] : {std::pair{"DISPLAY", &savedDisplay_},
                                      std::pair{"DBUS_SESSION_BUS_ADDRESS", &savedBus_}}) {
      if (value->empty()) {
        unsetenv(name);
      } else {
        setenv(name, value->c_str(), 1);
      }
    }
  }

  // The window's place on the screen.
  bool windowOrigin(int& x, int& y) {
    const std::string command = "xwininfo -display " + server_.display() + " -name Orvenka";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    char line[256];
    bool gotX = false;
    bool gotY = false;
    while (std::fgets(line, sizeof line, pipe)) {
      gotX = gotX || std::sscanf(line, " Absolute upper-left X: %d", &x) == 1;
      gotY = gotY || std::sscanf(line, " Absolute upper-left Y: %d", &y) == 1;
    }
    ::pclose(pipe);
    return gotX && gotY;
  }

  // The server's screen shows the machine's monitor (with the text cursor in text mode).
  void expectServerShowsTheMonitor(const char* when) {
    host_.presentNow();
    platform::MonitorImage image;
    platform::renderMonitor(platform::machine(), image);
    Picture expected;
    expected.width = image.width;
    expected.height = image.height;
    for (int i = 0; i < image.width * image.height; ++i)
      expected.rgb.push_back(platform::kVgaPalette[image.indices[i] & 15]);
    if (!platform::monitorShowsSurface(platform::machine()) && platform::machine().waitingForKey) {
      addTextCursor(expected);
    }
    int left = 0;
    int top = 0;
    ASSERT_TRUE(windowOrigin(left, top)) << when;
    const Picture screen = readXwd(server_.framebufferFile());
    ASSERT_EQ(screen.width, 1920) << when;
    const hosts::PictureRect place = hosts::placePicture(1280, 960, image.width, image.height);
    ASSERT_EQ(place.width, 2 * image.width) << when;
    std::size_t differing = 0;
    for (int y = 0; y < place.height; ++y) {
      for (int x = 0; x < place.width; ++x) {
        const std::uint32_t shown =
            screen.rgb[static_cast<std::size_t>(top + place.y + y) * screen.width + left + place.x +
                       x];
        differing +=
            shown != expected.rgb[static_cast<std::size_t>(y / 2) * expected.width + x / 2];
      }
    }
    EXPECT_EQ(differing, 0u) << when;
  }

  testing_support::TempFolder folder_{"window-xvfb"};
  testing_support::XvfbServer server_;
  hosts::WindowHost host_;
  platform::Host* previous_ = nullptr;
  std::string savedDisplay_;
  std::string savedBus_;
  bool started_ = false;
};

TEST_F(WindowHostOnXvfb, TheServerShowsEveryFrameWholeAndInParts) {
  startMainLoop();
  expectServerShowsTheMonitor("start screen");
  platform::TextScreen& screen = platform::machine().screen;
  screen.gotoXY(30, 12);
  screen.write("Teilbild");
  expectServerShowsTheMonitor("text written");
  switchToDiagram();
  expectServerShowsTheMonitor("diagram frame");
  platform::PixelSurface& surface = platform::machine().surface;
  surface.plotPixel(100, 100, 12);
  surface.plotPixel(101, 300, 10);
  surface.setDrawColour(14);
  surface.drawLine(400, 50, 630, 470);
  expectServerShowsTheMonitor("points and a line plotted");
}

// The window host on a screen of 16 bits a pixel, whose window surface has two bytes a pixel
// where the host's canvas has four.
class WindowHostOn16BitXvfb : public WindowHostOnXvfb {
 protected:
  WindowHostOn16BitXvfb() : WindowHostOnXvfb("1024x768x16") {}
};

TEST_F(WindowHostOn16BitXvfb, TheShrunkDiagramIsDrawnInAnotherPixelFormat) {
  startMainLoop();
  switchToDiagram();
  SDL_SetWindowSize(host_.sdlWindow(), 640, 400);
  host_.pollInput();
  Picture p;
  ASSERT_TRUE(host_.readBack(p.rgb, p.width, p.height));
  ASSERT_EQ(p.width, 533);
  // The diagram's frame and labels are lit, not a black window.
  const auto lit =
      std::count_if(p.rgb.begin(), p.rgb.end(), [](std::uint32_t c) { return c != 0; });
  EXPECT_GE(lit, 5000);
}

TEST_F(WindowHostTest, AnAlarmPlaysAToneAndShowsInTheTitle) {
  // SDL's disk audio driver writes what the device plays into a file.
  const std::string raw = testing::TempDir() + "orvenka-alarm-" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  host_.alert("Alarm Kanal 2: 0.5 V unter Warnwert min 1 V (10:00:00.00)");
  EXPECT_EQ(host_.title(), "Orvenka: Alarm Kanal 2: 0.5 V unter Warnwert min 1 V (10:00:00.00)");
  ASSERT_TRUE(host_.hasAudio());
  // A quarter of a second at 44.1 kHz of a sine of amplitude 0.3 (32-bit samples): nearly
  // half its samples are above 0.2 in size, once the device has played it all.
  std::size_t loud = 0;
  for (int i = 0; i < 100 && loud < 4500; ++i) {
    SDL_Delay(20);
    std::ifstream in(raw, std::ios::binary);
    float sample = 0;
    loud = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
      if (sample > 0.2f || sample < -0.2f) ++loud;
  }
  EXPECT_GE(loud, 4500u);
  EXPECT_LT(loud, 5500u);  // one tone, not two
  host_.shutdown();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::remove(raw.c_str());
}

TEST_F(WindowHostTest, WithoutAnAudioDeviceTheAlarmIsTheTitleAlone) {
  setenv("SDL_AUDIODRIVER", "kein-geraet", 1);
  host_.alert("Alarm Kanal 1: 1.6 V über Warnwert max 1.45 V (10:00:00.00)");
  EXPECT_EQ(host_.title(), "Orvenka: Alarm Kanal 1: 1.6 V über Warnwert max 1.45 V (10:00:00.00)");
  EXPECT_FALSE(host_.hasAudio());
  unsetenv("SDL_AUDIODRIVER");
}

TEST(WindowKeys, KeyPressesGiveDosKeys) {
  struct Case {
    int scancode;
    int keycode;
    unsigned modifiers;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {SDL_SCANCODE_X, SDLK_x, KMOD_LALT, {0, 45}},
      {SDL_SCANCODE_D, SDLK_d, KMOD_LALT, {0, 32}},
      {SDL_SCANCODE_Y, SDLK_z, KMOD_LALT, {0, 44}},  // a German layout: the key that says Z
      {SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, {}},       // AltGr-Q is '@', which comes as text
      {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, {}},       // plain letters come as text
      {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, {3}},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, {27}},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, {13}},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, {8}},
      {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, {0, 59}},
      {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, {0, 68}},
      {SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, {0, 72}},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, {0, 75}},
  };
  for (const Case& c : cases) {
    const hosts::WindowKey k = hosts::windowKeyOf(c.scancode, c.keycode, c.modifiers);
    EXPECT_EQ(std::vector<int>(k.bytes, k.bytes + k.count), c.bytes) << c.scancode;
  }
}

}  // namespace

#endif
