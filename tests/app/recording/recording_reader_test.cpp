// Reading recordings back: the grid of the converter's values, and every kind of malformed
// line named by its number.
#include <gtest/gtest.h>
#include <ostream>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "app/recording/recording_reader.h"
#include "app/recording/sample_recorder.h"
#include "support/working_directory.h"

namespace {

// Checks how recording text becomes samples and converter quarter counts, and how replay from a
// file matches reading the same text whole. Text cases go through readRecording, which returns
// false with a numbered error, or succeeds and lists cut lines in skipped. File cases run in two
// stages: outlineRecordingFile checks the file and finds its last run, then a RecordingStream
// opened with that outline hands out samples one after another. The outline must therefore come
// first and stay with the stream's checks. The expected messages are compared whole, so a changed
// wording or line number fails here.
const std::string kHeader(app::kRecordHeader);
// The smallest valid line: pass 1, Nr 0, one channel and seven empty columns, eleven in all. Its
// 1.25 V is exactly 1023 quarter counts (1023 * 0.25 / 1023 * 5), so it lies on the converter's
// grid.
const std::string kGood = "2000-01-01T10:00:00.00,1,0,1.25,,,,,,,\n";

TEST(RecordingReader, EveryQuarterCountComesBackExactly) {
  for (int q = 0; q <= 4095; ++q) {
    // The formula is written out here so that the reader is checked against the arithmetic itself.
    // One step is about 0.00122 V, and the top, 4095, gives about 5.00367 V.
    const double volts = (q * 0.25) / 1023.0 * 5.0;
    ASSERT_EQ(app::quarterCountsOf(volts), q) << q;
  }
  // 1.3 V would be about 1063.9 quarter counts, so it falls between two steps and must not be
  // rounded to the nearer one.
  EXPECT_EQ(app::quarterCountsOf(1.3), -1);
  // This value is nearest to step 0 but negative, so rounding alone would wrongly accept it.
  EXPECT_EQ(app::quarterCountsOf(-0.0001), -1);
  // 5.0049 V is about 4096.01 quarter counts, one step past the last valid one.
  EXPECT_EQ(app::quarterCountsOf(5.0049), -1);
}

TEST(RecordingReader, ReadsSamplesPassesAndConversions) {
  // The three lines cross midnight and differ in their channels: two, two, then one. The last
  // value, 0.0048875855327468231 V, is 4 quarter counts.
  const std::string text = kHeader + "2000-01-01T23:59:59.99,2,0,1.25,0,,,,,,\n" +
                           "2000-01-02T00:00:00.00,2,1,1.25,5.0036656891495603,,,,,,\n" +
                           "2000-01-02T00:00:00.00,0,0,0.0048875855327468231,,,,,,,\n";
  app::Recording r;
  std::string error;
  ASSERT_TRUE(app::readRecording(text, r, error)) << error;
  ASSERT_EQ(r.samples.size(), 3u);
  // The table is as wide as the widest line. Every sample takes that many entries, so the
  // one-channel third line is padded with kNotRecorded and sample i starts at i * channels.
  EXPECT_EQ(r.conversions.channels, 2);
  EXPECT_EQ(r.conversions.quarters,
            (std::vector<std::uint16_t>{1023, 0, 1023, 4095, 4,
                                        hosts::RecordedConversions::kNotRecorded}));
  // hundredths runs on across midnight: 23:59:59.99 to 00:00:00.00 is a step of 1, not a jump back
  // by a day.
  EXPECT_EQ(r.samples[1].hundredths - r.samples[0].hundredths, 1);
  EXPECT_EQ(app::timeOfDayOf(r.samples[0]).hundredths, 99);
  EXPECT_EQ(app::dateOf(r.samples[1]), (platform::CalendarDate{2000, 1, 2}));
  // The third line is the next pass of a continuous run (Dg 0): the run began at the first.
  EXPECT_EQ(app::lastRunStart(r), 0u);
}

struct Malformed {
  const char* name;
  std::string text;
  const char* message;  // the whole error: line number and reason
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Malformed. It makes a failing case show its name instead of a dump of the struct.
void PrintTo(const Malformed& c, std::ostream* os) {
  *os << c.name;
}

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
        Malformed{"too_many_columns", kHeader + "2000-01-01T10:00:00.00,1,0,1.25,,,,,,,,\n",
                  "Zeile 2: 12 Spalten statt 11"},
        Malformed{"cut_value_before_the_last_column",
                  kHeader + "2000-01-01T10:00:00.00,1,0,1.25,1.2,,,,,,\n",
                  "Zeile 2: Kanal2 1.2 ist kein Wert des Wandlers (Viertel von 5 V / 1023)"},
        Malformed{"bad_time", kHeader + "2000-02-30T10:00:00.00,1,0,1.25,,,,,,,\n",
                  "Zeile 2: Zeit '2000-02-30T10:00:00.00' ist keine Zeit JJJJ-MM-TTTHH:MM:SS.cc"},
        Malformed{"bad_pass", kHeader + "2000-01-01T10:00:00.00,x,0,1.25,,,,,,,\n",
                  "Zeile 2: Dg 'x' ist keine Zahl von -32768 bis 32767"},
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
        Malformed{"signed_time_field", kHeader + "2000-01-01T10:-1:00.00,1,0,1.25,,,,,,,\n",
                  "Zeile 2: Zeit '2000-01-01T10:-1:00.00' ist keine Zeit JJJJ-MM-TTTHH:MM:SS.cc"},
        Malformed{"signed_hundredths", kHeader + "2000-01-01T10:00:00.-1,1,0,1.25,,,,,,,\n",
                  "Zeile 2: Zeit '2000-01-01T10:00:00.-1' ist keine Zeit JJJJ-MM-TTTHH:MM:SS.cc"},
        Malformed{"signed_pass", kHeader + "2000-01-01T10:00:00.00,-0,0,1.25,,,,,,,\n",
                  "Zeile 2: Dg '-0' ist keine Zahl von -32768 bis 32767"},
        Malformed{"pass_below_the_counter",
                  kHeader + "2000-01-01T10:00:00.00,-32769,0,1.25,,,,,,,\n",
                  "Zeile 2: Dg '-32769' ist keine Zahl von -32768 bis 32767"},
        Malformed{"line_too_long", kHeader + std::string(1025, '1') + "\n",
                  "Zeile 2: länger als 1024 Zeichen"},
        Malformed{"number_skipped", kHeader + kGood + "2000-01-01T10:01:00.00,1,2,1.25,,,,,,,\n",
                  "Zeile 3: Nr 2 folgt nicht auf die Nr davor"}),
    [](const auto& named) { return std::string(named.param.name); });

