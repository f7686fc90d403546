// The recording's index against its lines: a view through the index built, the index kept and
// the lines read into memory alone give the same samples and the same pictures; an index that
// does not match its recording, or that is cut or damaged, is made again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/recording/recording_index.h"
#include "app/view/canvas.h"
#include "app/view/view_drawing.h"
#include "app/view/view_keys.h"
#include "app/view/view_recording.h"
#include "app/view/view_state.h"
#include "platform/dos_keys.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

namespace {

using app::view::ViewData;
using app::view::ViewRecording;
using testing_support::at2000;
using testing_support::RecordingLine;

// A line of pass `pass` and number `number`.
std::string lineOf(const RecordingLine& l, int pass, int number) {
  std::string line = testing_support::recordingLine(l, number);
  const std::size_t comma = line.find(',');
  return line.replace(comma + 1, 1, std::to_string(pass));
}

struct Recording {
  const char* name;
  std::string (*text)();
};

std::string runsAndGaps() {
  std::string t = testing_support::recordingHeader();
  for (int i = 0; i < 3000; ++i)
    t += lineOf({at2000(i), {i % 4096, 1000}}, 1, i);
  for (int i = 0; i < 2000; ++i)  // a second run after an hour's gap
    t += lineOf({at2000(6600 + i * 2), {(i * 13) % 4096, 2000}}, 1, i);
  return t;
}

std::string passes() {
  std::string t = testing_support::recordingHeader();
  for (int i = 0; i < 4000; ++i)
    t += lineOf({at2000(i), {1000 + i % 50}}, i / 300 - 5, i);
  return t;
}

std::string jitterAndGaps() {
  std::string t = testing_support::recordingHeader();
  std::mt19937 random(3);
  std::int64_t at = at2000(0);
  for (int i = 0; i < 5000; ++i) {
    at += 100 + static_cast<int>(random() % 7) - 3;
    if (i % 700 == 699) at += 360000;
    t += lineOf({at,
                 {static_cast<int>(random() % 4096), static_cast<int>(random() % 4096),
                  static_cast<int>(random() % 4096)}},
                1, i);
  }
  return t;
}

std::string eightChannelsOverABlock() {
  // More than one block of the index (65536 samples), and more than the parallel read's 8 MB.
  std::string t = testing_support::recordingHeader();
  for (int i = 0; i < 70000; ++i)
    t += lineOf({at2000(i), {i % 4096, (i * 7) % 4096, 100, 200, 300, 400, 500, (i / 1000) % 4096}},
                1, i % 32768);
  return t;
}

std::string oneChannelCutLines() {
  std::string t = testing_support::recordingHeader();
  for (int i = 0; i < 3000; ++i) {
    std::string line = lineOf({at2000(i), {(i * 3) % 4096}}, 1, i);
    if (i == 1500) line = line.substr(0, 30) + "\n";  // cut by a crash, ended by the next start
    t += line;
  }
  // The last line is still being written.
  return t + lineOf({at2000(3000), {77}}, 1, 3000).substr(0, 28);
}

std::string utcOffset() {
  std::string t = testing_support::recordingHeader();
  for (int i = 0; i < 3000; ++i)
    t += lineOf({at2000(i), {500 + i % 100}, 60, true}, 1, i);
  return t;
}

std::string summerTime() {
  // 01:59:59+01:00 is followed by 03:00:00+02:00, and in the autumn 02:59:59+02:00 by
  // 02:00:00+01:00: one axis on UTC.
  std::string t = testing_support::recordingHeader();
  int n = 0;
  const std::int64_t spring = at2000(-8 * 3600);  // 02:00 local
  for (int i = -1500; i < 1500; ++i) {
    const bool summer = i >= 0;
    t += lineOf(
        {spring + i * 100 + (summer ? 360000 : 0), {900 + (i & 255)}, summer ? 120 : 60, true}, 1,
        n++);
  }
  const std::int64_t autumn = spring + 200 * 8640000;
  for (int i = -1500; i < 1500; ++i) {
    const bool winter = i >= 0;
    t += lineOf({autumn + i * 100 + (winter ? -360000 : 0) + 360000,
                 {1100 - (i & 255)},
                 winter ? 60 : 120,
                 true},
                1, n++);
  }
  return t;
}

const Recording kRecordings[] = {
    {"runs_and_gaps", runsAndGaps},
    {"passes", passes},
    {"three_channels_jitter_and_gaps", jitterAndGaps},
    {"eight_channels_over_a_block", eightChannelsOverABlock},
    {"one_channel_cut_lines", oneChannelCutLines},
    {"utc_offset", utcOffset},
    {"summer_time", summerTime},
};

bool load(const std::string& path, ViewData& d, bool keepIndex) {
  app::view::LoadOptions o;
  o.takeUnfinished = true;
  o.keepIndex = keepIndex;
  std::string error;
  if (!app::view::loadRecording(path, d.rec, error, o)) {
    ADD_FAILURE() << error;
    return false;
  }
  d.pyramid.build(d.rec);
  d.gapLimit = app::view::gapLimitOf(d.rec);
  return true;
}

void expectSameSamples(const ViewRecording& a, const ViewRecording& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  EXPECT_EQ(a.channels, b.channels) << what;
  EXPECT_EQ(a.hasOffset, b.hasOffset) << what;
  EXPECT_EQ(a.lines, b.lines) << what;
  EXPECT_EQ(a.skipped, b.skipped) << what;
  EXPECT_EQ(a.warnings, b.warnings) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a.times[i], b.times[i]) << what << " sample " << i;
    ASSERT_EQ(a.offsetAt(i), b.offsetAt(i)) << what << " sample " << i;
    for (int c = 0; c < a.channels; ++c)
      ASSERT_EQ(a.value(i, c), b.value(i, c)) << what << " sample " << i;
  }
}

