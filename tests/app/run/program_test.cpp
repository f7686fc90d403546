// The program's exit path: the host is shut down however the main loop ends.
#include "app/run/program.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/halt.h"
#include "support/machine_fixture.h"

namespace {

// A host whose first wait ends the way `fail` says.
class FailingHost final : public platform::Host {
 public:
  // A plain function pointer, so the lambdas that the test passes must capture nothing.
  explicit FailingHost(void (*fail)()) : fail_(fail) {}
  platform::ClockTime timeOfDay() override { return platform::clockTimeOf(12u * 360000u); }
  std::int64_t elapsedMs() override { return 0; }
  platform::CalendarDate dateOf(const platform::ClockTime&) override { return {}; }
  void delayMs(unsigned) override {}
  void pollInput() override {}
  // Both waits fail in the same way, so it does not matter which of them the main loop reaches
  // first.
  void waitForKeyOrTime(const platform::ClockTime&) override { fail_(); }
  void waitForKey() override { fail_(); }
  bool graphicsAvailable() override { return false; }
  // Counted instead of flagged, so that a second shutdown on the same path fails the test as well
  // as a missing one.
  void shutdown() override { ++shutdowns; }

  int shutdowns = 0;

 private:
  void (*fail_)();
};

using ProgramTest = testing_support::MachineTest;

TEST_F(ProgramTest, HostIsShutDownWhateverEndsTheLoop) {
  // A halt is not an error to the caller: its code 7 comes back as the return value of runProgram.
  FailingHost halted([] { haltProgram(7); });
  EXPECT_EQ(app::runProgram(halted), 7);
  EXPECT_EQ(halted.shutdowns, 1);

  // An exception must still reach the caller with its type intact, but only after the host was
  // shut down once.
  FailingHost outOfMemory([] { throw std::bad_alloc(); });
  EXPECT_THROW(app::runProgram(outOfMemory), std::bad_alloc);
  EXPECT_EQ(outOfMemory.shutdowns, 1);

  FailingHost broken([] { throw std::runtime_error("kaputt"); });
  EXPECT_THROW(app::runProgram(broken), std::runtime_error);
  EXPECT_EQ(broken.shutdowns, 1);
}

}  // namespace
