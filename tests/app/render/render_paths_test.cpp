// A render by whole exchanges and kept-back texts gives the same PNG bytes as one by every
// register access and every text set at once.
#include <gtest/gtest.h>
#include <ostream>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/render/render.h"
#include "core/system_reset.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/pixel_surface.h"
#include "support/machine_fixture.h"
#include "support/options_file.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

struct Recording {
  const char* name;
  int channels;
  const char* unit;
  double yScale;  // 2 gives 200 pixels a volt, 5 gives 70
  double warnMin;
  double warnMax;
  long samples;   // past 601 the run is continuous
  long startCs;   // time of day of the first sample, hundredths
  long stepCs;    // between samples
  bool extremes;  // readings of 0, of 2.25 V (height 0) and above the screen mixed in
  bool gaps;      // some lines hold fewer channels than the widest
};

void PrintTo(const Recording& c, std::ostream* os) {
  *os << c.name;
}

// Quarter counts of channel `ch` of sample `k`.
int quartersOf(const Recording& r, long k, int ch) {
  if (r.extremes && k % 37 == ch) return 0;
  if (r.extremes && k % 53 == ch) return 1843;  // 2.2506 V: height 0
  if (r.extremes && k % 71 == ch) return 4095;  // above the screen
  const double wave = std::sin(static_cast<double>(k) / (9.0 + 5.0 * ch));
  return 900 + 120 * ch + static_cast<int>(700.0 * wave);
}

void writeRecording(const fs::path& csv, const Recording& r) {
  std::ofstream out(csv, std::ios::binary);
  out << "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n";
  for (long k = 0; k < r.samples; ++k) {
    const long t = r.startCs + (k == 0 ? 0 : (k - 1) * r.stepCs);
    const long day = t / 8640000, inDay = t % 8640000;
    char time[64];
    std::snprintf(time, sizeof time, "2024-03-%02ldT%02ld:%02ld:%02ld.%02ld", 1 + day,
                  inDay / 360000, inDay / 6000 % 60, inDay / 100 % 60, inDay % 100);
    out << time << ',' << (k < 601 ? 1 : 0) << ',' << k % 601;
    const int held = r.gaps && k % 5 == 2 ? r.channels - 1 : r.channels;
    for (int ch = 0; ch < 8; ++ch) {
      out << ',';
      if (ch >= held) continue;
      char value[32];
      *std::to_chars(value, value + sizeof value - 1, quartersOf(r, k, ch) * 0.25 / 1023.0 * 5.0,
                     std::chars_format::general, 17)
           .ptr = '\0';
      out << value;
    }
    out << '\n';
  }
}

void writeOptions(const fs::path& opt, const Recording& r) {
  Settings s = testing_support::defaultSettings();
  s.channelCount = static_cast<std::uint8_t>(r.channels);
  s.xUnit = r.unit;
  s.yScale = r.yScale;
  s.warnMin = r.warnMin;
  s.warnMax = r.warnMax;
  testing_support::writeOptionsFileOf(opt, s);
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderPaths : public testing_support::MachineTest,
                    public ::testing::WithParamInterface<Recording> {
 protected:
  void TearDown() override {
    hosts::setWholeExchanges(true);
    platform::PixelSurface::setDeferredText(true);
    MachineTest::TearDown();
  }

  // The PNG bytes of the render with the fast paths on or off.
  std::string render(const fs::path& csv, bool fast) {
    hosts::setWholeExchanges(fast);
    platform::PixelSurface::setDeferredText(fast);
    platform::machine().host = &host();
    resetSystem();
    const fs::path png = csv.parent_path() / (fast ? "fast.png" : "full.png");
    EXPECT_EQ(app::renderRecording(csv.string(), png.string(), ""), 0);
    return bytesOf(png);
  }
};

TEST_P(RenderPaths, WholeExchangesAndKeptTextsGiveTheSamePicture) {
  const Recording& r = GetParam();
  const testing_support::TempFolder folder(std::string("render-paths-") + r.name);
  const fs::path csv = folder.path() / "run.csv";
  writeRecording(csv, r);
  writeOptions(folder.path() / "run.opt", r);
  const std::string full = render(csv, false);
  const std::string fast = render(csv, true);
  ASSERT_GT(full.size(), 1000u);  // a picture with traces, not an empty frame
  EXPECT_TRUE(full == fast) << "the PNG bytes differ";
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, RenderPaths,
    ::testing::Values(
        // A whole run in unit "h".
        Recording{"one_channel_unit_h", 1, "h", 2.0, 1.45, 1.9, 601, 10 * 360000, 6000, false,
                  false},
        // Three channels on the 5 V scale, warn lines inside the traces, half a run.
        Recording{"three_channels_unit_m", 3, "m", 5.0, 0.5, 2.5, 300, 8 * 360000 + 50, 100, true,
                  false},
        // Eight channels continuous in unit "s" over two and a half passes; two-digit times
        // and three-digit numbers make status lines of 46 characters.
        Recording{"eight_channels_continuous", 8, "s", 2.0, 1.0, 1.8, 1500,
                  10 * 360000 + 20 * 6000 + 3045, 1, true, true},
        // Two channels continuous over midnight with readings off the screen and lines that
        // hold one channel only.
        Recording{"two_channels_over_midnight", 2, "s", 2.0, 0.2, 1.95, 900, 8640000 - 300, 1, true,
                  true}),
    [](const auto& named) { return std::string(named.param.name); });

}  // namespace
