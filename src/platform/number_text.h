// Text forms of the system's numbers and reading numbers from typed text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

// The system's floating-point type: 11 significant decimal digits and an exponent range of
// about 1e-38 to 1e38 are all it needs, which a double covers.
using Real = double;

struct NumberText {  // a short text of CP437/ASCII bytes, no allocation
  std::array<char, 64> chars{};
  std::uint8_t length = 0;
  std::string_view view() const { return {chars.data(), length}; }
};

// " 1.0000000000E+00": 17 characters for every value of the system's range (a value whose
// decimal exponent needs three digits, far outside that range, gets 18).
NumberText realFileForm(Real value);
// Whether `text` has the file form's 17-character shape: a blank or '-', a digit, '.', ten
// digits, 'E', a sign and two exponent digits. Only such lines make a well-formed options file.
bool hasFileFormShape(std::string_view text);
NumberText realScreenForm(Real value, int decimals);  // decimals below 0 count as 0, above 11 as 11
NumberText integerText(std::int64_t value);           // plain decimal digits, '-' when negative
Real readReal(std::string_view text);                 // 0 when the text is not a number
struct WholeReading {
  std::int32_t value = 0;
  bool ok = false;
};
WholeReading readWhole(std::string_view text);  // value 0 and ok false when not a whole number
std::int16_t realToPixel(Real value);

}  // namespace platform
