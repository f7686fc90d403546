// Reading numbers from typed text against a reference of the test's own: seeded random texts,
// texts in the shape of numbers with slips in them, and the file and screen forms read back.
#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>

#include "platform/number_text.h"

namespace {

using platform::Real;

constexpr int kTexts = 100000;

// The reference: what is a number is said by a regular expression, its value by the C
// library's strtod (in the C locale, so the point is the decimal point) and by plain integer
// arithmetic on the digits. A value that overflows the double, or a whole number outside the
// signed 32-bit range, is no number.
const std::regex kRealPattern(R"(^ *[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)");
const std::regex kWholePattern(R"(^ *([+-]?[0-9]+|\$[0-9A-Fa-f]+)$)");

Real referenceReal(const std::string& text) {
  if (!std::regex_match(text, kRealPattern)) return 0;
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const Real value = strtod_l(text.c_str(), nullptr, c);
  if (std::isinf(value)) return 0;
  return value;
}

platform::WholeReading referenceWhole(const std::string& text) {
  if (!std::regex_match(text, kWholePattern)) return {};
  std::string digits = text.substr(text.find_first_not_of(' '));
  bool negative = false;
  int base = 10;
  if (digits[0] == '$') {
    base = 16;
    digits.erase(0, 1);
  } else if (digits[0] == '+' || digits[0] == '-') {
    negative = digits[0] == '-';
    digits.erase(0, 1);
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // 2^31 has 10 decimal and 8 hexadecimal digits: anything longer is out of range.
  if (digits.size() > (base == 10 ? 10u : 8u)) return {};
  const long long magnitude = std::stoll(digits, nullptr, base);
  const long long value = negative ? -magnitude : magnitude;
  if (value < -2147483648LL || value > 2147483647LL) return {};
  return {static_cast<std::int32_t>(value), true};
}

class Texts {
 public:
  explicit Texts(std::uint64_t seed) : random_(seed) {}

  // A text of characters that numbers are made of, and a few that they are not.
  std::string anyText() {
    static constexpr char kAlphabet[] = "0123456789 +-.eE$aAfFgx,\t";
    std::string s;
    const int length = pick(12);
    for (int i = 0; i < length; ++i)
      s += pick(4) == 0 ? kAlphabet[pick(10)] : kAlphabet[pick(sizeof kAlphabet - 1)];
    return s;
  }

  // A well-formed number of either reading, then now and then one slip: a character put in,
  // left out or changed.
  std::string numberText() {
    std::string s(static_cast<std::size_t>(pick(3) == 0 ? pick(4) : 0), ' ');
    if (pick(6) == 0) {
      s += '$';
      s += digits(1 + pick(10), "0123456789abcdefABCDEF");
    } else {
      if (pick(3) == 0) s += "+-"[pick(2)];
      const int shape = pick(4);
      if (shape != 3) s += digits(1 + pick(shape == 0 ? 12 : 4), "0123456789");
      if (shape != 0) {
        s += '.';
        if (shape != 1 || pick(2) == 0) s += digits(1 + pick(14), "0123456789");
      }
      if (pick(3) == 0) {
        s += "eE"[pick(2)];
        if (pick(2) == 0) s += "+-"[pick(2)];
        // Exponents up to the double's limits and past them.
        s += std::to_string(pick(4) == 0 ? pick(400) : pick(40));
      }
    }
    if (pick(3) == 0) {
      static constexpr char kSlips[] = " +-.eE$0129aF,x";
      const auto at = static_cast<std::size_t>(pick(static_cast<int>(s.size()) + 1));
      switch (pick(3)) {
        case 0:
          s.insert(at, 1, kSlips[pick(sizeof kSlips - 1)]);
          break;
        case 1:
          if (at < s.size()) s.erase(at, 1);
          break;
        default:
          if (at < s.size()) s[at] = kSlips[pick(sizeof kSlips - 1)];
          break;
      }
    }
    return s;
  }

  // A double of the system's magnitudes, either sign.
  Real value() {
    const Real mantissa = std::uniform_real_distribution<Real>(1.0, 10.0)(random_);
    const Real v = mantissa * std::pow(10.0, pick(77) - 38);
    return pick(2) == 0 ? -v : v;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  std::string digits(int n, std::string_view from) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += from[static_cast<std::size_t>(pick(static_cast<int>(from.size())))];
    return s;
  }

  std::mt19937_64 random_;
};

TEST(NumberReadingReference, RandomTextsReadAsTheReferenceReadsThem) {
  Texts texts(88);
  int numbers = 0;
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = i % 2 == 0 ? texts.anyText() : texts.numberText();
    SCOPED_TRACE("\"" + text + "\"");
    const Real expected = referenceReal(text);
    ASSERT_EQ(platform::readReal(text), expected);  // a zero of either sign is 0
    const platform::WholeReading whole = platform::readWhole(text);
    const platform::WholeReading wholeExpected = referenceWhole(text);
    ASSERT_EQ(whole.ok, wholeExpected.ok);
    ASSERT_EQ(whole.value, wholeExpected.value);
    numbers += std::regex_match(text, kRealPattern) ? 1 : 0;
  }
  // Both kinds came up often: numbers and texts that are none.
  EXPECT_GT(numbers, kTexts / 5);
  EXPECT_LT(numbers, kTexts * 4 / 5);
}

// The forms the program writes are numbers to the reading: the file form is read back as the
// value rounded to eleven digits, the screen form as the value it shows.
TEST(NumberReadingReference, TheTextFormsReadBackAsTheReferenceReadsThem) {
  Texts texts(601);
  for (int i = 0; i < kTexts / 10; ++i) {
    const Real value = texts.value();
    const std::string file(platform::realFileForm(value).view());
    const std::string screen(platform::realScreenForm(value, texts.pick(12)).view());
    SCOPED_TRACE(file + " / " + screen);
    ASSERT_EQ(platform::readReal(file), referenceReal(file));
    ASSERT_NE(referenceReal(file), 0);
    ASSERT_EQ(platform::readReal(screen), referenceReal(screen));
    // Eleven significant digits of a double come back within half a unit of the last one.
    EXPECT_LE(std::fabs(platform::readReal(file) - value), std::fabs(value) * 5.0000001e-11);
  }
}

}  // namespace
