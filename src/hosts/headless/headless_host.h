// The headless host: keys from a script, a virtual clock, and the screens as snapshot files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "hosts/headless/script.h"
#include "hosts/headless/virtual_clock.h"
#include "platform/host.h"

namespace platform {
struct MonitorImage;
}

namespace hosts {

class HeadlessHost final : public platform::Host {
 public:
  struct Options {
    std::uint32_t startHundredths = 12u * 360000u;  // --clock, default 12:00:00.00
    // The virtual clock's date at start; it turns over at each virtual midnight, so the same
    // script always gives the same dates.
    platform::CalendarDate startDate{2000, 1, 1};
    std::string snapshotDir = ".";
    bool graphicsAvailable = true;  // false makes every open of the surface fail
    // Whether a turn of the loop that reads no key changes nothing but the loop's clock
    // records (no run is on). While it holds, a wait skips the turns before its end: the host
    // moves the clock to just before the end at once, and the turn there leaves the records
    // as the skipped turns would have (the same time key). Empty: every turn is made.
    std::function<bool()> idle;
  };

  HeadlessHost(Options options, Script script);

  // Runs the script's first commands (the keys at its top are waiting when the program
  // starts). Call once, before the program runs.
  void start();

  // Replaces the snapshot files, for tests that look at the machine at a snapshot instead.
  void setSnapshotHandler(std::function<void(std::string_view name)> handler) {
    snapshotHandler_ = std::move(handler);
  }

  platform::ClockTime timeOfDay() override { return clock_.timeOfDay(); }
  std::int64_t elapsedMs() override { return clock_.nowMs; }
  platform::CalendarDate dateOf(const platform::ClockTime& t) override { return clock_.dateOf(t); }
  void delayMs(unsigned) override {}  // the virtual clock moves only in wait and until
  void pollInput() override { keys_.feed(); }
  void waitForKeyOrTime(const platform::ClockTime& until) override;
  void waitForKey() override;
  bool graphicsAvailable() override { return options_.graphicsAvailable; }
  // Headless, an alarm is only counted.
  void alert(std::string_view) override { ++alerts_; }
  std::size_t alertCount() const { return alerts_; }

 private:
  // Runs commands until the program has to go on: returns when keys are queued or time may
  // move (a wait is pending). Ends the program at quit and at the end of the script.
  void runScript();
  // The virtual millisecond at which the time of day next shows `targetOfDay` (hundredths
  // since midnight): now when it shows it already, else the start of that hundredth, the next
  // day when it is earlier.
  std::int64_t msWhenReached(std::uint32_t targetOfDay);
  void writeSnapshot(const std::string& name);

  Options options_;
  Script script_;
  std::size_t next_ = 0;         // next command to run
  KeyFeed keys_;                 // the key commands' keys the buffer has no room for yet
  bool waiting_ = false;         // a wait or until is in progress
  std::int64_t deadlineMs_ = 0;  // when it ends
  VirtualClock clock_;
  std::function<void(std::string_view)> snapshotHandler_;
  std::size_t alerts_ = 0;
};

// Writes NAME.txt, NAME.attr and NAME.png of the machine's screens into `dir`; a failure
// ends the program with the runtime error of the file.
void writeSnapshotFiles(const std::string& dir, const std::string& name);
// Writes only the PNG of a snapshot (what the monitor shows) to `path`; failures as above.
void writeMonitorPng(const std::string& path);

// Writes `indices` (`width` x `height` VGA colour indices, row by row) to `path` as an indexed
// PNG with the 16-colour palette: 0, or the errno of what failed. Snapshots, --render and the
// viewer's pictures share it, so equal pixels give equal bytes. libpng is opened at the first
// picture; ELIBACC, with the reason on stderr and no file made, when it does not load.
// `place` says how the file takes its name: written in place (the snapshots), replacing the
// file there whole or not at all through "NAME.~tmp" beside it (a regular file or a new one;
// anything else is written in place), or made new (EEXIST when there is anything of that name,
// a dangling link included). A failure leaves no file of its own behind, and libpng's own
// messages stay off standard error.
enum class PngPlace { InPlace, Replace, New };
int writePalettePng(const std::uint8_t* indices, int width, int height, const std::string& path,
                    PngPlace place = PngPlace::InPlace);
// Writes `image` as an indexed PNG with the 16 VGA colours to `path`; a failure ends the
// program with the runtime error of the file.
void writeIndexedPng(const platform::MonitorImage& image, const std::string& path);

}  // namespace hosts