// What a crash leaves: the line being written cut short, ended by the recorder when the next
// start appended its run. The cut line is skipped and named; the runs around it read.
struct CutLine {
  const char* name;
  std::string line;
  const char* message;
};

void PrintTo(const CutLine& c, std::ostream* os) {
  *os << c.name;
}

class CutRecordingLine : public ::testing::TestWithParam<CutLine> {};

TEST_P(CutRecordingLine, IsSkippedAndNamed) {
  const std::string text = kHeader + kGood + GetParam().line + "\n" +
                           "2000-01-01T11:00:00.00,2,0,1.25,,,,,,,\n" +
                           "2000-01-01T11:01:00.00,2,1,1.25,,,,,,,\n";
  app::Recording r;
  std::string error;
  ASSERT_TRUE(app::readRecording(text, r, error)) << error;
  ASSERT_EQ(r.samples.size(), 3u);
  // The index counts samples, not lines: the skipped line takes no place, so the second run starts
  // at 1.
  EXPECT_EQ(app::lastRunStart(r), 1u);
  EXPECT_EQ(r.skipped, std::vector<std::string>{GetParam().message});
}

// The first two cuts show by their column count. The third has all eleven columns, and only its
// last value gives it away: 1.2 V is about 982.1 quarter counts, off the grid. The same 1.2 in
// Kanal2 is a plain error in the malformed cases, since a cut can only shorten the end of a line.
INSTANTIATE_TEST_SUITE_P(
    Lines, CutRecordingLine,
    ::testing::Values(
        CutLine{"in_the_time", "2000-01-01T10:0",
                "Zeile 3: 1 Spalten statt 11, abgeschnittene Zeile übersprungen"},
        CutLine{"in_the_columns", "2000-01-01T10:01:00.00,1,1,1.25,,,",
                "Zeile 3: 7 Spalten statt 11, abgeschnittene Zeile übersprungen"},
        CutLine{"in_the_eighth_value",
                "2000-01-01T10:01:00.00,1,1,1.25,1.25,1.25,1.25,1.25,1.25,1.25,1.2",
                "Zeile 3: Kanal8 1.2 ist kein Wert des Wandlers (Viertel von 5 V / 1023), "
                "abgeschnittene Zeile übersprungen"}),
    [](const auto& named) { return std::string(named.param.name); });

