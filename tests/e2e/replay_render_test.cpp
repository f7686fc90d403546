// End-to-end: a recorded run replayed through --converter replay shows and records the same
// readings; --render draws the same diagram, pixel for pixel, as the original run showed right
// after its last sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/form_script.h"
#include "support/options_file.h"
#include "support/program_folder.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

using testing_support::linesOf;

using ReplayRun = testing_support::ProgramFolderTest;

struct RenderCase {
  const char* name;
  std::map<int, std::string> form;  // options form rows changed before the run
  const char* clock;
  const char* wait;  // from Alt-E to the snapshot, right after a sample
  const char* sim;
};

void PrintTo(const RenderCase& c, std::ostream* os) {
  *os << c.name;
}

// The clock set back during the recorded run (Nr goes on, the time an hour back): the render and
// the replay take the samples after it as a new segment, say where in one line, and draw what
// the recording without the jump draws.
TEST_F(ReplayRun, AClockSetBackDuringTheRunIsANewSegmentNotARefusal) {
  ASSERT_EQ(run("key alt-g\nkey alt-e\nwait 20m\n",
                "--clock 10:00:00 --record run.csv --sim 1=ramp:0:2:10m"),
            0)
      << errors;
  ASSERT_EQ(command("--render run.csv plain.png"), 0) << errors;
  // From the eighth line on, an hour earlier.
  std::vector<std::string> lines =
      testing_support::linesOf(testing_support::readFile(dir / "run.csv"));
  ASSERT_GT(lines.size(), 12u);
  for (std::size_t k = 7; k < lines.size(); ++k) {
    ASSERT_EQ(lines[k].substr(11, 2), "10") << lines[k];
    lines[k].replace(11, 2, "09");
  }
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  std::ofstream(dir / "run.csv", std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(command("--render run.csv jumped.png"), 0) << errors;
  EXPECT_EQ(errors,
            "orvenka: run.csv, Zeile 8: die Zeit geht zurück, ein neuer Abschnitt beginnt\n");
  EXPECT_TRUE(testing_support::readFile(dir / "plain.png") ==
              testing_support::readFile(dir / "jumped.png"));
  ASSERT_EQ(run("key alt-e\nwait 5m\n", "--converter replay:run.csv"), 0) << errors;
  EXPECT_NE(errors.find("--converter: run.csv, Zeile 8: die Zeit geht zurück, ein neuer Abschnitt "
                        "beginnt"),
            std::string::npos)
      << errors;
}

class RenderTest : public ReplayRun, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderTest, EqualsTheOriginalSnapshotPixelForPixel) {
  const RenderCase& c = GetParam();
  const std::string script = testing_support::formScript(c.form) + "key alt-g\nkey alt-e\nwait " +
                             c.wait + "\nsnapshot orig\n";
  ASSERT_EQ(run(script, std::string("--clock ") + c.clock + " --record run.csv " + c.sim), 0)
      << errors;
  ASSERT_EQ(command("--render run.csv out.png"), 0) << errors;
  EXPECT_EQ(errors, "");
  const testing_support::Picture original = testing_support::readIndexedPng(dir / "orig.png");
  const testing_support::Picture rendered = testing_support::readIndexedPng(dir / "out.png");
  ASSERT_EQ(original.width, 640);
  ASSERT_EQ(original.height, 480);
  ASSERT_EQ(rendered.width, original.width);
  ASSERT_EQ(rendered.height, original.height);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < original.indices.size(); ++i)
    if (original.indices[i] != rendered.indices[i]) ++differ;
  EXPECT_EQ(differ, 0u);
  // The diagram is no empty frame: the traces of channels 1 to 3 are in it.
  std::size_t traced = 0;
  for (std::uint8_t index : rendered.indices)
    if (index == 9 || index == 10 || index == 11) ++traced;
  EXPECT_GT(traced, 300u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RenderTest,
    ::testing::Values(
        // A whole run of 601 samples with the defaults (unit "h", channel 1).
        RenderCase{"defaults_whole_run", {}, "09:59:30", "600m", ""},
        // Three channels, unit "m", other scales and warn levels; half a run.
        RenderCase{"three_channels_unit_m",
                   {{8, "3"}, {11, "m"}, {12, "5"}, {14, "3"}, {15, "0.5"}, {16, "2.5"}},
                   "08:00:00.50",
                   "300s",
                   "--sim 1=sine:1.5:1:40s,2=ramp:0:3:5m,3=noise:2:0.2"},
        // Continuous in unit "s" across midnight, past the end of the first pass.
        RenderCase{"continuous_unit_s_over_midnight",
                   {{8, "2"}, {11, "s"}, {19, "j"}},
                   "23:59:57",
                   "7s",
                   "--sim 2=sine:1:0.8:3s"}),
    [](const auto& named) { return std::string(named.param.name); });

