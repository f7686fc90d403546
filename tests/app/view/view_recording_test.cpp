// The viewer's loader: the same samples and warnings in one chunk or many, damaged lines
// skipped by their line number, UTC offsets, a line still being written, new lines taken.
#include "app/view/view_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "app/recording/recording_index_build.h"
#include "support/allocation_counter.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

namespace {

using app::view::ViewRecording;
using testing_support::at2000;
using testing_support::recordingHeader;
using testing_support::RecordingLine;
using testing_support::recordingText;

// Whether `a` and `b` hold the same samples: times, channels and values.
bool sameSamples(const ViewRecording& a, const ViewRecording& b) {
  if (a.size() != b.size() || a.channels != b.channels) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.times[i] != b.times[i]) return false;
    for (int c = 0; c < a.channels; ++c) {
      if (a.value(i, c) != b.value(i, c)) return false;
    }
  }
  return true;
}

// Writes small or large recordings into a temporary folder, loads them with loadRecording and
// compares samples, line counts and warnings with worked-out values. googletest builds a new
// fixture for each test, so no test sees another's rec.csv. The last test also calls takeNewLines
// on a recording already loaded, which must come after a successful loadRecording because it
// continues from what that load left in the same object.
class ViewRecordingTest : public ::testing::Test {
 protected:
  // Opening without the append flag truncates, so a second call replaces the file. The temporary
  // stream closes at the end of the statement, so the text is on disk before the path is returned.
  std::string write(const std::string& text) {
    std::ofstream(path(), std::ios::binary) << text;
    return path();
  }
  std::string path() const { return (folder.path() / "rec.csv").string(); }
  testing_support::TempFolder folder{"view-recording"};
};

TEST_F(ViewRecordingTest, ManyChunksGiveWhatOneGives) {
  // Some 10 MB, so that the parallel read starts, with damage spread over the chunks.
  std::vector<RecordingLine> lines;
  for (int i = 0; i < 60000; ++i)
    lines.push_back({at2000(i), {i % 4096, (i * 7) % 4096, 100, 200, 300, 400, 500, 600}});
  std::string text = recordingText(lines);
  for (const std::size_t at : {std::size_t{5} << 20, std::size_t{9} << 20, text.size() / 3}) {
    const std::size_t line = text.find('\n', at) + 1;
    text.insert(line, "2000-01-01T10:00:00.00,1,0,kaputt,,,,,,,\n");
  }
  write(text);
  ViewRecording one, many;
  std::string error;
  app::view::LoadOptions inMemory;
  inMemory.takeUnfinished = true;
  inMemory.keepIndex = false;
  inMemory.threads = 1;
  ASSERT_TRUE(app::view::loadRecording(path(), one, error, inMemory)) << error;
  inMemory.threads = 5;
  ASSERT_TRUE(app::view::loadRecording(path(), many, error, inMemory)) << error;
  EXPECT_EQ(one.size(), 60000u);
  EXPECT_EQ(one.channels, 8);
  EXPECT_TRUE(sameSamples(one, many));
  EXPECT_EQ(one.warnings, many.warnings);
  EXPECT_EQ(many.skipped, 3u);
  EXPECT_EQ(many.lines, 60004u);
  EXPECT_EQ(many.value(1234, 1), (1234 * 7) % 4096);
  EXPECT_EQ(many.times[59999], at2000(59999));
}

// Thousands of empty lines at the start say nothing of the lines after them: the loader takes
// room for what it has read, never for a guess from the first lines (which asked for many times
// what the file holds, and ended a loader under a memory limit).
TEST_F(ViewRecordingTest, RoomGrowsWithWhatIsReadNotWithAGuessFromTheFirstLines) {
  std::vector<RecordingLine> lines;
  for (int i = 0; i < 20000; ++i)
    lines.push_back({at2000(i), {4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095}});
  std::string text = recordingText(lines);
  text.insert(text.find('\n') + 1, std::string(65536, '\n'));
  ASSERT_GT(text.size(), std::size_t{3} << 20);
  write(text);
  ViewRecording rec;
  std::string error;
  testing_support::AllocationWindow window;
  const bool loaded = app::view::loadRecording(path(), rec, error, true, 1);
  window.close();
  ASSERT_TRUE(loaded) << error;
  ASSERT_EQ(rec.size(), 20000u);
  // The samples' own room, and the reading block of a megabyte.
  const std::size_t held = rec.size() * (sizeof(std::int64_t) + 8 * sizeof(std::uint16_t));
  EXPECT_LE(testing_support::AllocationWindow::largest(), std::max(std::size_t{1} << 20, 2 * held));
}

