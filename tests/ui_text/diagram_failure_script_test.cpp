// End to end on a host whose graphics surface cannot open: Alt-G during a run falls back to the
// text readout with "Grafikfehler" in the frame, and the run goes on there.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "records/settings.h"
#include "support/machine_fixture.h"
#include "ui_text/golden_screen.h"

namespace {

using testing_support::MachineTest;

class DiagramFailureScript : public MachineTest {};

TEST_F(DiagramFailureScript, RunGoesOnInTheTextReadout) {
  hosts::HeadlessHost::Options options;
  options.graphicsAvailable = false;
  std::set<std::string> seen;
  const int code = testing_support::runScript(
      "key alt-e\n"
      "wait 1m\n"
      "key alt-g\n"
      "snapshot failed\n"
      "wait 1m\n"
      "snapshot next_sample\n"
      "key esc\n"
      "snapshot esc\n"
      "key alt-g\n"
      "key alt-x\n",
      [&](std::string_view name) {
        seen.insert(std::string(name));
        EXPECT_EQ(settings.displayMode, "A") << name;
        EXPECT_FALSE(machine().surface.isOpen()) << name;
        testing_support::expectGoldenScreen("diagram_failed_" + std::string(name));
      },
      options);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen, (std::set<std::string>{"failed", "next_sample", "esc"}));
  // Two samples at 12:00, one at 12:01 and one at 12:02, all on the text screen.
  EXPECT_EQ(sampleNo, 4);
}

}  // namespace
