// --options: options files read through the form's own rows, good and bad, and the round
// trip of random form entries through save and load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/run/start_settings.h"
#include "files/settings_files.h"
#include "records/settings.h"
#include "support/program_run.h"
#include "support/working_directory.h"
#include "ui_text/option_rows.h"

namespace {

// The defaults as the form saves them.
const char* const kDefaultValues[] = {"Orvenka.dat",
                                      " 1.0000000000E+00",
                                      "$2F8",
                                      "1",
                                      "Volt",
                                      "10",
                                      "h",
                                      " 1.0000000000E+01",
                                      "U in V",
                                      " 2.0000000000E+00",
                                      " 1.0000000000E+00",
                                      " 1.4500000000E+00",
                                      " 5.0000000000E+00",
                                      "Akku 700mAh"};

// An options file with the defaults and `changes` (line number, from 2, and its text), each
// line ending in `end`; `lines` cuts it after that many lines.
std::string optionsFile(std::initializer_list<std::pair<int, std::string>> changes = {},
                        const std::string& end = "\r\n", int lines = 15) {
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    std::string value = line == 1 ? "Optionen Orvenka V1.003" : kDefaultValues[line - 2];
    for (const auto& [number, changed] : changes)
      if (number == line) value = changed;
    text += value + end;
  }
  return text;
}

bool sameSettings(const Settings& a, const Settings& b) {
  return a.dataFileName == b.dataFileName.view() && a.samplesPerMinute == b.samplesPerMinute &&
         a.portText == b.portText.view() && a.portBase == b.portBase &&
         a.channelCount == b.channelCount && a.channelUnit == b.channelUnit.view() &&
         a.decimals == b.decimals && a.xUnit == b.xUnit.view() && a.xScale == b.xScale &&
         a.yLabel == b.yLabel.view() && a.yScale == b.yScale && a.warnMin == b.warnMin &&
         a.warnMax == b.warnMax && a.calibrationVoltage == b.calibrationVoltage &&
         a.objectName == b.objectName.view() && a.continuous == b.continuous.view() &&
         a.displayMode == b.displayMode.view() && a.optionsFileName == b.optionsFileName.view();
}

class StartSettingsTest : public testing_support::WorkingDirectoryTest {};

TEST_F(StartSettingsTest, GoodFilesGiveWhatTheFormWouldStore) {
  app::StartSettings start;
  std::string error;
  // The defaults' own file, with CR LF and with plain LF: the defaults.
  setDefaults();
  const Settings defaults = settings;
  for (const std::string& end : {std::string("\r\n"), std::string("\n")}) {
    ASSERT_TRUE(start.loadText("a.opt", optionsFile({}, end), error)) << error;
    EXPECT_TRUE(sameSettings(start.settingsLoaded(), defaults));
  }
  // Changed values, stored as the rows store them: a rate of 1 or more cut to a whole number,
  // the port address from its text, the count and decimals as whole numbers, CP437 texts.
  ASSERT_TRUE(start.loadText("b.opt",
                             optionsFile({{2, "akku.dat"},
                                          {3, " 1.2750000000E+01"},
                                          {4, "$3F8"},
                                          {5, "8"},
                                          {7, "0"},
                                          {8, "s"},
                                          {11, " 5.5000000000E+00"},
                                          {12, " 5.5000000000E+00"},
                                          {13, "0.25"},
                                          {15, "Zelle \x8E"}}),
                             error))
      << error;
  const Settings& s = start.settingsLoaded();
  EXPECT_EQ(s.dataFileName, "akku.dat");
  EXPECT_EQ(s.samplesPerMinute, 12.0);
  EXPECT_EQ(s.portBase, 0x3F8);
  EXPECT_EQ(s.channelCount, 8);
  EXPECT_EQ(s.decimals, 0);
  EXPECT_EQ(s.xUnit, "s");
  EXPECT_EQ(s.yScale, 5.5);
  EXPECT_EQ(s.warnMin, 5.5);  // at most the Y maximum read the line before
  EXPECT_EQ(s.warnMax, 0.25);
  EXPECT_EQ(s.objectName, "Zelle \x8E");
  // Loading leaves the system's settings alone; applying gives them the file's.
  EXPECT_TRUE(sameSettings(settings, defaults));
  start.apply();
  EXPECT_EQ(settings.portBase, 0x3F8);
  EXPECT_EQ(settings.displayMode, "A");
}