// The pictures of the whole view and of views zoomed in and moved, one after another.
std::vector<std::vector<std::uint8_t>> picturesOf(ViewData& d) {
  std::vector<std::vector<std::uint8_t>> out;
  app::view::Canvas canvas(640, 480);
  const int columns = app::view::layoutOf(640, 480).columns();
  app::view::ViewState v;
  app::view::showWhole(d, v, columns);
  namespace scan = platform::scan;
  const struct {
    bool extended;
    std::uint8_t code;
  } steps[] = {{false, 0},           {false, '+'}, {false, '+'},
               {true, scan::kRight}, {false, '+'}, {true, scan::kPageDown},
               {false, '+'},         {false, '+'}, {false, '+'},
               {true, scan::kEnd},   {false, 'n'}, {false, '-'}};
  for (const auto& s : steps) {
    if (s.code != 0) app::view::applyKey(d, v, columns, s.extended, s.code);
    app::view::drawView(d, v, canvas);
    out.push_back(canvas.pixels);
  }
  return out;
}

class ViewIndexTest : public ::testing::TestWithParam<Recording> {
 protected:
  std::string path() const { return (folder.path() / "rec.csv").string(); }
  testing_support::TempFolder folder{"view-index"};
};

TEST_P(ViewIndexTest, TheIndexGivesTheSamplesAndPicturesOfTheLines) {
  std::ofstream(path(), std::ios::binary) << GetParam().text();
  ViewData lines, built, kept;
  ASSERT_TRUE(load(path(), lines, false));
  EXPECT_FALSE(std::filesystem::exists(app::indexPathOf(path())));
  ASSERT_TRUE(load(path(), built, true));
  ASSERT_TRUE(std::filesystem::exists(app::indexPathOf(path())));
  EXPECT_EQ(built.rec.indexNote, "");
  const auto made = std::filesystem::last_write_time(app::indexPathOf(path()));
  ASSERT_TRUE(load(path(), kept, true));
  EXPECT_EQ(std::filesystem::last_write_time(app::indexPathOf(path())), made) << "kept as it was";
  expectSameSamples(lines.rec, built.rec, "built");
  expectSameSamples(lines.rec, kept.rec, "kept");
  const auto expected = picturesOf(lines);
  EXPECT_EQ(picturesOf(built), expected);
  EXPECT_EQ(picturesOf(kept), expected);
}

INSTANTIATE_TEST_SUITE_P(Recordings, ViewIndexTest, ::testing::ValuesIn(kRecordings),
                         [](const auto& p) { return std::string(p.param.name); });

