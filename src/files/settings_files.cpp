// Writing the options file and the data file: the settings, one item a line, CR LF after each.
#include "files/settings_files.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/file_output.h"
#include "platform/number_text.h"
#include "records/settings.h"

using platform::BoundedText;
using platform::Real;
using platform::operator""_cp;

namespace {

void writeRealLine(platform::TextFile& file, Real value) {
  writeFileLine(file, platform::realFileForm(value).view());
}

void writeWholeLine(platform::TextFile& file, std::uint8_t value) {
  writeFileLine(file, platform::integerText(value).view());
}

// Lines 1 to 15, shared by both files. The port address is derived from its text right after
// that text is written, so the address in use always agrees with the one on file.
void writeSettingsLines(platform::TextFile& file) {
  BoundedText<255> line("Optionen Orvenka ");
  line += versionText;
  writeFileLine(file, line);
  writeFileLine(file, settings.dataFileName);
  writeRealLine(file, settings.samplesPerMinute);
  writeFileLine(file, settings.portText);
  setPortBaseFromText();
  writeWholeLine(file, settings.channelCount);
  writeFileLine(file, settings.channelUnit);
  writeWholeLine(file, settings.decimals);
  writeFileLine(file, settings.xUnit);
  writeRealLine(file, settings.xScale);
  writeFileLine(file, settings.yLabel);
  writeRealLine(file, settings.yScale);
  writeRealLine(file, settings.warnMin);
  writeRealLine(file, settings.warnMax);
  writeRealLine(file, settings.calibrationVoltage);
  writeFileLine(file, settings.objectName);
}

}  // namespace

void writeOptionsFile() {
  writeOptionsFileTo(settings.optionsFileName);
}

void writeOptionsFileTo(std::string_view name) {
  platform::TextFile file;
  rewriteFile(file, name);
  writeSettingsLines(file);
  closeFile(file);
}

void writeDataFile() {
  platform::TextFile file;
  rewriteFile(file, settings.dataFileName);
  writeSettingsLines(file);
  writeFileLine(file, "Jetzt würden die Daten kommen !!!"_cp);
  closeFile(file);
}
