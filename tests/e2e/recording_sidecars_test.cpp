// End-to-end: the files beside a recording. run.opt holds the settings in the bytes of Alt-O's
// save; run.alarms.csv lists the warn alarms of --alarm.
#include <gtest/gtest.h>
#include <ostream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/run/start_settings.h"
#include "support/form_script.h"
#include "support/program_folder.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

using testing_support::linesOf;

// The value column of the recording's line at `time` for channel `channel`.
std::string recordedValue(const std::vector<std::string>& recording, const std::string& time,
                          int channel) {
  for (const std::string& line : recording) {
    if (line.rfind(time, 0) != 0) continue;
    std::size_t start = 0;
    for (int column = 0; column < 3 + channel - 1; ++column)
      start = line.find(',', start) + 1;
    return line.substr(start, line.find(',', start) - start);
  }
  return "(no line at " + time + ")";
}

using SidecarRun = testing_support::ProgramFolderTest;

TEST_F(SidecarRun, SettingsBesideTheRecordingAreTheBytesOfAltOsSave) {
  // At start: the defaults, as the form saves them without a change.
  ASSERT_EQ(run(testing_support::formScript({}, "j") + "snapshot x\n", ""), 0) << errors;
  const std::string defaults = testing_support::readFile(dir / "Orvenka.opt");
  ASSERT_FALSE(defaults.empty());
  fs::remove(dir / "Orvenka.opt");
  ASSERT_EQ(run("snapshot x\n", "--record messung.csv"), 0) << errors;
  EXPECT_EQ(testing_support::readFile(dir / "messung.opt"), defaults);
  EXPECT_FALSE(fs::exists(dir / "Orvenka.opt"));

  // After the form: its changes, the same bytes as its own save. A name without ".csv" gets
  // ".opt" added.
  const std::string form = testing_support::formScript({{5, "akku"},
                                                        {6, "12.5"},
                                                        {7, "$3F8"},
                                                        {8, "4"},
                                                        {9, "mV"},
                                                        {11, "m"},
                                                        {12, "7.25"},
                                                        {14, "3"},
                                                        {15, "0.75"},
                                                        {16, "2.875"},
                                                        {17, "4.5"},
                                                        {18, "Zelle Ä"}},
                                                       "j");
  ASSERT_EQ(run(form + "snapshot x\n", "--record aufzeichnung"), 0) << errors;
  const std::string saved = testing_support::readFile(dir / "Orvenka.opt");
  EXPECT_NE(saved, defaults);
  EXPECT_EQ(testing_support::readFile(dir / "aufzeichnung.opt"), saved);
  EXPECT_NE(saved.find("Zelle \x8E\r\n"), std::string::npos);  // CP437 Ä
}

// The names in the folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A start that fails on one of its inputs creates nothing: no header-only recording, no
// settings or alarm list beside it.
struct FailedStart {
  const char* name;
  const char* folder;  // made in the run's folder first (a folder in the way), or empty
  const char* script;
  const char* args;
  int status;
  const char* message;  // a part of standard error
  const char* scriptName = "run.script";
};

void PrintTo(const FailedStart& c, std::ostream* os) {
  *os << c.name;
}

class FailedStartTest : public SidecarRun, public ::testing::WithParamInterface<FailedStart> {};

