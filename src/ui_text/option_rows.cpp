// The options form's fields, one row each, and the test and store every entry goes through.
#include "ui_text/option_rows.h"

#include <cmath>

#include "platform/cp437.h"
#include "records/settings_file.h"

using platform::operator""_cp;

namespace {

using platform::Real;

template <auto Member>
std::string_view textOf(const Settings& s) {
  return s.*Member;
}

template <auto Member>
void storeTextOf(Settings& s, std::string_view line) {
  s.*Member = line;
}

// The data file's base name: the name without its last four characters (".dat").
std::string_view baseName(const Settings& s) {
  const std::string_view name = s.dataFileName;
  return name.substr(0, name.size() < 4 ? 0 : name.size() - 4);
}

void storeDataFileName(Settings& s, std::string_view line) {
  s.dataFileName = line;
  s.dataFileName += ".dat";
}

constexpr int kValueColumn = 43;  // right behind the 40-character prompts
constexpr int kUnitColumn = 48;   // row 11's prompt is 45 characters long

// A row of the table: the defaults of every column, and the ones each kind of field sets.
using TextOf = std::string_view (*)(const Settings&);
using StoreText = void (*)(Settings&, std::string_view);

constexpr OptionRow textRow(int row, std::string_view prompt, std::string_view hint, TextOf text,
                            StoreText store) {
  OptionRow r{};
  r.row = row;
  r.prompt = prompt;
  r.hint = hint;
  r.column = kValueColumn;
  r.readBlanks = kOptionFieldBlanks;
  r.value = OptionValue::Text;
  r.test = OptionTest::Length;
  r.text = text;
  r.storeText = store;
  r.after = OptionAfter::None;
  r.layout = OptionLayout::Plain;
  return r;
}

constexpr OptionRow lengthRow(int row, std::string_view prompt, std::string_view hint, TextOf text,
                              StoreText store, int most, int shownBox, int readBox) {
  OptionRow r = textRow(row, prompt, hint, text, store);
  r.most = most;
  r.shownBox = shownBox;
  r.readBox = readBox;
  return r;
}

constexpr OptionRow choiceRow(int row, std::string_view prompt, std::string_view hint, TextOf text,
                              StoreText store, std::string_view choices) {
  OptionRow r = textRow(row, prompt, hint, text, store);
  r.test = OptionTest::Choice;
  r.choices = choices;
  return r;
}

constexpr OptionRow realRow(int row, std::string_view prompt, std::string_view hint,
                            Real Settings::*real, int decimals, Real least, Real most) {
  OptionRow r = textRow(row, prompt, hint, nullptr, nullptr);
  r.value = OptionValue::Real;
  r.test = OptionTest::Between;
  r.real = real;
  r.decimals = decimals;
  r.least = least;
  r.most = most;
  return r;
}

constexpr OptionRow wholeRow(int row, std::string_view prompt, std::string_view hint,
                             std::uint8_t Settings::*whole, int least, int most) {
  OptionRow r = textRow(row, prompt, hint, nullptr, nullptr);
  r.value = OptionValue::Whole;
  r.test = OptionTest::WholeBetween;
  r.whole = whole;
  r.least = least;
  r.most = most;
  return r;
}

constexpr OptionRow dataFileRow() {
  OptionRow r = lengthRow(5, "Dateiname                             : "_cp, "(Save Mess-Daten)"_cp,
                          baseName, storeDataFileName, 8, 0, 8);
  r.readBlanks = 0;
  r.layout = OptionLayout::DataFileName;
  return r;
}

constexpr OptionRow rateRow() {
  OptionRow r = realRow(6, "Messungen je Minute                   : "_cp, "(max. 6000)"_cp,
                        &Settings::samplesPerMinute, kRateDecimals, 0, 6001);
  r.after = OptionAfter::WholeRate;
  r.layout = OptionLayout::KeepEcho;
  return r;
}

constexpr OptionRow portRow() {
  OptionRow r = textRow(7, "Port (COM1-IRQ4-$3F8, COM2-IRQ3-$2F8] : "_cp, "(3F8,2F8,3E8,2E8)"_cp,
                        textOf<&Settings::portText>, storeTextOf<&Settings::portText>);
  r.test = OptionTest::PortText;
  r.readBlanks = 16;
  r.after = OptionAfter::PortBase;
  return r;
}

constexpr OptionRow channelCountRow() {
  OptionRow r = wholeRow(8, "Anzahl Mess-Kanäle                    : "_cp, "(1 - 8 Kanäle)"_cp,
                         &Settings::channelCount, 1, 8);
  r.layout = OptionLayout::KeepEcho;
  return r;
}

constexpr OptionRow xUnitRow() {
  OptionRow r =
      choiceRow(11, "Maßeinheit X-Achse                    : t in "_cp, "(h=h,m=min,s=sec)"_cp,
                textOf<&Settings::xUnit>, storeTextOf<&Settings::xUnit>, "hms");
  r.column = kUnitColumn;
  r.shownBox = 1;
  r.readBlanks = 14;
  r.readBox = 1;
  return r;
}

constexpr OptionRow warnRow(int row, std::string_view prompt, Real Settings::*real) {
  OptionRow r = realRow(row, prompt, "( < max. Y-Achse)"_cp, real, 2, 0, 0);
  r.test = OptionTest::UpToSetting;
  r.bound = &Settings::yScale;
  return r;
}

constexpr OptionRow calibrationRow() {
  OptionRow r = realRow(17, "Referenzspannung (Eichwert)           : "_cp, "( > 4 und < 6)"_cp,
                        &Settings::calibrationVoltage, 10, 4, 6);
  r.shownBox = 12;
  return r;
}

constexpr OptionRow continuousRow() {
  OptionRow r = choiceRow(19, "Messung fortlaufend (J/N)             : "_cp, ""_cp,
                          textOf<&Settings::continuous>, storeTextOf<&Settings::continuous>, "jn");
  r.readBlanks = 0;
  r.layout = OptionLayout::ContinuousNote;
  return r;
}

// The row kept on line `line` of the options file (kSettingsFileLines).
constexpr OptionRow onFileLine(int line, OptionRow r) {
  r.fileLine = line;
  return r;
}

// 0 decimals is a sound choice (whole volts) and the hint offers it: 0 to 10 are taken.
constexpr OptionRow kRows[] = {
    onFileLine(2, dataFileRow()),
    onFileLine(3, rateRow()),
    onFileLine(4, portRow()),
    onFileLine(5, channelCountRow()),
    onFileLine(6, lengthRow(9, "Maßeinheit Kanal1                     : "_cp,
                            "(max. 10 Zeichen)"_cp, textOf<&Settings::channelUnit>,
                            storeTextOf<&Settings::channelUnit>, 10, 10, 10)),
    onFileLine(7, wholeRow(10, "Nachkomma-Stellen Ausgabe Kanal-Wert  : "_cp, "(0 - 10 Stellen)"_cp,
                           &Settings::decimals, 0, 10)),
    onFileLine(8, xUnitRow()),
    onFileLine(9, realRow(12, "Skalierung X-Achse (Max-Wert)         : "_cp, "(10,14)"_cp,
                          &Settings::xScale, 1, 0, 61)),
    onFileLine(10,
               lengthRow(13, "Maßeinheit Y-Achse                    : "_cp, "(max. 10 Zeichen)"_cp,
                         textOf<&Settings::yLabel>, storeTextOf<&Settings::yLabel>, 10, 10, 10)),
    onFileLine(11, realRow(14, "Skalierung Y-Achse (Max-Wert)         : "_cp, "(2,5)"_cp,
                           &Settings::yScale, 1, 0, 6)),
    onFileLine(12, warnRow(15, "Warnwert minimum Y-Achse (Markierung) : "_cp, &Settings::warnMin)),
    onFileLine(13, warnRow(16, "Warnwert maximum Y-Achse (Markierung) : "_cp, &Settings::warnMax)),
    onFileLine(14, calibrationRow()),
    onFileLine(15, lengthRow(18, "Bezeichnung Meßobjekt                 : "_cp,
                             "(max. 18 Zeichen)"_cp, textOf<&Settings::objectName>,
                             storeTextOf<&Settings::objectName>, 18, 18, 18)),
    continuousRow(),  // not in the options file
};

consteval bool rowsFit() {
  for (int i = 0; i < static_cast<int>(std::size(kRows)); ++i) {
    const OptionRow& r = kRows[i];
    if (r.row != 5 + i) return false;                                     // in screen order
    if (static_cast<int>(r.prompt.size()) != r.column - 3) return false;  // prompt ends there
  }
  return true;
}
static_assert(rowsFit(), "the rows stand in screen order, each prompt ends at its column");

// Every line of the options file is held by exactly one row, of the line's own kind and
// setting: the writer's table and the form's agree.
consteval bool rowsHoldTheFileLines() {
  for (int line = kFirstSettingsLine; line <= kLastSettingsLine; ++line) {
    const SettingsFileLine& l =
        kSettingsFileLines[static_cast<std::size_t>(line - kFirstSettingsLine)];
    int holders = 0;
    for (const OptionRow& r : kRows) {
      if (r.fileLine != line) continue;
      ++holders;
      const bool same = l.form == SettingsFileForm::Text ? r.value == OptionValue::Text
                        : l.form == SettingsFileForm::Real
                            ? r.value == OptionValue::Real && r.real == l.real
                            : r.value == OptionValue::Whole && r.whole == l.whole;
      if (!same) return false;
      if (l.setsPortBase != (r.after == OptionAfter::PortBase)) return false;
    }
    if (holders != 1) return false;
  }
  for (const OptionRow& r : kRows)
    if (r.fileLine != 0 && (r.fileLine < kFirstSettingsLine || r.fileLine > kLastSettingsLine))
      return false;
  return true;
}
static_assert(rowsHoldTheFileLines(), "each options file line has one row of its kind");

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::span<const OptionRow> optionRows() {
  return kRows;
}

Real optionNumberOf(const OptionRow& r, std::string_view entry) {
  return r.value == OptionValue::Text ? 0 : platform::readReal(entry);
}

namespace {

bool numberWithin(const Settings& s, const OptionRow& r, Real number) {
  return r.test == OptionTest::Between ? number > r.least && number < r.most
                                       : number > r.least && number <= s.*r.bound;
}

// A number is taken only where the options file can hold it: its file form has the file's
// 17-character shape (5e-324 would need an 18th character). A value the file form rounds onto
// a bound (60.99999999999999 is written as 6.1000000000E+01) is taken: the file's reader takes
// that text as the nearest value inside the bound.
bool numberPasses(const Settings& s, const OptionRow& r, Real number) {
  return numberWithin(s, r, number) &&
         platform::hasFileFormShape(platform::realFileForm(number).view());
}

}  // namespace

bool optionEntryPasses(const Settings& s, const OptionRow& r, std::string_view entry, Real number,
                       std::int32_t& whole) {
  switch (r.test) {
    case OptionTest::Length:
      return entry.size() >= 1 && static_cast<Real>(entry.size()) <= r.most;
    case OptionTest::Between:
    case OptionTest::UpToSetting:
      return numberPasses(s, r, number);
    // The count and the decimals are whole numbers within their range: a fraction or an
    // exponent form is refused rather than stored as 0, and so is a "$" text, which the field's
    // number reading sees as no number at all.
    case OptionTest::WholeBetween: {
      const platform::WholeReading reading = platform::readWhole(entry);
      whole = reading.value;
      return reading.ok && reading.value >= r.least && reading.value <= r.most &&
             number == reading.value;
    }
    case OptionTest::Choice:
      return entry.size() == 1 && r.choices.find(entry[0]) != std::string_view::npos;
    // "$" and three hexadecimal digits. A text of the right shape whose digits are no number
    // would leave no port address at all, so it is refused like any other malformed text.
    case OptionTest::PortText:
      return entry.size() == 4 && entry[0] == '$' && isHexDigit(entry[1]) && isHexDigit(entry[2]) &&
             isHexDigit(entry[3]);
  }
  return false;
}

void storeOptionEntry(Settings& s, const OptionRow& r, std::string_view entry, Real number,
                      std::int32_t whole) {
  switch (r.value) {
    case OptionValue::Text:
      r.storeText(s, entry);
      break;
    case OptionValue::Real:
      s.*r.real = number;
      break;
    case OptionValue::Whole:
      s.*r.whole = static_cast<std::uint8_t>(whole);
      break;
  }
}

void runOptionAfterStep(Settings& s, const OptionRow& r) {
  switch (r.after) {
    case OptionAfter::None:
      break;
    case OptionAfter::WholeRate:
      if (s.*r.real >= 1) s.*r.real = std::trunc(s.*r.real);
      break;
    case OptionAfter::PortBase:
      setPortBaseFromText(s);
      break;
  }
}

bool takeOptionEntry(Settings& s, int index, std::string_view entry) {
  if (index < 0 || index >= static_cast<int>(std::size(kRows)) || entry.empty()) return false;
  const OptionRow& r = kRows[index];
  const Real number = optionNumberOf(r, entry);
  std::int32_t whole = 0;
  if (!optionEntryPasses(s, r, entry, number, whole)) return false;
  storeOptionEntry(s, r, entry, number, whole);
  runOptionAfterStep(s, r);
  return true;
}

const OptionRow* optionRowOfFileLine(int fileLine) {
  for (const OptionRow& r : kRows)
    if (fileLine != 0 && r.fileLine == fileLine) return &r;
  return nullptr;
}

namespace {

// The range the file's reader tests a number of row `r` against: the form's own, except that a
// bound by another setting (a warn level's by the Y maximum) is the range of that setting's
// row, which holds every value the setting can have had when the number was typed.
struct FileRange {
  Real least;
  Real most;
  bool mostIncluded;
};

FileRange fileRangeOf(const OptionRow& r) {
  if (r.test != OptionTest::UpToSetting) return {r.least, r.most, false};
  for (const OptionRow& b : kRows)
    if (b.value == OptionValue::Real && b.real == r.bound) return {r.least, b.most, false};
  return {r.least, r.least, true};
}

// The number of the file's `text` for row `r`, moved inside the range when it lies on a bound
// only by the file form's rounding: `text` is then the file form of the nearest value inside.
bool fileNumberOf(const OptionRow& r, std::string_view text, Real& number) {
  const FileRange range = fileRangeOf(r);
  number = platform::readReal(text);
  const auto within = [&](Real v) {
    return v > range.least && (range.mostIncluded ? v <= range.most : v < range.most);
  };
  if (within(number)) return true;
  for (const Real inside :
       {std::nextafter(range.most, range.least), std::nextafter(range.least, range.most)}) {
    if (within(inside) && platform::realFileForm(inside).view() == text) {
      number = inside;
      return true;
    }
  }
  return false;
}

}  // namespace

bool takeOptionFileLine(Settings& s, int fileLine, std::string_view text) {
  const OptionRow* const found = optionRowOfFileLine(fileLine);
  if (!found || text.empty()) return false;
  const OptionRow& r = *found;
  if (r.value != OptionValue::Real) return takeOptionEntry(s, static_cast<int>(&r - kRows), text);
  Real number = 0;
  if (!fileNumberOf(r, text, number) ||
      !platform::hasFileFormShape(platform::realFileForm(number).view()))
    return false;
  // A value moved inside a bound must be one the form stores: its after-step keeps it, so it is
  // written back as the same text (6000.999... as a rate would be cut to 6000).
  Settings taken = s;
  storeOptionEntry(taken, r, text, number, 0);
  runOptionAfterStep(taken, r);
  if (number != platform::readReal(text) && platform::realFileForm(taken.*r.real).view() != text)
    return false;
  s = taken;
  return true;
}
