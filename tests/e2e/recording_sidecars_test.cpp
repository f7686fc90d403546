// End-to-end: the files beside a recording. run.opt holds the settings in the bytes of Alt-O's
// save; run.alarms.csv lists the warn alarms of --alarm.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

TEST_F(SidecarRun, SettingsThatCannotBeWrittenEndWithTheRuntimeError) {
  fs::create_directory(dir / "messung.opt");
  EXPECT_EQ(run("snapshot x\n", "--record messung.csv"), 5);
  EXPECT_NE(errors.find("Laufzeitfehler 5: Zugriff verweigert (messung.opt)"), std::string::npos)
      << errors;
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
