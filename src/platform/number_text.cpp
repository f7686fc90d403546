// Text forms of the system's numbers and reading numbers from typed text.
#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace platform {
namespace {

// Both text forms keep eleven significant digits and round half up from the exact binary
// value, so a double is first turned into its exact decimal expansion. A finite double is
// m × 2^e with m below 2^53; for e < 0 that is m × 5^-e × 10^e, so the digits are those of
// an integer of at most 2547 bits (767 decimal digits, the smallest subnormals), for e >= 0
// those of m × 2^e, at most 1024 bits. Everything lives on the stack.
class WideInteger {
 public:
  explicit WideInteger(std::uint64_t value) {
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = limbs_[1] != 0 ? 2 : (limbs_[0] != 0 ? 1 : 0);
  }

  bool isZero() const { return size_ == 0; }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void shiftLeft(int bits) {
    const int whole = bits / 32;
    const int part = bits % 32;
    if (whole > 0) {
      for (int i = size_ - 1; i >= 0; --i) {
        limbs_[i + whole] = limbs_[i];
      }
      for (int i = 0; i < whole; ++i) {
        limbs_[i] = 0;
      }
      size_ += whole;
    }
    if (part > 0) {
      std::uint32_t carry = 0;
      for (int i = whole; i < size_; ++i) {
        const std::uint32_t limb = limbs_[i];
        limbs_[i] = (limb << part) | carry;
        carry = limb >> (32 - part);
      }
      if (carry != 0) limbs_[size_++] = carry;
    }
  }

  // Divides in place and returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t current = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    while (size_ > 0 && limbs_[size_ - 1] == 0) {
      --size_;
    }
    return static_cast<std::uint32_t>(remainder);
  }

 private:
  std::array<std::uint32_t, 84> limbs_{};  // least significant first
  int size_ = 0;
};

// value = digits × 10^exponent10, the digits most significant first, without leading zeros.
struct ExactDecimal {
  std::array<std::uint8_t, 792> store{};  // filled from the end, digits start at `first`
  int first = static_cast<int>(std::tuple_size_v<decltype(store)>);
  int exponent10 = 0;

  int count() const { return static_cast<int>(store.size()) - first; }
  // The power of ten of the leading digit.
  int topPlace() const { return count() - 1 + exponent10; }
  // The digit standing at place 10^place, 0 outside the expansion.
  int digitAt(int place) const {
    const int index = topPlace() - place;
    return index >= 0 && index < count() ? store[static_cast<std::size_t>(first + index)] : 0;
  }
};

// `magnitude` must be finite and greater than 0.
void expandExactly(double magnitude, ExactDecimal& out) {
  int exponent2 = 0;
  const double fraction = std::frexp(magnitude, &exponent2);  // magnitude = fraction × 2^exponent2
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent2 -= 53;
  while ((mantissa & 1) == 0) {
    mantissa >>= 1;
    ++exponent2;
  }
  WideInteger number(mantissa);
  if (exponent2 >= 0) {
    number.shiftLeft(exponent2);
    out.exponent10 = 0;
  } else {
    constexpr std::uint32_t kFivePower13 = 1220703125;  // the largest power of 5 below 2^32
    int fives = -exponent2;
    for (; fives >= 13; fives -= 13) {
      number.multiply(kFivePower13);
    }
    std::uint32_t rest = 1;
    for (; fives > 0; --fives) {
      rest *= 5;
    }
    number.multiply(rest);
    out.exponent10 = exponent2;
  }
  while (!number.isZero()) {
    std::uint32_t chunk = number.divide(1000000000);
    const bool last = number.isZero();
    for (int i = 0; i < 9 && !(last && chunk == 0); ++i) {
      out.store[static_cast<std::size_t>(--out.first)] = static_cast<std::uint8_t>(chunk % 10);
      chunk /= 10;
    }
  }
}

// The expansion rounded half up at place 10^place, as a whole number of units of that place.
// Callers keep at most eleven digits, so the result stays below 10^11 + 1.
std::uint64_t roundHalfUpAt(const ExactDecimal& exact, int place) {
  std::uint64_t units = 0;
  for (int p = exact.topPlace(); p >= place; --p) {
    units = units * 10 + exact.digitAt(p);
  }
  if (exact.digitAt(place - 1) >= 5) ++units;
  return units;
}

__extension__ typedef unsigned __int128 Unsigned128;

// 10^0 to 10^11, each exact in a double.
constexpr std::array<std::uint64_t, 12> kTenPowers = {
    1,       10,       100,       1000,       10000,          100000,
    1000000, 10000000, 100000000, 1000000000, 10000000000ULL, 100000000000ULL};