// What happens to the recording or its index after the index was made.
struct Damage {
  const char* name;
  void (*apply)(const std::string& csv, const std::string& index);
};

void append(const std::string& csv, int lines) {
  std::ofstream out(csv, std::ios::app | std::ios::binary);
  for (int i = 0; i < lines; ++i)
    out << lineOf({at2000(100000 + i), {i % 4096, 5, 6}}, 2, i);
}

void resize(const std::string& file, double part) {
  std::filesystem::resize_file(
      file,
      static_cast<std::uintmax_t>(static_cast<double>(std::filesystem::file_size(file)) * part));
}

void overwrite(const std::string& file, std::uintmax_t at, const std::string& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  f << bytes;
}

const Damage kDamages[] = {
    {"recording_appended", [](const std::string& csv, const std::string&) { append(csv, 500); }},
    {"recording_appended_much",
     [](const std::string& csv, const std::string&) { append(csv, 90000); }},
    {"recording_cut", [](const std::string& csv, const std::string&) { resize(csv, 0.6); }},
    {"recording_replaced",
     [](const std::string& csv, const std::string&) {
       // The same size, a value changed in the last line.
       const std::uintmax_t size = std::filesystem::file_size(csv);
       overwrite(csv, size - 3, "7\n");
     }},
    {"recording_written_over_in_the_middle",
     [](const std::string& csv, const std::string&) {
       // The same size and the same first and last 4 KiB: a copy of another recording.
       std::string text = jitterAndGaps();
       for (std::size_t at = text.size() / 3; at < 2 * text.size() / 3; ++at) {
         if (text[at] == '3') text[at] = '4';
       }
       std::ofstream(csv, std::ios::binary) << text;
     }},
    {"index_cut", [](const std::string&, const std::string& index) { resize(index, 0.5); }},
    {"index_empty", [](const std::string&, const std::string& index) { resize(index, 0); }},
    {"index_header_changed",
     [](const std::string&, const std::string& index) { overwrite(index, 20, "\x7f"); }},
    {"index_random_bytes",
     [](const std::string&, const std::string& index) {
       std::mt19937 random(11);
       std::string bytes(std::filesystem::file_size(index) / 64, '\0');
       for (char& c : bytes)
         c = static_cast<char>(random());
       overwrite(index, 0, bytes);
     }},
    {"index_foreign",
     [](const std::string&, const std::string& index) {
       std::ofstream(index, std::ios::binary) << "Zeit,Dg,Nr\n";
     }},
};

class DamagedIndexTest : public ::testing::TestWithParam<Damage> {
 protected:
  std::string path() const { return (folder.path() / "rec.csv").string(); }
  testing_support::TempFolder folder{"view-index-damage"};
};

