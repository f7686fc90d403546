// Fuzz target: typed UTF-8 to code page 437 and back, and the escaping of outside text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/cp437.h"
#include "platform/escaped_text.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string cp437;
  platform::utf8ToCp437(
      text, [&](char c) { cp437 += c; }, platform::MissingInCp437::Question);
  require(cp437.size() <= size, "never more CP437 codes than UTF-8 bytes");
  // Back to UTF-8 and again to CP437: the same codes (0 shows as a blank, so it is left out).
  std::string codes;
  for (const char c : cp437) {
    if (c != 0) codes += c;
  }
  char utf8[4 * 4096];
  const std::size_t length = platform::appendCp437AsUtf8(codes, utf8, 0);
  std::string again;
  platform::utf8ToCp437(std::string_view(utf8, length), [&](char c) { again += c; });
  require(std::string_view(codes).substr(0, again.size()) == again,
          "CP437 codes come back from their UTF-8");
  if (codes.size() <= 4096) require(again == codes, "every CP437 code has its character");
  // Escaped, the text is valid UTF-8 without a control character.
  const std::string shown = platform::escapedText(text);
  for (std::size_t pos = 0; pos < shown.size();) {
    const std::size_t n = platform::validUtf8Length(std::string_view(shown).substr(pos));
    require(n > 0, "escaped text is valid UTF-8");
    const auto lead = static_cast<unsigned char>(shown[pos]);
    require(!(n == 1 && (lead < 0x20 || lead == 0x7F)), "escaped text has no C0 control");
    require(!(n == 2 && lead == 0xC2 && static_cast<unsigned char>(shown[pos + 1]) < 0xA0),
            "escaped text has no C1 control");
    pos += n;
  }
  return 0;
}
