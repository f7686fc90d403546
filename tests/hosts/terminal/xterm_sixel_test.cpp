// The diagram in a real xterm -ti vt340 at 80 x 25 of its default font: the program asks it for
// its cells and sixel limit, and the picture on the X server's screen is the whole diagram,
// shrunk to fit, pixel for pixel what the headless snapshot of the same screen shrinks to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/terminal/colours.h"
#include "hosts/terminal/indexed_picture.h"
#include "hosts/window/xvfb_server.h"
#include "platform/pixel_surface.h"
#include "support/program_run.h"

namespace {

using platform::PixelSurface;

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits up to 10 seconds for `file` to hold `text` from byte `from` on.
bool waitFor(const std::filesystem::path& file, const std::string& text, std::size_t from = 0) {
  for (int i = 0; i < 200; ++i) {
    const std::string now = contents(file);
    if (now.size() > from && now.find(text, from) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The X server's screen from Xvfb's XWD file: 0xRRGGBB a pixel (32 bits a pixel, 24 deep).
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const {
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)];
  }
};
Screen readXwd(const std::string& bytes) {
  Screen s;
  const auto word = [&](int i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
  };
  if (bytes.size() < 100 || word(1) != 7 || word(11) != 32) return s;
  const std::uint32_t headerSize = word(0);
  const std::uint32_t bytesPerLine = word(12);
  const std::uint32_t colours = word(19);
  const bool lsbFirst = word(7) == 0;
  s.width = static_cast<int>(word(4));
  s.height = static_cast<int>(word(5));
  const std::size_t start = headerSize + colours * 12;
  if (bytes.size() < start + bytesPerLine * static_cast<std::size_t>(s.height)) return {};
  s.rgb.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + start +
                      static_cast<std::size_t>(y) * bytesPerLine + 4 * static_cast<std::size_t>(x);
      const std::uint32_t v = lsbFirst ? (std::uint32_t{p[2]} << 16) | (p[1] << 8) | p[0]
                                       : (std::uint32_t{p[1]} << 16) | (p[2] << 8) | p[3];
      s.rgb[static_cast<std::size_t>(y * s.width + x)] = v;
    }
  }
  return s;
}

// A number after `key` in `text` ("Width: 484").
int numberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}

