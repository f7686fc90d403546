// A serial device that vanishes during a run and comes back: the run goes on without a pause,
// the channels read as an empty bus while the device is gone, the backend tries to open it
// again once a second, and the readings are right again as soon as it is back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "hosts/ports/serial_modem_ports.h"
#include "records/settings.h"
#include "support/fake_modem_io.h"
#include "support/form_script.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::FakeModemIo;

constexpr const char* kDevice = "/dev/ttyUSB0";

struct Reading {
  std::int64_t ms;
  double volts[9];
  bool running;
};
std::vector<Reading>* gReadings = nullptr;

void noteReading() {
  Reading r{platform::machine().host->elapsedMs(), {}, RunState == "ON"};
  for (int n = 1; n <= 8; ++n)
    r.volts[n] = channelTable[n].value;
  gReadings->push_back(r);
}

class SerialFaultTest : public testing_support::MachineTest {};

TEST_F(SerialFaultTest, ADeviceThatVanishesAndComesBackLeavesTheRunGoing) {
  // A tty whose 8250 is in loop-back mode (CTS follows RTS, so every answer bit is the
  // complement of the bit sent), on a USB adapter that can be pulled out.
  FakeModemIo io(kDevice, {.loopBack = true});
  io.record = false;  // counts only: the run makes half a million calls
  hosts::SerialModemPorts ports({kDevice}, io);
  ASSERT_EQ(ports.openNamedDevice(), 0);
  machine().ports = &ports;
  std::vector<Reading> readings;
  readings.reserve(1000);
  gReadings = &readings;
  machine().sampleObserver = noteReading;
  // Unit "s", 8 channels, continuous; pulled out 2 s into the run, back 3 s later.
  useScript(testing_support::formScript({{8, "8"}, {11, "s"}, {19, "j"}}, "n") +
            "key alt-e\nwait 2s\nsnapshot gone\nwait 3s\nsnapshot back\nwait 3s\n");
  int opensBeforeGone = 0;
  int opensWhileGone = 0;
  host().setSnapshotHandler([&](std::string_view name) {
    if (name == "gone") {
      io.unplug(kDevice);
      opensBeforeGone = io.openCount();
    } else {
      opensWhileGone = io.openCount() - opensBeforeGone;
      io.plugIn(kDevice);
    }
  });
  startMainLoop();
  EXPECT_EQ(turnUntilEnd(), 0);
  machine().sampleObserver = nullptr;

  constexpr std::int64_t kGoneMs = 2000;
  constexpr std::int64_t kBackMs = 5000;
  double expected[9] = {};
  for (int n = 1; n <= 8; ++n)
    expected[n] = testing_support::loopbackRaw(channelTable[n].ControlWord.view()) / 1023.0 * 5.0;
  // A sample at every hundredth of the 8 s, two at the start: the run never paused.
  ASSERT_EQ(readings.size(), 801u);
  std::int64_t firstGoodAgain = -1;
  for (const Reading& r : readings) {
    SCOPED_TRACE(r.ms);
    EXPECT_TRUE(r.running);
    bool good = true;
    bool empty = true;  // an empty bus reads CTS on: every answer bit 0
    for (int n = 1; n <= 8; ++n) {
      good = good && r.volts[n] == expected[n];
      empty = empty && r.volts[n] == 0;
    }
    if (r.ms <= kGoneMs) {
      EXPECT_TRUE(good);
    } else if (r.ms < kBackMs || firstGoodAgain < 0) {
      EXPECT_TRUE(empty || (r.ms > kBackMs && good));
      if (good) firstGoodAgain = r.ms;
    } else {
      EXPECT_TRUE(good) << "back since " << firstGoodAgain;
    }
  }
  // Tried again once a second while gone, and back within the second after it returned.
  EXPECT_LE(opensWhileGone, 3);
  EXPECT_GE(opensWhileGone, 2);
  // One call failed when it went; after that no call is made on it until the next try.
  EXPECT_EQ(io.failedCalls, 1);
  EXPECT_GT(firstGoodAgain, kBackMs);
  EXPECT_LE(firstGoodAgain, kBackMs + 1000);
  EXPECT_EQ(ports.readPort(0x2FC) & 3, 3);  // DTR and RTS on again after the exchanges
}

}  // namespace