// Lines the recorder writes, or a copy of them through another system, read as samples: a pass
// counter that wrapped after 32767 passes, and lines ending in CR LF.
TEST(RecordingReader, TakesAWrappedPassCounterAndCrLf) {
  // The header is spelled out because it too must end in CR LF here, while kHeader brings its own
  // line end.
  const std::string text =
      "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\r\n"
      "2000-01-01T10:00:00.00,32767,0,1.25,,,,,,,\r\n"
      "2000-01-01T11:00:00.00,-32768,0,1.25,,,,,,,\r\n"
      "2000-01-01T11:00:01.00,-32768,1,1.25,,,,,,,\r\n";
  app::Recording r;
  std::string error;
  ASSERT_TRUE(app::readRecording(text, r, error)) << error;
  ASSERT_EQ(r.samples.size(), 3u);
  EXPECT_EQ(r.samples[1].pass, -32768);
  // The change from 32767 to -32768 comes with Nr 0 and starts a new run at index 1; the line
  // after it, Nr 1, continues that run.
  EXPECT_EQ(app::lastRunStart(r), 1u);
}

// The counterpart of the time_goes_back case: there Nr 1 lies earlier than Nr 0 of its own pass
// and is refused. Here the earlier line has Nr 0, so it opens a new run, even though Dg is 1 both
// times.
TEST(RecordingReader, ANewPassMayStartEarlier) {
  // A second program start with another clock appends a run whose times lie before.
  const std::string text = kHeader + kGood + "1999-12-31T08:00:00.00,1,0,1.25,,,,,,,\n";
  app::Recording r;
  std::string error;
  ASSERT_TRUE(app::readRecording(text, r, error)) << error;
  EXPECT_EQ(app::lastRunStart(r), 1u);
}

// The clock set back during a run (Nr goes on, the time goes back): the samples after it are a
// new segment of the run, read and said in one line, not a recording refused.
TEST(RecordingReader, ATimeThatGoesBackWithinARunStartsANewSegment) {
  const std::string text = kHeader + kGood + "2000-01-01T10:01:00.00,1,1,1.25,,,,,,,\n" +
                           "2000-01-01T09:00:00.00,1,2,1.25,,,,,,,\n" +
                           "2000-01-01T09:01:00.00,1,3,1.25,,,,,,,\n";
  app::Recording r;
  std::string error;
  ASSERT_TRUE(app::readRecording(text, r, error)) << error;
  ASSERT_EQ(r.samples.size(), 4u);
  EXPECT_EQ(r.samples[2].number, 2);
  EXPECT_EQ(
      r.skipped,
      (std::vector<std::string>{"Zeile 4: die Zeit geht zurück, ein neuer Abschnitt beginnt"}));
  EXPECT_EQ(app::lastRunStart(r), 0u) << "one run, two segments";
}