// A followed file written over in place (a copy over it keeps its inode) is read again from its
// start when the part already read reads otherwise; lines appended after it are only appended.
TEST_F(ViewRecordingTest, AFileWrittenOverInPlaceIsReadAgainFromItsStart) {
  const auto linesFrom = [](int first, int count, int quarters) {
    std::vector<RecordingLine> lines;
    for (int i = first; i < first + count; ++i)
      lines.push_back({at2000(i), {quarters}});
    return lines;
  };
  const std::string old = recordingText(linesFrom(0, 600, 1000));
  const struct {
    const char* what;
    std::string bytes;  // the file afterwards
    app::view::Growth growth;
  } cases[] = {
      {"a bigger recording copied over it", recordingText(linesFrom(5000, 776, 1400)),
       app::view::Growth::Replaced},
      {"the same size, other values", recordingText(linesFrom(0, 600, 1001)),
       app::view::Growth::Replaced},
      {"its last line changed", old.substr(0, old.size() - 3) + "2\n\n",
       app::view::Growth::Replaced},
      {"lines appended", old + recordingText(linesFrom(600, 10, 1400)).substr(old.find('\n') + 1),
       app::view::Growth::Appended},
  };
  for (const auto& c : cases) {
    write(old);
    ViewRecording rec, fresh;
    std::string error;
    ASSERT_TRUE(app::view::loadRecording(path(), rec, error, false)) << error;
    {
      // In place, as cp does: the same inode.
      std::ofstream out(path(), std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
      out << c.bytes;
    }
    EXPECT_EQ(app::view::takeNewLines(rec, error), c.growth) << c.what << error;
    ASSERT_TRUE(app::view::loadRecording(path(), fresh, error, false)) << error;
    EXPECT_TRUE(sameSamples(rec, fresh)) << c.what;
    EXPECT_EQ(app::view::takeNewLines(rec, error), app::view::Growth::None) << c.what;
  }
}

TEST_F(ViewRecordingTest, EveryValueReadsAsTheReaderReadsIt) {
  // Each quarter count as the recorder writes it, and values written otherwise.
  std::vector<RecordingLine> lines;
  for (int q = 0; q <= 4095; ++q)
    lines.push_back({at2000(q), {q}});
  std::string text = recordingText(lines);
  // Sample 4095 lies at 11:08:15, so these three follow at one-second steps and are not dropped
  // for going back in time.
  text += "2000-01-01T11:08:16.00,1,0,2.50,,,,,,,\n";
  text += "2000-01-01T11:08:17.00,1,1,2.5e0,,,,,,,\n";
  text += "2000-01-01T11:08:18.00,1,2,00.0,,,,,,,\n";
  write(text);
  ViewRecording rec;
  std::string error;
  ASSERT_TRUE(app::view::loadRecording(path(), rec, error, true)) << error;
  ASSERT_EQ(rec.size(), 4099u);
  EXPECT_EQ(rec.skipped, 0u);
  // ASSERT stops at the first wrong value instead of reporting up to 4096 of them.
  for (int q = 0; q <= 4095; ++q)
    ASSERT_EQ(rec.value(static_cast<std::size_t>(q), 0), q);
  // 2.5 reads as 2046, which is 818.4 quarter counts to the unit; the exponent form must give the
  // same.
  EXPECT_EQ(rec.value(4096, 0), 2046);
  EXPECT_EQ(rec.value(4097, 0), 2046);
  EXPECT_EQ(rec.value(4098, 0), 0);
}

TEST_F(ViewRecordingTest, ADamagedLineIsSkippedAndNamed) {
  struct Case {
    const char* line;
    const char* why;
  };
  const Case cases[] = {
      {"2000-01-01T10:00:01.00,1,1,1.0,,,,,,,",
       "Kanal1 1.0 ist kein Wert des Wandlers (Viertel von 5 V / 1023), übersprungen"},
      {"2000-01-01T10:00:01.00,1,1,-0.5,,,,,,,", "Kanal1 -0.5 liegt nicht in 0 ... 5.0049 V"},
      {"2000-01-01T10:00:01.00,1,1,1.2218963831867058x,,,,,,,",
       "Kanal1 '1.2218963831867058x' ist keine Zahl, übersprungen"},
      {"2000-01-01T10:00:01.00,1,1,,1.2218963831867058,,,,,,", "nach einem leeren Kanal"},
      {"2000-01-01T10:00:01.00,1,1,,,,,,,,", "kein Kanal hat einen Wert"},
      {"2000-01-01T10:00:01.00,1,1,1.2218963831867058,,,,,,",
       "10 Spalten statt 11, abgeschnittene Zeile übersprungen"},
      {"2000-01-01T10:00:01.00,1,1,0,0,0,0,0,0,0,1.2",
       "Kanal8 1.2 ist kein Wert des Wandlers (Viertel von 5 V / 1023), abgeschnittene Zeile "
       "übersprungen"},
      {"2000-13-01T10:00:01.00,1,1,1.2218963831867058,,,,,,,", "keine Zeit"},
      {"2000-01-01T10:00:01.00+2:00,1,1,1.2218963831867058,,,,,,,", "keine Zeit"},
      {"2000-01-01T10:00:01.00,x,1,1.2218963831867058,,,,,,,",
       "Dg 'x' ist keine Zahl von -32768 bis 32767"},
  };
  for (const Case& c : cases) {
    write(std::string(recordingHeader()) +
          "2000-01-01T10:00:00.00,1,0,1.2218963831867058,,,,,,,\n" + c.line +
          "\n2000-01-01T10:00:02.00,1,2,1.2218963831867058,,,,,,,\n");
    ViewRecording rec;
    std::string error;
    ASSERT_TRUE(app::view::loadRecording(path(), rec, error, true, 1)) << c.line << error;
    EXPECT_EQ(rec.size(), 2u) << c.line;
    ASSERT_EQ(rec.warnings.size(), 1u) << c.line;
    EXPECT_EQ(rec.warnings[0].rfind("Zeile 3: ", 0), 0u) << rec.warnings[0];
    EXPECT_NE(rec.warnings[0].find(c.why), std::string::npos) << rec.warnings[0];
  }
}

// A time that goes back starts a segment: every line is shown, the segment after the last
// sample before it on the axis, each sample still telling the time its line has; one warning
// names the line. The same in one chunk and many, from the index built and from it reopened.
TEST_F(ViewRecordingTest, ATimeThatGoesBackStartsASegmentOfItsOwn) {
  const std::int64_t far = (std::int64_t{2932896} * 86400 + 86399) * 100;  // 31.12.9999 23:59:59
  struct Case {
    const char* what;
    std::vector<std::int64_t> times;
    std::vector<std::size_t> backs;  // the lines (from 2, after the header) that go back
  };
  std::vector<Case> cases(3);
  // The clock set back an hour, steady 1 s steps after it; over 8 MiB, so that two threads
  // read it, and set back at the first line of the second piece they read.
  cases[0].what = "clock set back";
  std::vector<RecordingLine> probe;
  for (int i = 0; i < 170000; ++i)
    probe.push_back({at2000(i), {i % 4096}});
  const std::string probeText = recordingText(probe);
  const auto half = static_cast<std::ptrdiff_t>(
      probeText.find('\n', std::string_view(recordingHeader()).size() + app::kLinesPieceBytes));
  ASSERT_LT(static_cast<std::size_t>(half), probeText.size() - 1000);
  // Line ends before it, the header's too: the index of the sample after it.
  const auto halfSample =
      static_cast<std::size_t>(std::count(probeText.begin(), probeText.begin() + half, '\n'));
  for (int i = 0; i < 170000; ++i)
    cases[0].times.push_back(at2000(static_cast<std::size_t>(i) < halfSample ? i : i - 3600));
  cases[0].backs = {halfSample + 2};
  // One line dated 9999, then 1,000 ordinary ones.
  cases[1].what = "one line dated 9999";
  for (int i = 0; i < 10; ++i)
    cases[1].times.push_back(at2000(i));
  cases[1].times.push_back(far);
  for (int i = 0; i < 1000; ++i)
    cases[1].times.push_back(at2000(11 + i));
  cases[1].backs = {13};
  // A second run on the virtual clock, which starts at the same time each run, appended.
  cases[2].what = "a second run appended";
  for (int run = 0; run < 2; ++run) {
    for (int i = 0; i < 300; ++i)
      cases[2].times.push_back(at2000(i));
  }
  cases[2].backs = {302};
  for (const Case& c : cases) {
    // Large enough in the first case for the parallel read's chunks when many threads read.
    std::vector<RecordingLine> lines;
    for (std::size_t i = 0; i < c.times.size(); ++i)
      lines.push_back({c.times[i], {static_cast<int>(i % 4096)}});
    write(recordingText(lines));
    std::filesystem::remove(folder.path() / "rec.index");
    app::view::LoadOptions one;
    one.takeUnfinished = true;
    one.keepIndex = false;
    one.threads = 1;
    app::view::LoadOptions many = one;
    many.threads = 2;
    app::view::LoadOptions kept = one;
    kept.keepIndex = true;
    for (const app::view::LoadOptions* options : {&one, &many, &kept, &kept}) {
      ViewRecording rec;
      std::string error;
      ASSERT_TRUE(app::view::loadRecording(path(), rec, error, *options)) << c.what << error;
      ASSERT_EQ(rec.size(), c.times.size()) << c.what;
      EXPECT_EQ(rec.skipped, 0u) << c.what;
      ASSERT_EQ(rec.warnings.size(), c.backs.size()) << c.what;
      for (std::size_t k = 0; k < c.backs.size(); ++k)
        EXPECT_EQ(rec.warnings[k], "Zeile " + std::to_string(c.backs[k]) +
                                       ": die Zeit geht zurück, ein neuer Abschnitt beginnt");
      EXPECT_EQ(rec.index->segments(), c.backs.size()) << c.what;
      for (std::size_t i = 0; i < rec.size(); ++i) {
        ASSERT_EQ(rec.localAt(i), c.times[i]) << c.what << ", sample " << i;
        ASSERT_EQ(rec.value(i, 0), static_cast<int>(i % 4096)) << c.what << ", sample " << i;
        if (i > 0) {
          ASSERT_GT(rec.times[i], rec.times[i - 1]) << c.what << ", sample " << i;
        }
      }
    }
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "rec.index")) << c.what;
  }
}

