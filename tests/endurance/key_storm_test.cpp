// Random key storms: hundreds of thousands of seeded random keys through the whole program on
// a machine of the test's own; after every key the run state, the display, the cursor and every
// setting are what the program allows, and the program ends only through its own exits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/working_directory.h"

namespace {

using platform::ClockTime;
using platform::KeyQueue;

// ORVENKA_STORM_SEED=N runs another storm.
std::uint64_t stormSeed() {
  const char* seed = std::getenv("ORVENKA_STORM_SEED");
  return seed ? std::strtoull(seed, nullptr, 10) : 20261222;
}
constexpr int kKeys = 300000;

// Ends the storm from inside the host; never seen by the system's code, which catches nothing.
struct StormOver {};

// One key as the keyboard buffer holds it: a character, or 0 and a scan code.
struct Key {
  bool extended = false;
  std::uint8_t code = 0;
};

std::string describe(const Key& k) {
  std::ostringstream s;
  if (k.extended) {
    s << "ext" << int{k.code};
  } else if (k.code >= 33 && k.code < 127) {
    s << '\'' << static_cast<char>(k.code) << '\'';
  } else {
    s << int{k.code};
  }
  return s.str();
}

// What the program may hold between two keys.
std::string brokenRule() {
  const std::string_view state = RunState;
  if (!(state.empty() || state == "START" || state == "ON" || state == "STOP" ||
        state == "WEITER")) {
    return "RunState \"" + std::string(state) + "\"";
  }
  const platform::Machine& m = platform::machine();
  const bool open = m.surface.isOpen();
  if (!((settings.displayMode == "A" && !open) || (settings.displayMode == "D" && open))) {
    return "displayMode " + std::string(settings.displayMode.view()) +
           (open ? " with the surface open" : " with the surface closed");
  }
  if (m.textOnTop && !open) return "text on top of a closed surface";
  const int column = m.screen.cursorColumn();
  const int row = m.screen.cursorRow();
  if (column < 1 || column > 80 || row < 1 || row > 25) {
    return "cursor at " + std::to_string(column) + "," + std::to_string(row);
  }
  if (settings.channelCount < 1 || settings.channelCount > 8) {
    return "channelCount " + std::to_string(settings.channelCount);
  }
  if (settings.decimals > 10) return "decimals " + std::to_string(settings.decimals);
  const auto oneOf = [](std::string_view v, std::string_view a, std::string_view b,
                        std::string_view c = {}) {
    return v == a || v == b || (!c.empty() && v == c);
  };
  if (!oneOf(settings.xUnit, "h", "m", "s")) return "xUnit " + std::string(settings.xUnit.view());
  if (!oneOf(settings.continuous, "j", "n")) return "continuous";
  if (!oneOf(settings.saveOptions, "j", "n")) return "saveOptions";
  const double rate = settings.samplesPerMinute;
  if (!(rate > 0 && rate < 6001) ||
      (rate >= 1 && rate != static_cast<double>(static_cast<std::int64_t>(rate)))) {
    return "samplesPerMinute " + std::to_string(rate);
  }
  const std::string_view port = settings.portText;
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  if (port.size() != 4 || port[0] != '$' || !hex(port[1]) || !hex(port[2]) || !hex(port[3])) {
    return "portText " + std::string(port);
  }
  if (settings.portBase != std::stoi(std::string(port.substr(1)), nullptr, 16)) {
    return "portBase " + std::to_string(settings.portBase) + " for " + std::string(port);
  }
  const std::string_view name = settings.dataFileName;
  if (name.size() < 5 || name.size() > 12 || name.substr(name.size() - 4) != ".dat") {
    return "dataFileName " + std::string(name);
  }
  if (!(settings.optionsFileName == "Orvenka.opt")) return "optionsFileName";
  const auto lengthIn = [](std::size_t n, std::size_t most) { return n >= 1 && n <= most; };
  if (!lengthIn(settings.channelUnit.size(), 10)) return "channelUnit";
  if (!lengthIn(settings.yLabel.size(), 10)) return "yLabel";
  if (!lengthIn(settings.objectName.size(), 18)) return "objectName";
  const auto within = [](double v, double above, double below) { return v > above && v < below; };
  if (!within(settings.xScale, 0, 61)) return "xScale " + std::to_string(settings.xScale);
  if (!within(settings.yScale, 0, 6)) return "yScale " + std::to_string(settings.yScale);
  // A warn level is tested against the Y maximum of its own time only: (0, 6) holds for good.
  if (!within(settings.warnMin, 0, 6)) return "warnMin " + std::to_string(settings.warnMin);
  if (!within(settings.warnMax, 0, 6)) return "warnMax " + std::to_string(settings.warnMax);
  if (!within(settings.calibrationVoltage, 4, 6)) return "calibrationVoltage";
  if (sampleNo < 0 || passNo < 0) {
    return "sampleNo " + std::to_string(sampleNo) + " passNo " + std::to_string(passNo);
  }
  return {};
}

// The keys a user (or a cat on the keyboard) could give, with the form's inputs and long lines
// typed one key after the other. '/' is left out: a data file name with a directory in it
// would land outside the test's folder (or end the program with runtime error 3 by design).
class KeySource {
 public:
  explicit KeySource(std::uint64_t seed) : random_(seed) {}