// A recording file of three runs (the last one continuous) with lines of one to eight channels,
// long enough to cross the blocks the file is read in.
std::string threeRuns() {
  // The runs start at samples 0, 40 and 340, and there are 940 samples in all. The second counter
  // never restarts, so time rises throughout and stays within the hour, ending at 10:15:39.
  std::string text = kHeader;
  const auto line = [&](int second, int pass, int number, int channels) {
    char time[32];
    std::snprintf(time, sizeof time, "2000-01-01T10:%02d:%02d.00", second / 60, second % 60);
    text += std::string(time) + "," + std::to_string(pass) + "," + std::to_string(number);
    for (int c = 0; c < 8; ++c) {
      // The remainder keeps every value on the grid and in range: second 600 on the first channel
      // gives 4200 % 4096 = 104.
      const int q = (second * 7 + c * 131) % 4096;
      // Seventeen significant digits bring a double back exactly, which the grid check needs. The
      // conversion is given one byte less than the array so that the end mark always fits.
      char value[32];
      *std::to_chars(value, value + sizeof value - 1, (q * 0.25) / 1023.0 * 5.0,
                     std::chars_format::general, 17)
           .ptr = '\0';
      // Unused channels are left empty at the end of the line only, because a value after an empty
      // channel is refused.
      text += "," + (c < channels ? std::string(value) : std::string());
    }
    text += "\n";
  };
  int second = 0;
  for (int n = 0; n < 40; ++n)
    line(second++, 1, n, 1);
  for (int n = 0; n < 300; ++n)
    line(second++, 1, n, 8);
  // Dg is 1, 0, 0 over the three passes. The later two restart at Nr 0 but continue the run, so it
  // starts at sample 340 and not at 540 or 740.
  for (int pass = 1; pass <= 3; ++pass)
    for (int n = 0; n < 200; ++n)
      line(second++, pass == 1 ? 1 : 0, n, 1 + (n + pass) % 8);
  return text;
}

class RecordingFileTest : public testing_support::WorkingDirectoryTest {};

TEST_F(RecordingFileTest, TheStreamGivesTheSamplesOfTheWholeReadAndTheOutlineItsLastRun) {
  const std::string text = threeRuns();
  // Guards the premise of the test: if threeRuns were shortened, the file might no longer cross a
  // block and the comparison would prove less.
  ASSERT_GT(text.size(), 65536u);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read below.
  std::ofstream(std::string("lauf.csv")) << text;
  app::Recording whole;
  std::string error;
  ASSERT_TRUE(app::readRecording(text, whole, error)) << error;
  app::RecordingOutline outline;
  ASSERT_TRUE(app::outlineRecordingFile("lauf.csv", outline, error)) << error;
  EXPECT_EQ(outline.samples, whole.samples.size());
  EXPECT_EQ(outline.lastRunStart, app::lastRunStart(whole));
  EXPECT_EQ(outline.lastRunStart, 340u);
  EXPECT_EQ(outline.lastRunFirst.hundredths, whole.samples[340].hundredths);
  EXPECT_TRUE(outline.lastRunContinuous);

  // Once from the beginning and once from the last run. The stream's indexes count from first, so
  // with first = 340 its index 0 is sample 340 of the whole read.
  for (const std::size_t first : {std::size_t{0}, outline.lastRunStart}) {
    app::RecordingStream stream;
    ASSERT_TRUE(stream.open("lauf.csv", outline, first, error)) << error;
    const auto channels = static_cast<std::size_t>(whole.conversions.channels);
    for (std::size_t i = first; i < whole.samples.size(); ++i) {
      // The host asks for the next sample's time, the converter for the one before.
      const app::RecordedSample* sample = stream.sampleAt(i - first + 1);
      // Asked for after the sample that follows it, so the stream must still hold the previous one
      // when it has read ahead.
      const hosts::SampleConversions c = stream.conversionsOf(i - first);
      ASSERT_NE(c.quarters, nullptr) << i;
      EXPECT_EQ(stream.sampleAt(i - first)->hundredths, whole.samples[i].hundredths) << i;
      for (std::size_t k = 0; k < channels; ++k) {
        // The stream gives each sample its own channel count, the whole read pads to the widest.
        // The missing channels are filled in here so that both can be compared entry by entry.
        const std::uint16_t q = k < static_cast<std::size_t>(c.channels)
                                    ? c.quarters[k]
                                    : hosts::RecordedConversions::kNotRecorded;
        ASSERT_EQ(q, whole.conversions.quarters[i * channels + k]) << i << " " << k;
      }
      // Reading ahead finds nothing at the last sample and nowhere before it; the pointer is only
      // compared with null, not followed.
      EXPECT_EQ(sample == nullptr, i + 1 == whole.samples.size()) << i;
    }
    EXPECT_EQ(stream.conversionsOf(whole.samples.size() - first).quarters, nullptr);
    // Only the last few samples are kept.
    EXPECT_EQ(stream.sampleAt(0), nullptr);
    // Reaching the end that the outline announced is not an error.
    EXPECT_EQ(stream.error(), "");
  }
}

