// The options form: shows the settings, edits them field by field and writes the options file.
#include "ui_text/options_form.h"

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/number_text.h"
#include "records/settings.h"
#include "ui_text/frame_menus.h"
#include "ui_text/option_rows.h"

using platform::BoundedText;
using platform::Real;
using platform::operator""_cp;

namespace {

// Working state of the form: the line just read (one for all fields), set afresh for every line.
BoundedText<255> inputLine;

// The form never changes the foreground (10, left by the frame): prompts, hints and blanking
// stand on the frame's background, values and the typing area on black.
constexpr int kFormBackground = kFrameBackground;
constexpr int kValueBackground = 0;

constexpr int kPromptColumn = 3;
constexpr int kHintColumn = 62;
constexpr int kDatColumn = 51;  // ".dat" behind the data file's base name
constexpr int kQuestionColumn = 15;
constexpr int kAnswerColumn = 55;
constexpr int kSaveRow = 23;
constexpr int kKeepRow = 24;

constexpr std::string_view kSavePrompt = "Optionen jetzt abspeichern ? (J/N)    : "_cp;
constexpr std::string_view kKeepPrompt = "Einstellungen beibehalten ? (J/N)     : "_cp;
constexpr std::string_view kContinuousNote = "  (oder Ende bei Skal. X-Achse: "_cp;

static_assert(kSavePrompt.size() == 40 && kKeepPrompt.size() == 40,
              "the questions end right before their answer column");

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

// The current value of a field, in black at its value column. The data file's row shows the
// base name only.
void writeValue(const OptionRow& r) {
  gotoXY(r.column, r.row);
  setTextBackground(kValueBackground);
  switch (r.value) {
    case OptionValue::Text:
      writeText(r.text(settings));
      break;
    case OptionValue::Real: {
      const Real value = settings.*r.real;
      writeReal(value, r.decimals != kRateDecimals ? r.decimals : value >= 1 ? 0 : 3);
      break;
    }
    case OptionValue::Whole:
      writeInteger(settings.*r.whole);
      break;
  }
}

void writeContinuousNote(const OptionRow& r) {
  gotoXY(r.column, r.row);
  setTextBackground(kFormBackground);
  writeText(kContinuousNote);
  writeReal(settings.xScale, 0);
  writeText(")");
}

// One row of the screen as it stands before the keep-question.
void showRow(const OptionRow& r) {
  writeAt(kPromptColumn, r.row, kFormBackground, r.prompt);
  if (r.layout == OptionLayout::DataFileName) {
    writeValue(r);
    writeText(padText.view().substr(0, 12 - settings.dataFileName.size()));
    writeAt(kDatColumn, r.row, kFormBackground, ".dat");
  } else {
    if (r.shownBox > 0) writeBlanksAt(r.column, r.row, kValueBackground, r.shownBox);
    if (r.layout == OptionLayout::ContinuousNote) writeContinuousNote(r);
    writeValue(r);
  }
  if (!r.hint.empty()) writeAt(kHintColumn, r.row, kFormBackground, r.hint);
}

void showSaveAnswer() {
  writeAt(kAnswerColumn, kSaveRow, kValueBackground, settings.saveOptions);
}

void showAllRows() {
  for (const OptionRow& r : optionRows())
    showRow(r);
  writeAt(kQuestionColumn, kSaveRow, kFormBackground, kSavePrompt);
  showSaveAnswer();
  writeAt(59, kSaveRow, kFormBackground, "(");
  writeText(settings.optionsFileName);
  writeText(")");
  writeAt(kQuestionColumn, kKeepRow, kFormBackground, kKeepPrompt);
}

// Blanks the field's area and shows its value again: before each read, and for most rows
// after storing as well.
void prepareField(const OptionRow& r) {
  if (r.layout == OptionLayout::ContinuousNote) writeContinuousNote(r);
  if (r.readBlanks > 0) writeBlanksAt(r.column, r.row, kFormBackground, r.readBlanks);
  if (r.readBox > 0) writeBlanksAt(r.column, r.row, kValueBackground, r.readBox);
  if (r.layout == OptionLayout::DataFileName) {
    writeAt(kDatColumn, r.row, kFormBackground, ".dat       ");
    writeText(r.hint);
  }
  writeValue(r);
}

void showStoredField(const OptionRow& r) {
  switch (r.layout) {
    case OptionLayout::DataFileName:
      writeBlanksAt(r.column, r.row, kValueBackground, r.readBox);
      writeAt(kDatColumn, r.row, kFormBackground, ".dat           ");
      writeValue(r);
      break;
    case OptionLayout::KeepEcho:  // the after-step shows the rate; the typed count stays
      break;
    case OptionLayout::ContinuousNote:
      writeBlanksAt(r.column, r.row, kFormBackground, kOptionFieldBlanks);
      writeValue(r);
      break;
    case OptionLayout::Plain:
      prepareField(r);
      break;
  }
}

// Runs on every pass of its field, whatever the line was: the after-step, and a rate cut to
// a whole number shown again.
void afterField(const OptionRow& r) {
  runOptionAfterStep(settings, r);
  if (r.after == OptionAfter::WholeRate && settings.*r.real >= 1) {
    writeBlanksAt(r.column, r.row, kFormBackground, kOptionFieldBlanks);
    writeValue(r);
  }
}

// Reads the field until its line is empty or passes its test; an accepted value takes effect
// at once.
void editField(const OptionRow& r) {
  for (;;) {
    prepareField(r);
    gotoXY(r.column, r.row);
    setTextBackground(kValueBackground);
    readLine(inputLine);
    const Real number = optionNumberOf(r, inputLine);
    std::int32_t whole = 0;
    const bool passed =
        !inputLine.empty() && optionEntryPasses(settings, r, inputLine, number, whole);
    if (passed) {
      storeOptionEntry(settings, r, inputLine, number, whole);
      showStoredField(r);
    }
    afterField(r);
    if (inputLine.empty() || passed) return;
  }
}

// The save question: the standing answer decides after every line whether the file is written.
void askSave(void (*saveOptions)()) {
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
    if (settings.saveOptions == "j") saveOptions();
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

void runOptionsForm(void (*saveOptions)()) {
  // Over the diagram the monitor shows the text screen while the form runs; the surface keeps
  // its pixels and comes back as it was.
  const bool overDiagram = graphicsOpen();
  if (overDiagram) showTextScreen();
  for (;;) {
    drawFrame();
    showAllRows();
    if (keepSettings()) break;
    for (const OptionRow& r : optionRows())
      editField(r);
    askSave(saveOptions);
    setTextBackground(kFormBackground);
  }
  drawFrame();
  if (overDiagram) showGraphicsScreen();
  platform::reportOptionsClosed();
}

void resetOptionsFormState() {
  inputLine.clear();
}