  // `inForm`: the options form shows; half of its keys then come as a user fills it in.
  Key next(bool inForm) {
    if (typing_.empty() && inForm && pick(2) == 0) fillIn();
    while (typing_.empty())
      choose();
    const Key k = typing_.front();
    typing_.pop_front();
    return k;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  void plain(std::uint8_t c) { typing_.push_back({false, c}); }
  void alt(char letter) { typing_.push_back({true, platform::scan::altLetter(letter)}); }
  void type(std::string_view text) {
    for (char c : text)
      plain(static_cast<std::uint8_t>(c));
  }
  std::uint8_t printable() {
    for (;;) {
      const auto c = static_cast<std::uint8_t>(32 + pick(95));
      if (c != '/' && c != '-') return c;
    }
  }

  static constexpr std::string_view kFormInputs[] = {
      "",         "8",    "1",   "0",      "9",     "2.5",    "1e0",  "8.0",     "$3F8",
      "$2f8",     "$XYZ", "$3F", "$3F80",  "3F8",   "h",      "m",    "s",       "H",
      "min",      "j",    "n",   "J",      "60.5",  "61",     "5.9",  "6",       "4.5",
      "4",        "-1",   "0.5", "6000.9", "6001",  "0.0001", "2.01", "Messung", "123456789",
      "12345678", "  5",  "5 ",  ".5",     "1e400", "-0",     "$0",   "+3",      "Zelle 1"};

  void fillIn() {
    const int r = pick(100);
    if (r < 45) {
      plain(13);
    } else if (r < 85) {
      type(kFormInputs[pick(static_cast<int>(std::size(kFormInputs)))]);
      plain(13);
    } else {
      plain(pick(2) == 0 ? 'j' : 'J');
    }
  }

  void choose() {
    static constexpr std::string_view kCommands = "DPLSEWTANGI";
    const int r = pick(10000);
    if (r < 2600) {
      alt(kCommands[static_cast<std::size_t>(pick(static_cast<int>(kCommands.size())))]);
    } else if (r < 2606) {
      // The form holds the keyboard until its first question is answered with "j": rarer.
      alt('o');
    } else if (r < 2900) {
      const char letter = static_cast<char>('a' + pick(26));
      if (letter != 'x' && letter != 'b' && letter != 'o') alt(letter);
    } else if (r < 2905) {
      alt('x');
    } else if (r < 2910) {
      alt('b');
    } else if (r < 2915) {
      plain('-');
    } else if (r < 3400) {
      plain(27);
    } else if (r < 4200) {
      plain(13);
    } else if (r < 4500) {
      plain(8);
    } else if (r < 4600) {
      plain(127);
    } else if (r < 6000) {
      plain(printable());
    } else if (r < 6800) {
      plain(static_cast<std::uint8_t>("jJnN"[pick(4)]));
    } else if (r < 7800) {
      type(kFormInputs[pick(static_cast<int>(std::size(kFormInputs)))]);
      plain(13);
    } else if (r < 7900) {
      const int length = 200 + pick(200);
      for (int i = 0; i < length; ++i)
        plain(pick(10) == 0 ? static_cast<std::uint8_t>(128 + pick(128)) : printable());
      plain(13);
    } else if (r < 8500) {
      plain(static_cast<std::uint8_t>(1 + pick(31)));
    } else if (r < 9100) {
      plain(static_cast<std::uint8_t>(128 + pick(128)));
    } else {
      // Function and cursor keys, and any other scan code behind a 0.
      static constexpr std::uint8_t kExtended[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68,
                                                   72, 75, 77, 80, 71, 79, 73, 81, 82, 83};
      typing_.push_back({true, pick(2) == 0
                                   ? kExtended[pick(static_cast<int>(std::size(kExtended)))]
                                   : static_cast<std::uint8_t>(pick(256))});
    }
  }

  std::mt19937_64 random_;
  std::deque<Key> typing_;
};

// A machine whose keyboard is the storm: one key whenever the program looks for input and the
// buffer is empty, so every key has been taken in whole before the rules are checked and the
// next one comes. Between keys the clock sometimes moves on, from a hundredth to two hours.
class StormHost final : public platform::Host {
 public:
  explicit StormHost(std::uint64_t seed) : keys_(seed), random_(seed ^ 0x5eed) {}

