// The program's own diagnostics on standard error, never on the screens the system draws.
#pragma once

#include <string_view>

namespace app {

// Writes "orvenka: MESSAGE" as one line on standard error.
void reportError(std::string_view message);

}  // namespace app
