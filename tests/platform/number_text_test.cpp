// Tests of the number text forms and of reading numbers from typed text.
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::Real;

const Real kInfinity = std::numeric_limits<Real>::infinity();
const Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// ---------------------------------------------------------------------------------------
// Reference forms built independently from glibc's exact decimal conversion: with more
// digits than any double's expansion has (767 at most), printf shows the exact value, and
// the half-up rounding is then done on the decimal string.

// Adds one unit at the last digit of a digit string; returns true when it carried out.
bool incrementDigits(std::string& digits) {
  // Works from the last digit to the left: each trailing 9 turns to 0 and hands the carry on, and
  // the first digit that is not 9 takes it and ends the walk. "1299" becomes "1300" and returns
  // false.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  // Only nines were found, so "999" is now "000". The string keeps its length, and the caller has
  // to put the leading 1 in front.
  return true;
}

// Prints the magnitude with 800 decimals, keeps eleven digits and lets the twelfth alone decide
// the rounding, which is enough because the printed digits are exact. The value must be finite:
// the text of an infinity or a NaN has no exponent part to split at.
std::string referenceFileForm(Real x) {
  std::vector<char> buffer(1000);
  std::snprintf(buffer.data(), buffer.size(), "%.800e", std::fabs(x));
  const std::string text(buffer.data());
  const std::size_t e = text.find('e');
  int exponent = std::atoi(text.c_str() + e + 1);
  // Joins the single digit before the point with the decimals after it, leaving the point out.
  // That gives 801 digits, so index 11 is there for the rounding.
  const std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  std::string kept = digits.substr(0, 11);
  // The increment runs only when the twelfth digit calls for it. For 99999999999.5 the eleven
  // nines turn to zeros and carry out, so the digits become 1 and ten zeros, and the exponent goes
  // from 10 to 11.
  if (digits[11] >= '5' && incrementDigits(kept)) {
    kept = "1" + kept.substr(0, 10);
    ++exponent;
  }
  // The first character is a sign place, blank or minus. A negative zero has its sign bit set, so
  // the test against 0 is what gives it the blank. The exponent is padded to two digits but may
  // take three.
  std::snprintf(buffer.data(), buffer.size(), "%c%c.%sE%c%02d",
                std::signbit(x) && x != 0 ? '-' : ' ', kept[0], kept.substr(1).c_str(),
                exponent < 0 ? '-' : '+', std::abs(exponent));
  return buffer.data();
}

// Cuts the exact digits at the last decimal wanted or at the eleventh significant digit, whichever
// comes first, rounds there and fills up with zeros. It expects decimals of 0 or more. It has no
// fallback to the file form, so it can stand for the screen form only where the fixed-point text
// fits.
std::string referenceScreenForm(Real x, int decimals) {
  std::vector<char> buffer(1500);
  std::snprintf(buffer.data(), buffer.size(), "%.1100f", std::fabs(x));
  const std::string text(buffer.data());
  const std::size_t point = text.find('.');
  std::size_t integerDigits = point;
  const std::string digits = text.substr(0, point) + text.substr(point + 1);
  // The cut is an index into the digits with the point taken out. For 123456789012345.678 with 2
  // decimals it would be 15 + 2 = 17, but the eleven-digit limit lowers it to 11, and the text
  // becomes 123456789010000.00.
  std::size_t cut = integerDigits + static_cast<std::size_t>(decimals);
  const std::size_t firstSignificant = digits.find_first_not_of('0');
  // Leading zeros are not significant, so the eleven digits count from the first other digit. A
  // zero value has none, and adding 11 to npos would wrap round to a small, wrong cut.
  if (firstSignificant != std::string::npos) cut = std::min(cut, firstSignificant + 11);
  std::string kept = digits.substr(0, cut);
  // A carry out of all nines adds a whole digit here, and no digit is dropped as in the file form:
  // 9.9996 with 3 decimals keeps "9999", which becomes "10000" with two whole digits, so 10.000.
  if (digits[cut] >= '5' && incrementDigits(kept)) {
    kept = "1" + kept;
    ++integerDigits;
  }
  kept.resize(integerDigits + static_cast<std::size_t>(decimals), '0');
  std::string whole = kept.substr(0, integerDigits);
  // The limit of size - 1 keeps one digit, so a whole part of "0" stays "0" rather than becoming
  // empty.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  std::string result = whole;
  if (decimals > 0) result += "." + kept.substr(integerDigits);
  // The sign is decided after the rounding: -0.004 with 2 decimals has only zeros left and shows
  // as 0.00.
  if (x < 0 && kept.find_first_not_of('0') != std::string::npos) result = "-" + result;
  return result;
}

