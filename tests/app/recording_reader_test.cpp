// Reading recordings back: the grid of the converter's values, and every kind of malformed
// line named by its number.
#include <gtest/gtest.h>

#include <string>

#include "app/recording_reader.h"
#include "app/sample_recorder.h"

namespace {

const std::string kHeader(app::kRecordHeader);
// Pass 1, Nr 0, one channel: a valid first sample, so a line put after it in the same pass must
// have Nr 1 and a time no earlier. 1.25 V is 1023 quarter counts (1023 * 0.25 / 1023 * 5).
const std::string kGood = "2000-01-01T10:00:00.00,1,0,1.25,,,,,,,\n";

TEST(RecordingReader, EveryQuarterCountComesBackExactly) {
  for (int q = 0; q <= 4095; ++q) {
    // One step is 5 / 4092 V, about 0.00122 V; the top value, 4095 quarters, is 1023.75 counts or
    // about 5.0037 V.
    const double volts = (q * 0.25) / 1023.0 * 5.0;
    ASSERT_EQ(app::quarterCountsOf(volts), q) << q;
  }
  // 1.3 V would be about 1063.9 quarter counts, so it lies between two steps. The next two values
  // lie just outside the range: a negative one is not rounded up to 0, and 5.0049 V is past 4095
  // quarters.
  EXPECT_EQ(app::quarterCountsOf(1.3), -1);
  EXPECT_EQ(app::quarterCountsOf(-0.0001), -1);
  EXPECT_EQ(app::quarterCountsOf(5.0049), -1);
}

TEST(RecordingReader, ReadsSamplesPassesAndConversions) {
  const std::string text = kHeader + "2000-01-01T23:59:59.99,2,0,1.25,0,,,,,,\n" +
                           "2000-01-02T00:00:00.00,2,1,1.25,5.0036656891495603,,,,,,\n" +
                           "2000-01-02T00:00:00.00,0,0,0.0048875855327468231,,,,,,,\n";
  app::Recording r;
  std::string error;
  ASSERT_TRUE(app::readRecording(text, r, error)) << error;
  ASSERT_EQ(r.samples.size(), 3u);
  EXPECT_EQ(r.conversions.channels, 2);
  // The values stand sample by sample, with as many places per sample as the widest line has
  // channels. The third line fills only one of its two places, hence the marker at the end.
  EXPECT_EQ(r.conversions.quarters,
            (std::vector<std::uint16_t>{1023, 0, 1023, 4095, 4,
                                        hosts::RecordedConversions::kNotRecorded}));
  // The count runs on over midnight: 23:59:59.99 and 00:00:00.00 of the next day are one hundredth
  // apart.
  EXPECT_EQ(r.samples[1].hundredths - r.samples[0].hundredths, 1);
  EXPECT_EQ(app::timeOfDayOf(r.samples[0]).hundredths, 99);
  EXPECT_EQ(app::dateOf(r.samples[1]), (platform::CalendarDate{2000, 1, 2}));
  // The third line is the next pass of a continuous run (Dg 0): the run began at the first.
  EXPECT_EQ(app::lastRunStart(r), 0u);
}

struct Malformed {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string text;
  const char* message;  // the whole error: line number and reason
};

class MalformedRecording : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedRecording, NamesItsLine) {
  app::Recording r;
  std::string error;
  EXPECT_FALSE(app::readRecording(GetParam().text, r, error));
  EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedRecording,
    ::testing::Values(
        Malformed{"empty", "", "Zeile 1: leere Datei, keine Kopfzeile einer Aufzeichnung"},
        Malformed{"no_header", kGood,
                  "Zeile 1: keine Kopfzeile einer Aufzeichnung "
                  "(Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8)"},
        Malformed{"too_few_columns", kHeader + kGood + "2000-01-01T10:01:00.00,1,1,1.25,,,\n",
                  "Zeile 3: 7 Spalten statt 11"},
        Malformed{"too_many_columns", kHeader + "2000-01-01T10:00:00.00,1,0,1.25,,,,,,,,\n",
                  "Zeile 2: 12 Spalten statt 11"},
        Malformed{"cut_line", kHeader + kGood + "2000-01-01T10:0\n", "Zeile 3: 1 Spalten statt 11"},
        Malformed{"bad_time", kHeader + "2000-02-30T10:00:00.00,1,0,1.25,,,,,,,\n",
                  "Zeile 2: Zeit '2000-02-30T10:00:00.00' ist keine Zeit JJJJ-MM-TTTHH:MM:SS.cc"},
        Malformed{"bad_pass", kHeader + "2000-01-01T10:00:00.00,x,0,1.25,,,,,,,\n",
                  "Zeile 2: Dg 'x' ist keine Zahl von 0 bis 32767"},
        Malformed{"not_a_number", kHeader + kGood + "2000-01-01T10:01:00.00,1,1,1.2x,,,,,,,\n",
                  "Zeile 3: Kanal1 '1.2x' ist keine Zahl"},
        Malformed{"above_range", kHeader + "2000-01-01T10:00:00.00,1,0,1.25,5.01,,,,,,\n",
                  "Zeile 2: Kanal2 5.01 liegt nicht in 0 ... 5.0049 V"},
        Malformed{"below_range", kHeader + "2000-01-01T10:00:00.00,1,0,-0.5,,,,,,,\n",
                  "Zeile 2: Kanal1 -0.5 liegt nicht in 0 ... 5.0049 V"},
        Malformed{"off_the_grid", kHeader + "2000-01-01T10:00:00.00,1,0,1.2500001,,,,,,,\n",
                  "Zeile 2: Kanal1 1.2500001 ist kein Wert des Wandlers (Viertel von 5 V / 1023)"},
        Malformed{"value_after_an_empty_channel",
                  kHeader + "2000-01-01T10:00:00.00,1,0,1.25,,1.25,,,,,\n",
                  "Zeile 2: Kanal3 hat einen Wert nach einem leeren Kanal"},
        Malformed{"no_channel", kHeader + "2000-01-01T10:00:00.00,1,0,,,,,,,,\n",
                  "Zeile 2: kein Kanal hat einen Wert"},
        Malformed{"time_goes_back", kHeader + kGood + "2000-01-01T09:59:00.00,1,1,1.25,,,,,,,\n",
                  "Zeile 3: die Zeit geht zurück"},
        Malformed{"number_skipped", kHeader + kGood + "2000-01-01T10:01:00.00,1,2,1.25,,,,,,,\n",
                  "Zeile 3: Nr 2 folgt nicht auf die Nr davor"}),
    [](const auto& info) { return std::string(info.param.name); });

// Going back in time is an error only within a pass. Here Nr starts again at 0, so the earlier
// date is accepted, and with Dg 1 the second sample (index 1) starts a run of its own, unlike the
// Dg 0 line above.
TEST(RecordingReader, ANewPassMayStartEarlier) {
  // A second program start with another clock appends a run whose times lie before.
  const std::string text = kHeader + kGood + "1999-12-31T08:00:00.00,1,0,1.25,,,,,,,\n";
  app::Recording r;
  std::string error;
  ASSERT_TRUE(app::readRecording(text, r, error)) << error;
  EXPECT_EQ(app::lastRunStart(r), 1u);
}

}  // namespace
