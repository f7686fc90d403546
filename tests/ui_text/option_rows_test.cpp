// The options form's table from outside the form: takeOptionEntry tests, stores and follows up
// an entry exactly as the form does for the same typed line; takeOptionFileLine takes every
// line the form can leave in the options file.
#include "ui_text/option_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/halt.h"
#include "platform/number_text.h"
#include "records/settings.h"
#include "support/machine_fixture.h"
#include "ui_text/options_form.h"

namespace {

using testing_support::pushKeys;
using testing_support::typeText;

// Every setting the form edits, and the port address, as one text.
std::string settingsText() {
  std::string t;
  auto add = [&t](std::string_view name, std::string_view value) {
    t += std::string(name) + "=" + std::string(value) + "\n";
  };
  auto real = [](platform::Real v) { return std::string(platform::realFileForm(v).view()); };
  add("dataFileName", settings.dataFileName);
  add("samplesPerMinute", real(settings.samplesPerMinute));
  add("portText", settings.portText);
  add("portBase", std::to_string(settings.portBase));
  add("channelCount", std::to_string(settings.channelCount));
  add("channelUnit", settings.channelUnit);
  add("decimals", std::to_string(settings.decimals));
  add("xUnit", settings.xUnit);
  add("xScale", real(settings.xScale));
  add("yLabel", settings.yLabel);
  add("yScale", real(settings.yScale));
  add("warnMin", real(settings.warnMin));
  add("warnMax", real(settings.warnMax));
  add("calibrationVoltage", real(settings.calibrationVoltage));
  add("objectName", settings.objectName);
  add("continuous", settings.continuous);
  return t;
}

struct Case {
  int index;          // into optionRows
  const char* entry;  // UTF-8 as typed
  bool passes;
  const char* setting = nullptr;  // the line of settingsText that shows the stored value
};

// Defaults: Orvenka.dat, 1 a minute, $2F8, 1 channel, Volt, 10 decimals, h, 10, "U in V", 2,
// 1, 1.45, 5, "Akku 700mAh", continuous "n".
const Case kCases[] = {
    {0, "Lauf1", true, "dataFileName=Lauf1.dat"},
    {0, "Lauf12345", false},
    {1, "2.7", true, "samplesPerMinute= 2.0000000000E+00"},  // cut to a whole number
    {1, "0.5", true, "samplesPerMinute= 5.0000000000E-01"},  // below 1 it stays
    {1, "6001", false},
    {1, "0", false},
    {2, "$3e8", true, "portBase=1000"},  // the address follows the text
    {2, "3E8", false},
    {2, "$3g8", false},
    {3, "8", true, "channelCount=8"},
    {3, "9", false},
    {3, "2.5", false},
    {3, "$8", false},
    {4, "mV", true, "channelUnit=mV"},
    {4, "Millivolt12", false},
    {5, "0", true, "decimals=0"},
    {5, "11", false},
    {6, "s", true, "xUnit=s"},
    {6, "x", false},
    {6, "hm", false},
    {7, "60", true, "xScale= 6.0000000000E+01"},
    {7, "61", false},
    {8, "I in A", true, "yLabel=I in A"},
    {9, "5.9", true, "yScale= 5.9000000000E+00"},
    {9, "6", false},
    {10, "2", true, "warnMin= 2.0000000000E+00"},  // up to the Y maximum, included
    {10, "2.01", false},
    {11, "0", false},
    {12, "5.5", true, "calibrationVoltage= 5.5000000000E+00"},
    {12, "4", false},
    {13, "Prüfling 123456789", true},
    {13, "Prüfling 1234567890", false},
    {14, "j", true, "continuous=j"},
    {14, "J", false},
    // A number the options file cannot hold asks again: one whose file form needs an 18th
    // character. One whose file form rounds onto a bound is taken (it is inside the bound).
    {1, "5e-324", false},
    {7, "5e-324", false},
    {7, "60.99999999999999", true, "xScale= 6.1000000000E+01"},
    {7, "60.999999999", true, "xScale= 6.0999999999E+01"},
    {9, "5e-324", false},
    {9, "5.999999999999999", true, "yScale= 6.0000000000E+00"},
    {9, "5.99999999999", true, "yScale= 6.0000000000E+00"},
    {10, "5e-324", false},
    {11, "5e-324", false},
    {12, "4.000000000001", true, "calibrationVoltage= 4.0000000000E+00"},
    {12, "5.99999999999", true, "calibrationVoltage= 6.0000000000E+00"},
};

class OptionRowsTest : public testing_support::MachineTest {};

TEST_F(OptionRowsTest, AnEntryPassesAndIsStoredAsTheFormTakesTheSameLine) {
  for (const Case& c : kCases) {
    const OptionRow& row = optionRows()[static_cast<std::size_t>(c.index)];
    // Through the table.
    setDefaults();
    const std::string before = settingsText();
    std::string entry;
    platform::utf8ToCp437(c.entry, [&entry](char code) { entry += code; });
    EXPECT_EQ(takeOptionEntry(settings, c.index, entry), c.passes) << c.index << " " << c.entry;
    const std::string taken = settingsText();
    if (c.passes) {
      EXPECT_NE(taken, before) << c.entry;
    } else {
      EXPECT_EQ(taken, before) << c.entry;
    }
    if (c.setting) {
      EXPECT_NE(taken.find(std::string(c.setting) + "\n"), std::string::npos) << taken;
    }

    // Through the form: the line in its field (then an empty line where it fails, which leaves
    // the field), empty lines everywhere else, no save, and the keep-question answered "j".
    setDefaults();
    pushKeys("n");
    for (const OptionRow& r : optionRows()) {
      if (r.row == row.row) {
        typeText(c.entry);
        pushKeys("enter");
        if (!c.passes) pushKeys("enter");
      } else {
        pushKeys("enter");
      }
    }
    typeText("n");
    pushKeys("enter j");
    try {
      runOptionsForm([] {});
    } catch (const platform::ProgramHalt& halt) {
      ADD_FAILURE() << c.entry << ": the form did not end: " << halt.text();
    }
    EXPECT_EQ(settingsText(), taken) << c.index << " " << c.entry;
  }
}

// Each row names what its kind of value and its test need, and nothing they do not.
TEST(OptionRows, EveryRowNamesItsSettingAndItsBound) {
  ASSERT_EQ(optionRows().size(), 15u);
  for (const OptionRow& r : optionRows()) {
    const bool text = r.value == OptionValue::Text;
    EXPECT_EQ(text, r.text != nullptr) << r.row;
    EXPECT_EQ(text, r.storeText != nullptr) << r.row;
    EXPECT_EQ(r.value == OptionValue::Real, r.real != nullptr) << r.row;
    EXPECT_EQ(r.value == OptionValue::Whole, r.whole != nullptr) << r.row;
    EXPECT_EQ(r.test == OptionTest::UpToSetting, r.bound != nullptr) << r.row;
    EXPECT_EQ(r.test == OptionTest::Choice, !r.choices.empty()) << r.row;
  }
}

// What the form takes, the options file holds: the file form of every stored number has the
// file's shape, its line is taken again by the file's reader, and the value taken has the same
// file form (the nearest value inside a bound where the file form rounds onto it).
TEST_F(OptionRowsTest, EveryNumberTakenIsTakenAgainFromItsFileForm) {
  const char* entries[] = {"5e-324",
                           "1e-38",
                           "1e-39",
                           "0.000000000001",
                           "60.99999999999999",
                           "60.99999999995",
                           "60.999999999949",
                           "5.999999999999999",
                           "5.99999999999",
                           "5.99999999995",
                           "4.000000000001",
                           "4.00000000005",
                           "1.99999999999999",
                           "6000.99999999999",
                           "6000.9",
                           "1.45"};
  int taken = 0;
  int rounded = 0;
  for (int i = 0; i < static_cast<int>(optionRows().size()); ++i) {
    const OptionRow& r = optionRows()[static_cast<std::size_t>(i)];
    if (r.value != OptionValue::Real) continue;
    for (const char* entry : entries) {
      setDefaults();
      // The warn levels up to the highest Y maximum.
      ASSERT_TRUE(takeOptionEntry(settings, 9, "5.999999999999999"));
      if (!takeOptionEntry(settings, i, entry)) continue;
      ++taken;
      const std::string form(platform::realFileForm(settings.*r.real).view());
      EXPECT_TRUE(platform::hasFileFormShape(form)) << r.row << " " << entry;
      Settings loaded;
      setSettingsDefaults(loaded);
      ASSERT_TRUE(takeOptionFileLine(loaded, r.fileLine, form))
          << r.row << " " << entry << " " << form;
      EXPECT_EQ(platform::realFileForm(loaded.*r.real).view(), form) << r.row << " " << entry;
      if (loaded.*r.real != platform::readReal(form)) ++rounded;
    }
  }
  EXPECT_GT(taken, 10);
  EXPECT_GT(rounded, 3);
}

// The file's reader: a warn level above the Y maximum (left standing when the Y maximum was
// lowered) is taken; a text at a bound that is no file form of a value inside is not.
TEST(OptionRows, TheFileReaderTakesWhatTheFormCanLeave) {
  struct FileCase {
    int line;
    const char* text;
    bool taken;
  };
  const FileCase cases[] = {
      {11, " 1.0000000000E+00", true},  // Y maximum 1
      {12, " 1.9000000000E+00", true},  // warn levels above it
      {13, " 5.9000000000E+00", true},
      {13, " 6.0000000000E+00", true},   // 5.99999999999 typed when the Y maximum was that
      {13, "6", false},                  // at the bound, and no file form
      {13, " 6.0000000001E+00", false},  // above any Y maximum
      {13, " 0.0000000000E+00", false},
      {9, " 6.1000000000E+01", true},
      {9, " 6.1000000001E+01", false},
      {14, " 4.0000000000E+00", true},
      {14, " 3.9999999999E+00", false},
  };
  for (const FileCase& c : cases) {
    Settings s;
    setSettingsDefaults(s);
    ASSERT_TRUE(takeOptionFileLine(s, 11, " 1.0000000000E+00"));
    EXPECT_EQ(takeOptionFileLine(s, c.line, c.text), c.taken) << c.line << " " << c.text;
  }
  EXPECT_EQ(optionRowOfFileLine(1), nullptr);
  EXPECT_EQ(optionRowOfFileLine(16), nullptr);
  EXPECT_EQ(optionRowOfFileLine(2)->row, 5);
  EXPECT_EQ(optionRowOfFileLine(15)->row, 18);
}

TEST_F(OptionRowsTest, NoEntryOutsideTheTableAndNoEmptyEntry) {
  setDefaults();
  const std::string before = settingsText();
  EXPECT_FALSE(takeOptionEntry(settings, -1, "1"));
  EXPECT_FALSE(takeOptionEntry(settings, static_cast<int>(optionRows().size()), "1"));
  for (int i = 0; i < static_cast<int>(optionRows().size()); ++i)
    EXPECT_FALSE(takeOptionEntry(settings, i, "")) << i;
  EXPECT_EQ(settingsText(), before);
}

TEST_F(OptionRowsTest, TheWarnLevelsFollowTheYMaximumInForceWhenTheyAreTaken) {
  setDefaults();
  ASSERT_TRUE(
      takeOptionEntry(settings, 9, "5"));  // the Y maximum first, as the form's order has it
  EXPECT_TRUE(takeOptionEntry(settings, 11, "4.5"));
  EXPECT_EQ(settings.warnMax, 4.5);
}

}  // namespace