// Copies the characters into a string while the temporary that holds the form is still alive.
std::string fileForm(Real x) {
  return std::string(platform::realFileForm(x).view());
}
std::string screenForm(Real x, int decimals) {
  return std::string(platform::realScreenForm(x, decimals).view());
}

// ---------------------------------------------------------------------------------------

TEST(RealFileForm, WorkedValues) {
  struct Case {
    Real value;
    const char* expected;
  };
  // The expected texts include the sign place, so those without a minus begin with a blank. 5e-324
  // stands for the smallest double above zero, whose exact value begins 4.94065645841, hence the
  // digits in its row.
  const Case cases[] = {
      {0.5, " 5.0000000000E-01"},
      {2.5, " 2.5000000000E+00"},
      {1.0, " 1.0000000000E+00"},
      {10.0, " 1.0000000000E+01"},
      {1.45, " 1.4500000000E+00"},
      {2.0, " 2.0000000000E+00"},
      {5.0, " 5.0000000000E+00"},
      {0.1, " 1.0000000000E-01"},
      {2.50244379276637, " 2.5024437928E+00"},
      {0.0, " 0.0000000000E+00"},
      {-0.0, " 0.0000000000E+00"},
      {-2.5, "-2.5000000000E+00"},
      {-0.001, "-1.0000000000E-03"},
      {6000.0, " 6.0000000000E+03"},
      // carries into the next power of ten
      {9.99999999999e5, " 1.0000000000E+06"},
      {-9.99999999999e-5, "-1.0000000000E-04"},
      {99999999999.5, " 1.0000000000E+11"},
      // 1234567890.25 is exact in binary: a true tie at the eleventh digit rounds up
      {1234567890.25, " 1.2345678903E+09"},
      {std::nextafter(1234567890.25, 0.0), " 1.2345678902E+09"},
      {std::nextafter(1234567890.25, 2e9), " 1.2345678903E+09"},
      {1e-38, " 1.0000000000E-38"},
      {3.4e38, " 3.4000000000E+38"},
      // beyond two exponent digits the exponent gets a third
      {1e100, " 1.0000000000E+100"},
      {5e-324, " 4.9406564584E-324"},
      {-1.7976931348623157e308, "-1.7976931349E+308"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(fileForm(c.value), c.expected);
  }
}

TEST(RealFileForm, ShapeOfTheFileFormIsSeventeenCharacters) {
  for (const char* text :
       {" 1.0000000000E+00", "-4.9406564584E-38", " 0.0000000000E+00", " 9.9999999999E+99"}) {
    EXPECT_TRUE(platform::hasFileFormShape(text)) << text;
  }
  // Apart from the wrong lengths, these have seventeen characters with one place wrong: the sign,
  // the point, the E, the exponent's sign or a digit.
  for (const char* text :
       {" 4.9406564584E-324", "1.0000000000E+00", "+1.0000000000E+00", " 1.0000000000e+00",
        " 1,0000000000E+00", " 1.000000000E+000", " 1.0000000000E 00", " 1.00000000x0E+00", ""}) {
    EXPECT_FALSE(platform::hasFileFormShape(text)) << text;
  }
  // The system's range has the shape; the ends of the double range do not.
  for (const double value : {1.0, -2.5e-38, 1e38, 60.99999999999999, 0.0}) {
    EXPECT_TRUE(platform::hasFileFormShape(platform::realFileForm(value).view())) << value;
  }
  // These need three exponent digits, which makes the text eighteen characters long.
  for (const double value : {5e-324, 1e-100, -1.7e308}) {
    EXPECT_FALSE(platform::hasFileFormShape(platform::realFileForm(value).view())) << value;
  }
}

TEST(RealFileForm, NotFiniteValuesGiveAHarmlessText) {
  for (Real value : {kInfinity, -kInfinity, kNaN}) {
    // Only the length and the presence of something other than blanks are fixed here; the wording
    // is left open.
    const std::string text = fileForm(value);
    EXPECT_EQ(text.size(), 17u);
    EXPECT_NE(text.find_first_not_of(' '), std::string::npos);
  }
}

TEST(RealScreenForm, WorkedValues) {
  struct Case {
    Real value;
    int decimals;
    const char* expected;
  };
  // Both limits show in the rows for 2.50244379276637: ten decimals use up the eleven significant
  // digits, so the eleventh decimal is a filled-in 0. Too few decimals are taken as 0 and too many
  // as 11.
  const Case cases[] = {
      {2.50244379276637, 0, "3"},
      {2.50244379276637, 3, "2.502"},
      {2.50244379276637, 10, "2.5024437928"},
      {2.50244379276637, 11, "2.50244379280"},
      {0.5, 3, "0.500"},
      {4.5, 10, "4.5000000000"},
      {5.0, 10, "5.0000000000"},
      {10.0, 1, "10.0"},
      {10.0, 0, "10"},
      {2.0, 1, "2.0"},
      {1.0, 2, "1.00"},
      {1.45, 2, "1.45"},
      {2.0, 0, "2"},
      {0.0, 0, "0"},
      {0.0, 3, "0.000"},
      // half up at the last decimal shown, from the exact binary value
      {0.125, 2, "0.13"},
      {0.625, 2, "0.63"},
      {std::nextafter(0.125, 0.0), 2, "0.12"},
      {2.5, 0, "3"},
      {0.5, 0, "1"},
      {std::nextafter(0.5, 0.0), 0, "0"},
      {0.0005, 3, "0.001"},
      {1.005, 2, "1.00"},  // 1.005 is 1.00499999999999989… in binary
      // negative values round their magnitude, and nothing shows as "-0"
      {-2.5, 0, "-3"},
      {-0.125, 2, "-0.13"},
      {-1.45, 2, "-1.45"},
      {-0.004, 2, "0.00"},
      {-0.4, 0, "0"},
      {-0.0, 0, "0"},
      {-0.0, 2, "0.00"},
      {-551.2, 1, "-551.2"},
      // carries
      {9.9996, 3, "10.000"},
      {999.5, 0, "1000"},
      {0.9999999, 2, "1.00"},
      {-99.96, 1, "-100.0"},
      // digits beyond the eleventh significant one show as 0
      {1e15, 2, "1000000000000000.00"},
      {123456789012345.678, 2, "123456789010000.00"},
      {99999999999.5, 2, "100000000000.00"},
      {1.23456789012345e-5, 11, "0.00001234568"},
      {1e-12, 11, "0.00000000000"},
      {6e-12, 11, "0.00000000001"},
      // decimals outside 0..11
      {2.5, -1, "3"},
      {2.50244379276637, 12, "2.50244379280"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(screenForm(c.value, c.decimals), c.expected);
  }
}

TEST(RealScreenForm, LargestValuesOfTheRangeFit) {
  const std::string text = screenForm(-9.99e37, 11);
  // The text has 51 characters: the minus, 38 whole digits, the point and 11 decimals.
  EXPECT_EQ(text, "-999" + std::string(35, '0') + "." + std::string(11, '0'));
  EXPECT_LE(text.size(), 64u);
}

TEST(RealScreenForm, ValuesTooLongForFixedPointFallBackToTheFileForm) {
  EXPECT_EQ(screenForm(1e60, 2), "1" + std::string(60, '0') + ".00");  // 64 characters, fits
  // One more whole digit would make 65 characters, over the limit of 64. On the screen the file
  // form loses its leading blank, while a minus stays, as the next check shows.
  EXPECT_EQ(screenForm(1e61, 2), "1.0000000000E+61");
  EXPECT_EQ(screenForm(-1e60, 11), "-1.0000000000E+60");
}

TEST(RealScreenForm, NotFiniteValuesGiveAHarmlessText) {
  for (Real value : {kInfinity, -kInfinity, kNaN}) {
    const std::string text = screenForm(value, 11);
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 64u);
  }
}

// ---------------------------------------------------------------------------------------
// Cross-checks against the reference forms on seeded random doubles.

struct Samples {
  // The two lists run in parallel: decimals[i] belongs to values[i]. Add to both together, or the
  // pairs shift.
  std::vector<Real> values;
  std::vector<int> decimals;
};

// Doubles across the system's magnitudes, exact ties at the eleventh significant digit and
// at a last decimal, and the neighbours of each tie.
Samples makeSamples() {
  // The seed is fixed so that a failure can be repeated. The draws share one generator, so a new
  // draw in the middle changes the samples after it.
  std::mt19937_64 random(20240531);
  Samples s;
  auto add = [&](Real value, int decimals) {
    s.values.push_back(value);
    s.decimals.push_back(decimals);
  };
  std::uniform_int_distribution<int> anyDecimals(0, 11);
  std::uniform_int_distribution<int> exponent2(-130, 127);  // about 1e-39 to 3e38
  for (int i = 0; i < 3000; ++i) {
    // The shift leaves 52 random bits, as many as a double's fraction holds, so the mantissa lies
    // from 1 up to but not including 2.
    const Real mantissa = 1.0 + std::ldexp(static_cast<Real>(random() >> 12), -52);
    const Real value = std::ldexp(mantissa, exponent2(random));
    add((random() & 1) ? -value : value, anyDecimals(random));
  }
  // ties of the file form: an odd number of eighths with 9 whole digits ends in 5 at the
  // twelfth significant digit
  std::uniform_int_distribution<std::int64_t> eighths(800000000LL, 7999999999LL);
  for (int i = 0; i < 500; ++i) {
    // Setting the lowest bit makes the count odd. For example, 800000001 eighths are
    // 100000000.125, whose twelve digits end in 5, so the file form must give 1.0000000013E+08.
    const Real tie = static_cast<Real>(eighths(random) | 1) / 8.0;
    // The double just below a tie has to round down, the tie itself and the one above it up. A
    // conversion that rounded to a few more digits first would see all three as ties.
    for (Real value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e10)}) {
      add(value, anyDecimals(random));
    }
  }
  // ties of the screen form: an odd number of 2^-(d+1) has d + 1 decimals, the last one 5
  std::uniform_int_distribution<std::int64_t> small(1, 4000);
  for (int i = 0; i < 500; ++i) {
    const int d = anyDecimals(random);
    // With d = 1 and an odd number of 3 this is 3 / 4 = 0.75, a tie at the first decimal that
    // shows as 0.8.
    const Real tie = std::ldexp(static_cast<Real>(small(random) | 1), -(d + 1));
    for (Real value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e10), -tie}) {
      // The value goes in with its own d, since it is a tie at that decimal and not at another.
      add(value, d);
    }
  }
  // where the rounding moves from the last decimal to the eleventh significant digit: next to
  // 10^(11 - d), and the converter's readings in volts
  for (int d = 0; d <= 11; ++d) {
    // With d = 2 the edge is 1000000000. Just below it, nine whole digits and two decimals are
    // exactly eleven digits; from the edge on, the second decimal is past the eleventh digit and
    // shows as 0.
    const Real edge = std::pow(10.0, 11 - d);
    for (Real value : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e300), edge - 0.5,
                       edge * 0.999999999995}) {
      add(value, d);
    }
  }
  // The step of 7 has no factor in common with 12, so q % 12 runs through all the decimals from 0
  // to 11.
  for (int q = 0; q <= 4095; q += 7)
    add(q * 0.25 / 1023.0 * 5.0, q % 12);
  return s;
}

