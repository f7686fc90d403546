// A recording spread over files: a file per day of the samples' own dates (midnight, not the
// changes of summer time), and numbered files of a size, each beginning with the header and
// reading whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/recording/line_log.h"
#include "app/recording/record_names.h"
#include "app/recording/recording_reader.h"
#include "app/recording/sample_recorder.h"
#include "support/machine_fixture.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

using testing_support::linesOf;
using testing_support::readFile;

app::Sample sampleAt(platform::CalendarDate date, platform::ClockTime time, int offsetMinutes,
                     long number) {
  app::Sample s;
  s.instant = {date, time, true, offsetMinutes};
  s.runOn = true;
  s.pass = 1;
  s.number = number;
  s.channelCount = 1;
  s.values[1] = 1.25;
  return s;
}

class RecordFilesTest : public testing_support::MachineTest {
 protected:
  void TearDown() override {
    app::installSampleRecorder(nullptr);
    MachineTest::TearDown();
  }
  const testing_support::TempFolder folder{
      std::string("record-files-") +
      ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path at(const std::string& name) const { return folder.path() / name; }
};

TEST_F(RecordFilesTest, ADayPatternStartsAFileAtMidnightAndNotAtAChangeOfSummerTime) {
  const std::string pattern = at("tag-%Y-%m-%d.csv").string();
  const platform::CalendarDate first{2027, 3, 27};
  std::ofstream(at("tag-2027-03-27.opt")) << "settings\n";
  app::SampleRecorder recorder;
  recorder.spreadOverFiles(pattern, first, 0);
  std::string error;
  ASSERT_TRUE(recorder.open(app::dayFileName(pattern, first), error)) << error;
  // Europe's summer time: 02:00 CET becomes 03:00 CEST on 28 March, 03:00 CEST becomes 02:00
  // CET again on 31 October; the dates turn at midnight only.
  const app::Sample samples[] = {
      sampleAt(first, {23, 59, 59, 99}, 60, 0),
      sampleAt({2027, 3, 28}, {0, 0, 0, 0}, 60, 1),  // midnight: the next day's file
      sampleAt({2027, 3, 28}, {1, 59, 59, 0}, 60, 2),
      sampleAt({2027, 3, 28}, {3, 0, 0, 0}, 120, 3),    // the clock went forward
      sampleAt({2027, 10, 31}, {2, 30, 0, 0}, 120, 4),  // a new day's file
      sampleAt({2027, 10, 31}, {2, 30, 0, 0}, 60, 5),   // the hour again, the same day
      sampleAt({2027, 11, 1}, {0, 0, 0, 0}, 60, 6),
  };
  for (const app::Sample& s : samples)
    recorder.recordSample(s);
  ASSERT_TRUE(recorder.close(error)) << error;
  const struct {
    const char* file;
    std::size_t lines;
    const char* firstTime;
  } files[] = {
      {"tag-2027-03-27.csv", 1, "2027-03-27T23:59:59.99+01:00"},
      {"tag-2027-03-28.csv", 3, "2027-03-28T00:00:00.00+01:00"},
      {"tag-2027-10-31.csv", 2, "2027-10-31T02:30:00.00+02:00"},
      {"tag-2027-11-01.csv", 1, "2027-11-01T00:00:00.00+01:00"},
  };
  std::size_t files_ = 0;
  for (const auto& f : files) {
    const std::string text = readFile(at(f.file));
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 1 + f.lines) << f.file << "\n" << text;
    EXPECT_EQ(lines[0] + "\n", std::string(app::kRecordHeader)) << f.file;
    EXPECT_TRUE(lines[1].starts_with(f.firstTime)) << lines[1];
    // Each file reads on its own, though it begins inside the run.
    app::Recording recording;
    EXPECT_TRUE(app::readRecording(text, recording, error)) << f.file << ": " << error;
    // The settings beside every file.
    EXPECT_EQ(readFile(at(fs::path(f.file).replace_extension(".opt").string())), "settings\n")
        << f.file;
    ++files_;
  }
  std::size_t csv = 0;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    csv += entry.path().extension() == ".csv";
  EXPECT_EQ(csv, files_);
}

TEST_F(RecordFilesTest, AFileOfAtMostNBytesGoesOnInTheNextNumberedFileAtAWholeLine) {
  const std::string path = at("run.csv").string();
  constexpr std::uint64_t kMost = 1000;
  const auto record = [&](long from, long to) {
    app::SampleRecorder recorder;
    recorder.spreadOverFiles(path, {2027, 1, 3}, kMost);
    std::string error;
    ASSERT_TRUE(recorder.open(path, error)) << error;
    for (long n = from; n < to; ++n)
      recorder.recordSample(
          sampleAt({2027, 1, 3}, {12, 0, static_cast<std::uint16_t>(n % 60), 0}, 60, n));
    ASSERT_TRUE(recorder.close(error)) << error;
  };
  record(0, 40);
  // Started again: on in the highest number.
  record(40, 45);
  std::vector<std::string> all;
  unsigned number = 0;
  for (; fs::exists(app::numberedFile(path, number)); ++number) {
    const std::string text = readFile(app::numberedFile(path, number));
    EXPECT_LE(text.size(), kMost) << number;
    EXPECT_TRUE(text.starts_with(app::kRecordHeader)) << number;
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = linesOf(text);
    all.insert(all.end(), lines.begin() + 1, lines.end());
  }
  EXPECT_GE(number, 3u);
  ASSERT_EQ(all.size(), 45u);
  for (std::size_t k = 0; k < all.size(); ++k)
    EXPECT_EQ(testing_support::csvFields(all[k])[2], std::to_string(k)) << all[k];
  EXPECT_EQ(app::numberedFile("a/run.csv", 2), "a/run.2.csv");
  EXPECT_EQ(app::numberedFile("a/run", 1), "a/run.1");
}

TEST(DayPattern, OnlyTheDatesFieldsNameADaysFile) {
  std::string error;
  EXPECT_TRUE(app::checkDayPattern("k-%Y-%m-%d.csv", error));
  EXPECT_TRUE(app::checkDayPattern("k-%F-%j-%%.csv", error));
  for (const char* bad : {"k-%H.csv", "k-%Y-%M.csv", "k-%.csv", "k-%s.csv"}) {
    EXPECT_FALSE(app::checkDayPattern(bad, error)) << bad;
    EXPECT_NE(error.find("nur Felder des Datums"), std::string::npos);
  }
  EXPECT_EQ(app::dayFileName("k-%Y-%m-%d-%a-%j.csv", {2027, 1, 3}), "k-2027-01-03-Sun-003.csv");
}

}  // namespace