TEST(XtermSixel, AtItsDefaultSizeTheWholeDiagramShowsAsTheShrunkSnapshot) {
  for (const char* tool : {"xterm", "xdotool", "xwininfo", "script"}) {
    if (testing_support::findOnPath(tool).empty())
      GTEST_SKIP() << tool << " is not installed (Debian packages xterm, xdotool, x11-utils)";
  }
  const testing_support::TempFolder folder("xterm-sixel");
  testing_support::XvfbServer x("1024x768x24", folder.path().string());
  if (!x.running()) GTEST_SKIP() << x.reason();

  // What the monitor shows: the headless snapshot of the same screen.
  std::ofstream(folder.path() / "diagram.script") << "key alt-g\nsnapshot diagram\n";
  const testing_support::ProgramResult headless =
      testing_support::runProgram(folder.path(), "diagram.script", "--converter none");
  ASSERT_EQ(headless.status, 0) << headless.errors;
  const testing_support::Picture monitor =
      testing_support::readIndexedPng(folder.path() / "diagram.png");
  ASSERT_EQ(monitor.width, PixelSurface::kWidth);
  ASSERT_EQ(monitor.height, PixelSurface::kHeight);

  const std::filesystem::path log = folder.path() / "typescript";
  const std::string command =
      "script -q -f -c '" + std::string(ORVENKA_BINARY) + " --converter none' " + log.string();
  const pid_t xterm = ::fork();
  if (xterm == 0) {
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("XENVIRONMENT", "/dev/null", 1);  // no resources of the user
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");
    unsetenv("ORVENKA_GRAPHICS");
    unsetenv("COLORTERM");
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execlp("xterm", "xterm", "-name", "xterm", "-ti", "vt340", "-geometry", "80x25", "-e", "sh",
             "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(xterm, 0);
  struct StopXterm {
    pid_t pid;
    ~StopXterm() {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } stopXterm{xterm};
  ASSERT_TRUE(waitFor(log, "Alt-X = ENDE")) << "the program did not start in xterm";
  std::string window =
      testing_support::outputOn({"xdotool", "search", "--sync", "--class", "xterm"}, x.display());
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());
  testing_support::outputOn({"xdotool", "windowfocus", "--sync", window}, x.display());
  const std::size_t before = contents(log).size();
  testing_support::outputOn({"xdotool", "key", "alt+g"}, x.display());
  // The picture as the program sent it: where (a cell) and how large.
  ASSERT_TRUE(waitFor(log, "\033\\", before)) << "no sixel image";
  ASSERT_TRUE(waitFor(log, "\033P0;1;0q", before)) << "no sixel image";
  const std::string sent = contents(log).substr(before);
  const std::size_t image = sent.find("\033P0;1;0q\"1;1;");
  ASSERT_NE(image, std::string::npos);
  const std::size_t move = sent.rfind("\0337\033[", image);
  ASSERT_NE(move, std::string::npos);
  const int row = std::atoi(sent.c_str() + move + 4) - 1;
  const int column = std::atoi(sent.c_str() + sent.find(';', move) + 1) - 1;
  const int width = std::atoi(sent.c_str() + image + 13);
  const int height = std::atoi(sent.c_str() + sent.find(';', image + 13) + 1);
  // The window's text area: 80 x 25 cells inside xterm's inner border of 2 pixels.
  const std::string info = testing_support::outputOn({"xwininfo", "-id", window}, x.display());
  const int cellWidth = (numberAfter(info, "Width: ") - 4) / 80;
  const int cellHeight = (numberAfter(info, "Height: ") - 4) / 25;
  ASSERT_GT(cellWidth, 0);
  ASSERT_GT(cellHeight, 0);
  // Whole: within the window above its bottom row, 4:3, shrunk where 640 x 480 does not fit.
  EXPECT_LE(column * cellWidth + width, 80 * cellWidth);
  EXPECT_LE(row * cellHeight + height, 24 * cellHeight);
  EXPECT_EQ(width * 3, height * 4);
  std::vector<std::uint8_t> expected = monitor.indices;
  if (width < PixelSurface::kWidth)
    hosts::shrinkPicture(monitor.indices.data(), width, height, expected);
  // The text area: inside the terminal's own window (the shell window's child, whose place on
  // the screen the tree's line ends with, "484x329+0+0  +1+1"), inside its inner border.
  const std::string tree =
      testing_support::outputOn({"xwininfo", "-id", window, "-tree"}, x.display());
  const std::size_t child = tree.find("child");
  ASSERT_NE(child, std::string::npos) << tree;
  const std::string line = tree.substr(tree.find('\n', child) + 1);
  const std::string place = line.substr(0, line.find('\n'));
  const std::size_t plusX = place.rfind('+', place.rfind('+') - 1);
  ASSERT_NE(plusX, std::string::npos) << place;
  const int left = std::atoi(place.c_str() + plusX + 1) + 2 + column * cellWidth;
  const int top = std::atoi(place.c_str() + place.rfind('+') + 1) + 2 + row * cellHeight;
  // xterm draws the image a moment after it came: the screen is read until it shows it.
  int wrong = -1;
  for (int attempt = 0; attempt < 100 && wrong != 0; ++attempt) {
    const Screen screen = readXwd(contents(x.framebufferFile()));
    ASSERT_GE(screen.width, left + width);
    ASSERT_GE(screen.height, top + height);
    wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int xx = 0; xx < width; ++xx) {
        // xterm keeps sixel colours in percent: 0xAA comes back as 0xAB, the VGA colour nearest.
        if (hosts::nearestVgaColour(screen.at(left + xx, top + y)) !=
            expected[static_cast<std::size_t>(y * width + xx)]) {
          if (++wrong <= 5 && attempt == 99)
            ADD_FAILURE() << xx << "," << y << ": " << std::hex << screen.at(left + xx, top + y)
                          << std::dec << " not colour "
                          << int{expected[static_cast<std::size_t>(y * width + xx)]};
        }
      }
    }
    if (wrong != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(wrong, 0) << "pixels of the " << width << " x " << height << " picture at " << left
                      << "," << top << " differ from the shrunk snapshot";
}

}  // namespace