TEST(RealTextForms, AgreeWithExactDecimalReference) {
  const Samples samples = makeSamples();
  for (std::size_t i = 0; i < samples.values.size(); ++i) {
    const Real value = samples.values[i];
    char trace[64];
    // Seventeen significant digits identify a double, so a failing sample can be typed in again
    // exactly.
    std::snprintf(trace, sizeof trace, "%.17g with %d decimals", value, samples.decimals[i]);
    SCOPED_TRACE(trace);
    ASSERT_EQ(fileForm(value), referenceFileForm(value));
    ASSERT_EQ(screenForm(value, samples.decimals[i]),
              referenceScreenForm(value, samples.decimals[i]));
  }
}

TEST(RealFileForm, AgreesWithReferenceAcrossTheWholeDoubleRange) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 1000; ++i) {
    // Random bits taken as a double spread the exponents over the whole range, very large, very
    // small and subnormal values included. The bytes are copied because reading an integer through
    // a pointer to a double is undefined.
    std::uint64_t bits = random();
    Real value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // Infinities and NaNs have to go before the reference is called, as it would index past the
    // end of their short texts.
    if (!std::isfinite(value)) continue;
    SCOPED_TRACE(referenceFileForm(value));
    ASSERT_EQ(fileForm(value), referenceFileForm(value));
  }
}

