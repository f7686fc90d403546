// The FTDI adapters' one factory: libftdi's, from the module orvenka-ftdi.so, loaded the first
// time --converter ftdi or --list-converters asks for it, or in a build without libftdi the
// reason there is none.
#pragma once

#include <string>

#include "hosts/ports/ftdi_link.h"

namespace app {

// The module's adapters, or nullptr with `why` (one line: not built, or the module does not
// load).
hosts::FtdiAdapters* ftdiAdapters(std::string& why);

}  // namespace app
