// Writing the options file and the data file.
#include "files/settings_files.h"

#include "core/settings.h"

void writeOptionsFile() {}

void writeDataFile() {
  submenuOpen = true;
}
