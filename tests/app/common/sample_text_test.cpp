// The text of a channel value: the table of the converter's values against forming it anew.
#include "app/common/sample_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/recording/recording_reader.h"

namespace {

std::string tableText(double value, std::size_t room = 32) {
  char text[32];
  return std::string(text, app::putChannelValue(text, text + room, value));
}

std::string formedText(double value, std::size_t room = 32) {
  char text[32];
  return std::string(text, app::putChannelValueFormatted(text, text + room, value));
}

TEST(ChannelValueText, EveryConverterValueReadsTheSameFromTheTable) {
  app::prepareChannelValueTexts();
  app::prepareChannelValueTexts();  // a second call keeps the table as it is
  for (int q = 0; q < 4096; ++q) {
    const double volts = app::voltsOfQuarterCounts(q);
    ASSERT_EQ(app::quarterCountsOf(volts), q);
    ASSERT_EQ(tableText(volts), formedText(volts)) << q << " quarter counts";
  }
  EXPECT_EQ(tableText(app::voltsOfQuarterCounts(1000)), "1.2218963831867058");
  EXPECT_EQ(tableText(app::voltsOfQuarterCounts(0)), "0");
}

TEST(ChannelValueText, OtherValuesAreFormedAnew) {
  app::prepareChannelValueTexts();
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {-0.0, "-0"},          // equal to 0 quarter counts, but not its text
      {1.3, "1.3"},          // between two of the converter's values
      {-1.5, "-1.5"},        // below the range
      {7.0, "7"},            // above it
      {std::nan(""), "nan"}  // no number at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tableText(c.value), c.text) << c.text;
    EXPECT_EQ(formedText(c.value), c.text) << c.text;
  }
}

TEST(ChannelValueText, TooLittleRoomWritesNothing) {
  app::prepareChannelValueTexts();
  const double volts = app::voltsOfQuarterCounts(1000);  // 18 characters
  EXPECT_EQ(tableText(volts, 17), "");
  EXPECT_EQ(formedText(volts, 17), "");
  EXPECT_EQ(tableText(volts, 18), "1.2218963831867058");
}

}  // namespace
