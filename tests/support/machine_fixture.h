// Test fixture: the system at zero start on the headless machine, with helpers to drive it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "hosts/headless/headless_host.h"
#include "platform/halt.h"
#include "platform/machine.h"

namespace testing_support {

// A time of day in hundredths, as the headless host's clock takes it: at(12, 0, 0, 50) is
// 12:00:00.50.
constexpr std::uint32_t at(unsigned h, unsigned m, unsigned s, unsigned cs = 0) {
  return ((h * 60u + m) * 60u + s) * 100u + cs;
}

// Runs the whole program (runMainLoop) on a headless host with `script`; returns the exit code.
// `onSnapshot` is called at every `snapshot NAME` instead of writing files. Fails the test on
// a script error.
int runScript(std::string_view script, const std::function<void(std::string_view)>& onSnapshot = {},
              hosts::HeadlessHost::Options options = {});

// Runs `operation` and returns how the program ended; code -1 when it did not end.
platform::ProgramHalt haltOf(void (*operation)());

// Text of one screen row (1 to 25) as UTF-8, 80 characters.
std::string rowText(int row);
// Text of columns [column, column + length) of a row, as UTF-8.
std::string screenText(int column, int row, int length);
// Pushes the keys of a script `key` line ("alt-e esc j") into the keyboard buffer.
void pushKeys(std::string_view names);
// Pushes UTF-8 text as CP437 keys.
void typeText(std::string_view text);

// Every test starts from zero start: the system's records, the video memory and the keyboard,
// with a headless host (virtual clock at 12:00:00.00, no script) and an empty bus.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  hosts::HeadlessHost& host() { return *host_; }
  platform::Machine& machine() { return platform::machine(); }
  // Replaces the host with one that runs `script` (its leading keys are queued at once).
  void useScript(std::string_view script, hosts::HeadlessHost::Options options = {});
  // Turns the main loop until the program ends; returns the exit code.
  int turnUntilEnd();

 private:
  std::unique_ptr<hosts::HeadlessHost> host_;
};

}  // namespace testing_support