// The screen form's rounding where it falls at the last decimal (`magnitude` below
// 10^(11 - decimals), so its leading digit is at most at place 10^(10 - decimals)), without the
// expansion: magnitude × 10^decimals = m × 10^decimals × 2^e with m below 2^53 and 10^decimals
// below 2^37, a product that 128 bits hold exactly. Returns false where the rounding falls at
// the eleventh significant digit instead.
bool roundAtLastDecimal(double magnitude, int decimals, std::uint64_t& units) {
  if (!(magnitude < static_cast<double>(kTenPowers[static_cast<std::size_t>(11 - decimals)])))
    return false;
  int exponent2 = 0;
  const double fraction = std::frexp(magnitude, &exponent2);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent2 -= 53;
  const Unsigned128 scaled =
      static_cast<Unsigned128>(mantissa) * kTenPowers[static_cast<std::size_t>(decimals)];
  if (exponent2 >= 0) {
    units = static_cast<std::uint64_t>(scaled << exponent2);  // below 10^11: a whole number
    return true;
  }
  const int shift = -exponent2;
  // Below 2^90, so past 91 bits of shift the value is under a half unit.
  if (shift > 100) {
    units = 0;
    return true;
  }
  const Unsigned128 half = static_cast<Unsigned128>(1) << (shift - 1);
  units = static_cast<std::uint64_t>((scaled + half) >> shift);
  return true;
}

class TextBuilder {
 public:
  void add(char c) {
    if (text_.length < text_.chars.size()) text_.chars[text_.length++] = c;
  }
  void add(std::string_view s) {
    for (char c : s) {
      add(c);
    }
  }
  // Exactly `width` digits of `value`, with leading zeros.
  void addDigits(std::uint64_t value, int width) {
    std::array<char, 20> digits{};
    for (int i = width - 1; i >= 0; --i) {
      digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    add(std::string_view(digits.data(), static_cast<std::size_t>(width)));
  }
  void addNumber(std::uint64_t value) {
    int width = 1;
    for (std::uint64_t rest = value / 10; rest != 0; rest /= 10) {
      ++width;
    }
    addDigits(value, width);
  }
  NumberText text() const { return text_; }

 private:
  NumberText text_;
};

constexpr std::uint64_t kTenPower10 = 10000000000ULL;
constexpr std::uint64_t kTenPower11 = 100000000000ULL;

// The longest screen form: sign, 51 digits, point and 11 decimals fill the 64 characters.
constexpr int kMaxScreenLength = 64;

// Overflowed arithmetic cannot reach the text forms in this system; these keep a slip visible
// without breaking a line layout.
NumberText notFiniteText(Real value, bool padToFileWidth) {
  TextBuilder out;
  const std::string_view word = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
  if (padToFileWidth) {
    for (std::size_t i = word.size(); i < 17; ++i) {
      out.add(' ');
    }
  }
  out.add(word);
  return out.text();
}

bool isBlank(char c) {
  return c == ' ';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Moves `i` past a run of decimal digits and returns how many there were.
std::size_t skipDigits(std::string_view text, std::size_t& i) {
  const std::size_t from = i;
  while (i < text.size() && isDigit(text[i])) {
    ++i;
  }
  return i - from;
}

void skipBlanks(std::string_view text, std::size_t& i) {
  while (i < text.size() && isBlank(text[i])) {
    ++i;
  }
}

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

NumberText realFileForm(Real value) {
  if (!std::isfinite(value)) return notFiniteText(value, true);
  TextBuilder out;
  // A negative zero is no negative value and gets the blank.
  out.add(value < 0 ? '-' : ' ');
  std::uint64_t significand = 0;
  int exponent = 0;
  if (value != 0) {
    ExactDecimal exact;
    expandExactly(std::fabs(value), exact);
    exponent = exact.topPlace();
    significand = roundHalfUpAt(exact, exponent - 10);
    if (significand == kTenPower11) {  // 9.99999999999…5 carried into the next power of ten
      significand = kTenPower10;
      ++exponent;
    }
  }
  out.addDigits(significand / kTenPower10, 1);
  out.add('.');
  out.addDigits(significand % kTenPower10, 10);
  out.add('E');
  out.add(exponent < 0 ? '-' : '+');
  // Doubles reach exponents of -324 and 308; those beyond two digits get a third one.
  const int exponentDigits = std::abs(exponent);
  out.addDigits(static_cast<std::uint64_t>(exponentDigits), exponentDigits > 99 ? 3 : 2);
  return out.text();
}

bool hasFileFormShape(std::string_view text) {
  constexpr std::string_view kShape = "sd.ddddddddddEsdd";  // s: sign, d: digit
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = text[i];
    const bool fits = kShape[i] == 'd'   ? c >= '0' && c <= '9'
                      : kShape[i] == 's' ? (i == 0 ? c == ' ' || c == '-' : c == '+' || c == '-')
                                         : c == kShape[i];
    if (!fits) return false;
  }
  return true;
}

NumberText realScreenForm(Real value, int decimals) {
  if (!std::isfinite(value)) return notFiniteText(value, false);
  decimals = std::clamp(decimals, 0, 11);
  std::uint64_t units = 0;  // the shown value in units of 10^place
  int place = -decimals;
  if (value != 0 && !roundAtLastDecimal(std::fabs(value), decimals, units)) {
    ExactDecimal exact;
    expandExactly(std::fabs(value), exact);
    // Round at the last decimal shown or at the eleventh significant digit, whichever comes
    // first; the places below it show as 0.
    place = std::max(-decimals, exact.topPlace() - 10);
    units = roundHalfUpAt(exact, place);
  }
  // The magnitude is rounded, so -2.5 shows as -3, and a value that rounds to 0 has no sign.
  const bool negative = value < 0 && units != 0;

  std::array<char, 20> digits{};  // the digits of `units`, least significant first
  int digitCount = 0;
  for (std::uint64_t rest = units; rest != 0; rest /= 10) {
    digits[static_cast<std::size_t>(digitCount++)] = static_cast<char>('0' + rest % 10);
  }
  const int highestPlace = std::max(0, digitCount - 1 + place);
  const int length = (negative ? 1 : 0) + highestPlace + 1 + (decimals > 0 ? decimals + 1 : 0);
  if (length > kMaxScreenLength) {
    // Beyond about 1e51 the fixed form does not fit; such values cannot come from the
    // system's own ranges, so they show in the file form without its leading blank.
    NumberText fileForm = realFileForm(value);
    TextBuilder out;
    out.add(fileForm.view().substr(value < 0 ? 0 : 1));
    return out.text();
  }

  TextBuilder out;
  if (negative) out.add('-');
  for (int p = highestPlace; p >= -decimals; --p) {
    if (p == -1) out.add('.');
    const int index = p - place;
    out.add(index >= 0 && index < digitCount ? digits[static_cast<std::size_t>(index)] : '0');
  }
  return out.text();
}

NumberText integerText(std::int64_t value) {
  TextBuilder out;
  // Work on the unsigned magnitude so that the most negative value has one too.
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    out.add('-');
    magnitude = ~magnitude + 1;
  }
  out.addNumber(magnitude);
  return out.text();
}