TEST_F(ViewRecordingTest, NoRecordingIsOneLineNamingFileAndLine) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", ", Zeile 1: leere Datei"},
      {"Zeit,Kanal1\n2000-01-01T10:00:00.00,1,0,1.0,,,,,,,\n", ", Zeile 1: keine Kopfzeile"},
      {recordingHeader(), ", Zeile 2: keine Messung"},
      {std::string(recordingHeader()) + "kaputt\n", ", Zeile 2: keine Messung"},
  };
  for (const auto& c : cases) {
    write(c.text);
    ViewRecording rec;
    std::string error;
    EXPECT_FALSE(app::view::loadRecording(path(), rec, error, true));
    EXPECT_EQ(error.rfind(path() + c.message, 0), 0u) << error;
  }
  // A path that exists but is a folder must fail as unreadable, not as an empty file.
  ViewRecording rec;
  std::string error;
  EXPECT_FALSE(app::view::loadRecording(folder.path().string(), rec, error, true));
  EXPECT_NE(error.find("lässt sich nicht lesen"), std::string::npos) << error;
}

TEST_F(ViewRecordingTest, TimesWithAnOffsetLieOnOneAxis) {
  // As the clocks go back: 10:00:01+02:00 is followed a second later by 09:00:02+01:00.
  std::vector<RecordingLine> lines = {
      {at2000(0), {1000}, 120, true},
      {at2000(1), {1000}, 120, true},
      {at2000(-3598), {1000}, 60, true},
  };
  write(recordingText(lines));
  ViewRecording rec;
  std::string error;
  ASSERT_TRUE(app::view::loadRecording(path(), rec, error, true)) << error;
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_TRUE(rec.hasOffset);
  // Times are in hundredths, so 120 minutes take off 120 * 6000 = 720000 and leave UTC.
  EXPECT_EQ(rec.times[0], at2000(0) - 120 * 6000);
  // 08:00:01 and 08:00:02 in UTC: one second forward although the local time drops by 3599
  // seconds, so the line is not refused as going back.
  EXPECT_EQ(rec.times[2] - rec.times[1], 100);
  EXPECT_EQ(rec.offsetAt(1), 120);
  EXPECT_EQ(rec.offsetAt(2), 60);
}

