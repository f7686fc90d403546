// Writing the options file and the data file: the settings, one item a line, CR LF after each;
// each file is replaced whole.
#include "files/settings_files.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/file_output.h"
#include "platform/number_text.h"
#include "records/settings.h"
#include "records/settings_file.h"

using platform::BoundedText;
using platform::operator""_cp;

namespace {

// Line 1, then lines 2 to 15 as their table has them, shared by both files. The port address
// is derived from its text right after that text is written, so the address in use always
// agrees with the one on file.
void writeSettingsLines(platform::TextFile& file) {
  BoundedText<255> title(kSettingsFileTitle);
  title += versionText;
  writeFileLine(file, title);
  for (const SettingsFileLine& line : kSettingsFileLines) {
    switch (line.form) {
      case SettingsFileForm::Text:
        writeFileLine(file, line.text(settings));
        break;
      case SettingsFileForm::Real:
        writeFileLine(file, platform::realFileForm(settings.*line.real).view());
        break;
      case SettingsFileForm::Whole:
        writeFileLine(file, platform::integerText(settings.*line.whole).view());
        break;
    }
    if (line.setsPortBase) setPortBaseFromText();
  }
}

}  // namespace

void writeOptionsFile() {
  writeOptionsFileTo(settings.optionsFileName);
}

void writeOptionsFileTo(std::string_view name) {
  platform::TextFile file;
  replaceFile(file, name);
  writeSettingsLines(file);
  closeFile(file);
}

void writeDataFile() {
  platform::TextFile file;
  replaceFile(file, settings.dataFileName);
  writeSettingsLines(file);
  writeFileLine(file, "Jetzt würden die Daten kommen !!!"_cp);
  closeFile(file);
}
