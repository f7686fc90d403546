// The index built from a recording's lines by several threads: whatever the pieces and the
// threads, the same samples, segments, counts and warnings as one thread reading it all.
#include "app/recording/recording_index_build.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/recording_lines.h"

namespace {

using testing_support::at2000;
using testing_support::RecordingLine;

// What an index built in memory holds, to compare whole.
struct Built {
  bool ok = false;
  std::string error;
  std::uint64_t taken = 0;
  std::vector<double> progress;
  std::vector<std::int64_t> times;
  std::vector<std::uint16_t> values;
  std::vector<std::int16_t> numbers;
  std::size_t segments = 0;
  int channels = 0;
  app::IndexCounts counts;
};

Built build(const std::string& path, std::uint64_t headerEnd, bool takeUnfinished, unsigned threads,
            std::uint64_t pieceBytes) {
  Built b;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const auto size = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_END));
  app::IndexView view;
  if (fd < 0 || !view.openMemory(64)) return b;
  app::IndexWriter w;
  w.startAfter(view);
  w.counts().lines = 1;
  b.taken = headerEnd;
  b.ok = app::addLinesOfFile(
      fd, w, headerEnd, size, takeUnfinished, threads, path,
      [&](double part) { b.progress.push_back(part); }, b.taken, b.error, pieceBytes);
  ::close(fd);
  w.commit({b.taken, 0, 0});
  for (std::size_t i = 0; i < view.size(); ++i) {
    b.times.push_back(view.time(i));
    b.numbers.push_back(view.numberAt(i));
    b.values.insert(b.values.end(), view.values(i), view.values(i) + 8);
  }
  b.segments = view.segments();
  b.channels = view.channels();
  b.counts = view.counts();
  return b;
}

TEST(IndexFromLines, ManyPiecesInFewSlotsReadAsOneThreadReadsItAll) {
  // Over 8 MiB, so that the threads start. With pieces of 64 KiB, some 140 of them go through
  // the 6 slots of 3 threads; damaged lines, a time going back at the first line of a piece,
  // a line too long and one cut off at the end lie among them.
  constexpr std::uint64_t kPiece = 64 << 10;
  std::vector<RecordingLine> lines;
  for (int i = 0; i < 170000; ++i)
    lines.push_back({at2000(i), {i % 4096, (i * 7) % 4096}});
  std::string text = testing_support::recordingText(lines);
  const std::uint64_t headerEnd = std::string(testing_support::recordingHeader()).size();
  const std::size_t damaged[] = {1000, text.size() / 3, text.size() / 2};
  for (const std::size_t at : damaged) {
    const std::size_t line = text.find('\n', at) + 1;
    text.insert(line, "2000-01-01T10:00:00.00,1,0,kaputt,,,,,,,\n");
  }
  text.insert(text.find('\n', text.size() / 4) + 1, std::string(2000, '7') + "\n");
  // The line that begins piece 40 goes back a year (its Nr goes on, the samples after it go
  // on from where it was).
  const std::size_t back = text.find('\n', headerEnd + 40 * kPiece) + 1;
  ASSERT_EQ(text.substr(back, 4), "2000");
  text.replace(back, 4, "1999");
  const auto backLineNo =
      1 + std::count(text.begin(), text.begin() + static_cast<long>(back), '\n');
  text += "2000-01-03T00:00:00.00,1,0,1.2";  // cut off
  const testing_support::TempFolder folder{"index-from-lines"};
  const std::string path = (folder.path() / "rec.csv").string();
  std::ofstream(path, std::ios::binary) << text;

  for (const bool takeUnfinished : {false, true}) {
    const Built one = build(path, headerEnd, takeUnfinished, 1, app::kLinesPieceBytes);
    ASSERT_TRUE(one.ok) << one.error;
    // Every line but the damaged, the long and the cut one.
    EXPECT_EQ(one.times.size(), 170000u);
    EXPECT_EQ(one.counts.lines, 1 + 170000 + 3 + 1 + (takeUnfinished ? 1u : 0u));
    EXPECT_EQ(one.counts.skipped, 4u + (takeUnfinished ? 1u : 0u));
    EXPECT_EQ(one.segments, 1u);
    EXPECT_NE(std::find(one.counts.warnings.begin(), one.counts.warnings.end(),
                        "Zeile " + std::to_string(backLineNo) +
                            ": die Zeit geht zurück, ein neuer Abschnitt beginnt"),
              one.counts.warnings.end());
    // In the order of their lines, as a reader of one line after another says them.
    std::vector<long> said;
    for (const std::string& w : one.counts.warnings)
      said.push_back(std::stol(w.substr(6)));
    EXPECT_EQ(said.size(), takeUnfinished ? 6u : 5u);
    EXPECT_TRUE(std::is_sorted(said.begin(), said.end()));
    EXPECT_EQ(one.taken, takeUnfinished ? text.size() : text.rfind('\n') + 1);
    EXPECT_EQ(one.channels, 2);
    ASSERT_FALSE(one.progress.empty());
    EXPECT_EQ(one.progress.back(), 1.0);
    for (const unsigned threads : {1u, 3u}) {
      for (const std::uint64_t piece : {kPiece, std::uint64_t{1} << 20, app::kLinesPieceBytes}) {
        const Built many = build(path, headerEnd, takeUnfinished, threads, piece);
        const std::string what = std::to_string(threads) + " threads, pieces of " +
                                 std::to_string(piece) + (takeUnfinished ? ", unfinished" : "");
        ASSERT_TRUE(many.ok) << what << ": " << many.error;
        EXPECT_EQ(many.times, one.times) << what;
        EXPECT_EQ(many.values, one.values) << what;
        EXPECT_EQ(many.numbers, one.numbers) << what;
        EXPECT_EQ(many.segments, one.segments) << what;
        EXPECT_EQ(many.channels, one.channels) << what;
        EXPECT_EQ(many.counts.lines, one.counts.lines) << what;
        EXPECT_EQ(many.counts.skipped, one.counts.skipped) << what;
        EXPECT_EQ(many.counts.warnings, one.counts.warnings) << what;
        EXPECT_EQ(many.taken, one.taken) << what;
        EXPECT_TRUE(std::is_sorted(many.progress.begin(), many.progress.end())) << what;
        EXPECT_EQ(many.progress.back(), 1.0) << what;
      }
    }
  }
}

}  // namespace
