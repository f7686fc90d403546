// Every reader of a recording reads it alike: the reader kept whole, the outline and stream that
// replay and render walk, and the viewer's loader (with and without a last line in writing)
// give the same samples of a file with CR LF line ends, a cut last line or a wrapped pass
// counter, and the same words for the line they skip.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/recording/recording_format.h"
#include "app/recording/recording_reader.h"
#include "app/view/view_recording.h"
#include "support/program_run.h"

namespace {

// A sample as every reader gives it: its time on one axis and channel 1's quarter counts.
struct Read {
  std::int64_t time = 0;
  std::uint16_t channel1 = 0;
  bool operator==(const Read&) const = default;
};

struct Readings {
  std::vector<Read> samples;
  std::vector<std::string> skipped;  // the words for the lines skipped
};

struct EveryReaderCase {
  const char* name;
  std::string text;
  std::size_t samples;
  std::vector<std::string> skipped;
};

void PrintTo(const EveryReaderCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kHeader(app::kRecordHeader);

class EveryReader : public ::testing::TestWithParam<EveryReaderCase> {
 protected:
  void SetUp() override { std::ofstream(path(), std::ios::binary) << GetParam().text; }
  std::string path() const { return (folder.path() / "rec.csv").string(); }

  // A path's "FILE, " before the words of a line, taken off.
  std::string withoutFile(const std::string& message) const {
    const std::string prefix = path() + ", ";
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
  }

  Readings wholeReader() const {
    app::Recording r;
    std::string error;
    EXPECT_TRUE(app::readRecording(GetParam().text, r, error)) << error;
    Readings out{{}, r.skipped};
    for (std::size_t i = 0; i < r.samples.size(); ++i)
      out.samples.push_back(
          {r.samples[i].utcHundredths,
           r.conversions.quarters[i * static_cast<std::size_t>(r.conversions.channels)]});
    return out;
  }

  Readings stream() const {
    app::RecordingOutline outline;
    std::string error;
    EXPECT_TRUE(app::outlineRecordingFile(path(), outline, error)) << error;
    Readings out;
    for (const std::string& s : outline.skipped)
      out.skipped.push_back(withoutFile(s));
    app::RecordingStream stream;
    EXPECT_TRUE(stream.open(path(), outline, 0, error)) << error;
    for (std::size_t i = 0;; ++i) {
      const app::RecordedSample* s = stream.sampleAt(i);
      if (!s) break;
      out.samples.push_back({s->utcHundredths, stream.conversionsOf(i).quarters[0]});
    }
    EXPECT_EQ(stream.error(), "");
    return out;
  }

  Readings viewer(bool takeUnfinished) const {
    app::view::ViewRecording rec;
    std::string error;
    EXPECT_TRUE(app::view::loadRecording(path(), rec, error, takeUnfinished, 1)) << error;
    Readings out{{}, rec.warnings};
    for (std::size_t i = 0; i < rec.size(); ++i)
      out.samples.push_back({rec.times[i], rec.value(i, 0)});
    return out;
  }

  testing_support::TempFolder folder{"every-reader"};
};

TEST_P(EveryReader, GivesTheSameSamplesAndSkipsTheSameLines) {
  const EveryReaderCase& c = GetParam();
  const Readings whole = wholeReader();
  ASSERT_EQ(whole.samples.size(), c.samples);
  EXPECT_EQ(whole.skipped, c.skipped);
  const Readings streamed = stream();
  EXPECT_EQ(streamed.samples, whole.samples);
  EXPECT_EQ(streamed.skipped, c.skipped);
  // The viewer that shows the file whole (--png) takes a last line without its end as the
  // others do; the one that follows it waits for the line's end and says nothing yet.
  const Readings shown = viewer(true);
  EXPECT_EQ(shown.samples, whole.samples);
  EXPECT_EQ(shown.skipped, c.skipped);
  const Readings followed = viewer(false);
  EXPECT_EQ(followed.samples, whole.samples);
  const bool endsInLine = c.text.back() == '\n';
  EXPECT_EQ(followed.skipped, endsInLine ? c.skipped : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Files, EveryReader,
    ::testing::Values(
        EveryReaderCase{"cr_lf",
                        "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\r\n"
                        "2000-01-01T10:00:00.00+01:00,1,0,1.25,,,,,,,\r\n"
                        "2000-01-01T10:00:01.00+01:00,1,1,0,,,,,,,\r\n",
                        2,
                        {}},
        EveryReaderCase{"cut_last_line",
                        kHeader + "2000-01-01T10:00:00.00,1,0,1.25,,,,,,,\n" +
                            "2000-01-01T10:00:01.00,1,1,1.25,,,",
                        1,
                        {"Zeile 3: 7 Spalten statt 11, abgeschnittene Zeile übersprungen"}},
        EveryReaderCase{"cut_in_the_eighth_value",
                        kHeader + "2000-01-01T10:00:00.00,1,0,1.25,,,,,,,\n" +
                            "2000-01-01T10:00:01.00,1,1,0,0,0,0,0,0,0,1.2\n" +
                            "2000-01-01T10:00:02.00,2,0,1.25,,,,,,,\n",
                        2,
                        {"Zeile 3: Kanal8 1.2 ist kein Wert des Wandlers (Viertel von 5 V / 1023), "
                         "abgeschnittene Zeile übersprungen"}},
        EveryReaderCase{"pass_counter_wrapped",
                        kHeader + "2000-01-01T10:00:00.00,-1,0,1.25,,,,,,,\n" +
                            "2000-01-01T10:00:01.00,-1,1,1.25,,,,,,,\n" +
                            "2000-01-01T10:00:02.00,-32768,0,1.25,,,,,,,\n",
                        3,
                        {}}),
    [](const auto& named) { return std::string(named.param.name); });

// The recorder's line read back is the sample it was formed from.
TEST(RecordingFormat, ALinePutReadsBackAsItsSample) {
  app::Sample sample;
  sample.instant.time = platform::clockTimeOf(10 * 360000 + 1);
  sample.instant.date = {2000, 1, 1};
  sample.runOn = true;
  sample.pass = -2;
  sample.number = 7;
  sample.channelCount = 3;
  sample.values = {0, app::voltsOfQuarterCounts(0), app::voltsOfQuarterCounts(4095), 1.25};
  char line[app::kRecordLineCapacity];
  char* end = app::putRecordLine(line, line + sizeof line, sample);
  ASSERT_EQ(end[-1], '\n');
  app::RecordedLine read;
  const app::LineVerdict verdict =
      app::readRecordLine(std::string_view(line, static_cast<std::size_t>(end - line - 1)), read);
  ASSERT_TRUE(verdict.ok()) << app::lineFaultText(verdict);
  EXPECT_EQ(read.sample.pass, -2);
  EXPECT_EQ(read.sample.number, 7);
  EXPECT_EQ(read.channels, 3);
  EXPECT_EQ(read.quarters[0], 0);
  EXPECT_EQ(read.quarters[1], 4095);
  EXPECT_EQ(read.quarters[2], 1023);
  EXPECT_EQ(read.quarters[3], app::kNotRecordedValue);
  EXPECT_EQ(app::timeOfDayOf(read.sample).hundredths, 1);
}

}  // namespace