TEST_P(DamagedIndexTest, IsMadeAgainAndTheViewIsTheLines) {
  std::ofstream(path(), std::ios::binary) << jitterAndGaps();
  {
    ViewData first;
    ASSERT_TRUE(load(path(), first, true));
  }
  const std::string index = app::indexPathOf(path());
  ASSERT_TRUE(std::filesystem::exists(index));
  GetParam().apply(path(), index);
  ViewData lines, viewed;
  ASSERT_TRUE(load(path(), lines, false));
  ASSERT_TRUE(load(path(), viewed, true));
  expectSameSamples(lines.rec, viewed.rec, GetParam().name);
  EXPECT_EQ(picturesOf(viewed), picturesOf(lines));
  // The index beside it holds the recording's whole lines again (the few appended ones are
  // read from the recording until there are many).
  app::IndexView again;
  std::string why;
  ASSERT_TRUE(again.openFile(index, 0, why)) << why;
  EXPECT_LE(again.fingerprint().covered, std::filesystem::file_size(path()));
  EXPECT_GT(again.size(), 0u);
  if (std::string_view(GetParam().name) == "recording_appended_much") {
    EXPECT_EQ(again.fingerprint().covered, std::filesystem::file_size(path()));
    EXPECT_EQ(again.size(), viewed.rec.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedIndexTest, ::testing::ValuesIn(kDamages),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ViewIndex, AFolderThatTakesNoIndexViewsFromMemoryAndSaysSo) {
  const testing_support::TempFolder folder("view-index-folder");
  const std::string path = (folder.path() / "rec.csv").string();
  std::ofstream(path, std::ios::binary) << passes();
  // A folder where the index would go: it cannot be made.
  std::filesystem::create_directory(app::indexPathOf(path));
  ViewData lines, viewed;
  ASSERT_TRUE(load(path, lines, false));
  ASSERT_TRUE(load(path, viewed, true));
  EXPECT_NE(viewed.rec.indexNote.find("hält die Aufzeichnung im Speicher"), std::string::npos)
      << viewed.rec.indexNote;
  expectSameSamples(lines.rec, viewed.rec, "in memory");
  EXPECT_TRUE(std::filesystem::is_directory(app::indexPathOf(path)));
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().string().find(".neu"), std::string::npos) << entry.path();
}

// An index cut by another process under a view that follows its recording: the pages past the
// cut read as zeros instead of ending the program (SIGBUS), and the next look at the recording
// makes the view anew from its lines.
TEST(ViewIndex, AnIndexCutUnderAFollowingViewIsMadeAgain) {
  const testing_support::TempFolder folder("view-index-cut");
  const std::string path = (folder.path() / "rec.csv").string();
  std::ofstream(path, std::ios::binary) << eightChannelsOverABlock();
  {
    ViewData first;
    ASSERT_TRUE(load(path, first, true));
  }
  ViewData viewed;
  ASSERT_TRUE(load(path, viewed, true));
  ASSERT_TRUE(viewed.rec.index);
  EXPECT_FALSE(viewed.rec.index->cut());
  // The header and the directory stay, every block's pages go.
  std::filesystem::resize_file(app::indexPathOf(path), app::index_layout::kBlocksAt + 4096);
  std::uint64_t read = 0;
  for (std::size_t i = 0; i < viewed.rec.size(); ++i)
    read += viewed.rec.value(i, 0) + static_cast<std::uint64_t>(viewed.rec.index->time(i) & 1);
  EXPECT_TRUE(viewed.rec.index->cut()) << read;
  append(path, 10);
  std::string error;
  EXPECT_EQ(app::view::takeNewLines(viewed.rec, error), app::view::Growth::Replaced) << error;
  EXPECT_FALSE(viewed.rec.index->cut());
  ViewData lines;
  ASSERT_TRUE(load(path, lines, false));
  expectSameSamples(lines.rec, viewed.rec, "after the cut");
}

// Several recordings as one timeline: a recording split in three at places that are no block's
// edge gives the samples, extremes and pictures of the whole; overlapping files are refused,
// and a missing file or a pattern without a file is named.
class SeveralFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(5);
    std::string whole = testing_support::recordingHeader();
    std::string parts[3] = {whole, whole, whole};
    std::int64_t at = at2000(0);
    for (int i = 0; i < 150000; ++i) {
      at += 100 + (i % 5000 == 4999 ? 60000 : 0);
      const std::string line = lineOf(
          {at, {static_cast<int>(random() % 4096), (i * 7) % 4096, 1000 + i % 200}}, 1, i % 32768);
      whole += line;
      parts[i < 40001 ? 0 : i < 110007 ? 1 : 2] += line;
    }
    std::ofstream(file("whole.csv"), std::ios::binary) << whole;
    // Named so that a pattern's order is not the order of their times.
    const char* names[3] = {"part-c.csv", "part-a.csv", "part-b.csv"};
    for (int k = 0; k < 3; ++k)
      std::ofstream(file(names[k]), std::ios::binary) << parts[k];
  }
  std::string file(const std::string& name) const { return (folder.path() / name).string(); }
  bool loadAll(const std::vector<std::string>& names, ViewData& d, std::string& error) {
    std::vector<std::string> files;
    if (!app::view::expandRecordingNames(names, files, error)) return false;
    app::view::LoadOptions o;
    if (!app::view::loadRecordings(files, d.rec, error, o)) return false;
    d.pyramid.build(d.rec);
    d.gapLimit = app::view::gapLimitOf(d.rec);
    return true;
  }
  testing_support::TempFolder folder{"view-several"};
};