TEST_P(FailedStartTest, LeavesNothingBehind) {
  const FailedStart& c = GetParam();
  if (*c.folder) fs::create_directory(dir / c.folder);
  std::ofstream(dir / c.scriptName) << c.script;
  const std::vector<std::string> before = namesIn(dir);
  EXPECT_EQ(command(std::string("--display headless --script ") + c.scriptName + " " + c.args),
            c.status);
  EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  std::vector<std::string> after = namesIn(dir);
  after.erase(std::remove_if(after.begin(), after.end(),
                             [](const std::string& n) { return n.ends_with(".log"); }),
              after.end());
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FailedStartTest,
    ::testing::Values(
        FailedStart{"bad_script", "", "bogus\n", "--record messung.csv --alarm", 2,
                    "run.script: Zeile 1: unbekannter Befehl 'bogus'"},
        FailedStart{"settings_beside_are_a_folder", "messung.opt", "snapshot x\n",
                    "--record messung.csv", 5,
                    "Laufzeitfehler 5: Zugriff verweigert (messung.opt)"},
        FailedStart{"alarm_list_is_a_folder", "messung.alarms.csv", "snapshot x\n",
                    "--record messung.csv --alarm", 2, "--alarm: Alarmliste in messung.alarms.csv"},
        FailedStart{"recording_is_a_folder", "messung.csv", "snapshot x\n",
                    "--record messung.csv --alarm", 2, "messung.csv"},
        FailedStart{
            "options_file_is_a_folder", "ordner.opt", "snapshot x\n",
            "--record messung.csv --options ordner.opt", 2,
            "Optionsdatei ordner.opt lässt sich nicht lesen: das ist ein Ordner (Is a directory)"},
        // A snapshot that would take the place of the script, the recording or the options file.
        FailedStart{"snapshot_over_the_script", "", "snapshot run\n", "--record messung.csv", 2,
                    "run.txt: Zeile 1: snapshot run: ./run.txt ist run.txt, der Schnappschuss "
                    "würde es überschreiben",
                    "run.txt"},
        FailedStart{"snapshot_over_the_recording", "sub", "snapshot messung\n",
                    "--record messung.png --snapshot-dir sub/..", 2,
                    "snapshot messung: sub/../messung.png ist messung.png, der Schnappschuss "
                    "würde es überschreiben"},
        FailedStart{"snapshot_over_the_options_file", "", "snapshot set\n", "--options set.attr", 2,
                    "snapshot set: ./set.attr ist set.attr, der Schnappschuss würde es "
                    "überschreiben"}),
    [](const auto& named) { return std::string(named.param.name); });

// The limit of 255 characters is the name's as the system writes it: a long absolute path to a
// folder near the working folder records as its short relative path does.
TEST_F(SidecarRun, ALongAbsolutePathRecordsAsItsShortRelativeOneDoes) {
  const fs::path deep = dir / std::string(200, 'a') / std::string(60, 'b');
  fs::create_directories(deep);
  const std::string record = (deep / "run.csv").string();
  ASSERT_GT(record.size(), 255u);
  std::ofstream(deep / "run.script") << "key alt-e\nwait 2m\n";
  const testing_support::ProgramResult result = testing_support::runCommand(
      deep, "--display headless --script run.script --record '" + record + "'");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_GT(linesOf(testing_support::readFile(deep / "run.csv")).size(), 2u);
  EXPECT_FALSE(testing_support::readFile(deep / "run.opt").empty());
}

// A save cut short by kill -9 leaves its temporary file: the next start clears those of the
// program's own files, and nothing else.
TEST_F(SidecarRun, TheStartClearsWhatASaveCutShortLeft) {
  for (const char* name :
       {"Orvenka.opt.~tmp", "Orvenka.dat.~tmp", "messung.opt.~tmp", "andere.opt.~tmp"})
    std::ofstream(dir / name) << "halb";
  ASSERT_EQ(run("key alt-e\nwait 2m\n", "--record messung.csv"), 0) << errors;
  EXPECT_FALSE(fs::exists(dir / "Orvenka.opt.~tmp"));
  EXPECT_FALSE(fs::exists(dir / "Orvenka.dat.~tmp"));
  EXPECT_FALSE(fs::exists(dir / "messung.opt.~tmp"));
  EXPECT_TRUE(fs::exists(dir / "andere.opt.~tmp"));
}