TEST_F(ViewRecordingTest, ALineBeingWrittenWaitsForItsEnd) {
  const std::string whole = recordingText({{at2000(0), {1000}}, {at2000(1), {1001}}});
  // Cuts the line end and the four characters before it, leaving the second sample unfinished.
  const std::string cut = whole.substr(0, whole.size() - 5);
  write(cut);
  ViewRecording rec;
  std::string error;
  ASSERT_TRUE(app::view::loadRecording(path(), rec, error, false)) << error;
  EXPECT_EQ(rec.size(), 1u);
  // The unfinished line is neither a sample nor damage; counting it as skipped would lose it once
  // its end arrives.
  EXPECT_EQ(rec.skipped, 0u);
  EXPECT_EQ(app::view::takeNewLines(rec, error), app::view::Growth::None);
  {
    // The inner block closes the stream, so the appended text is in the file before takeNewLines
    // looks.
    std::ofstream out(path(), std::ios::app | std::ios::binary);
    out << whole.substr(cut.size()) << testing_support::recordingLine({at2000(2), {1002, 7}}, 2);
  }
  EXPECT_EQ(app::view::takeNewLines(rec, error), app::view::Growth::Appended) << error;
  ASSERT_EQ(rec.size(), 3u);
  // The third line brings a second channel; the earlier samples then read kNoValue there, not 0,
  // which is a real reading.
  EXPECT_EQ(rec.channels, 2);
  EXPECT_EQ(rec.value(1, 0), 1001);
  EXPECT_EQ(rec.value(1, 1), app::view::kNoValue);
  EXPECT_EQ(rec.value(2, 1), 7);
  EXPECT_EQ(rec.lines, 4u);
  // A file written anew is read anew.
  write(recordingText({{at2000(5), {3}}}));
  EXPECT_EQ(app::view::takeNewLines(rec, error), app::view::Growth::Replaced) << error;
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec.value(0, 0), 3);
}

}  // namespace
