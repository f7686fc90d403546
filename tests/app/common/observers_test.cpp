// The observer lists: every observer told in the order it came, removal, a full list, and the
// options observers told when the form closes (the samples' sinks: sample_sinks_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "app/common/observers.h"
#include "files/settings_files.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/machine_fixture.h"
#include "ui_text/options_form.h"

namespace {

// The address of a Tally serves twice: as the context handed to note, and as the key by which the
// observer is removed.
struct Tally {
  std::string* log;
  char name;
};

void note(void* context) {
  auto* tally = static_cast<Tally*>(context);
  *tally->log += tally->name;
}

class ObserversTest : public testing_support::MachineTest {
 protected:
  // The observer lists outlive the fixture, so its tallies are taken out even when a failed ASSERT
  // ends a test early. Removing a tally that is not in a list must therefore do no harm.
  void TearDown() override {
    for (Tally* t : {&a, &b, &c}) {
      app::removeOptionsObserver(t);
      app::removeStartObserver(t);
    }
    testing_support::MachineTest::TearDown();
  }
  std::string log;
  Tally a{&log, 'a'}, b{&log, 'b'}, c{&log, 'c'};
};

TEST_F(ObserversTest, OptionsObserversAreToldInOrderUntilRemoved) {
  // The platform's hook is set only while the list holds an observer: null before the first is
  // added and null again once the last is removed.
  EXPECT_EQ(platform::machine().optionsObserver, nullptr);
  ASSERT_TRUE(app::addOptionsObserver(&note, &a));
  ASSERT_TRUE(app::addOptionsObserver(&note, &b));
  ASSERT_TRUE(app::addOptionsObserver(&note, &c));
  platform::reportOptionsClosed();
  EXPECT_EQ(log, "abc");
  app::removeOptionsObserver(&b);
  platform::reportOptionsClosed();
  // The second report adds "ac" to the first "abc": the remaining observers keep their order.
  EXPECT_EQ(log, "abcac");
  app::removeOptionsObserver(&a);
  app::removeOptionsObserver(&c);
  EXPECT_EQ(platform::machine().optionsObserver, nullptr);
}

TEST_F(ObserversTest, AFullListRefusesAnotherObserver) {
  Tally extra[8] = {};
  int added = 0;
  for (Tally& t : extra) {
    t = {&log, 'x'};
    if (app::addStartObserver(&note, &t)) ++added;
  }
  EXPECT_EQ(added, 8);
  // The list holds eight, so the ninth is refused, and the log below shows that it is not told
  // either.
  EXPECT_FALSE(app::addStartObserver(&note, &a));
  platform::reportDefaultsSet();
  EXPECT_EQ(log, std::string(8, 'x'));
  // These tallies are local to the test and unknown to TearDown, so they must leave the list
  // before the array goes out of scope.
  for (Tally& t : extra)
    app::removeStartObserver(&t);
}

TEST_F(ObserversTest, OptionsObserversAreToldWhenTheFormCloses) {
  ASSERT_TRUE(app::addOptionsObserver(&note, &a));
  setDefaults();
  // This key answers the keep-question with yes, so the form closes on its first pass, before any
  // field or the save question is read.
  testing_support::pushKeys("j");
  runOptionsForm(writeOptionsFile);
  EXPECT_EQ(log, "a");
  app::removeOptionsObserver(&a);
  EXPECT_EQ(platform::machine().optionsObserver, nullptr);
}

}  // namespace