// The settings beside a recording are replaced whole: a program killed (kill -9) at a random
// moment while it writes them again and again (the options form closed over and over) leaves
// the whole file, never an empty or a cut one.
TEST_F(SidecarRun, AKillAtAnyMomentLeavesTheSettingsWhole) {
  std::string script;
  for (int i = 0; i < 20000; ++i)
    script += "key alt-o\nkey j\n";
  std::ofstream(dir / "run.script") << script;
  std::mt19937 rng(20240611);
  const fs::path opt = dir / "run.opt";
  std::string whole;
  for (int round = 0; round < 25; ++round) {
    const std::string command = "cd '" + dir.string() + "' && exec '" + ORVENKA_BINARY +
                                "' --display headless --script run.script --record run.csv "
                                "</dev/null >stdout.log 2>stderr.log";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Killed once it has written the settings at least once, at a random moment after.
    for (int i = 0; i < 6000 && !fs::exists(opt); ++i)
      ::usleep(1000);
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(rng));
    ::kill(pid, SIGKILL);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    const std::string bytes = testing_support::readFile(opt);
    if (whole.empty()) whole = bytes;
    ASSERT_FALSE(whole.empty()) << round;
    EXPECT_EQ(bytes, whole) << round;
    app::StartSettings start;
    std::string error;
    EXPECT_TRUE(start.load(opt.string(), error)) << round << " " << error;
  }
}

TEST_F(SidecarRun, RampAcrossBothWarnLevelsGivesOneAlarmPerExcursion) {
  // Warn levels 1.00 and 1.45 (the defaults). From the start at 09:59:30 channel 1 rises from
  // 0.5 V to 1.9 V in ten minutes and holds, channel 2 falls from 1.9 V to 0.5 V and holds;
  // the run samples every full minute from 10:00 (twice at 10:00) to 10:19.
  const std::string script = testing_support::formScript({{8, "2"}}) + "key alt-e\nwait 20m\n";
  const std::string sim = " --sim 1=ramp:0.5:1.9:10m,2=ramp:1.9:0.5:10m";
  ASSERT_EQ(run(script, "--clock 09:59:30 --alarm --record run.csv" + sim), 0) << errors;
  EXPECT_EQ(errors, "orvenka: Alarme: 4\n");
  const std::vector<std::string> recording = linesOf(testing_support::readFile(dir / "run.csv"));
  ASSERT_EQ(recording.size(), 1u + 21u);
  // Channel 1: below 1.00 V at the first sample (0.57 V), inside from 10:04 (1.13 V), above
  // 1.45 V from 10:07 (1.55 V) to the end. Channel 2: above at once (1.83 V), inside from
  // 10:03 (1.41 V), below from 10:06 (0.99 V) to the end.
  struct Expected {
    const char* time;
    int channel;
    const char* limit;
  };
  const Expected expected[] = {{"2000-01-01T10:00:00.00", 1, "min"},
                               {"2000-01-01T10:00:00.00", 2, "max"},
                               {"2000-01-01T10:06:00.00", 2, "min"},
                               {"2000-01-01T10:07:00.00", 1, "max"}};
  const std::vector<std::string> alarms =
      linesOf(testing_support::readFile(dir / "run.alarms.csv"));
  ASSERT_EQ(alarms.size(), 1u + 4u);
  EXPECT_EQ(alarms[0], "Zeit,Kanal,Wert,Grenze");
  for (std::size_t k = 0; k < 4; ++k) {
    const Expected& e = expected[k];
    EXPECT_EQ(alarms[k + 1], std::string(e.time) + "," + std::to_string(e.channel) + "," +
                                 recordedValue(recording, e.time, e.channel) + "," + e.limit);
  }

  // Without --alarm: no alarm, no list, no count.
  fs::remove(dir / "run.alarms.csv");
  fs::remove(dir / "run.csv");
  ASSERT_EQ(run(script, "--clock 09:59:30 --record run.csv" + sim), 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_FALSE(fs::exists(dir / "run.alarms.csv"));
}

TEST_F(SidecarRun, ReadingsThatStayOutsideRaiseNoFurtherAlarm) {
  // Channel 1 stays above 1.45 V all the time, with noise; without --record only the count.
  ASSERT_EQ(run("key alt-e\nwait 3h\n", "--alarm --sim 1=noise:1.8:0.05"), 0) << errors;
  EXPECT_EQ(errors, "orvenka: Alarme: 1\n");
  EXPECT_FALSE(fs::exists(dir / "run.alarms.csv"));
}

}  // namespace