TEST_F(SeveralFilesTest, ADaySplitInThreeIsTheWholeDay) {
  ViewData whole;
  ASSERT_TRUE(load(file("whole.csv"), whole, true));
  const std::vector<std::vector<std::string>> ways = {
      {file("part-a.csv"), file("part-b.csv"), file("part-c.csv")},
      {file("part-b.csv"), file("part-c.csv"), file("part-a.csv")},
      {file("part-*.csv")},
  };
  for (const auto& names : ways) {
    ViewData joined;
    std::string error;
    ASSERT_TRUE(loadAll(names, joined, error)) << error;
    EXPECT_EQ(joined.rec.index->parts(), 3u);
    ASSERT_EQ(joined.rec.size(), whole.rec.size());
    for (std::size_t i = 0; i < whole.rec.size(); i += 7) {
      ASSERT_EQ(joined.rec.times[i], whole.rec.times[i]) << i;
      ASSERT_EQ(joined.rec.value(i, 0), whole.rec.value(i, 0)) << i;
    }
    std::mt19937 random(9);
    for (int k = 0; k < 300; ++k) {
      std::size_t a = random() % whole.rec.size(), b = random() % whole.rec.size();
      if (a > b) std::swap(a, b);
      app::view::Extremes x, y;
      whole.pyramid.extremes(whole.rec, a, b + 1, x);
      joined.pyramid.extremes(joined.rec, a, b + 1, y);
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(x.min[c], y.min[c]) << a << " " << b;
        ASSERT_EQ(x.max[c], y.max[c]) << a << " " << b;
      }
    }
    EXPECT_EQ(picturesOf(joined), picturesOf(whole));
  }
}

TEST_F(SeveralFilesTest, OverlapsMissingFilesAndEmptyPatternsAreNamed) {
  std::ofstream(file("overlap.csv"), std::ios::binary)
      << testing_support::recordingHeader() << lineOf({at2000(60000), {1}}, 1, 0)
      << lineOf({at2000(60001), {1}}, 1, 1);
  const struct {
    std::vector<std::string> names;
    std::string message;
  } cases[] = {
      // part-a.csv holds the middle third, into which the other file's two samples fall.
      {{file("part-b.csv"), file("overlap.csv"), file("part-a.csv")},
       "--view: die Zeiten von " + file("part-a.csv") + " und " + file("overlap.csv") +
           " überschneiden sich"},
      {{file("part-a.csv"), file("missing.csv")}, "Aufzeichnung " + file("missing.csv")},
      {{file("nothing-*.csv")}, "--view: keine Aufzeichnung passt zu " + file("nothing-*.csv")},
  };
  for (const auto& c : cases) {
    ViewData d;
    std::string error;
    EXPECT_FALSE(loadAll(c.names, d, error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

}  // namespace

// The recorder's fingerprint from the bytes it has just written (the last 4 KiB in memory, the
// first 4 KiB's hash kept) is the one read from the file, at every size a file grows through.
TEST(IndexFingerprint, FromTheWrittenTailIsTheFilesOwn) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("orvenka-fingerprint-" + std::to_string(::getpid()));
  std::mt19937 random(36);
  std::string bytes(3 * 4096 + 77, '\0');
  for (char& c : bytes)
    c = static_cast<char>('0' + random() % 40);
  std::ofstream(path, std::ios::binary) << bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::uint64_t firstHash = 0;
  int kept = 0;
  for (const std::size_t covered : {std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                                    std::size_t{4097}, std::size_t{9000}, bytes.size()}) {
    app::IndexFingerprint fromFile, fromTail;
    ASSERT_TRUE(app::fingerprintOf(fd, covered, fromFile));
    const std::size_t last = std::min<std::size_t>(covered, 4096);
    ASSERT_TRUE(app::fingerprintOf(
        fd, covered, fromTail, std::string_view(bytes).substr(covered - last, last), firstHash));
    EXPECT_EQ(fromTail, fromFile) << covered;
    if (firstHash != 0) ++kept;
  }
  EXPECT_EQ(kept, 4);  // kept from 4096 bytes on
  ::close(fd);
  std::filesystem::remove(path);
}