struct BadFile {
  const char* name;
  std::string text;
  std::string message;
};

void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

class BadOptionsFile : public testing_support::WorkingDirectoryTest,
                       public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadOptionsFile, NamesTheFileTheLineAndTheField) {
  app::StartSettings start;
  std::string error;
  setDefaults();
  const Settings before = settings;
  EXPECT_FALSE(start.loadText("x.opt", GetParam().text, error));
  EXPECT_EQ(error, GetParam().message);
  EXPECT_FALSE(start.loaded());
  EXPECT_TRUE(sameSettings(settings, before));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadOptionsFile,
    ::testing::Values(
        BadFile{"empty", "",
                "Optionsdatei x.opt, Zeile 1: leer, erwartet \"Optionen Orvenka V1.003\""},
        BadFile{"wrong_first_line", optionsFile({{1, "Optionen Orvenka V1.002"}}),
                "Optionsdatei x.opt, Zeile 1: erwartet \"Optionen Orvenka V1.003\", steht "
                "\"Optionen Orvenka V1.002\""},
        BadFile{"missing_line", optionsFile({}, "\r\n", 8),
                "Optionsdatei x.opt, Zeile 9: Skalierung X-Achse fehlt"},
        BadFile{"name_too_long", optionsFile({{2, "neunzeich.dat"}}),
                "Optionsdatei x.opt, Zeile 2: Dateiname \"neunzeich.dat\" besteht die Prüfung "
                "des Formulars nicht"},
        BadFile{"name_without_dat", optionsFile({{2, "Orvenka.txt"}}),
                "Optionsdatei x.opt, Zeile 2: Dateiname \"Orvenka.txt\" endet nicht auf .dat"},
        BadFile{"rate_too_high", optionsFile({{3, " 6.0010000000E+03"}}),
                "Optionsdatei x.opt, Zeile 3: Messungen je Minute \" 6.0010000000E+03\" besteht "
                "die Prüfung des Formulars nicht"},
        BadFile{"port_without_dollar", optionsFile({{4, "3F8"}}),
                "Optionsdatei x.opt, Zeile 4: Port \"3F8\" besteht die Prüfung des Formulars "
                "nicht"},
        BadFile{"nine_channels", optionsFile({{5, "9"}}),
                "Optionsdatei x.opt, Zeile 5: Anzahl Mess-Kanäle \"9\" besteht die Prüfung des "
                "Formulars nicht"},
        BadFile{"unit_upper_case", optionsFile({{8, "H"}}),
                "Optionsdatei x.opt, Zeile 8: Maßeinheit X-Achse \"H\" besteht die Prüfung des "
                "Formulars nicht"},
        BadFile{
            "warn_above_any_y_maximum", optionsFile({{13, " 6.5000000000E+00"}}),
            "Optionsdatei x.opt, Zeile 13: Warnwert maximum Y-Achse \" 6.5000000000E+00\" besteht "
            "die Prüfung des Formulars nicht"},
        BadFile{"y_maximum_at_its_bound_not_in_file_form", optionsFile({{11, "6"}}),
                "Optionsdatei x.opt, Zeile 11: Skalierung Y-Achse \"6\" besteht die Prüfung des "
                "Formulars nicht"},
        BadFile{"cut_inside_the_last_line", optionsFile().substr(0, optionsFile().size() - 5),
                "Optionsdatei x.opt, Zeile 15: Bezeichnung Meßobjekt \"Akku 700\" ohne "
                "Zeilenende, die Datei ist abgeschnitten"},
        BadFile{"last_line_without_its_end", optionsFile().substr(0, optionsFile().size() - 2),
                "Optionsdatei x.opt, Zeile 15: Bezeichnung Meßobjekt \"Akku 700mAh\" ohne "
                "Zeilenende, die Datei ist abgeschnitten"},
        BadFile{"first_line_alone_without_its_end", "Optionen Orvenka V1.003",
                "Optionsdatei x.opt, Zeile 1: ohne Zeilenende, die Datei ist abgeschnitten"},
        BadFile{"a_data_file", optionsFile() + "Jetzt w\x81rden die Daten kommen !!!\r\n",
                "Optionsdatei x.opt, Zeile 16: mehr als die 15 Zeilen einer Optionsdatei, steht "
                "\"Jetzt würden die Daten kommen !!!\""},
        BadFile{"an_empty_line_after_the_last", optionsFile() + "\r\n",
                "Optionsdatei x.opt, Zeile 16: mehr als die 15 Zeilen einer Optionsdatei, steht "
                "\"\""},
        BadFile{"overlong_line", optionsFile({{2, std::string(5000, 'A') + ".dat"}}),
                "Optionsdatei x.opt, Zeile 2: Dateiname \"" + std::string(80, 'A') +
                    "…\" besteht die Prüfung des Formulars nicht"},
        BadFile{"empty_object_name", optionsFile({{15, ""}}),
                "Optionsdatei x.opt, Zeile 15: Bezeichnung Meßobjekt \"\" besteht die Prüfung "
                "des Formulars nicht"}),
    [](const auto& named) { return std::string(named.param.name); });

