// The options form: its screen, the test of every field, the save question and the Alt-O flow.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/system_reset.h"
#include "files/settings_files.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/form_script.h"
#include "support/working_directory.h"
#include "ui_text/option_rows.h"
#include "ui_text/options_form.h"

using platform::Real;

namespace {

using testing_support::pushKeys;
using testing_support::readFile;
using testing_support::screenText;
using testing_support::typeText;

// Where the form stood when the keys ran out: the cursor waits at the value column of the
// field (or question) that reads next.
struct Waiting {
  int column = 0;
  int row = 0;
};

class OptionsFormTest : public testing_support::WorkingDirectoryTest {
 protected:
  // Starts from the defaults (then `adjust`), queues `lines` (each typed, then Enter) and runs
  // the form. Each time the queued keys are used up, `atWait` runs (it may queue more keys), up
  // to `waits` times; the next time the form is ended there. Returns true when the form itself
  // returned.
  bool runForm(const std::vector<std::string>& lines, const std::function<void()>& adjust = {}) {
    setDefaults();
    if (adjust) adjust();
    std::string script;
    for (int k = 0; k < waits; ++k)
      script += "snapshot wait\n";
    useScript(script);
    host().setSnapshotHandler([this](std::string_view) {
      waiting = {machine().screen.cursorColumn(), machine().screen.cursorRow()};
      ++waited;
      if (atWait) atWait();
    });
    for (const std::string& line : lines) {
      if (line.rfind("key ", 0) == 0) {
        pushKeys(std::string_view(line).substr(4));
      } else {
        typeText(line);
        pushKeys("enter");
      }
    }
    try {
      runOptionsForm(writeOptionsFile);
      return true;
    } catch (const platform::ProgramHalt& halt) {
      EXPECT_EQ(halt.code, 0) << halt.text();
      return false;
    }
  }

  // "key n" and an empty line for each field before `row` (a field's row of the form's table,
  // or 23 for the save question).
  static std::vector<std::string> linesUpTo(int row) {
    std::vector<std::string> lines = {"key n"};
    for (const OptionRow& field : optionRows()) {
      if (row != 23 && field.row >= row) break;
      lines.push_back("");
    }
    return lines;
  }