// Accepted: blanks, then an optional sign, digits with an optional point and fraction (".5"
// and "5." are numbers, as a user would expect), and an optional exponent "e" or "E" with an
// optional sign and at least one digit, up to the end of the text. Only the blank counts as
// a blank. A value beyond the double range reads as 0, like any text that is no number.
Real readReal(std::string_view text) {
  std::size_t i = 0;
  skipBlanks(text, i);
  std::size_t start = i;  // where the conversion below begins; it takes a minus, no plus
  if (i < text.size() && text[i] == '+') {
    start = ++i;
  } else if (i < text.size() && text[i] == '-') {
    ++i;
  }
  std::size_t mantissaDigits = skipDigits(text, i);
  if (i < text.size() && text[i] == '.') mantissaDigits += skipDigits(text, ++i);
  if (mantissaDigits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (skipDigits(text, i) == 0) return 0;
  }
  if (i != text.size()) return 0;

  Real value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] =
      std::from_chars(text.data() + start, end, value, std::chars_format::general);
  if (error != std::errc{} || stop != end || !std::isfinite(value)) return 0;
  return value;
}

// Accepted: blanks, then either an optional sign and decimal digits, or "$" and hexadecimal
// digits of either case (no sign before the "$"), up to the end of the text; the value must
// lie in the signed 32-bit range.
WholeReading readWhole(std::string_view text) {
  std::size_t i = 0;
  skipBlanks(text, i);
  // The magnitude of the most negative value; a magnitude is held at one above it, which is
  // out of range whatever the sign.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  bool negative = false;
  std::size_t digitCount = 0;
  if (i < text.size() && text[i] == '$') {
    for (++i; i < text.size() && hexDigitValue(text[i]) >= 0; ++i, ++digitCount) {
      magnitude = std::min(magnitude * 16 + hexDigitValue(text[i]), kLimit + 1);
    }
  } else {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && isDigit(text[i]); ++i, ++digitCount) {
      magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit + 1);
    }
  }
  if (digitCount == 0 || i != text.size()) return {};
  if (magnitude > (negative ? kLimit : kLimit - 1)) return {};
  return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), true};
}

// The value goes through a text with four decimals whose whole part is read back as a
// signed 16-bit number: that is the value truncated toward zero. A whole part outside
// -32768..32767 fails the read-back, and a failed read-back gives 0.
std::int16_t realToPixel(Real value) {
  if (!std::isfinite(value)) return 0;
  const Real whole = std::trunc(value);
  if (whole < -32768.0 || whole > 32767.0) return 0;
  return static_cast<std::int16_t>(whole);
}

}  // namespace platform
