// Soak: a continuous run of unit "s" with 8 channels on the simulated converter, set up through
// the options form, takes a sample at every hundredth across the full hour and midnight, keeps
// sampleNo and passNo as the main loop defines them, allocates nothing, and ends on the screen
// it should. It runs two minutes of virtual time; ORVENKA_SOAK_HOURS=24 makes it a whole day
// (about five minutes of real time in a release build, run it outside ctest's time limit).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/main_loop.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/allocation_counter.h"
#include "support/form_script.h"
#include "support/working_directory.h"

namespace {

using platform::ClockTime;

constexpr std::uint32_t kStart = (23u * 60u + 59u) * 6000u;  // 23:59:00.00

// What every sample is checked against, kept in plain globals: the observer runs inside the
// loop, where nothing may allocate.
std::int64_t gSamples = 0;
std::int64_t gFirstWrong = 0;  // number of the first sample out of line, 0: none
ClockTime gFirstTime;

void checkSample() {
  const std::int64_t k = ++gSamples;  // this sample's count since the run began, from 1
  if (gFirstWrong != 0) return;
  // Sample k shows the number (k - 1) mod 601 and has raised sampleNo past it; the first 601
  // samples are pass 1, every later one pass 0 (set to 0 at the first wrap, never raised).
  const std::int64_t shown = (k - 1) % 601;
  const std::int16_t pass = k <= 601 ? 1 : 0;
  // The turn that starts the run takes two samples at its instant; then one each hundredth.
  const std::uint32_t at =
      static_cast<std::uint32_t>((kStart + 1 + (k <= 2 ? 0 : k - 2)) % platform::kHundredthsPerDay);
  if (sampleNo != shown + 1 || passNo != pass || !(currentTime == platform::clockTimeOf(at)) ||
      !(RunState == "ON")) {
    gFirstWrong = k;
    gFirstTime = currentTime;
  }
}

std::string clockText(const ClockTime& t) {
  return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) +
         "," + std::to_string(t.hundredths);
}

std::string lineOf(const std::string& text, int row) {
  std::size_t at = 0;
  for (int r = 1; r < row; ++r)
    at = text.find('\n', at) + 1;
  return text.substr(at, text.find('\n', at) - at);
}

class SoakTest : public testing_support::WorkingDirectoryTest {};

TEST_F(SoakTest, ContinuousUnitSecondsKeepsItsCountsAndEndsOnTheRightScreen) {
  const char* hours = std::getenv("ORVENKA_SOAK_HOURS");
  const std::uint32_t span = hours && std::atoi(hours) > 0
                                 ? static_cast<std::uint32_t>(std::atoi(hours)) * 360000u
                                 : 2u * 6000u;  // hundredths
  const std::string wait =
      hours && std::atoi(hours) > 0 ? std::to_string(std::atoi(hours)) + "h" : "2m";
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  machine().ports = &converter;
  hosts::HeadlessHost::Options options;
  options.startHundredths = kStart;
  // The form: 8 channels, unit "s", continuous, and no options file.
  useScript(testing_support::formScript({{8, "8"}, {11, "s"}, {19, "j"}}, "n") +
                "key alt-e\nwait " + wait + "\nsnapshot end\n",
            options);
  gSamples = 0;
  gFirstWrong = 0;
  machine().sampleObserver = checkSample;

  // The end snapshot is taken outside the count: writing it is the headless host's feature.
  testing_support::AllocationWindow* counting = nullptr;
  std::string endScreen;
  host().setSnapshotHandler([&](std::string_view name) {
    counting->pause();
    hosts::writeSnapshotFiles(folder().string(), std::string(name));
    endScreen = testing_support::readFile(folder() / "end.txt");
  });
  testing_support::AllocationWindow window;
  counting = &window;
  startMainLoop();
  EXPECT_EQ(turnUntilEnd(), 0);
  const std::uint64_t allocations = window.close();
  machine().sampleObserver = nullptr;

  // Every step of the span took its sample; the starting turn took two.
  EXPECT_EQ(gSamples, std::int64_t{span} + 1);
  EXPECT_EQ(gFirstWrong, 0) << "sample " << gFirstWrong << " at " << clockText(gFirstTime);
  EXPECT_EQ(allocations, 0u) << testing_support::AllocationWindow::firstAllocationSites();

  ASSERT_FALSE(endScreen.empty());
  const std::int64_t last = gSamples;
  const ClockTime endTime = platform::clockTimeOf((kStart + span) % platform::kHundredthsPerDay);
  const std::string bottom = lineOf(endScreen, 25);
  // Columns 19, 41, 61 and 71 of the bottom line; shorter numbers leave the ends of longer
  // ones behind their blank, so only each field's own text up to its blank is compared.
  const auto field = [&](std::size_t byteColumn, const std::string& text) {
    // The line is UTF-8: its box-drawing characters take three bytes each.
    std::size_t at = 0;
    for (std::size_t c = 1; c < byteColumn; ++c)
      at += (static_cast<unsigned char>(bottom[at]) >= 0xE0) ? 3 : 1;
    return bottom.substr(at, text.size());
  };
  EXPECT_EQ(field(19, " Start: 23:59:0,1 "), " Start: 23:59:0,1 ") << bottom;
  const std::string zeit = " Zeit:" + clockText(endTime) + " ";
  EXPECT_EQ(field(41, zeit), zeit) << bottom;
  const std::string nr = " Nr:" + std::to_string((last - 1) % 601) + " ";
  EXPECT_EQ(field(61, nr), nr) << bottom;
  EXPECT_EQ(field(71, " Dg:0 "), " Dg:0 ") << bottom;
  EXPECT_EQ(sampleNo, last % 601);
  EXPECT_EQ(passNo, 0);
  // The channel lines show the converter's readings at the last instant (virtual time stands
  // still during a sample): quarter counts of 5 V / 1023.
  const std::int64_t endMs = std::int64_t{span} * 10;
  for (int n = 1; n <= 8; ++n) {
    const double volts = converter.conversion(n - 1, endMs) / 4.0 / 1023.0 * 5.0;
    EXPECT_EQ(channelTable[n].value, volts) << n;
    char expected[48];
    std::snprintf(expected, sizeof expected, "   Kanal%d: %.10f Volt", n, volts);
    EXPECT_EQ(lineOf(endScreen, n + 7).substr(3, std::strlen(expected)), expected) << n;
  }
}

}  // namespace