// ---------------------------------------------------------------------------------------

TEST(IntegerText, PlainDecimalDigits) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
  // The smallest value has no positive counterpart in 64 bits, so a conversion that simply negated
  // it would overflow.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {760, "760"},
      {-5, "-5"},
      {-32768, "-32768"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::integerText(c.value).view(), c.expected);
  }
}

TEST(ReadReal, TypedTexts) {
  struct Case {
    const char* text;
    Real expected;
  };
  // A text that is no number reads as 0, the same as a typed zero, since this reading has no flag
  // to tell them apart. Blanks are accepted in front but not behind, and the $ form belongs to
  // whole numbers only. A value too large for a double also gives 0, not infinity.
  const Case cases[] = {
      {"$2F8", 0},   {"$2f8", 0},
      {" 12", 12},   {"   -4.5E-1", -0.45},
      {"12 ", 0},    {"abc", 0},
      {"", 0},       {"   ", 0},
      {"-3", -3},    {"1e3", 1000},
      {"1E+2", 100}, {"2.5e-3", 0.0025},
      {"+7", 7},     {"$", 0},
      {"$G1", 0},    {"2147483648", 2147483648.0},
      {"2.7", 2.7},  {"5.0036656891495601", 5.0036656891495601},
      {".5", 0.5},   {"5.", 5},
      {"-.5", -0.5}, {".", 0},
      {"-", 0},      {"+-5", 0},
      {"--5", 0},    {"1e", 0},
      {"1e+", 0},    {"e5", 0},
      {"1,5", 0},    {"1.2.3", 0},
      {"0x10", 0},   {"inf", 0},
      {"nan", 0},    {"\t5", 0},
      {"1e400", 0},  {"-1e400", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The comparison is exact: the text has to give the very double that the compiler makes of the
    // same digits.
    EXPECT_EQ(platform::readReal(c.text), c.expected);
  }
}

TEST(ReadReal, ReadsTheFileFormBack) {
  // These values have no more than eleven significant digits, so the file form loses nothing of
  // them. A value with more digits would come back rounded.
  for (Real value : {1.0, 1.45, -2.5, 0.5, 5.0, 1e-38}) {
    const std::string text = fileForm(value);
    EXPECT_DOUBLE_EQ(platform::readReal(text), value) << text;
  }
}

TEST(ReadWhole, TypedTexts) {
  struct Case {
    const char* text;
    std::int32_t value;
    bool ok;
  };
  // A failed reading has the value 0 and ok false, while "0" has the value 0 and ok true, so ok
  // has to be checked too. $2F8 is 2 * 256 + 15 * 16 + 8 = 760. $80000000 is refused, not wrapped
  // to a negative number, and hexadecimal takes no sign on either side of the $.
  const Case cases[] = {
      {"$2F8", 760, true},       {"$2f8", 760, true},
      {" $3F8", 1016, true},     {"$0002e8", 744, true},
      {" 12", 12, true},         {"12 ", 0, false},
      {"abc", 0, false},         {"", 0, false},
      {" ", 0, false},           {"-3", -3, true},
      {"+7", 7, true},           {"0", 0, true},
      {"1e3", 0, false},         {"2.5", 0, false},
      {"$", 0, false},           {"$G1", 0, false},
      {"$2F8 ", 0, false},       {"-$10", 0, false},
      {"$-10", 0, false},        {"2147483647", 2147483647, true},
      {"2147483648", 0, false},  {"-2147483648", std::numeric_limits<std::int32_t>::min(), true},
      {"-2147483649", 0, false}, {"$7FFFFFFF", 2147483647, true},
      {"$80000000", 0, false},   {"99999999999999999999999999", 0, false},
      {"-", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const platform::WholeReading reading = platform::readWhole(c.text);
    EXPECT_EQ(reading.value, c.value);
    EXPECT_EQ(reading.ok, c.ok);
  }
}

TEST(RealToPixel, TruncatesTowardZeroWithinSixteenBits) {
  struct Case {
    Real value;
    std::int16_t expected;
  };
  // The fraction is dropped, not rounded down, so -551.2 gives -551 and -0.9 gives 0. The range
  // applies to the truncated number: 32767.9 still gives 32767, while 32768.0 gives 0 and is not
  // held at the limit.
  const Case cases[] = {
      {99.7437, 99},
      {450.0 - 350.2566, 99},
      {450.0 - 70.0 * 5.00366568914956, 99},
      {-0.9, 0},
      {0.9, 0},
      {-551.2, -551},
      {0.0, 0},
      {32767.9, 32767},
      {-32768.9, -32768},
      // outside the 16-bit range the read-back fails, which gives 0
      {40000.0, 0},
      {32768.0, 0},
      {-32769.0, 0},
      {1e30, 0},
      {kInfinity, 0},
      {kNaN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(platform::realToPixel(c.value), c.expected);
  }
}

}  // namespace
