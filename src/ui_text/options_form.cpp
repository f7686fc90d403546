// The options form: shows the settings, edits them field by field and writes the options file.
#include "ui_text/options_form.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/settings.h"
#include "files/settings_files.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/number_text.h"
#include "ui_text/frame_menus.h"

namespace {

// Working state of the form: the line just read (one for all fields), that line read as a
// number, and for the count and the decimals its whole-number reading. All are set afresh for
// every line.
BoundedText<255> inputLine;
Real enteredValue = 0;
std::int32_t enteredWhole = 0;

// The form never changes the foreground (10, left by the frame): prompts, hints and blanking
// stand on the frame's background, values and the typing area on black.
constexpr int kFormBackground = 13;
constexpr int kValueBackground = 0;

constexpr int kPromptColumn = 3;
constexpr int kValueColumn = 43;  // right behind the 40-character prompts
constexpr int kUnitColumn = 48;   // row 11's prompt is 45 characters long
constexpr int kHintColumn = 62;
constexpr int kQuestionColumn = 15;
constexpr int kAnswerColumn = 55;
constexpr int kSaveRow = 23;
constexpr int kKeepRow = 24;

constexpr std::string_view kPrompts[] = {
    "Dateiname                             : "_cp,
    "Messungen je Minute                   : "_cp,
    "Port (COM1-IRQ4-$3F8, COM2-IRQ3-$2F8] : "_cp,
    "Anzahl Mess-Kanäle                    : "_cp,
    "Maßeinheit Kanal1                     : "_cp,
    "Nachkomma-Stellen Ausgabe Kanal-Wert  : "_cp,
    "Maßeinheit X-Achse                    : t in "_cp,
    "Skalierung X-Achse (Max-Wert)         : "_cp,
    "Maßeinheit Y-Achse                    : "_cp,
    "Skalierung Y-Achse (Max-Wert)         : "_cp,
    "Warnwert minimum Y-Achse (Markierung) : "_cp,
    "Warnwert maximum Y-Achse (Markierung) : "_cp,
    "Referenzspannung (Eichwert)           : "_cp,
    "Bezeichnung Meßobjekt                 : "_cp,
    "Messung fortlaufend (J/N)             : "_cp,
};
constexpr std::string_view kHints[] = {
    "(Save Mess-Daten)"_cp,
    "(max. 6000)"_cp,
    "(3F8,2F8,3E8,2E8)"_cp,
    "(1 - 8 Kanäle)"_cp,
    "(max. 10 Zeichen)"_cp,
    "(0 - 10 Stellen)"_cp,
    "(h=h,m=min,s=sec)"_cp,
    "(10,14)"_cp,
    "(max. 10 Zeichen)"_cp,
    "(2,5)"_cp,
    "( < max. Y-Achse)"_cp,
    "( < max. Y-Achse)"_cp,
    "( > 4 und < 6)"_cp,
    "(max. 18 Zeichen)"_cp,
    ""_cp,
};
constexpr std::string_view kSavePrompt = "Optionen jetzt abspeichern ? (J/N)    : "_cp;
constexpr std::string_view kKeepPrompt = "Einstellungen beibehalten ? (J/N)     : "_cp;
constexpr std::string_view kContinuousNote = "  (oder Ende bei Skal. X-Achse: "_cp;

constexpr int kFirstRow = 5;
constexpr int kLastRow = 19;

consteval bool promptsFit() {
  for (int i = 0; i < kLastRow - kFirstRow + 1; ++i) {
    const std::size_t expected = i == 11 - kFirstRow ? 45 : 40;
    if (kPrompts[i].size() != expected) return false;
  }
  return kSavePrompt.size() == 40 && kKeepPrompt.size() == 40;
}
static_assert(promptsFit(), "the prompts end right before their value column");

int valueColumn(int row) {
  return row == 11 ? kUnitColumn : kValueColumn;
}

void writeAt(int column, int row, int background, std::string_view text) {
  gotoXY(column, row);
  setTextBackground(background);
  writeText(text);
}

void writeBlanksAt(int column, int row, int background, int count) {
  gotoXY(column, row);
  setTextBackground(background);
  for (int i = 0; i < count; ++i)
    writeChar(' ');
}

// The data file's base name: the name without its last four characters (".dat").
std::string_view baseName() {
  const std::string_view name = settings.dataFileName;
  return name.substr(0, name.size() < 4 ? 0 : name.size() - 4);
}

// The current value of a field of rows 5 to 19, in black at its value column. Row 5 shows the
// base name only.
void writeValue(int row) {
  gotoXY(valueColumn(row), row);
  setTextBackground(kValueBackground);
  switch (row) {
    case 5:
      writeText(baseName());
      break;
    case 6:
      writeReal(settings.samplesPerMinute, settings.samplesPerMinute >= 1 ? 0 : 3);
      break;
    case 7:
      writeText(settings.portText);
      break;
    case 8:
      writeInteger(settings.channelCount);
      break;
    case 9:
      writeText(settings.channelUnit);
      break;
    case 10:
      writeInteger(settings.decimals);
      break;
    case 11:
      writeText(settings.xUnit);
      break;
    case 12:
      writeReal(settings.xScale, 1);
      break;
    case 13:
      writeText(settings.yLabel);
      break;
    case 14:
      writeReal(settings.yScale, 1);
      break;
    case 15:
      writeReal(settings.warnMin, 2);
      break;
    case 16:
      writeReal(settings.warnMax, 2);
      break;
    case 17:
      writeReal(settings.calibrationVoltage, 10);
      break;
    case 18:
      writeText(settings.objectName);
      break;
    case 19:
      writeText(settings.continuous);
      break;
    default:
      break;
  }
}

void writeContinuousNote() {
  gotoXY(kValueColumn, 19);
  setTextBackground(kFormBackground);
  writeText(kContinuousNote);
  writeReal(settings.xScale, 0);
  writeText(")");
}

// One row of the screen as it stands before the keep-question.
void showRow(int row) {
  writeAt(kPromptColumn, row, kFormBackground, kPrompts[row - kFirstRow]);
  switch (row) {
    case 5:
      gotoXY(kValueColumn, row);
      setTextBackground(kValueBackground);
      writeText(baseName());
      writeText(padText.view().substr(0, 12 - settings.dataFileName.size()));
      writeAt(51, row, kFormBackground, ".dat");
      break;
    case 9:
    case 13:
      writeBlanksAt(kValueColumn, row, kValueBackground, 10);
      break;
    case 11:
      writeBlanksAt(kUnitColumn, row, kValueBackground, 1);
      break;
    case 17:
      writeBlanksAt(kValueColumn, row, kValueBackground, 12);
      break;
    case 18:
      writeBlanksAt(kValueColumn, row, kValueBackground, 18);
      break;
    case 19:
      writeContinuousNote();
      break;
    default:
      break;
  }
  if (row != 5) writeValue(row);
  if (!kHints[row - kFirstRow].empty()) {
    writeAt(kHintColumn, row, kFormBackground, kHints[row - kFirstRow]);
  }
}

void showSaveAnswer() {
  writeAt(kAnswerColumn, kSaveRow, kValueBackground, settings.saveOptions);
}

void showAllRows() {
  for (int row = kFirstRow; row <= kLastRow; ++row)
    showRow(row);
  writeAt(kQuestionColumn, kSaveRow, kFormBackground, kSavePrompt);
  showSaveAnswer();
  writeAt(59, kSaveRow, kFormBackground, "(");
  writeText(settings.optionsFileName);
  writeText(")");
  writeAt(kQuestionColumn, kKeepRow, kFormBackground, kKeepPrompt);
}

// Blanks the field's area and shows its value again: before each read, and for most rows
// after storing as well.
void prepareField(int row) {
  switch (row) {
    case 5:
      writeBlanksAt(kValueColumn, row, kValueBackground, 8);
      writeAt(51, row, kFormBackground, ".dat       (Save Mess-Daten)");
      break;
    case 7:
      writeBlanksAt(kValueColumn, row, kFormBackground, 16);
      break;
    case 9:
    case 13:
      writeBlanksAt(kValueColumn, row, kFormBackground, 19);
      writeBlanksAt(kValueColumn, row, kValueBackground, 10);
      break;
    case 11:
      writeBlanksAt(kUnitColumn, row, kFormBackground, 14);
      writeBlanksAt(kUnitColumn, row, kValueBackground, 1);
      break;
    case 18:
      writeBlanksAt(kValueColumn, row, kFormBackground, 19);
      writeBlanksAt(kValueColumn, row, kValueBackground, 18);
      break;
    case 19:
      writeContinuousNote();
      break;
    default:
      writeBlanksAt(kValueColumn, row, kFormBackground, 19);
      break;
  }
  writeValue(row);
}

void showStoredField(int row) {
  switch (row) {
    case 5:
      writeBlanksAt(kValueColumn, row, kValueBackground, 8);
      writeAt(51, row, kFormBackground, ".dat           ");
      writeValue(row);
      break;
    case 6:  // the after-step shows the rate
    case 8:  // the typed count stays as echoed
      break;
    case 19:
      writeBlanksAt(kValueColumn, row, kFormBackground, 19);
      writeValue(row);
      break;
    default:
      prepareField(row);
      break;
  }
}

bool isNumberRow(int row) {
  return row == 6 || row == 8 || row == 10 || row == 12 || row == 14 || row == 15 || row == 16 ||
         row == 17;
}

bool lengthWithin(std::size_t most) {
  return inputLine.size() >= 1 && inputLine.size() <= most;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "$" and three hexadecimal digits. A text of the right shape whose digits are no number
// would leave no port address at all, so it is refused like any other malformed text.
bool isPortText() {
  return inputLine.size() == 4 && inputLine[0] == '$' && isHexDigit(inputLine[1]) &&
         isHexDigit(inputLine[2]) && isHexDigit(inputLine[3]);
}

// The count and the decimals are whole numbers within their range: a fraction or an exponent
// form is refused rather than stored as 0, and so is a "$" text, which the field's number
// reading sees as no number at all.
bool wholeWithin(std::int32_t least, std::int32_t most) {
  const platform::WholeReading whole = platform::readWhole(inputLine);
  enteredWhole = whole.value;
  return whole.ok && whole.value >= least && whole.value <= most && enteredValue == whole.value;
}

bool fieldPasses(int row) {
  const std::string_view line = inputLine;
  switch (row) {
    case 5:
      return lengthWithin(8);
    case 6:
      return enteredValue > 0 && enteredValue < 6001;
    case 7:
      return isPortText();
    case 8:
      return wholeWithin(1, 8);
    case 9:
      return lengthWithin(10);
    // 0 decimals is a sound choice (whole volts) and the hint offers it: 0 to 10 are taken.
    case 10:
      return wholeWithin(0, 10);
    case 11:
      return line == "h" || line == "m" || line == "s";
    case 12:
      return enteredValue > 0 && enteredValue < 61;
    case 13:
      return lengthWithin(10);
    case 14:
      return enteredValue > 0 && enteredValue < 6;
    case 15:
    case 16:
      return enteredValue > 0 && enteredValue <= settings.yScale;
    case 17:
      return enteredValue > 4 && enteredValue < 6;
    case 18:
      return lengthWithin(18);
    case 19:
      return line == "j" || line == "n";
    default:
      return false;
  }
}

void storeField(int row) {
  switch (row) {
    case 5:
      settings.dataFileName = inputLine;
      settings.dataFileName += ".dat";
      break;
    case 6:
      settings.samplesPerMinute = enteredValue;
      break;
    case 7:
      settings.portText = inputLine;
      break;
    case 8:
      settings.channelCount = static_cast<std::uint8_t>(enteredWhole);
      break;
    case 9:
      settings.channelUnit = inputLine;
      break;
    case 10:
      settings.decimals = static_cast<std::uint8_t>(enteredWhole);
      break;
    case 11:
      settings.xUnit = inputLine;
      break;
    case 12:
      settings.xScale = enteredValue;
      break;
    case 13:
      settings.yLabel = inputLine;
      break;
    case 14:
      settings.yScale = enteredValue;
      break;
    case 15:
      settings.warnMin = enteredValue;
      break;
    case 16:
      settings.warnMax = enteredValue;
      break;
    case 17:
      settings.calibrationVoltage = enteredValue;
      break;
    case 18:
      settings.objectName = inputLine;
      break;
    case 19:
      settings.continuous = inputLine;
      break;
    default:
      break;
  }
}

// The records' part of the step after each pass of a field: a rate of 1 or more is cut to a
// whole number, and the port address follows its text.
bool settleField(int row) {
  if (row == 6 && settings.samplesPerMinute >= 1) {
    settings.samplesPerMinute = std::trunc(settings.samplesPerMinute);
    return true;
  }
  if (row == 7) setPortBaseFromText();
  return false;
}

// Runs on every pass of its field, whatever the line was.
void afterField(int row) {
  if (settleField(row)) {
    writeBlanksAt(kValueColumn, row, kFormBackground, 19);
    writeValue(row);
  }
}

// Reads the line just taken for `row` and stores it when it passes the row's test.
bool takeLine(int row) {
  enteredValue = isNumberRow(row) ? platform::readReal(inputLine) : 0;
  const bool passed = !inputLine.empty() && fieldPasses(row);
  if (passed) storeField(row);
  return passed;
}

// Reads the field until its line is empty or passes its test; an accepted value takes effect
// at once.
void editField(int row) {
  for (;;) {
    prepareField(row);
    gotoXY(valueColumn(row), row);
    setTextBackground(kValueBackground);
    readLine(inputLine);
    const bool passed = takeLine(row);
    if (passed) showStoredField(row);
    afterField(row);
    if (inputLine.empty() || passed) return;
  }
}

// The save question: the standing answer decides after every line whether the file is written.
void askSave() {
  for (;;) {
    writeAt(kAnswerColumn, kSaveRow, kFormBackground, "    (");
    writeText(settings.optionsFileName);
    writeText(")       ");
    showSaveAnswer();
    gotoXY(kAnswerColumn, kSaveRow);
    setTextBackground(kValueBackground);
    readLine(inputLine);
    const std::string_view line = inputLine;
    const bool answered = line == "j" || line == "n";
    if (answered) {
      settings.saveOptions = inputLine;
      writeBlanksAt(kAnswerColumn, kSaveRow, kFormBackground, 19);
      showSaveAnswer();
    }
    if (settings.saveOptions == "j") writeOptionsFile();
    if (line.empty() || answered) return;
  }
}

// The keep-question: one key without echo, on a black cell. An extended key (0 and its scan
// code) is one key, so its scan code never reaches the first field.
bool keepSettings() {
  writeBlanksAt(kAnswerColumn, kKeepRow, kValueBackground, 1);
  writeChar(8);
  const char key = readKeyChar();
  if (key == 0) {
    readKeyChar();
    return false;
  }
  return key == 'j' || key == 'J';
}

}  // namespace

bool takeOptionEntry(int row, std::string_view entry) {
  inputLine.assign(entry);
  const bool passed = takeLine(row);
  settleField(row);
  return passed;
}

void runOptionsForm() {
  // Over the diagram the monitor shows the text screen while the form runs; the surface keeps
  // its pixels and comes back as it was.
  const bool overDiagram = graphicsOpen();
  if (overDiagram) showTextScreen();
  for (;;) {
    drawFrame();
    showAllRows();
    if (keepSettings()) break;
    for (int row = kFirstRow; row <= kLastRow; ++row)
      editField(row);
    askSave();
    setTextBackground(kFormBackground);
  }
  drawFrame();
  if (overDiagram) showGraphicsScreen();
  platform::reportOptionsClosed();
}
