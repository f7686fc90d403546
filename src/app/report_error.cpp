// The program's diagnostics line on standard error.
#include "app/report_error.h"

#include <cstdio>

namespace app {

void reportError(std::string_view message) {
  std::fprintf(stderr, "orvenka: %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace app