TEST_F(StartSettingsTest, AMissingFileIsNamed) {
  app::StartSettings start;
  std::string error;
  EXPECT_FALSE(start.load("fehlt.opt", error));
  EXPECT_EQ(error, "Optionsdatei fehlt.opt lässt sich nicht lesen");
}

// Paths that hold no options file: each is refused with a clear line, and none is read
// without end.
struct NotAnOptionsFile {
  const char* name;
  const char* path;
  const char* message;
};

void PrintTo(const NotAnOptionsFile& c, std::ostream* os) {
  *os << c.name;
}

class NotAnOptionsFileTest : public testing_support::WorkingDirectoryTest,
                             public ::testing::WithParamInterface<NotAnOptionsFile> {};

TEST_P(NotAnOptionsFileTest, IsRefusedWithAClearLine) {
  std::filesystem::create_directory("ordner.opt");
  std::ofstream(std::string("gross.opt")) << optionsFile() << std::string(70000, ' ');
  app::StartSettings start;
  std::string error;
  EXPECT_FALSE(start.load(GetParam().path, error));
  EXPECT_EQ(error, GetParam().message);
  EXPECT_FALSE(start.loaded());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NotAnOptionsFileTest,
    ::testing::Values(
        NotAnOptionsFile{
            "folder", "ordner.opt",
            "Optionsdatei ordner.opt lässt sich nicht lesen: das ist ein Ordner (Is a directory)"},
        NotAnOptionsFile{"device_without_end", "/dev/zero",
                         "Optionsdatei /dev/zero ist länger als 65536 Bytes, keine Optionsdatei"},
        NotAnOptionsFile{"too_big", "gross.opt",
                         "Optionsdatei gross.opt ist länger als 65536 Bytes, keine Optionsdatei"}),
    [](const auto& named) { return std::string(named.param.name); });

// A random entry that the row takes, as a user would type it.
std::string randomEntry(int row, std::mt19937& rng, double yScale) {
  const auto pick = [&](int most) { return std::uniform_int_distribution<int>(0, most)(rng); };
  const auto text = [&](int least, int most) {
    static const std::string letters = "abcXYZ019 -_.\x84\x94\x81\xE1";  // äöüß in CP437
    std::string t;
    const int length = least + pick(most - least);
    for (int i = 0; i < length; ++i)
      t += letters[static_cast<std::size_t>(pick(static_cast<int>(letters.size()) - 1))];
    if (t.front() == ' ') t.front() = 'a';
    return t;
  };
  // A number of up to six significant digits in (low, high), written in one of the forms the
  // field reads.
  const auto number = [&](double low, double high) {
    for (;;) {
      const double v = std::uniform_real_distribution<double>(low, high)(rng);
      char digits[32];
      std::snprintf(digits, sizeof digits, pick(1) ? "%.5g" : "%.3E", v);
      const double typed = std::strtod(digits, nullptr);
      if (typed > low && typed < high) return std::string(digits);
    }
  };
  switch (row) {
    case 5:
      return text(1, 8);
    case 6:
      return number(0.001, 6000);
    case 7: {
      static const char* ports[] = {"$3F8", "$2F8", "$3E8", "$2e8"};
      return ports[pick(3)];
    }
    case 8:
      return std::to_string(1 + pick(7));
    case 9:
    case 13:
      return text(1, 10);
    case 10:
      return std::to_string(pick(10));
    case 11: {
      static const char* units[] = {"h", "m", "s"};
      return units[pick(2)];
    }
    case 12:
      return number(0, 61);
    case 14:
      return number(0, 6);
    case 15:
    case 16:
      return number(0, yScale);
    case 17:
      return number(4, 6);
    default:
      return text(1, 18);
  }
}

