// The options form as a table: one row per field, with everything the form needs to show,
// test, store and follow up the field, and the options file's line that holds it. The form
// walks this table; a reader of the options file takes each line through its row
// (takeOptionFileLine), with the tests the form runs for a typed line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/number_text.h"
#include "records/settings.h"

// What a field's line is read as.
enum class OptionValue : std::uint8_t {
  Text,   // kept as typed
  Real,   // a number (readReal)
  Whole,  // a whole number within the bounds (readWhole, and the number reading agrees)
};

// The test a line must pass before it is stored.
enum class OptionTest : std::uint8_t {
  Length,        // 1 to `most` characters
  Between,       // least < value < most
  UpToSetting,   // least < value <= the setting `bound`
  WholeBetween,  // least <= whole value <= most
  Choice,        // exactly one of the letters of `choices`
  PortText,      // "$" and three hexadecimal digits
};

// What follows a stored value in the records.
enum class OptionAfter : std::uint8_t {
  None,
  WholeRate,  // a rate of at least 1 is cut to a whole number
  PortBase,   // the port address follows the port text
};

// How the field's surroundings are drawn, beyond the blanks of the row.
enum class OptionLayout : std::uint8_t {
  Plain,
  DataFileName,    // the base name, ".dat" behind it at column 51, the hint in that text
  ContinuousNote,  // the X-axis maximum as a note over the value column
  KeepEcho,        // a stored line stays as typed (the after-step, if any, shows the value)
};

struct OptionRow {
  int row;                  // screen row
  std::string_view prompt;  // at column 3, ending right before `column`
  std::string_view hint;    // at column 62; empty: none
  int column;               // value column
  int shownBox;             // black blanks at `column` when the whole form is shown, 0: none
  int readBlanks;           // blanks on the form's background at `column` before each read
  int readBox;              // black blanks at `column` after those, 0: none
  OptionValue value;
  OptionTest test;
  platform::Real least;
  platform::Real most;                             // also the longest text of OptionTest::Length
  platform::Real Settings::*bound;                 // OptionTest::UpToSetting
  std::string_view choices;                        // OptionTest::Choice
  std::string_view (*text)(const Settings&);       // OptionValue::Text: the value shown
  void (*storeText)(Settings&, std::string_view);  // OptionValue::Text: stores a line
  platform::Real Settings::*real;                  // OptionValue::Real
  std::uint8_t Settings::*whole;                   // OptionValue::Whole
  int decimals;  // decimals of a Real as shown; kRateDecimals: 0 from 1 on, else 3
  OptionAfter after;
  OptionLayout layout;
  int fileLine;  // the options file's line that holds the field (kSettingsFileLines), 0: none
};

inline constexpr int kRateDecimals = -1;

// Blanks from the value column (43) to the hint column (62): the width of a plain field.
inline constexpr int kOptionFieldBlanks = 19;

// The fields in the form's order, rows 5 to 19.
std::span<const OptionRow> optionRows();

// Checks `entry` against the test of row `index` (0 is the first field, the data file name)
// exactly as the form checks a typed line; when it passes, stores it in the setting of `s`
// the row edits and runs the row's after-step. Returns whether it passed; an empty entry, an
// index outside the table or a failed test change nothing.
bool takeOptionEntry(Settings& s, int index, std::string_view entry);

// The row that holds the options file's line `fileLine` (kFirstSettingsLine to
// kLastSettingsLine), or nullptr.
const OptionRow* optionRowOfFileLine(int fileLine);

// Takes the options file's line `text` (without its line end and the line's suffix of
// kSettingsFileLines) into `s` through the row that
// holds line `fileLine`, as the form would have stored it. The line passes the tests the form
// runs for every typed line, and not the ones it may skip: a warn level is tested against the
// bounds of the Y maximum, since lowering the Y maximum later leaves it standing. A number
// that fails a bound only by the file form's rounding (its text is the file form of the
// nearest value inside, which the form takes) is taken as that value. Returns whether it was
// taken; a failed line changes nothing.
bool takeOptionFileLine(Settings& s, int fileLine, std::string_view text);

// The parts of takeOptionEntry, for the form. `number` is the entry read as a number for
// number fields (0 for texts); a passing whole-number field sets `whole`.
platform::Real optionNumberOf(const OptionRow& r, std::string_view entry);
bool optionEntryPasses(const Settings& s, const OptionRow& r, std::string_view entry,
                       platform::Real number, std::int32_t& whole);
void storeOptionEntry(Settings& s, const OptionRow& r, std::string_view entry,
                      platform::Real number, std::int32_t whole);
void runOptionAfterStep(Settings& s, const OptionRow& r);