TEST_F(ReplayRun, ReplayShowsAndRecordsTheSameReadingsThenAnEmptyBus) {
  // Three fixed signals, the readout at the end of a run of twelve samples.
  const std::string run12 = "key alt-e\nwait 11m\nsnapshot end\n";
  const std::string script = testing_support::formScript({{8, "3"}, {10, "4"}}) + run12;
  ASSERT_EQ(run(script,
                "--clock 09:59:30 --record run.csv --sim 1=const:1.25,2=const:0.3,"
                "3=const:4.2"),
            0)
      << errors;
  fs::rename(dir / "end.txt", dir / "orig.txt");
  // The same turns, the form keeping every value: the settings come from run.opt. Three
  // minutes more.
  ASSERT_EQ(run(testing_support::formScript() + run12 + "wait 3m\n",
                "--clock 09:59:30 --converter replay:run.csv --record "
                "again.csv"),
            0)
      << errors;
  EXPECT_EQ(testing_support::readFile(dir / "end.txt"),
            testing_support::readFile(dir / "orig.txt"));
  EXPECT_NE(testing_support::readFile(dir / "end.txt").find("Kanal3: 4.1997 Volt"),
            std::string::npos)
      << testing_support::readFile(dir / "end.txt");
  const std::vector<std::string> original = linesOf(testing_support::readFile(dir / "run.csv"));
  const std::vector<std::string> again = linesOf(testing_support::readFile(dir / "again.csv"));
  ASSERT_EQ(original.size(), 1u + 12u);
  ASSERT_EQ(again.size(), original.size() + 3u);
  for (std::size_t k = 0; k < original.size(); ++k)
    EXPECT_EQ(again[k], original[k]);
  // After the last recorded sample the converter is gone: an empty bus reads 0 V.
  EXPECT_EQ(again[13], "2000-01-01T10:11:00.00,1,12,0,0,0,,,,,");
  EXPECT_EQ(again[15], "2000-01-01T10:13:00.00,1,14,0,0,0,,,,,");
}

// A recording of `samples` lines of pass `pass` from Nr `first` on, one a second from 10:00.
std::string runLines(int pass, int first, int samples, int hour = 10) {
  std::string text;
  for (int n = 0; n < samples; ++n) {
    char line[96];
    std::snprintf(line, sizeof line, "2000-01-01T%02d:%02d:%02d.00,%d,%d,1.25,,,,,,,\n",
                  hour + n / 3600, n / 60 % 60, n % 60, pass, first + n);
    text += line;
  }
  return text;
}

const std::string kRecordingHeader =
    "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n";

TEST_F(ReplayRun, ARunLongerThanTheProgramTakesEndsTheRenderWithALine) {
  // One run of 2000 samples, as a run continued with Alt-W after it stopped by itself gives:
  // the render's own run stops at its sample limit, and the render ends there. (The guard of
  // 60 s only keeps a failing render from hanging the tests.)
  std::ofstream(dir / "lang.csv") << kRecordingHeader + runLines(1, 0, 2000);
  EXPECT_EQ(testing_support::runCommand(dir, "--render lang.csv out.png", "timeout 60 ").status, 2);
  EXPECT_EQ(testing_support::readFile(dir / "stderr.log"),
            "orvenka: lang.csv: das Programm nahm nur 601 von 2000 Messungen des letzten Laufs "
            "auf\n");
}

TEST_F(ReplayRun, ALineCutByACrashIsSkippedByReplayAndRender) {
  // The recorder's recovery ends the cut line and appends the next start's run after it.
  std::ofstream(dir / "lauf.csv") << kRecordingHeader + runLines(1, 0, 3) +
                                         "2000-01-01T10:00:03.00,1,3,1.2\n" + runLines(2, 0, 4, 11);
  for (const std::string args :
       {"--render lauf.csv out.png", "--display headless --converter replay:lauf.csv"}) {
    EXPECT_EQ(command(args), 0) << args << errors;
    EXPECT_EQ(errors, "orvenka: " + std::string(args[2] == 'r' ? "" : "--converter: ") +
                          "lauf.csv, Zeile 5: 4 Spalten statt 11, abgeschnittene Zeile "
                          "übersprungen\n")
        << args;
  }
  EXPECT_TRUE(fs::exists(dir / "out.png"));
}

