// End-to-end: the viewer of recordings run as the program. A spike of one sample is lit at
// every zoom level; the keys give the golden snapshots of tests/scripts/view; --png draws
// what a snapshot of the same view shows and refuses to overwrite its inputs; bad input is
// one line naming the file and its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/program_folder.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

namespace fs = std::filesystem;

namespace {

using testing_support::at2000;
using testing_support::Picture;
using testing_support::readFile;
using testing_support::readIndexedPng;
using testing_support::RecordingLine;
using testing_support::recordingText;

// The plot's columns and rows in a 640 x 480 view, and channel 1's colour.
constexpr int kLeft = 48, kRight = 631, kTop = 56, kBottom = 380;
constexpr std::uint8_t kChannel1 = 9;

int rowOf(int quarters) {
  const double volts = (quarters * 0.25) / 1023.0 * 5.0;
  return kBottom - static_cast<int>(std::lround(volts / 2.0 * (kBottom - kTop)));
}

// The rows of the plot in which `colour` is lit in column range [x0, x1].
std::vector<int> rowsLit(const Picture& p, std::uint8_t colour, int x0 = kLeft, int x1 = kRight) {
  std::vector<int> rows;
  for (int y = kTop; y <= kBottom; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (p.indices[static_cast<std::size_t>(y * p.width + x)] == colour) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

// Two runs with a gap of half an hour: channel 1 falls slowly with a dip below the lower
// warn level, channel 2 swings over the upper one; the second run is flat with one spike.
std::vector<RecordingLine> twoRuns() {
  std::vector<RecordingLine> lines;
  for (int i = 0; i <= 1800; ++i) {
    const int one = (i >= 600 && i < 620) ? 700 : 1100 - i / 10;
    const int two = 1000 + static_cast<int>(300 * std::sin(i / 200.0));
    lines.push_back({at2000(i), {one, two}});
  }
  for (int i = 3600; i <= 5400; ++i)
    lines.push_back({at2000(i), {1000, i == 4500 ? 1500 : 1000}});
  return lines;
}

class ViewProgram : public testing_support::ProgramFolderTest {
 protected:
  void writeRecording(const std::vector<RecordingLine>& lines,
                      const std::string& name = "rec.csv") {
    std::ofstream(dir / name, std::ios::binary) << recordingText(lines);
  }
};

TEST_F(ViewProgram, ASpikeOfOneSampleIsLitAtEveryZoom) {
  std::vector<RecordingLine> lines;
  for (int i = 0; i < 3600; ++i)
    lines.push_back({at2000(i), {i == 2222 ? 1400 : 1000}});
  writeRecording(lines);
  // The spike leaves the warn levels: n puts the cursor on it, and each + halves the view
  // around it, down to one second across.
  std::string script = "snapshot z0\nkey n\n";
  const int zooms = 13;
  for (int k = 1; k <= zooms; ++k)
    script += "key +\nsnapshot z" + std::to_string(k) + "\n";
  ASSERT_EQ(run(script, "--view rec.csv"), 0) << errors;
  for (int k = 0; k <= zooms; ++k) {
    const Picture p = readIndexedPng(dir / ("z" + std::to_string(k) + ".png"));
    ASSERT_EQ(p.width, 640) << k;
    const std::vector<int> rows = rowsLit(p, kChannel1);
    ASSERT_FALSE(rows.empty()) << k;
    EXPECT_EQ(rows.front(), rowOf(1400)) << "zoom " << k << ": the spike's top";
    // At the last zooms the view holds the spike's second alone, without its neighbours.
    if (k < zooms - 1) {
      EXPECT_EQ(rows.back(), rowOf(1000)) << "zoom " << k << ": the flat line";
    }
  }
}

TEST_F(ViewProgram, KeysGiveTheGoldenSnapshots) {
  writeRecording(twoRuns());
  const fs::path script = fs::path(ORVENKA_SOURCE_DIR) / "tests/scripts/view/keys.script";
  const fs::path golden = fs::path(ORVENKA_SOURCE_DIR) / "tests/scripts/view/golden/keys";
  fs::create_directories(dir / "out");
  ASSERT_EQ(command("--display headless --script '" + script.string() +
                    "' --snapshot-dir out --view rec.csv"),
            0)
      << errors;
  if (std::getenv("ORVENKA_UPDATE_GOLDEN")) {
    fs::remove_all(golden);
    fs::create_directories(golden);
    for (const auto& e : fs::directory_iterator(dir / "out"))
      fs::copy_file(e.path(), golden / e.path().filename());
    GTEST_SKIP() << "golden updated: " << golden.string();
  }
  ASSERT_TRUE(fs::exists(golden)) << "no golden files (run with ORVENKA_UPDATE_GOLDEN=1)";
  int compared = 0;
  for (const auto& e : fs::directory_iterator(golden)) {
    ++compared;
    EXPECT_TRUE(readFile(e.path()) == readFile(dir / "out" / e.path().filename()))
        << e.path().filename() << " differs";
  }
  EXPECT_EQ(compared, 21 * 3);
}

TEST_F(ViewProgram, PngIsTheSnapshotOfTheSameView) {
  writeRecording(twoRuns());
  // The whole recording, and its first hour: Pos1 and + halve the view from its start, and
  // the cursor goes back to the middle column where --png puts it.
  const std::string toMiddle = "type " + std::string(292, '.') + "\n";
  ASSERT_EQ(run("snapshot whole\nkey b\nkey b home +\n" + toMiddle + "snapshot first\n",
                "--view rec.csv"),
            0)
      << errors;
  // The export key's pictures beside the recording, one name after the other.
  EXPECT_TRUE(readFile(dir / "rec.ansicht-1.png") == readFile(dir / "whole.png"));
  EXPECT_TRUE(readFile(dir / "rec.ansicht-2.png") == readFile(dir / "whole.png"));
  ASSERT_EQ(command("--view rec.csv --png whole.out.png"), 0) << errors;
  ASSERT_EQ(command("--view rec.csv --png first.out.png --from 10:00 --to 10:45:00"), 0) << errors;
  EXPECT_TRUE(readFile(dir / "whole.png") == readFile(dir / "whole.out.png"));
  EXPECT_TRUE(readFile(dir / "first.png") == readFile(dir / "first.out.png"));
  EXPECT_FALSE(readFile(dir / "whole.png") == readFile(dir / "first.png"));
  // Any size.
  ASSERT_EQ(command("--view rec.csv --png big.png --size 1280x720 --from 2000-01-01T10:05"), 0)
      << errors;
  const Picture big = readIndexedPng(dir / "big.png");
  EXPECT_EQ(big.width, 1280);
  EXPECT_EQ(big.height, 720);
}

// The index beside the recording changes no pixel: the pictures of a view read into memory (the
// index cannot be made), of the view that builds it and of the one that maps it are the same
// bytes; and the index is one of the recording's files that --png never overwrites.
TEST_F(ViewProgram, PngIsTheSameWithAndWithoutTheIndex) {
  writeRecording(twoRuns());
  fs::create_directory(dir / "rec.index");
  const std::string views[] = {"", " --from 10:00 --to 10:45:00", " --size 1280x720 --from 10:05"};
  for (std::size_t k = 0; k < std::size(views); ++k)
    ASSERT_EQ(command("--view rec.csv --png memory-" + std::to_string(k) + ".png" + views[k]), 0)
        << errors;
  EXPECT_NE(errors.find("Index rec.index nicht angelegt"), std::string::npos) << errors;
  fs::remove(dir / "rec.index");
  for (const char* pass : {"built", "kept"}) {
    for (std::size_t k = 0; k < std::size(views); ++k) {
      const std::string name = std::string(pass) + "-" + std::to_string(k) + ".png";
      ASSERT_EQ(command("--view rec.csv --png " + name + views[k]), 0) << errors;
      EXPECT_EQ(errors, "");
      EXPECT_TRUE(readFile(dir / name) == readFile(dir / ("memory-" + std::to_string(k) + ".png")))
          << name;
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "rec.index")) << pass;
  }
  EXPECT_EQ(command("--view rec.csv --png rec.index"), 2);
  EXPECT_NE(errors.find("--png: das Bild rec.index ist rec.index"), std::string::npos) << errors;
}

// A disk that fills while the index is built (a small tmpfs of its own, in a mount namespace of
// a user namespace): the view is read into memory and says so, leaves no part of the index on
// the disk, and draws the picture of the view with its index.
TEST_F(ViewProgram, ADiskThatFillsWhileTheIndexIsBuiltViewsFromMemory) {
  if (std::system("unshare -rm sh -c 'mount -t tmpfs -o size=64k none /tmp' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no user namespace here (unshare -rm) to mount a small tmpfs";
  writeRecording(twoRuns());
  ASSERT_EQ(command("--view rec.csv --png indexed.png"), 0) << errors;
  ASSERT_TRUE(fs::is_regular_file(dir / "rec.index"));
  fs::create_directory(dir / "disk");
  // Room for the recording and a few pages more: the index's pages do not fit.
  const std::uintmax_t room = (fs::file_size(dir / "rec.csv") / 4096 + 4) * 4096;
  const std::string script = "mount -t tmpfs -o size=" + std::to_string(room) +
                             " none disk && cp rec.csv disk/ && '" + ORVENKA_BINARY +
                             "' --view disk/rec.csv --png full.png 2>stderr.log; echo $? >status;"
                             " ls -a disk >listing";
  ASSERT_EQ(
      std::system(("cd '" + dir.string() + "' && unshare -rm sh -c \"" + script + "\"").c_str()),
      0);
  EXPECT_EQ(readFile(dir / "status"), "0\n") << readFile(dir / "stderr.log");
  const std::string said = readFile(dir / "stderr.log");
  EXPECT_NE(said.find("Index disk/rec.index nicht angelegt (kein Platz mehr auf dem Datenträger"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("diese Ansicht hält die Aufzeichnung im Speicher"), std::string::npos)
      << said;
  EXPECT_EQ(readFile(dir / "listing"), ".\n..\nrec.csv\n");
  EXPECT_TRUE(readFile(dir / "full.png") == readFile(dir / "indexed.png"));
}

// Several recordings are one timeline, named or by a pattern the program expands: the same
// pictures as the recording they were split from; overlapping ones are refused.
TEST_F(ViewProgram, SeveralFilesAreOneTimeline) {
  const std::vector<RecordingLine> lines = twoRuns();
  writeRecording(lines);
  writeRecording({lines.begin(), lines.begin() + 1000}, "day-1.csv");
  writeRecording({lines.begin() + 1000, lines.begin() + 2500}, "day-2.csv");
  writeRecording({lines.begin() + 2500, lines.end()}, "day-3.csv");
  ASSERT_EQ(command("--view rec.csv --png whole.png --from 10:10"), 0) << errors;
  ASSERT_EQ(command("--view day-3.csv day-1.csv day-2.csv --png named.png --from 10:10"), 0)
      << errors;
  ASSERT_EQ(command("--view 'day-*.csv' --png pattern.png --from 10:10"), 0) << errors;
  EXPECT_TRUE(readFile(dir / "whole.png") == readFile(dir / "named.png"));
  EXPECT_TRUE(readFile(dir / "whole.png") == readFile(dir / "pattern.png"));
  EXPECT_EQ(command("--view day-1.csv rec.csv --png both.png"), 2);
  EXPECT_NE(errors.find("--view: die Zeiten von day-1.csv und rec.csv überschneiden sich"),
            std::string::npos)
      << errors;
  EXPECT_FALSE(fs::exists(dir / "both.png"));
}

TEST_F(ViewProgram, PngRefusesToOverwriteItsInputs) {
  writeRecording(twoRuns());
  const std::string recording = readFile(dir / "rec.csv");
  std::ofstream(dir / "rec.opt") << "x";
  std::ofstream(dir / "other.opt") << "y";
  const struct {
    std::string args;
    const char* message;
  } cases[] = {
      {"--view rec.csv --png rec.csv", "--png: das Bild rec.csv ist rec.csv"},
      {"--view rec.csv --png ./rec.opt", "--png: das Bild ./rec.opt ist rec.opt"},
      {"--view rec.csv --options other.opt --png other.opt", "das Bild other.opt ist other.opt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command(c.args), 2) << c.args;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  EXPECT_EQ(readFile(dir / "rec.csv"), recording);
  EXPECT_EQ(readFile(dir / "rec.opt"), "x");
  EXPECT_EQ(readFile(dir / "other.opt"), "y");
}

// The files beside the recording are its own also before they are made: a picture in place of
// its settings would make the recording unreadable, one over its alarm list would lose it.
TEST_F(ViewProgram, PngRefusesTheRecordingsFilesAlsoBeforeTheyAreMade) {
  writeRecording(twoRuns());
  std::ofstream(dir / "rec.alarms.csv") << "alarms";
  std::ofstream(dir / "other.opt") << "y";
  const struct {
    std::string args;
    const char* message;
  } cases[] = {
      {"--view rec.csv --png rec.opt", "--png: das Bild rec.opt ist rec.opt"},
      {"--view rec.csv --png sub/../rec.opt", "--png: das Bild sub/../rec.opt ist rec.opt"},
      {"--view rec.csv --png rec.alarms.csv", "--png: das Bild rec.alarms.csv ist rec.alarms.csv"},
      {"--view rec.csv --options other.opt --png rec.opt", "das Bild rec.opt ist rec.opt"},
  };
  fs::create_directory(dir / "sub");
  for (const auto& c : cases) {
    EXPECT_EQ(command(c.args), 2) << c.args;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  EXPECT_FALSE(fs::exists(dir / "rec.opt"));
  EXPECT_EQ(readFile(dir / "rec.alarms.csv"), "alarms");
  // The recording still opens.
  EXPECT_EQ(command("--view rec.csv --png rec.png"), 0) << errors;
}

// The export key makes its picture new: a link planted at the next name is passed over, and
// what it points at is not made.
TEST_F(ViewProgram, TheExportKeyNeverWritesThroughALink) {
  writeRecording(twoRuns());
  fs::create_symlink(dir / "elsewhere.png", dir / "rec.ansicht-1.png");
  ASSERT_EQ(run("key b\n", "--view rec.csv"), 0) << errors;
  EXPECT_FALSE(fs::exists(dir / "elsewhere.png"));
  EXPECT_TRUE(fs::is_symlink(dir / "rec.ansicht-1.png"));
  EXPECT_EQ(readIndexedPng(dir / "rec.ansicht-2.png").width, 640);
}

// A picture that does not fit on the disk leaves the old one as it was, no file of its own
// and the program's own message only.
TEST_F(ViewProgram, APngThatDoesNotFitLeavesTheOldPicture) {
  writeRecording(twoRuns());
  ASSERT_EQ(command("--view rec.csv --png out.png --size 320x240"), 0) << errors;
  const std::string old = readFile(dir / "out.png");
  ASSERT_LT(old.size(), 16u * 1024u);
  const testing_support::ProgramResult result = testing_support::runCommand(
      dir, "--view rec.csv --png out.png --size 4000x3000", "trap '' XFSZ; ulimit -f 16 && ");
  EXPECT_EQ(result.status, 101) << result.errors;
  EXPECT_EQ(result.errors,
            "orvenka: Laufzeitfehler 101: Schreibfehler (Datenträger voll) (out.png)\n");
  EXPECT_EQ(readFile(dir / "out.png"), old);
  EXPECT_FALSE(fs::exists(dir / "out.png.~tmp"));
}

// A range written with --csv (or the export key) is a recording of its own: the original's
// lines byte for byte through the recorder's writer, Dg and Nr as recorded, the settings beside
// it; its view is the view of the same range of the original, and the render reads it.
TEST_F(ViewProgram, ARangeExportedIsARecordingOfItsOwn) {
  writeRecording(twoRuns());
  fs::copy_file(fs::path(ORVENKA_SOURCE_DIR) / "tests/scripts/golden/diagram_traces/Orvenka.opt",
                dir / "rec.opt");
  const std::string original = readFile(dir / "rec.csv");
  const std::string header = testing_support::recordingHeader();
  // The second run, from within the gap before it to the end.
  ASSERT_EQ(command("--view rec.csv --csv part.csv --from 10:45 --to 11:31"), 0) << errors;
  EXPECT_EQ(readFile(dir / "part.csv"),
            header + original.substr(original.find("2000-01-01T11:00:00.00")));
  EXPECT_EQ(readFile(dir / "part.opt"), readFile(dir / "rec.opt"));
  const std::string span = " --from 2000-01-01T10:45 --to 2000-01-01T11:31";
  ASSERT_EQ(command("--view part.csv --png p.png" + span), 0) << errors;
  ASSERT_EQ(command("--view rec.csv --png o.png" + span), 0) << errors;
  // Below the header (the recording's own span and count).
  const Picture p = readIndexedPng(dir / "p.png"), o = readIndexedPng(dir / "o.png");
  ASSERT_EQ(p.indices.size(), o.indices.size());
  EXPECT_TRUE(
      std::equal(p.indices.begin() + 36 * 640, p.indices.end(), o.indices.begin() + 36 * 640));
  EXPECT_FALSE(p.indices == o.indices) << "the headers differ";
  // From within a run: its numbers as recorded, and still a recording the render reads (its
  // 600 samples within the settings' limit of the run).
  ASSERT_EQ(command("--view rec.csv --csv mid.csv --from 10:10 --to 10:20"), 0) << errors;
  const std::string mid = readFile(dir / "mid.csv");
  const std::size_t at = original.find("2000-01-01T10:10:00.00");
  EXPECT_EQ(mid, header + original.substr(at, original.find("2000-01-01T10:20:00.00") - at));
  EXPECT_NE(mid.find(",1,600,"), std::string::npos);
  EXPECT_EQ(command("--render mid.csv r2.png"), 0) << errors;
  // Nothing is replaced: an export onto a file that is there is refused, the file as it was.
  EXPECT_EQ(command("--view rec.csv --csv part.csv"), 2);
  EXPECT_NE(errors.find("--csv: part.opt besteht schon"), std::string::npos) << errors;
  EXPECT_EQ(readFile(dir / "rec.csv"), original);
  std::ofstream(dir / "taken.csv") << "x";
  fs::remove(dir / "part.opt");
  EXPECT_EQ(command("--view rec.csv --csv taken.csv"), 2);
  EXPECT_EQ(readFile(dir / "taken.csv"), "x");
  EXPECT_FALSE(fs::exists(dir / "taken.opt")) << "the settings are taken back with the file";
  // Nor does it take the place of a file beside the recording not made yet.
  EXPECT_EQ(command("--view rec.csv --csv rec.alarms.csv"), 2);
  EXPECT_NE(errors.find("--csv: rec.alarms.csv ist rec.alarms.csv"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(dir / "rec.alarms.csv"));
  // The export key: the range between the two cursors beside the recording.
  ASSERT_EQ(run("key home m\ntype " + std::string(100, '.') + "\nkey c\nsnapshot saved\n",
                "--view rec.csv"),
            0)
      << errors;
  const std::string range = readFile(dir / "rec.bereich-1.csv");
  // From the sample of the first column (the one nearest its middle) on.
  EXPECT_EQ(range.substr(0, header.size() + 18), header + "2000-01-01T10:00:0");
  EXPECT_GT(range.size(), 100 * 9 * 70u);
  EXPECT_NE(original.find(range.substr(header.size())), std::string::npos);
  EXPECT_EQ(readFile(dir / "rec.bereich-1.opt"), readFile(dir / "rec.opt"));
}

// Nr goes out as the line had it, also where it does not count from 0 or go on by one: an
// excerpt exported again (it starts within a run) and a recording with a damaged line skipped.
TEST_F(ViewProgram, AnExportKeepsNrAsRecorded) {
  writeRecording(twoRuns());
  const std::string header = testing_support::recordingHeader();
  ASSERT_EQ(command("--view rec.csv --csv mid.csv --from 10:10 --to 10:20"), 0) << errors;
  const std::string mid = readFile(dir / "mid.csv");
  ASSERT_EQ(mid.substr(header.size(), 28), "2000-01-01T10:10:00.00,1,600");
  ASSERT_EQ(command("--view mid.csv --csv again.csv"), 0) << errors;
  EXPECT_EQ(readFile(dir / "again.csv"), mid);
  ASSERT_EQ(command("--view mid.csv --csv later.csv --from 10:15"), 0) << errors;
  EXPECT_EQ(readFile(dir / "later.csv"), header + mid.substr(mid.find("2000-01-01T10:15:00.00")));
  EXPECT_NE(readFile(dir / "later.csv").find("T10:15:00.00,1,900,"), std::string::npos);

  // Nr 0, 1, a damaged line (2), then 3 ... 5: the export leaves out the damaged line alone.
  std::string good, damaged = header;
  for (int k = 0; k < 6; ++k) {
    const std::string line = testing_support::recordingLine({at2000(k), {1000 + k}}, k);
    damaged += k == 2 ? "2000-01-01T10:00:02.00,1,2,9.9,,,,,,,\n" : line;
    if (k != 2) good += line;
  }
  std::ofstream(dir / "damaged.csv", std::ios::binary) << damaged;
  ASSERT_EQ(command("--view damaged.csv --csv kept.csv"), 0) << errors;
  EXPECT_EQ(readFile(dir / "kept.csv"), header + good);
  ASSERT_EQ(command("--view damaged.csv --csv after.csv --from 10:00:03"), 0) << errors;
  EXPECT_EQ(readFile(dir / "after.csv"), header + good.substr(good.find("T10:00:03.00") - 10));
}

// A time that goes back starts a segment: the viewer shows every line (the export of the whole
// view gives the file back, line for line) and says once on standard error where; the second
// look, through the index kept beside the file, draws the same. The last case is the recorder's
// own: two headless runs into one file, both starting at the virtual clock's start.
TEST_F(ViewProgram, ATimeThatGoesBackStartsASegmentAndEveryLineIsShown) {
  const std::int64_t far = (std::int64_t{2932896} * 86400 + 86399) * 100;  // 31.12.9999 23:59:59
  std::vector<RecordingLine> setBack, dated9999;
  for (int i = 0; i < 1200; ++i)
    setBack.push_back({at2000(i < 600 ? i : i - 3600), {1000 + i % 300}});
  for (int i = 0; i < 10; ++i)
    dated9999.push_back({at2000(i), {1000}});
  dated9999.push_back({far, {1500}});
  for (int i = 0; i < 1000; ++i)
    dated9999.push_back({at2000(10 + i), {1000 + i % 300}});
  const struct {
    const char* what;
    std::vector<RecordingLine> lines;  // none: two headless runs record the file
    int backLine;
  } cases[] = {
      {"clock set back", setBack, 602},
      {"one line dated 9999", dated9999, 13},
      {"two headless runs", {}, 0},
  };
  for (const auto& c : cases) {
    fs::remove(dir / "rec.csv");
    fs::remove(dir / "rec.index");
    fs::remove(dir / "rec.opt");
    int backLine = c.backLine;
    if (c.lines.empty()) {
      std::ofstream(dir / "run.script") << "key alt-e\nwait 10m\n";
      for (int run = 0; run < 2; ++run)
        ASSERT_EQ(command("--display headless --script run.script --record rec.csv"), 0) << errors;
      // The second run's first line: the first whose time (its first 22 characters, which
      // sort as the times do) is before the line's before it.
      std::istringstream text(readFile(dir / "rec.csv"));
      std::string line, before;
      std::getline(text, line);
      for (int number = 2; std::getline(text, line); ++number) {
        if (!before.empty() && line.compare(0, 22, before, 0, 22) < 0) {
          backLine = number;
          break;
        }
        before = line;
      }
      ASSERT_GT(backLine, 0) << "the second run does not go back";
    } else {
      writeRecording(c.lines);
    }
    const std::string warning = "orvenka: rec.csv, Zeile " + std::to_string(backLine) +
                                ": die Zeit geht zurück, ein neuer Abschnitt beginnt\n";
    ASSERT_EQ(command("--view rec.csv --csv all.csv"), 0) << c.what << ": " << errors;
    EXPECT_EQ(errors, warning) << c.what;
    EXPECT_EQ(readFile(dir / "all.csv"), readFile(dir / "rec.csv")) << c.what;
    fs::remove(dir / "all.csv");
    fs::remove(dir / "all.opt");
    ASSERT_EQ(command("--view rec.csv --png first.png"), 0) << c.what << ": " << errors;
    EXPECT_EQ(errors, warning) << c.what;
    ASSERT_EQ(command("--view rec.csv --png again.png"), 0) << c.what << ": " << errors;
    EXPECT_EQ(errors, warning) << c.what;
    EXPECT_TRUE(readFile(dir / "first.png") == readFile(dir / "again.png")) << c.what;
  }
}

// Across the change to winter time (29 October 2000, 03:00 CEST becomes 02:00 CET at 01:00 UTC)
// --from and --to are taken in the offset of their own date and hour: 03:30-04:00 is winter time.
// In the repeated hour the first (summer time) is taken, and an offset given names either.
TEST_F(ViewProgram, FromAndToTakeTheOffsetOfTheirOwnHour) {
  const std::int64_t day = std::int64_t{11259} * 8640000;  // 2000-10-29, 00:00 UTC
  std::vector<RecordingLine> lines;
  for (int minute = 0; minute <= 240; ++minute) {
    const std::int64_t utc = day + std::int64_t{minute} * 6000;
    const int offset = minute < 60 ? 120 : 60;
    lines.push_back({utc + std::int64_t{offset} * 6000, {200 + 3 * minute}, offset, true});
  }
  writeRecording(lines);
  const struct {
    std::string local;  // --from and --to in the zone's time
    std::string utc;    // the same on UTC
  } cases[] = {
      {"--from 03:30 --to 04:00", "--from 2000-10-29T02:30Z --to 2000-10-29T03:00Z"},
      {"--from 2000-10-29T03:30 --to 2000-10-29T04:00",
       "--from 2000-10-29T02:30Z --to 2000-10-29T03:00Z"},
      {"--from 02:30 --to 02:45", "--from 2000-10-29T00:30Z --to 2000-10-29T00:45Z"},
      {"--from 02:30+01:00 --to 02:45+01:00", "--from 2000-10-29T01:30Z --to 2000-10-29T01:45Z"},
  };
  std::vector<std::string> pictures;
  for (const auto& c : cases) {
    ASSERT_EQ(command("--view rec.csv --png local.png " + c.local), 0) << c.local << errors;
    ASSERT_EQ(command("--view rec.csv --png utc.png " + c.utc), 0) << c.utc << errors;
    EXPECT_TRUE(readFile(dir / "local.png") == readFile(dir / "utc.png")) << c.local;
    pictures.push_back(readFile(dir / "local.png"));
  }
  EXPECT_FALSE(pictures[2] == pictures[3]) << "the repeated hour's two halves";
}

TEST_F(ViewProgram, BadInputIsOneLineAndADamagedLineAWarning) {
  const struct {
    std::string text;
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"kein Kopf\n", "--view rec.csv --png o.png", 2,
       "orvenka: rec.csv, Zeile 1: keine Kopfzeile einer Aufzeichnung"},
      {recordingText({}), "--view rec.csv --png o.png", 2,
       "orvenka: rec.csv, Zeile 2: keine Messung in der Aufzeichnung"},
      {recordingText({}), "--view rec.csv --display headless", 2,
       "orvenka: rec.csv, Zeile 2: keine Messung in der Aufzeichnung"},
      {recordingText({{at2000(0), {1000}}}) + "2000-01-01T10:00:01.00,1,1,9.9,,,,,,,\n" +
           testing_support::recordingLine({at2000(2), {1000}}, 2),
       "--view rec.csv --png o.png", 0,
       "orvenka: rec.csv, Zeile 3: Kanal1 9.9 liegt nicht in 0 ... 5.0049 V, übersprungen"},
      {recordingText({{at2000(0), {1000}}, {at2000(7200), {1000}}}),
       "--view rec.csv --png o.png --from 11:00 --to 10:30", 2,
       "orvenka: Option --to: die Zeit liegt nicht nach der von --from"},
      // A time after the end, or before the start, is the fault of the option that gives it.
      {recordingText({{at2000(0), {1000}}}), "--view rec.csv --png o.png --from 05:00", 2,
       "orvenka: Option --from: die Zeit liegt nach dem Ende der Aufzeichnung"},
      {recordingText({{at2000(0), {1000}}}), "--view rec.csv --csv o.csv --from 05:00", 2,
       "orvenka: Option --from: die Zeit liegt nach dem Ende der Aufzeichnung"},
      {recordingText({{at2000(0), {1000}}}), "--view rec.csv --png o.png --to 2000-01-01T09:00", 2,
       "orvenka: Option --to: die Zeit liegt nicht nach dem Anfang der Aufzeichnung"},
      {recordingText({{at2000(0), {1000}}}), "--view rec.csv --png o.png --from 25:00", 2,
       "orvenka: Option --from: keine Zeit"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "rec.csv", std::ios::binary) << c.text;
    EXPECT_EQ(command(c.args), c.status) << c.args;
    EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
  }
  // The option at fault names itself.
  for (const auto& [args, option] : std::initializer_list<std::pair<const char*, const char*>>{
           {"--png o.png", "Option --png"},
           {"--csv o.csv", "Option --csv"},
           {"--view rec.csv --from 10:00", "Option --from"},
           {"--view rec.csv --csv o.csv --size 200x200", "Option --size"},
           {"--view rec.csv --csv o.csv --png o.png", "Option --csv"},
           {"--view rec.csv --png o.png --display headless", "Option --display"},
           {"--view rec.csv --record x.csv", "Option --record"},
           {"--view rec.csv --size 10x10 --png o.png", "Option --size"},
           // Header and legend would stand over each other.
           {"--view rec.csv --size 160x160 --png o.png", "Option --size"},
           {"--view rec.csv --size 320x239 --png o.png", "Option --size"}}) {
    EXPECT_EQ(command(args), 2) << args;
    EXPECT_EQ(errors.rfind(std::string("orvenka: ") + option, 0), 0u) << errors;
  }
}

// A halt inside the viewer's loop (a snapshot into a folder that is not there) is the runtime
// error's one line, with the prefix every message of the program carries, as the system's run
// gives it.
TEST_F(ViewProgram, AHaltInTheViewerIsTheRuntimeErrorsLineWithThePrefix) {
  writeRecording(twoRuns());
  const std::string script = "snapshot fort\n";
  ASSERT_EQ(run(script, "--snapshot-dir nicht/da"), 3);
  const std::string systemLine = errors;
  ASSERT_EQ(systemLine.rfind("orvenka: Laufzeitfehler 3: ", 0), 0u) << systemLine;
  EXPECT_EQ(run(script, "--view rec.csv --snapshot-dir nicht/da"), 3);
  EXPECT_EQ(errors, systemLine);
}

}  // namespace