// A recording file that changes between its outline and its replay: the replay gives at most
// the samples the outline checked, and names the line that no longer reads.
struct ChangedFile {
  const char* name;
  std::string after;  // the file's bytes when the replay reads it
  // How many samples the replay gives before its first null answer.
  std::size_t samples;
  const char* error;
};

void PrintTo(const ChangedFile& c, std::ostream* os) {
  *os << c.name;
}

const std::string kThreeSamples = kHeader + kGood + "2000-01-01T10:01:00.00,1,1,1.25,,,,,,,\n" +
                                  "2000-01-01T10:02:00.00,1,2,1.25,,,,,,,\n";

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one of the working directory fixture.
class ChangedRecordingTest : public testing_support::WorkingDirectoryTest,
                             public ::testing::WithParamInterface<ChangedFile> {};

TEST_P(ChangedRecordingTest, TheReplayGivesOnlyWhatTheOutlineChecked) {
  std::ofstream(std::string("lauf.csv")) << kThreeSamples;
  app::RecordingOutline outline;
  std::string error;
  ASSERT_TRUE(app::outlineRecordingFile("lauf.csv", outline, error)) << error;
  ASSERT_EQ(outline.samples, 3u);
  // Opening for writing empties the file first, so these bytes replace the outlined ones while the
  // outline still describes the old three samples.
  std::ofstream(std::string("lauf.csv")) << GetParam().after;
  app::RecordingStream stream;
  // Opening succeeds for each changed file; the difference shows only when the samples are read.
  ASSERT_TRUE(stream.open("lauf.csv", outline, 0, error)) << error;
  std::size_t count = 0;
  while (stream.conversionsOf(count).quarters != nullptr)
    ++count;
  EXPECT_EQ(count, GetParam().samples);
  EXPECT_EQ(stream.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ChangedRecordingTest,
    ::testing::Values(
        // The recording of the replayed run itself appended to the file it replays.
        ChangedFile{"grown", kThreeSamples + kGood + "2000-01-01T10:01:00.00,1,1,1.25,,,,,,,\n", 3,
                    ""},
        ChangedFile{"changed",
                    kHeader + kGood + "2000-01-01T10:01:00.00,1,1,1.25,,,,,,,\n" +
                        "2000-01-01T10:02:00.00,1,2,1.3,,,,,,,\n",
                    2,
                    "lauf.csv, Zeile 4: Kanal1 1.3 ist kein Wert des Wandlers (Viertel von 5 V / "
                    "1023)"},
        // Cut while it is replayed: the replay ends early and says so.
        ChangedFile{"cut", kHeader + kGood, 1,
                    "lauf.csv: nach 1 von 3 Messungen zu Ende, die Datei wurde während des "
                    "Abspielens gekürzt"}),
    [](const auto& named) { return std::string(named.param.name); });

TEST_F(RecordingFileTest, ARecordingThatReadsOnceIsKeptForTheReplay) {
  // A pipe (as from `--render <(...)`) gives its bytes once: the outline keeps its lines, in a
  // file without a name in the temporary folder (here the test's own), not in memory.
  const std::string text = threeRuns();
  ASSERT_EQ(::mkfifo("lauf.csv", 0600), 0);
  const char* const tmpdir = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the text that getenv pointed to; afterwards tmpdir
  // serves only to tell whether the variable was set.
  const std::string before = tmpdir ? tmpdir : "";
  ::setenv("TMPDIR", std::filesystem::current_path().c_str(), 1);
  // Opening a pipe for writing waits until someone opens it for reading, so writing on this thread
  // would block before the outline could start.
  std::thread writer([&] { std::ofstream(std::string("lauf.csv")) << text; });
  app::RecordingOutline outline;
  std::string error;
  // Kept in a variable and asserted later: a failing ASSERT here would return with the thread not
  // joined, which ends the program, and with TMPDIR still changed.
  const bool outlined = app::outlineRecordingFile("lauf.csv", outline, error);
  writer.join();
  if (tmpdir) {
    ::setenv("TMPDIR", before.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_TRUE(outlined) << error;
  EXPECT_TRUE(outline.kept.open());
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
    ++names;
  EXPECT_EQ(names, 1u);  // the pipe alone
  app::Recording whole;
  ASSERT_TRUE(app::readRecording(text, whole, error)) << error;
  app::RecordingStream stream;
  // The pipe has been read to its end and its writer is gone, so the samples must come from the
  // lines kept in the outline.
  ASSERT_TRUE(stream.open("lauf.csv", outline, outline.lastRunStart, error)) << error;
  std::size_t count = 0;
  for (; stream.conversionsOf(count).quarters != nullptr; ++count)
    ASSERT_EQ(stream.sampleAt(count)->hundredths,
              whole.samples[outline.lastRunStart + count].hundredths);
  // 940 samples less the 340 before the last run: 600.
  EXPECT_EQ(count, whole.samples.size() - outline.lastRunStart);
  EXPECT_EQ(stream.error(), "");
}

// Paths that hold no recording: a clear line each, and none is read without end.
struct NotARecording {
  const char* name;
  const char* path;
  const char* message;
};

void PrintTo(const NotARecording& c, std::ostream* os) {
  *os << c.name;
}

class NotARecordingTest : public testing_support::WorkingDirectoryTest,
                          public ::testing::WithParamInterface<NotARecording> {};

TEST_P(NotARecordingTest, IsRefusedWithAClearLine) {
  // Made for every case, though only the folder case uses it; fehlt.csv must not be created here.
  std::filesystem::create_directory("ordner.csv");
  app::RecordingOutline outline;
  std::string error;
  EXPECT_FALSE(app::outlineRecordingFile(GetParam().path, outline, error));
  EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NotARecordingTest,
    ::testing::Values(
        NotARecording{
            "folder", "ordner.csv",
            "Aufzeichnung ordner.csv lässt sich nicht lesen: das ist ein Ordner (Is a directory)"},
        NotARecording{"missing", "fehlt.csv",
                      "Aufzeichnung fehlt.csv lässt sich nicht lesen: Datei oder Ordner nicht "
                      "vorhanden (No such "
                      "file or directory)"},
        NotARecording{"device_without_end", "/dev/zero",
                      "/dev/zero, Zeile 1: länger als 1024 Zeichen"}),
    [](const auto& named) { return std::string(named.param.name); });

}  // namespace