  Waiting waiting;
  std::function<void()> atWait;
  int waits = 1;   // the times the form may wait for keys before it is ended
  int waited = 0;  // the times it did
};

std::string realText(Real value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The setting a row edits, as text.
std::string fieldText(int row) {
  switch (row) {
    case 5:
      return std::string(settings.dataFileName.view());
    case 6:
      return realText(settings.samplesPerMinute);
    case 7:
      return std::string(settings.portText.view());
    case 8:
      return std::to_string(settings.channelCount);
    case 9:
      return std::string(settings.channelUnit.view());
    case 10:
      return std::to_string(settings.decimals);
    case 11:
      return std::string(settings.xUnit.view());
    case 12:
      return realText(settings.xScale);
    case 13:
      return std::string(settings.yLabel.view());
    case 14:
      return realText(settings.yScale);
    case 15:
      return realText(settings.warnMin);
    case 16:
      return realText(settings.warnMax);
    case 17:
      return realText(settings.calibrationVoltage);
    case 18:
      return std::string(settings.objectName.view());
    case 19:
      return std::string(settings.continuous.view());
    case 23:
      return std::string(settings.saveOptions.view());
    default:
      return "?";
  }
}

// The row the form reads after the line of `row` was taken.
int nextRow(int row) {
  if (row == 19) return 23;
  if (row == 23) return 24;
  return row + 1;
}

TEST_F(OptionsFormTest, EveryFieldTakesWhatPassesItsTestAndAsksAgainOtherwise) {
  struct Case {
    int row;
    const char* line;
    const char* stored;
    bool asksAgain;
  };
  const Case cases[] = {
      {5, "Mess", "Mess.dat", false},
      {5, "Messung1", "Messung1.dat", false},
      {5, "Messung12", "Orvenka.dat", true},
      {5, "a b", "a b.dat", false},
      {6, "2.7", "2", false},
      {6, "6000.9", "6000", false},
      {6, "0.5", "0.5", false},
      {6, "6001", "1", true},
      {6, "0", "1", true},
      {6, "-1", "1", true},
      {6, "abc", "1", true},
      {6, "5 ", "1", true},  // a trailing blank makes it no number
      {7, "$3F8", "$3F8", false},
      {7, "$3f8", "$3f8", false},
      {7, "3F8", "$2F8", true},
      {7, "$03F8", "$2F8", true},
      {7, "", "$2F8", false},
      {7, "$3G8", "$2F8", true},  // no hexadecimal number after the "$"
      {7, "$ 3F", "$2F8", true},
      {8, "8", "8", false},
      {8, "3", "3", false},
      {8, "9", "1", true},
      {8, "0", "1", true},
      {8, "2.5", "1", true},  // within the range but no whole number
      {8, "1e0", "1", true},
      {8, "$5", "1", true},  // hexadecimal is for the port only
      {9, "mV", "mV", false},
      {9, "0123456789", "0123456789", false},
      {9, "01234567890", "Volt", true},
      {10, "3", "3", false},
      {10, "10", "10", false},
      {10, "0", "0", false},  // no decimals at all
      {10, "11", "10", true},
      {10, "-1", "10", true},
      {10, "2.5", "10", true},
      {10, "1e0", "10", true},
      {10, "$3", "10", true},
      {10, "abc", "10", true},
      {11, "m", "m", false},
      {11, "s", "s", false},
      {11, "H", "h", true},
      {11, "min", "h", true},
      {11, "x", "h", true},
      {12, "60.5", "60.5", false},
      {12, "61", "10", true},
      {12, "0", "10", true},
      {13, "I in mA", "I in mA", false},
      {13, "01234567890", "U in V", true},
      {14, "5.9", "5.9", false},
      {14, "6", "2", true},
      {15, "2", "2", false},  // a warn level may equal the Y maximum (2.0)
      {15, "2.01", "1", true},
      {15, "0", "1", true},
      {16, "2", "2", false},
      {16, "2.01", "1.45", true},
      {17, "4", "5", true},
      {17, "6", "5", true},
      {17, "4.5", "4.5", false},
      {18, "123456789012345678", "123456789012345678", false},
      {18, "1234567890123456789", "Akku 700mAh", true},
      {19, "j", "j", false},
      {19, "n", "n", false},
      {19, "J", "n", true},
      {23, "n", "n", false},
      {23, "j", "j", false},
      {23, "J", "j", true},
  };
  for (const Case& c : cases) {
    resetSystem();
    std::vector<std::string> lines = linesUpTo(c.row);
    lines.push_back(c.line);
    EXPECT_FALSE(runForm(lines));
    const std::string label = std::to_string(c.row) + " \"" + c.line + "\"";
    EXPECT_EQ(fieldText(c.row), c.stored) << label;
    EXPECT_EQ(waiting.row, c.asksAgain ? c.row : nextRow(c.row)) << label;
  }
}

TEST_F(OptionsFormTest, PortAddressFollowsThePortTextOnEveryPass) {
  struct Case {
    const char* line;
    std::uint16_t portBase;
  };
  const Case cases[] = {{"$3F8", 0x3F8}, {"$3f8", 0x3F8}, {"$2e8", 0x2E8}, {"", 0x2F8}};
  for (const Case& c : cases) {
    resetSystem();
    std::vector<std::string> lines = linesUpTo(7);
    lines.push_back(c.line);
    // An empty line derives the address from the text again.
    EXPECT_FALSE(runForm(lines, [] { settings.portBase = 0; }));
    EXPECT_EQ(settings.portBase, c.portBase) << c.line;
  }
}

TEST_F(OptionsFormTest, RateOfOneOrMoreIsCutOnEveryPass) {
  std::vector<std::string> lines = linesUpTo(6);
  lines.push_back("");
  EXPECT_FALSE(runForm(lines, [] { settings.samplesPerMinute = 2.5; }));
  EXPECT_EQ(settings.samplesPerMinute, 2.0);
  EXPECT_EQ(screenText(43, 6, 19), "2                  ");
}

TEST_F(OptionsFormTest, WarnLevelsAreTestedAgainstTheYMaximumJustLeft) {
  // Row 14 lowers the maximum to 1.2: the warn level 1.3 is refused, 1.2 is taken.
  EXPECT_FALSE(runForm({"key n", "", "", "", "", "", "", "", "", "", "1.2", "1.3", "1.2"}));
  EXPECT_EQ(settings.yScale, 1.2);
  EXPECT_EQ(settings.warnMin, 1.2);
  EXPECT_EQ(waiting.row, 16);
}

TEST_F(OptionsFormTest, KeepQuestionEndsTheFormOnlyWithJ) {
  for (const char* key : {"j", "J"}) {
    resetSystem();
    EXPECT_TRUE(runForm({std::string("key ") + key})) << key;
    // The frame is drawn afresh over the form.
    EXPECT_EQ(testing_support::rowText(5), "║" + std::string(77, ' ') + "║ ") << key;
    EXPECT_EQ(testing_support::rowText(24), "║" + std::string(77, ' ') + "║ ") << key;
  }
  for (const char* key : {"n", "enter", "5", "f1"}) {
    resetSystem();
    EXPECT_FALSE(runForm({std::string("key ") + key})) << key;
    EXPECT_EQ(waiting.row, 5) << key;
    EXPECT_EQ(waiting.column, 43) << key;
  }
}

TEST_F(OptionsFormTest, ExtendedKeyAtTheKeepQuestionIsOneKey) {
  // F1 is 0 and scan code 59 (";"), which must not become the first character of row 5.
  EXPECT_FALSE(runForm({"key f1", "abcd"}));
  EXPECT_EQ(settings.dataFileName, "abcd.dat");
}

TEST_F(OptionsFormTest, UmlautsAreStoredAsCp437) {
  std::vector<std::string> lines = linesUpTo(18);
  lines.push_back("Prüfling ß");
  EXPECT_FALSE(runForm(lines));
  EXPECT_EQ(settings.objectName,
            "Pr\x81"
            "fling \xE1");
}

TEST_F(OptionsFormTest, StoredValuesAreShownInTheirForms) {
  // Rows 5 to 17 with new values, then the form waits at row 18.
  EXPECT_FALSE(runForm({"key n", "Lauf", "0.5", "$3E8", "4", "mA", "3", "m", "12.34", "Grad",
                        "4.25", "0.5", "4", "4.5"}));
  EXPECT_EQ(waiting.row, 18);
  // Row 5 after storing: the blanks behind ".dat" reach column 65, over the start of the hint.
  EXPECT_EQ(screenText(43, 5, 36), "Lauf    .dat           e Mess-Daten)");
  EXPECT_EQ(screenText(43, 6, 5), "0.5  ");  // a rate below 1 stays as typed
  EXPECT_EQ(screenText(43, 7, 16), "$3E8            ");
  EXPECT_EQ(screenText(43, 9, 10), "mA        ");
  EXPECT_EQ(screenText(43, 10, 3), "3  ");
  EXPECT_EQ(screenText(48, 11, 2), "m ");
  EXPECT_EQ(screenText(43, 12, 5), "12.3 ");
  EXPECT_EQ(screenText(43, 14, 4), "4.3 ");
  EXPECT_EQ(screenText(43, 15, 5), "0.50 ");
  EXPECT_EQ(screenText(43, 16, 5), "4.00 ");
  EXPECT_EQ(screenText(43, 17, 13), "4.5000000000 ");
}

TEST_F(OptionsFormTest, NextTurnShowsTheNewValues) {
  EXPECT_FALSE(
      runForm({"key n", "", "0.5", "", "", "", "", "", "60.5", "", "", "", "", "", "", "", "n"}));
  EXPECT_EQ(waiting.row, 24);
  EXPECT_EQ(screenText(43, 6, 6), "0.500 ");
  EXPECT_EQ(screenText(43, 12, 5), "60.5 ");
  // The note of row 19 shows the X maximum with no decimals, rounded; the answer "n" of the
  // save question stands over the blanked file name.
  EXPECT_EQ(screenText(43, 19, 36), "n (oder Ende bei Skal. X-Achse: 61) ");
  EXPECT_EQ(screenText(55, 23, 17), "n   (Orvenka.opt)");
}

// Rows 5 to 19, 23 and 24 of the form's first screen, columns 2 to 78 (the frame's inside):
// the text and the attributes (background * 16 + foreground, in hex) of every cell.
std::string formRegion(bool attributes) {
  std::string out;
  for (int row : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 23, 24}) {
    if (attributes) {
      for (int column = 2; column <= 78; ++column) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X",
                      platform::machine().screen.cell(column, row).attribute());
        out += column == 2 ? "" : " ";
        out += hex;
      }
    } else {
      out += screenText(2, row, 77);
    }
    out += '\n';
  }
  return out;
}

