// The window host under SDL's dummy video driver with the software renderer: the pixels read
// back from the window's renderer are the snapshot PNGs of the same screens.
#if defined(ORVENKA_HAVE_SDL2)

#include "hosts/window/window_host.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/key_dispatch.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/window/window_keys.h"
#include "platform/halt.h"
#include "platform/key_queue.h"
#include "platform/machine.h"
#include "platform/monitor_image.h"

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

  // The window shows the snapshot picture `png`, with the text cursor over it in text mode.
  void expectWindowShows(const std::string& png) {
    Picture expected = readPng(png);
    if (!platform::monitorShowsSurface(platform::machine())) addTextCursor(expected);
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

  // The PC's text cursor, which the window adds to the video memory's picture: the two lowest
  // rows (14 and 15) of the cursor's 8 x 16 cell in that cell's foreground.
  static void addTextCursor(Picture& p) {
    const platform::TextScreen& screen = platform::machine().screen;
    const int column = screen.cursorColumn();
    const int row = screen.cursorRow();
    const std::uint32_t colour = platform::kVgaPalette[screen.cell(column, row).foreground];
    for (int y = (row - 1) * 16 + 14; y < row * 16; ++y) {
      for (int x = (column - 1) * 8; x < column * 8; ++x)
        p.rgb[static_cast<std::size_t>(y) * p.width + x] = colour;
    }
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
