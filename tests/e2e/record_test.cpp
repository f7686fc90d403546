// End-to-end: the real program records a headless run with --record, and refuses a file it
// cannot open before anything else happens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/form_script.h"
#include "support/options_file.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

using testing_support::csvFields;
using testing_support::linesOf;

class RecordRun : public ::testing::Test {
 protected:
  // Runs the program headless in `dir` on `script` with `args`, its files limited to
  // `limitBlocks` blocks of the shell's ulimit when not 0; returns the exit status.
  int run(const std::string& script, const std::string& args, int limitBlocks = 0) {
    std::ofstream(dir / "run.script") << script;
    const std::string limit =
        limitBlocks > 0 ? "ulimit -f " + std::to_string(limitBlocks) + " && " : "";
    const testing_support::ProgramResult result =
        testing_support::runProgram(dir, "run.script", args, limit);
    EXPECT_TRUE(result.exited) << args;
    errors_ = result.errors;
    return result.status;
  }
  const std::string& stderrText() const { return errors_; }

  const testing_support::TempFolder folder{
      std::string("record-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  const fs::path& dir = folder.path();

 private:
  std::string errors_;
};

TEST_F(RecordRun, SecondRunAppendsWithoutASecondHeader) {
  // The first turn is a sampling step and reads Alt-E: two samples at once, then one at each
  // full minute until Alt-T, read after five minutes, stops the run at the next step.
  const std::string script = "key alt-e\nwait 5m\nkey alt-t\nwait 10m\n";
  const std::string args = " --sim 1=const:1.25 --record messung.csv";
  ASSERT_EQ(run(script, "--clock 09:59:30" + args), 0) << stderrText();
  ASSERT_EQ(run(script, "--clock 23:57:30.25" + args), 0) << stderrText();
  const std::vector<std::string> lines = linesOf(testing_support::readFile(dir / "messung.csv"));
  ASSERT_EQ(lines.size(), 1u + 2u * 7u);
  EXPECT_EQ(lines[0], "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8");
  // The virtual clock's date starts on 1 January 2000 and turns over at its midnight.
  const char* const times[] = {
      "01T09:59:30.00", "01T09:59:30.00", "01T10:00:00.00", "01T10:01:00.00", "01T10:02:00.00",
      "01T10:03:00.00", "01T10:04:00.00", "01T23:57:30.25", "01T23:57:30.25", "01T23:58:00.00",
      "01T23:59:00.00", "02T00:00:00.00", "02T00:01:00.00", "02T00:02:00.00"};
  for (std::size_t k = 0; k < 14; ++k) {
    // One channel, then seven empty columns.
    EXPECT_EQ(lines[k + 1],
              std::string("2000-01-") + times[k] + ",1," + std::to_string(k % 7) + ",1.25,,,,,,,")
        << k;
  }
}

TEST_F(RecordRun, ADayPatternStartsTheNextDaysFileWithTheSampleAfterMidnight) {
  const std::string script = "key alt-e\nwait 3m\n";
  ASSERT_EQ(run(script, "--clock 23:58:30 --sim 1=const:1.25 --record 'tag-%Y-%m-%d.csv'"), 0)
      << stderrText();
  const std::vector<std::string> first =
      linesOf(testing_support::readFile(dir / "tag-2000-01-01.csv"));
  const std::vector<std::string> second =
      linesOf(testing_support::readFile(dir / "tag-2000-01-02.csv"));
  ASSERT_EQ(first.size(), 4u);
  ASSERT_GE(second.size(), 2u);
  EXPECT_EQ(first[0], second[0]);
  EXPECT_TRUE(first.back().starts_with("2000-01-01T23:59:00.00,1,2,")) << first.back();
  EXPECT_TRUE(second[1].starts_with("2000-01-02T00:00:00.00,1,3,")) << second[1];
  // Each with its settings, and each reads on its own.
  EXPECT_TRUE(fs::exists(dir / "tag-2000-01-01.opt"));
  EXPECT_TRUE(fs::exists(dir / "tag-2000-01-02.opt"));
  const testing_support::ProgramResult render =
      testing_support::runCommand(dir, "--render tag-2000-01-02.csv day2.png");
  EXPECT_EQ(render.status, 0) << render.errors;
  // The days as one timeline in the viewer.
  const testing_support::ProgramResult view =
      testing_support::runCommand(dir, "--view 'tag-*.csv' --png days.png");
  EXPECT_EQ(view.status, 0) << view.errors;
  EXPECT_TRUE(fs::exists(dir / "days.png"));
}

TEST_F(RecordRun, ConstantAndRampOnTwoChannels) {
  // Two channels through the options form (row 8), then a run of eleven minutes, stopped.
  const std::string script = testing_support::formScript({{8, "2"}}) +
                             "key alt-e\nwait 12m\nsnapshot end\nkey alt-t\nwait 5m\n";
  ASSERT_EQ(run(script, "--clock 09:59:30 --sim 1=const:1.25,2=ramp:0:2:10m --record messung.csv"),
            0)
      << stderrText();
  const std::vector<std::string> lines = linesOf(testing_support::readFile(dir / "messung.csv"));
  // The form is read in the first turn, Alt-E in the next: the run starts at 10:00 with two
  // samples, then one a minute to 10:11.
  ASSERT_EQ(lines.size(), 1u + 13u);
  for (std::size_t k = 0; k < 13; ++k) {
    const std::vector<std::string> f = csvFields(lines[k + 1]);
    ASSERT_EQ(f.size(), 11u) << lines[k + 1];
    const int minute = k == 0 ? 0 : static_cast<int>(k) - 1;
    char time[32];
    std::snprintf(time, sizeof time, "2000-01-01T10:%02d:00.00", minute);
    EXPECT_EQ(f[0], time);
    EXPECT_EQ(f[1], "1");
    EXPECT_EQ(f[2], std::to_string(k));
    EXPECT_EQ(f[3], "1.25");
    // The ramp started with the program at 09:59:30 and holds 2 V from 10:09:30 on; a
    // reading is the nearest quarter count of the converter (5 V / 1023 / 4).
    const double seconds = 30.0 + 60.0 * minute;
    const double ramp = seconds < 600.0 ? 2.0 * seconds / 600.0 : 2.0;
    EXPECT_NEAR(std::strtod(f[4].c_str(), nullptr), ramp, 5.0 / 1023.0 / 8.0) << f[4];
    for (std::size_t c = 5; c < 11; ++c)
      EXPECT_EQ(f[c], "") << lines[k + 1];
  }
  // The last line holds the readings the readout showed, to all their digits.
  const std::vector<std::string> last = csvFields(lines.back());
  const std::string screen = testing_support::readFile(dir / "end.txt");
  char shown[64];
  std::snprintf(shown, sizeof shown, "Kanal2: %.10f Volt", std::strtod(last[4].c_str(), nullptr));
  EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  // 2 V is 1637 quarter counts: 1637 / 4 / 1023 × 5 V.
  EXPECT_EQ(last[4], "2.0002443792766371");
}

TEST_F(RecordRun, FullFileDuringARunIsRuntimeError101AndKeepsWholeLines) {
  // A file size limit of a few kilobytes stands in for a full disk: the kernel takes the part
  // of a line that fits, then refuses.
  ASSERT_EQ(run("key alt-e\nwait 10h\n", "--sim 1=const:1.25 --record messung.csv", 4), 101)
      << stderrText();
  EXPECT_NE(stderrText().find("Laufzeitfehler 101: Schreibfehler (Datenträger voll) (messung.csv)"),
            std::string::npos)
      << stderrText();
  const std::string bytes = testing_support::readFile(dir / "messung.csv");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\n');
  const std::vector<std::string> lines = linesOf(bytes);
  ASSERT_GT(lines.size(), 10u);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string> f = csvFields(lines[k]);
    ASSERT_EQ(f.size(), 11u) << lines[k];
    EXPECT_EQ(f[2], std::to_string(k - 1));
    EXPECT_EQ(f[3], "1.25");
  }
}

TEST_F(RecordRun, DirectoryInTheWayEndsWithStatus2BeforeTheScreen) {
  fs::create_directory(dir / "messung.csv");
  EXPECT_EQ(run("snapshot start\n", "--record messung.csv"), 2);
  EXPECT_NE(stderrText().find("messung.csv"), std::string::npos) << stderrText();
  EXPECT_NE(stderrText().find("das ist ein Ordner"), std::string::npos) << stderrText();
  EXPECT_FALSE(fs::exists(dir / "start.txt"));
}

TEST_F(RecordRun, ASecondRecordingOfTheSameFileIsRefusedBeforeTheScreen) {
  // Another program records into the file: it holds its lock.
  std::ofstream(dir / "messung.csv") << "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,"
                                        "Kanal7,Kanal8\n";
  const int other = ::open((dir / "messung.csv").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const std::string before = testing_support::readFile(dir / "messung.csv");
  EXPECT_EQ(run("snapshot start\nkey alt-e\nwait 5m\n", "--record messung.csv"), 2);
  ::close(other);
  EXPECT_NE(stderrText().find("messung.csv nicht möglich: ein anderes Programm zeichnet schon in "
                              "diese Datei auf"),
            std::string::npos)
      << stderrText();
  EXPECT_FALSE(fs::exists(dir / "start.txt"));
  EXPECT_EQ(testing_support::readFile(dir / "messung.csv"), before);
  // Once the other has ended, the file records again.
  EXPECT_EQ(run("key alt-e\nwait 2m\n", "--record messung.csv"), 0) << stderrText();
  EXPECT_GT(linesOf(testing_support::readFile(dir / "messung.csv")).size(), 2u);
}

// "zwei" and "zwei.csv" share zwei.opt: while another program records one of them, a run of the
// other is refused before it replaces the settings the running one's samples are taken with.
TEST_F(RecordRun, ARecordingWhoseSettingsAnotherRunningOneKeepsIsRefused) {
  const struct {
    const char* running;
    const char* started;
  } cases[] = {{"zwei.csv", "zwei"}, {"zwei", "zwei.csv"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.started);
    for (const auto& entry : fs::directory_iterator(dir))
      fs::remove_all(entry.path());
    std::ofstream(dir / c.running) << "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,"
                                      "Kanal7,Kanal8\n";
    std::ofstream(dir / "zwei.opt") << "settings";
    const int other = ::open((dir / c.running).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(run("snapshot start\nkey alt-e\nwait 2m\n", std::string("--record ") + c.started), 2);
    ::close(other);
    EXPECT_NE(stderrText().find("--record: Einstellungen zur Aufzeichnung: zwei.opt gehören der "
                                "laufenden Aufzeichnung " +
                                std::string(c.running)),
              std::string::npos)
        << stderrText();
    EXPECT_EQ(testing_support::readFile(dir / "zwei.opt"), "settings");
    EXPECT_FALSE(fs::exists(dir / "start.txt"));
    // Once the other has ended, it records.
    EXPECT_EQ(run("key alt-e\nwait 2m\n", std::string("--record ") + c.started), 0) << stderrText();
  }
}

TEST_F(RecordRun, ASaveNeverOverwritesTheRunningRecordingOrItsFiles) {
  struct Case {
    const char* record;   // --record
    const char* link;     // a second name of the recording, made before the run ("" for none)
    std::string save;     // the script lines that save
    const char* message;  // in the runtime error
  };
  const Case cases[] = {
      {"Orvenka.dat", "", "key alt-p\n", "(Orvenka.dat ist die laufende Aufzeichnung)"},
      {"messung.csv", "Orvenka.dat", "key alt-p\n", "(Orvenka.dat ist die laufende Aufzeichnung)"},
      // Alt-O's save of Orvenka.opt, the settings beside the recording Orvenka.csv.
      {"Orvenka.csv", "", testing_support::formScript(),
       "(Orvenka.opt ist die Einstellungsdatei der Aufzeichnung)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    for (const auto& entry : fs::directory_iterator(dir))
      fs::remove_all(entry.path());
    if (*c.link) {
      std::ofstream(dir / c.record) << "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,"
                                       "Kanal7,Kanal8\n";
      fs::create_hard_link(dir / c.record, dir / c.link);
    }
    // Alt-O's form: Enter on every line keeps each value; the save question's default "j" saves.
    const int status = run("key alt-e\nwait 3m\n" + c.save + "wait 2m\n",
                           "--sim 1=const:1.25 --record " + std::string(c.record));
    EXPECT_EQ(status, 5) << stderrText();
    EXPECT_NE(stderrText().find(std::string("Laufzeitfehler 5: Zugriff verweigert ") + c.message),
              std::string::npos)
        << stderrText();
    // The recording is whole: its header and the samples before the save.
    const std::vector<std::string> lines = linesOf(testing_support::readFile(dir / c.record));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 10), "Zeit,Dg,Nr");
    EXPECT_EQ(csvFields(lines.back())[3], "1.25");
  }
}

TEST_F(RecordRun, AFifoWhoseReaderWentAwayIsRuntimeError101ThatSaysSo) {
  const fs::path fifo = dir / "fifo.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Two runs of unit "s" with eight channels: more lines than the pipe holds, so that some are
  // written after the reader has gone however the two are scheduled (a write into the full
  // pipe waits until the reader goes, then finds none).
  Settings s = testing_support::defaultSettings();
  s.channelCount = 8;
  s.xUnit = "s";
  testing_support::writeOptionsFileOf(dir / "run.opt", s);
  std::ofstream(dir / "run.script") << "key alt-e\nwait 11m\nkey alt-e\nwait 11m\n";
  // A reader that takes the first bytes and goes away: the program's next lines find none.
  const testing_support::ProgramResult result =
      testing_support::runProgram(dir, "run.script", "--options run.opt --record fifo.csv",
                                  "{ head -c 10 fifo.csv >/dev/null & } && ");
  EXPECT_TRUE(result.exited) << "ended by a signal: " << result.status;
  EXPECT_EQ(result.status, 101) << result.errors;
  EXPECT_NE(
      result.errors.find(
          "orvenka: Laufzeitfehler 101: Schreibfehler (der Leser der Pipe ist fort) (fifo.csv)"),
      std::string::npos)
      << result.errors;
}

// A FIFO whose reader holds it open and reads nothing (a reader stopped with SIGSTOP): once the
// pipe and the buffer are full, the run and its end wait no longer than the stall time, and the
// program ends with the write's runtime error and the count of the lines the reader never got.
TEST_F(RecordRun, AFifoWhoseReaderStoppedEndsWith101AndCountsTheLinesNotWritten) {
  // Unit "s" and eight channels: some 190 bytes a second, more than buffer and pipe hold.
  Settings s = testing_support::defaultSettings();
  s.channelCount = 8;
  s.xUnit = "s";
  testing_support::writeOptionsFileOf(dir / "run.opt", s);
  // Runs of 601 samples, one after the other.
  std::string script;
  for (int k = 0; k < 20; ++k)
    script += "key alt-e\nwait 11m\n";
  // The same run into a file: the lines the run makes.
  ASSERT_EQ(run(script, "--options run.opt --record all.csv"), 0) << stderrText();
  // Without the header, which goes into the FIFO as it opens.
  const std::size_t made = linesOf(testing_support::readFile(dir / "all.csv")).size() - 1;
  ASSERT_GT(made, 10000u);
  const fs::path fifo = dir / "fifo.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETPIPE_SZ, 4096);
  std::ofstream(dir / "run.script") << script;
  // A hang is ended from outside, and fails the test.
  const testing_support::ProgramResult result = testing_support::runProgram(
      dir, "run.script", "--options run.opt --record fifo.csv", "timeout -s KILL 120 ");
  std::string got;
  char buffer[65536];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<std::size_t>(n));
  ::close(reader);
  ASSERT_TRUE(result.exited) << "ended by a signal: " << result.status;
  EXPECT_EQ(result.status, 101) << result.errors;
  EXPECT_NE(result.errors.find("orvenka: Laufzeitfehler 101: Schreibfehler (die Datei nimmt "
                               "nichts an) (fifo.csv)"),
            std::string::npos)
      << result.errors;
  // Whole lines only, the header first.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), '\n');
  EXPECT_EQ(got.substr(0, 10), "Zeit,Dg,Nr");
  const std::size_t whole = static_cast<std::size_t>(std::count(got.begin(), got.end(), '\n')) - 1;
  EXPECT_NE(result.errors.find("orvenka: Aufzeichnung: " + std::to_string(made - whole) +
                               " Zeilen nicht geschrieben, die Datei nimmt nichts mehr an"),
            std::string::npos)
      << result.errors << "(" << whole << " of " << made << " lines read)";
}

// kill -9 in the middle of a fast run (unit "s", eight channels, on the virtual clock): the
// file holds whole lines that go on one by one, the last one cut at most (a write the kill
// interrupted), and a second run appends after it on a line of its own.
TEST_F(RecordRun, KillNineLeavesWholeLinesThatGoOn) {
  Settings s = testing_support::defaultSettings();
  s.channelCount = 8;
  s.xUnit = "s";
  testing_support::writeOptionsFileOf(dir / "run.opt", s);
  {
    std::ofstream script(dir / "long.script");
    for (int k = 0; k < 2000; ++k)
      script << "key alt-e\nwait 7s\n";
  }
  for (int iteration = 0; iteration < 3; ++iteration) {
    SCOPED_TRACE(iteration);
    fs::remove(dir / "run.csv");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) _exit(127);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      execl(ORVENKA_BINARY, ORVENKA_BINARY, "--display", "headless", "--script", "long.script",
            "--options", "run.opt", "--record", "run.csv", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until the recording holds some lines, then a little more at a moment of the run.
    for (int wait = 0;
         wait < 500 && (!fs::exists(dir / "run.csv") || fs::file_size(dir / "run.csv") < 20000);
         ++wait)
      ::usleep(10000);
    ::usleep(static_cast<useconds_t>(1000 + 7000 * iteration));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the kill";
    const std::string bytes = testing_support::readFile(dir / "run.csv");
    std::vector<std::string> lines = linesOf(bytes);
    const bool cut = !bytes.empty() && bytes.back() != '\n';
    if (cut) lines.pop_back();
    ASSERT_GT(lines.size(), 50u);
    EXPECT_EQ(lines[0].substr(0, 10), "Zeit,Dg,Nr");
    for (std::size_t k = 1; k < lines.size(); ++k) {
      const std::vector<std::string> f = csvFields(lines[k]);
      ASSERT_EQ(f.size(), 11u) << lines[k];
      EXPECT_EQ(std::stol(f[2]), static_cast<long>((k - 1) % 601)) << lines[k];
      EXPECT_FALSE(f[10].empty()) << lines[k];
    }
    // The next run ends a cut line and goes on after it.
    EXPECT_EQ(run("key alt-e\nwait 1s\n", "--options run.opt --record run.csv"), 0) << stderrText();
    const std::string after = testing_support::readFile(dir / "run.csv");
    EXPECT_EQ(after.substr(0, bytes.size()), bytes);
    if (cut) {
      EXPECT_EQ(after[bytes.size()], '\n');
    }
    EXPECT_EQ(after.back(), '\n');
  }
}

}  // namespace