void expectGolden(const std::string& produced, const char* file) {
  const std::filesystem::path golden =
      std::filesystem::path(ORVENKA_SOURCE_DIR) / "tests" / "ui_text" / "golden" / file;
  if (std::getenv("ORVENKA_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << produced;
    GTEST_SKIP() << "golden updated: " << file;
  }
  EXPECT_EQ(produced, readFile(golden)) << file;
}

TEST_F(OptionsFormTest, DefaultScreenMatchesTheGoldenScreen) {
  // Inside the frame the screen stands blank in the frame colours before the form writes.
  atWait = [] {};
  setTextColour(10);
  setTextBackground(13);
  clearScreen();
  EXPECT_FALSE(runForm({}));
  EXPECT_EQ(waiting.column, 55);
  EXPECT_EQ(waiting.row, 24);
  expectGolden(formRegion(false), "options_form_default.txt");
  expectGolden(formRegion(true), "options_form_default.attr");
}

TEST_F(OptionsFormTest, EnterEverywhereWritesTheOptionsFileOnce) {
  // Enter on every field; at the save question no file has been written yet. Enter there keeps
  // the standing "j": the file is written, and the form shows again at the keep-question. The
  // file is taken away there, and "j" leaves the form without writing it again.
  waits = 2;
  std::string written;
  atWait = [&] {
    if (waited == 1) {
      EXPECT_EQ(waiting.row, 23);
      EXPECT_FALSE(std::filesystem::exists("Orvenka.opt"));
      pushKeys("enter");
    } else {
      EXPECT_EQ(waiting.row, 24);
      EXPECT_EQ(settings.saveOptions, "j");
      written = readFile("Orvenka.opt");
      EXPECT_TRUE(std::filesystem::remove("Orvenka.opt"));
      pushKeys("j");
    }
  };
  EXPECT_TRUE(runForm(linesUpTo(23)));
  EXPECT_EQ(waited, 2);
  // The fifteen lines of the defaults, each with CR LF.
  EXPECT_EQ(written,
            "Optionen Orvenka V1.003\r\nOrvenka.dat\r\n 1.0000000000E+00\r\n$2F8\r\n1\r\nVolt\r\n"
            "10\r\nh\r\n 1.0000000000E+01\r\nU in V\r\n 2.0000000000E+00\r\n 1.0000000000E+00\r\n"
            " 1.4500000000E+00\r\n 5.0000000000E+00\r\nAkku 700mAh\r\n");
  EXPECT_FALSE(std::filesystem::exists("Orvenka.opt"));
}

TEST_F(OptionsFormTest, SaveQuestionWritesAfterEveryLineWhileTheAnswerIsJ) {
  // "x" is no answer: the standing "j" writes the file and the question comes again; then
  // "n" is stored and nothing is written.
  std::vector<std::string> lines = linesUpTo(23);
  lines.push_back("x");
  atWait = [this] {
    EXPECT_EQ(waiting.row, 23);
    EXPECT_TRUE(std::filesystem::exists("Orvenka.opt"));
    std::filesystem::remove("Orvenka.opt");
    typeText("n");
    pushKeys("enter");
  };
  EXPECT_FALSE(runForm(lines));
  EXPECT_EQ(machine().screen.cursorRow(), 24);
  EXPECT_EQ(settings.saveOptions, "n");
  EXPECT_FALSE(std::filesystem::exists("Orvenka.opt"));
}

TEST_F(OptionsFormTest, ContinuousAnswerBlanksTheStartOfItsNote) {
  std::vector<std::string> lines = linesUpTo(19);
  lines.push_back("j");
  EXPECT_FALSE(runForm(lines));
  EXPECT_EQ(settings.continuous, "j");
  EXPECT_EQ(screenText(43, 19, 36), "j                  al. X-Achse: 10) ");
}

TEST_F(OptionsFormTest, OverTheDiagramTheFormIsShownAndTheDiagramComesBack) {
  std::vector<std::string> lines = linesUpTo(23);
  lines.push_back("n");
  bool shownWhileWaiting = false;
  atWait = [&] {
    shownWhileWaiting = !platform::monitorShowsSurface(machine());
    pushKeys("j");
  };
  const bool returned = runForm(lines, [] {
    openGraphics(driverDirectory);
    plotPixel(100, 100, 12);
    settings.displayMode = "D";
  });
  EXPECT_TRUE(returned);
  EXPECT_TRUE(shownWhileWaiting);
  EXPECT_TRUE(platform::monitorShowsSurface(machine()));
  EXPECT_EQ(machine().surface.pixel(100, 100), 12);
}

TEST_F(OptionsFormTest, InTextModeTheMonitorStaysWithTheTextScreen) {
  EXPECT_TRUE(runForm({"key j"}));
  EXPECT_FALSE(machine().textOnTop);
  EXPECT_FALSE(machine().surface.isOpen());
}

// The whole program: Alt-O changes the unit, the channels and the object name and saves them;
// a run then samples three channels a hundred times a second.
TEST_F(OptionsFormTest, AltOFlowChangesTheRunAndWritesTheOptionsFile) {
  hosts::HeadlessHost::Options options;
  options.startHundredths = 12u * 360000u + 50u;  // 12:00:00.50
  std::int16_t sampled = -1;
  const int code = testing_support::runScript(
      testing_support::formScript({{8, "3"}, {11, "s"}, {18, "Prüfling"}}) +
          "key alt-e\nwait 1s\nsnapshot run\nkey alt-x\n",
      [&](std::string_view) { sampled = sampleNo; }, options);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(settings.channelCount, 3);
  EXPECT_EQ(settings.xUnit, "s");
  // The turn of Alt-O took the step of 12:00:00.50 idle; the run starts at .51 with two samples
  // and takes one at every hundredth up to 12:00:01.50.
  EXPECT_EQ(sampled, 2 + 99);
  EXPECT_EQ(readFile("Orvenka.opt"),
            "Optionen Orvenka V1.003\r\nOrvenka.dat\r\n 1.0000000000E+00\r\n$2F8\r\n3\r\nVolt\r\n"
            "10\r\ns\r\n 1.0000000000E+01\r\nU in V\r\n 2.0000000000E+00\r\n 1.0000000000E+00\r\n"
            " 1.4500000000E+00\r\n 5.0000000000E+00\r\nPr\x81"
            "fling\r\n");
}

TEST_F(OptionsFormTest, SpeichernWritesTheDataFileNamedInTheForm) {
  EXPECT_EQ(testing_support::runScript(testing_support::formScript({{5, "Lauf"}}, "n") +
                                       "key alt-p alt-x\n"),
            0);
  EXPECT_EQ(readFile("Lauf.dat").substr(0, 35), "Optionen Orvenka V1.003\r\nLauf.dat\r\n");
  EXPECT_FALSE(std::filesystem::exists("Orvenka.dat"));
  EXPECT_FALSE(std::filesystem::exists("Orvenka.opt"));  // the save answer was "n"
}

}  // namespace