  ClockTime timeOfDay() override {
    return platform::clockTimeOf(static_cast<std::uint32_t>(
        (kStart + static_cast<std::uint64_t>(nowMs_ / 10)) % platform::kHundredthsPerDay));
  }
  std::int64_t elapsedMs() override { return nowMs_; }
  platform::CalendarDate dateOf(const ClockTime&) override { return {}; }
  void delayMs(unsigned ms) override { nowMs_ += ms; }
  void pollInput() override { feed(false); }
  void waitForKeyOrTime(const ClockTime& until) override {
    feed(false);
    if (!platform::machine().keys.empty()) return;
    // The loop sleeps until the time key can change: go there.
    std::int64_t delta = static_cast<std::int64_t>(platform::hundredthsOfDay(until)) -
                         static_cast<std::int64_t>(platform::hundredthsOfDay(timeOfDay()));
    if (delta <= 0) delta += platform::kHundredthsPerDay;
    nowMs_ = (nowMs_ / 10 + delta) * 10;
  }
  void waitForKey() override { feed(true); }
  bool graphicsAvailable() override { return pick(20) != 0; }  // now and then the open fails

  int keysFed = 0;
  Key last;
  std::deque<Key> recent;  // the latest keys, for the failure message
  std::string failure;
  int surfaceOpens = 0;  // times the monitor went over to the surface
  int keysInForm = 0;

 private:
  static constexpr std::uint32_t kStart = 12u * 360000u;

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void feed(bool keyNeeded) {
    const bool surface = platform::monitorShowsSurface(platform::machine());
    if (surface && !showingSurface_) ++surfaceOpens;
    showingSurface_ = surface;
    KeyQueue& keys = platform::machine().keys;
    if (!keys.empty()) return;
    // The key before has been taken in whole: the rules must hold now.
    failure = brokenRule();
    if (!failure.empty() || keysFed >= kKeys) throw StormOver{};
    const bool inForm = platform::machine().screen.cell(15, 24).code == 'E';
    if (!keyNeeded && pick(3) == 0) {
      const int r = pick(100);
      const int ms = r < 50   ? 10 * (1 + pick(5))
                     : r < 80 ? pick(2000)
                     : r < 95 ? pick(120000)
                              : pick(7200000);
      nowMs_ += ms;
      return;
    }
    if (inForm) ++keysInForm;
    last = keys_.next(inForm);
    if (last.extended) {
      keys.pushExtended(last.code);
    } else {
      keys.pushChar(last.code);
    }
    recent.push_back(last);
    if (recent.size() > 24) recent.pop_front();
    ++keysFed;
  }

  KeySource keys_;
  std::mt19937_64 random_;
  bool showingSurface_ = false;  // what the monitor showed when the program last looked for input
  std::int64_t nowMs_ = 0;
};

class KeyStormTest : public testing_support::WorkingDirectoryTest {};

int gSamples = 0;

TEST_F(KeyStormTest, EveryKeyLeavesTheProgramInItsBounds) {
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  const std::uint64_t seed = stormSeed();
  StormHost storm(seed);
  machine().host = &storm;
  machine().ports = &converter;
  gSamples = 0;
  int exits = 0;
  for (;;) {
    resetSystem();
    machine().sampleObserver = [] { ++gSamples; };
    try {
      startMainLoop();
      for (;;) {
        turnMainLoop();
        // Between two turns every command has returned: the console has the frame colours
        // again (10 on 13, kept as 5) and the monitor shows what the display mode says.
        const platform::TextScreen& screen = machine().screen;
        if (screen.foreground() != 10 || screen.background() != 5 || machine().textOnTop) {
          storm.failure = "after a turn: colours " + std::to_string(screen.foreground()) + " on " +
                          std::to_string(screen.background()) +
                          (machine().textOnTop ? ", text on top" : "");
          break;
        }
      }
      if (!storm.failure.empty()) break;
    } catch (const StormOver&) {
      break;
    } catch (const platform::ProgramHalt& halt) {
      // Only Alt-X, Alt-B and the plain '-' end the program, with exit code 0.
      const Key& k = storm.last;
      const bool ownExit =
          (k.extended && (k.code == 45 || k.code == 48)) || (!k.extended && k.code == 45);
      ASSERT_TRUE(ownExit && halt.code == 0 && halt.text().empty())
          << "ended with " << halt.code << " " << halt.text() << " after key " << storm.keysFed
          << " (" << describe(k) << ")";
      ++exits;
    }
  }
  std::string recent;
  for (const Key& k : storm.recent)
    recent += describe(k) + " ";
  EXPECT_EQ(storm.failure, "") << "after key " << storm.keysFed << ", seed " << seed
                               << ", the latest keys: " << recent;
  EXPECT_EQ(storm.keysFed, kKeys);
  // The storm went everywhere: the program ended and started again, runs took samples, the
  // diagram opened and the form took keys.
  EXPECT_GT(exits, 10);
  EXPECT_GT(gSamples, 1000);
  EXPECT_GT(storm.surfaceOpens, 100);
  EXPECT_GT(storm.keysInForm, 1000);
  std::printf("%d keys, %d in the form, %d ends, %d samples, %d openings of the surface\n",
              storm.keysFed, storm.keysInForm, exits, gSamples, storm.surfaceOpens);
  machine().sampleObserver = nullptr;
}

}  // namespace
