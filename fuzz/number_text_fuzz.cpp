// Fuzz target: reading numbers from typed text, and both number forms (the options file's
// " 1.0000000000E+00" and the screen's fixed decimals).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "platform/number_text.h"

using fuzz_support::require;

namespace {

// The forms of a value: the file form holds 11 significant digits, so it reads back to within
// a few units of the 11th; inside the system's range it has the 17 characters of its shape.
void checkForms(platform::Real value, int decimals) {
  const platform::NumberText file = platform::realFileForm(value);
  require(file.length == 17 || file.length == 18, "the file form has 17 or 18 characters");
  const double magnitude = std::fabs(value);
  if (std::isfinite(value) && (magnitude == 0 || (magnitude >= 1e-38 && magnitude <= 1e38))) {
    require(platform::hasFileFormShape(file.view()),
            "inside the system's range the file form has the 17-character shape");
    const platform::Real back = platform::readReal(file.view());
    require(std::fabs(back - value) <= magnitude * 1e-10, "the file form reads back");
  }
  const platform::NumberText screen = platform::realScreenForm(value, decimals);
  require(screen.length <= screen.chars.size(), "the screen form fits its text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int decimals = static_cast<int>(data[0] % 16) - 2;  // -2 to 13: clamped to 0 to 11
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const platform::Real read = platform::readReal(text);
  checkForms(read, decimals);
  const platform::WholeReading whole = platform::readWhole(text);
  if (whole.ok) {
    const platform::NumberText written = platform::integerText(whole.value);
    const platform::WholeReading back = platform::readWhole(written.view());
    require(back.ok && back.value == whole.value, "a whole number reads back as written");
  } else {
    require(whole.value == 0, "a failed whole reading is 0");
  }
  // The bytes as a value of their own, whatever it is.
  if (size >= 1 + sizeof(double)) {
    double value = 0;
    std::memcpy(&value, data + 1, sizeof value);
    if (std::isfinite(value)) checkForms(value, decimals);
  }
  return 0;
}