// Values at a bound of the form that the file form rounds onto it, for the rows that have one.
std::string boundEntry(int row, std::mt19937& rng) {
  const auto pick = [&](int most) { return std::uniform_int_distribution<int>(0, most)(rng); };
  switch (row) {
    case 12:
      return pick(1) ? "60.99999999999999" : "60.99999999999";
    case 14:
      return pick(1) ? "5.99999999999" : "5.999999999999999";
    case 17:
      return pick(1) ? "4.000000000001" : "5.99999999999";
    default:
      return "";
  }
}

// The reals of two records agree in their file forms (a value rounded onto a bound loads as
// the nearest value inside, with the same file form), everything else exactly.
bool sameAsOnFile(Settings a, Settings b) {
  for (platform::Real Settings::*real :
       {&Settings::samplesPerMinute, &Settings::xScale, &Settings::yScale, &Settings::warnMin,
        &Settings::warnMax, &Settings::calibrationVoltage}) {
    if (platform::realFileForm(a.*real).view() != platform::realFileForm(b.*real).view())
      return false;
    a.*real = b.*real;
  }
  return sameSettings(a, b);
}

// Every file the form writes loads back: random entries, values at the bounds, and in a second
// pass of the form a lower Y maximum that leaves the warn levels above it (their lines empty).
TEST_F(StartSettingsTest, SaveThenLoadGivesTheSameSettingsAndSavingAgainTheSameBytes) {
  std::mt19937 rng(20240318);
  int warnAbove = 0;
  for (int round = 0; round < 300; ++round) {
    setDefaults();
    for (int row = 5; row <= 18; ++row) {
      std::string entry = round % 3 == 1 ? boundEntry(row, rng) : "";
      if (entry.empty()) entry = randomEntry(row, rng, settings.yScale);
      ASSERT_TRUE(takeOptionEntry(settings, row - 5, entry))
          << "row " << row << " '" << entry << "'";
    }
    if (round % 3 == 2) {
      // The second pass: only the Y maximum typed, lower.
      const std::string lower = randomEntry(14, rng, settings.yScale);
      ASSERT_TRUE(takeOptionEntry(settings, 9, lower)) << lower;
      if (settings.warnMin > settings.yScale || settings.warnMax > settings.yScale) ++warnAbove;
    }
    const Settings entered = settings;
    writeOptionsFileTo("a.opt");
    const std::string saved = testing_support::readFile("a.opt");
    app::StartSettings start;
    std::string error;
    ASSERT_TRUE(start.load("a.opt", error)) << error << "\n" << saved;
    ASSERT_TRUE(sameAsOnFile(start.settingsLoaded(), entered)) << saved;
    setDefaults();
    start.apply();
    writeOptionsFileTo("b.opt");
    ASSERT_EQ(testing_support::readFile("b.opt"), saved);
  }
  EXPECT_GT(warnAbove, 20);
}

// The form's own two passes: warn levels 1.9 and 1.95 under a Y maximum of 2.0, then the Y
// maximum lowered to 1 with the warn levels' lines empty. Its file loads with them.
TEST_F(StartSettingsTest, WarnLevelsAboveALoweredYMaximumLoad) {
  setDefaults();
  ASSERT_TRUE(takeOptionEntry(settings, 10, "1.9"));
  ASSERT_TRUE(takeOptionEntry(settings, 11, "1.95"));
  ASSERT_TRUE(takeOptionEntry(settings, 9, "1"));
  writeOptionsFileTo("a.opt");
  app::StartSettings start;
  std::string error;
  ASSERT_TRUE(start.load("a.opt", error)) << error;
  EXPECT_EQ(start.settingsLoaded().yScale, 1.0);
  EXPECT_EQ(start.settingsLoaded().warnMin, 1.9);
  EXPECT_EQ(start.settingsLoaded().warnMax, 1.95);
}

}  // namespace