// Render, replay and the viewer's picture read one format: a pass counter that wrapped, lines
// ending in CR LF and a last line cut short read in each, the cut line named alike.
TEST_F(ReplayRun, EveryPathTakesAWrappedPassCrLfAndACutLastLineAlike) {
  const struct {
    const char* name;
    std::string text;
    std::string warning;  // after "orvenka: [--converter: ]"
  } files[] = {
      {"wrapped",
       kRecordingHeader + "2000-01-01T10:00:00.00,-1,0,1.25,,,,,,,\n" +
           "2000-01-01T10:00:01.00,-1,1,1.25,,,,,,,\n",
       ""},
      {"crlf",
       "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\r\n"
       "2000-01-01T10:00:00.00,1,0,1.25,,,,,,,\r\n2000-01-01T10:00:01.00,1,1,1.25,,,,,,,\r\n",
       ""},
      {"cut", kRecordingHeader + runLines(1, 0, 2) + "2000-01-01T10:00:02.00,1,2,1.2",
       "cut.csv, Zeile 4: 4 Spalten statt 11, abgeschnittene Zeile übersprungen\n"},
  };
  for (const auto& f : files) {
    const std::string csv = std::string(f.name) + ".csv";
    std::ofstream(dir / csv, std::ios::binary) << f.text;
    for (const std::string& args :
         {"--render " + csv + " out.png", "--view " + csv + " --png o.png",
          "--display headless --converter replay:" + csv}) {
      EXPECT_EQ(command(args), 0) << args << errors;
      const std::string from = args[2] == 'd' ? "--converter: " : "";
      EXPECT_EQ(errors, f.warning.empty() ? "" : "orvenka: " + from + f.warning) << args;
    }
  }
}

// A recording of the real clock across the change to winter time: its times carry their UTC
// offsets, the hour goes back on the clock but not on UTC, and both readers take it.
TEST_F(ReplayRun, ARecordingAcrossTheChangeToWinterTimeRendersAndReplays) {
  std::ofstream csv(dir / "dst.csv");
  csv << "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n";
  for (int k = 0; k <= 20; ++k) {
    const int second = k == 0 ? 0 : k - 1;  // samples 0 and 1 at the run's first instant
    char line[96];
    if (second < 10) {
      std::snprintf(line, sizeof line, "2024-10-27T02:59:%02d.00+02:00,1,%d,1.25,,,,,,,\n",
                    50 + second, k);
    } else {
      std::snprintf(line, sizeof line, "2024-10-27T02:00:%02d.00+01:00,1,%d,1.25,,,,,,,\n",
                    second - 10, k);
    }
    csv << line;
  }
  csv.close();
  // Unit "m": a sample a second, as recorded.
  Settings s = testing_support::defaultSettings();
  s.xUnit = "m";
  testing_support::writeOptionsFileOf(dir / "dst.opt", s);
  EXPECT_EQ(command("--render dst.csv dst.png"), 0) << errors;
  EXPECT_TRUE(fs::exists(dir / "dst.png"));
  EXPECT_EQ(run("key alt-e\nwait 30s\n", "--converter replay:dst.csv"), 0) << errors;
}

TEST_F(ReplayRun, MalformedRecordingIsOneLineWithItsNumberAndStatus2) {
  std::ofstream(dir / "bad.csv")
      << "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n"
         "2000-01-01T10:00:00.00,1,0,1.25,,,,,,,\n"
         "2000-01-01T10:00:00.00,1,1,1.3,,,,,,,\n";
  for (const std::string args :
       {"--render bad.csv out.png", "--display headless --converter replay:bad.csv"}) {
    EXPECT_EQ(command(args), 2) << args;
    EXPECT_EQ(errors,
              "orvenka: " + std::string(args[2] == 'r' ? "" : "--converter: ") +
                  "bad.csv, Zeile 3: Kanal1 1.3 ist kein Wert des Wandlers (Viertel von 5 V / "
                  "1023)\n")
        << args;
  }
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

TEST_F(ReplayRun, APictureInThePlaceOfTheRecordingIsRefusedAndTheRecordingKept) {
  const std::string recording =
      "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n"
      "2000-01-01T10:00:00.00,1,0,1.25,,,,,,,\n";
  std::ofstream(dir / "lauf.csv") << recording;
  for (const std::string picture : {"lauf.csv", "./lauf.csv"}) {
    EXPECT_EQ(command("--render lauf.csv " + picture), 2) << picture;
    EXPECT_EQ(errors, "orvenka: --render: das Bild " + picture +
                          " ist lauf.csv, das Bild würde es überschreiben\n");
    EXPECT_EQ(testing_support::readFile(dir / "lauf.csv"), recording);
  }
  // Elsewhere the picture is written.
  EXPECT_EQ(command("--render lauf.csv lauf.png"), 0) << errors;
  EXPECT_TRUE(fs::exists(dir / "lauf.png"));
}

TEST_F(ReplayRun, ARecordingWithoutASampleIsRefusedByReplayAndRenderAlike) {
  // A recording whose program ended before its first sample: the header alone.
  std::ofstream(dir / "leer.csv")
      << "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n";
  for (const std::string args :
       {"--render leer.csv out.png", "--display headless --converter replay:leer.csv"}) {
    EXPECT_EQ(command(args), 2) << args;
    EXPECT_EQ(errors, "orvenka: " + std::string(args[2] == 'r' ? "" : "--converter: ") +
                          "leer.csv, Zeile 2: keine Messung in der Aufzeichnung\n")
        << args;
  }
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

}  // namespace
