// A loading told to stop: it ends soon after, fails without a message, and leaves beside the
// recordings only indexes that are whole; a pipe whose writer waits does not keep it. What the
// display shows meanwhile: the progress text in the middle, a bar filled by the part read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/recording/recording_index.h"
#include "app/view/canvas.h"
#include "app/view/view_loading.h"
#include "app/view/view_recording.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

namespace {

namespace fs = std::filesystem;
using app::view::LoadOptions;
using app::view::ViewRecording;
using testing_support::at2000;

std::string recordingFrom(int second, int count) {
  std::vector<testing_support::RecordingLine> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back({at2000(second + i), {1000 + i % 200, 500}});
  return testing_support::recordingText(lines);
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

// Whether `index` is a whole index of `recording`'s lines.
bool wholeIndexOf(const fs::path& index, const fs::path& recording) {
  app::IndexView view;
  std::string why;
  if (!view.openFile(index.string(), 0, why)) return false;
  const int fd = ::open(recording.c_str(), O_RDONLY | O_CLOEXEC);
  app::IndexFingerprint now;
  const bool same = fd >= 0 && app::fingerprintOf(fd, view.fingerprint().covered, now) &&
                    now == view.fingerprint() &&
                    view.fingerprint().covered == fs::file_size(recording);
  if (fd >= 0) ::close(fd);
  return same;
}

TEST(ViewLoading, AStopEndsTheLoadingAndLeavesOnlyWholeIndexes) {
  testing_support::TempFolder folder("view-loading-stop");
  const fs::path a = folder.path() / "a.csv", b = folder.path() / "b.csv";
  std::ofstream(a, std::ios::binary) << recordingFrom(0, 3000);
  std::ofstream(b, std::ios::binary) << recordingFrom(4000, 3000);
  // Told to stop once the first file's index is whole: the second one's is not made.
  std::atomic<bool> stop{false};
  std::vector<std::string> told;
  LoadOptions options;
  options.stop = &stop;
  options.progress = [&](const std::string& path, double part) {
    told.push_back(app::view::progressText(path, part));
    if (part >= 1.0) stop = true;
  };
  ViewRecording rec;
  std::string error;
  EXPECT_FALSE(app::view::loadRecordings({a.string(), b.string()}, rec, error, options));
  EXPECT_EQ(error, "abgebrochen");
  EXPECT_EQ(told, std::vector<std::string>{"Index für " + a.string() + ": 100 %"});
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"a.csv", "a.index", "b.csv"}));
  EXPECT_TRUE(wholeIndexOf(folder.path() / "a.index", a));
  // Without the stop the view is there, both indexes kept.
  told.clear();
  stop = false;
  options.progress = [&](const std::string& path, double part) {
    told.push_back(app::view::progressText(path, part));
  };
  ASSERT_TRUE(app::view::loadRecordings({a.string(), b.string()}, rec, error, options)) << error;
  EXPECT_EQ(rec.size(), 6000u);
  EXPECT_EQ(told, std::vector<std::string>{"Index für " + b.string() + ": 100 %"});
  EXPECT_TRUE(wholeIndexOf(folder.path() / "b.index", b));
  // A stop set before the start: the index begun is taken away again.
  fs::remove(folder.path() / "b.index");
  stop = true;
  EXPECT_FALSE(app::view::loadRecording(b.string(), rec, error, options));
  EXPECT_EQ(error, "abgebrochen");
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"a.csv", "a.index", "b.csv"}));
}

TEST(ViewLoading, APipeWhoseWriterWaitsDoesNotKeepAStoppedLoading) {
  testing_support::TempFolder folder("view-loading-pipe");
  const fs::path fifo = folder.path() / "pipe.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer stays, having written the header and a line: the loading waits for more.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string first = recordingFrom(0, 1);
  ASSERT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  bool ok = true;
  std::string error;
  std::thread loading([&] {
    LoadOptions options;
    options.stop = &stop;
    ViewRecording rec;
    ok = app::view::loadRecording(fifo.string(), rec, error, options);
    ended = true;
  });
  stop = true;
  // The loading looks at the stop at least every tenth of a second while it waits: a bounded
  // wait, then the writer closes so that a loading that missed the stop ends all the same.
  for (int i = 0; i < 1000 && !ended; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool endedByItself = ended;
  ::close(writer);
  loading.join();
  EXPECT_TRUE(endedByItself);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "abgebrochen");
}

TEST(ViewLoading, TheProgressIsItsTextInTheMiddleAndABarOfThePartRead) {
  app::view::Canvas c(640, 480);
  const std::string text = "Index f\x81r a.csv:  50 %";  // CP437
  app::view::drawLoading(c, text, 0.5);
  app::view::Canvas words(640, 480);
  words.text((640 - 8 * static_cast<int>(text.size())) / 2, 224, text, 15);
  const auto count = [](const app::view::Canvas& p, int x1, int y1, int x2, int y2, int colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        n += p.at(x, y) == colour;
    return n;
  };
  // The text as the font draws it, nothing else above the bar.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(c.at(x, y), words.at(x, y)) << x << "," << y;
  // The bar's inside: white up to half its width, black after.
  const int inside = 479 - 160 - 3;
  EXPECT_EQ(count(c, 162, 242, 162 + inside / 2 - 1, 247, 15), inside / 2 * 6);
  EXPECT_EQ(count(c, 162 + inside / 2, 242, 477, 247, 0), (477 - 162 - inside / 2 + 1) * 6);
  // Its frame in grey.
  EXPECT_EQ(count(c, 160, 240, 479, 240, 7), 320);
  // No bar before the first progress, no text where there is none.
  app::view::drawLoading(c, "", -1.0);
  EXPECT_EQ(count(c, 0, 0, 639, 479, 0), 640 * 480);
}

}  // namespace
