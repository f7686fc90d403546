// Terminal bytes to DOS keys, as a table: escape sequences, 8-bit meta, UTF-8 and the lone Esc.
#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keys = std::vector<int>;

// All keys of `input`; what is left incomplete at the end is reported in `rest`.
Keys decodeAll(std::string_view input, bool final, std::size_t* rest = nullptr) {
  Keys keys;
  std::size_t pos = 0;
  while (pos < input.size()) {
    const hosts::DecodedKey k = hosts::decodeTerminalKey(input.substr(pos), final);
    if (k.kind == hosts::DecodedKey::Kind::Incomplete) break;
    EXPECT_GT(k.consumed, 0u);
    for (std::size_t i = 0; i < k.count; ++i)
      keys.push_back(k.bytes[i]);
    pos += k.consumed;
  }
  if (rest) *rest = input.size() - pos;
  return keys;
}

struct Case {
  const char* what;
  std::string bytes;
  Keys keys;  // DOS key bytes: an extended key is 0 and its scan code
};

TEST(KeyDecoder, ByteSequencesGiveDosKeys) {
  const Case cases[] = {
      {"ESC + letter is Alt-letter",
       "\x1b"
       "d",
       {0, 32}},
      {"ESC + capital letter", "\x1bX", {0, 45}},
      {"Alt-S then Alt-E in one read",
       "\x1bs\x1b"
       "e",
       {0, 31, 0, 18}},
      {"ESC + digit is Alt-digit",
       "\x1b"
       "1\x1b"
       "0",
       {0, 120, 0, 129}},
      {"8-bit meta d", "\xe4", {0, 32}},
      {"8-bit meta X (not a UTF-8 lead)",
       "\xd8"
       "a",
       {0, 45, 'a'}},
      {"lone ESC after the delay", "\x1b", {27}},
      {"ESC ESC is Esc, then whatever follows",
       "\x1b\x1b"
       "d",
       {27, 0, 32}},
      {"ESC O alone is Alt-O", "\x1bO", {0, 24}},
      {"CR is Enter", "\r", {13}},
      {"LF is Enter too", "\n", {13}},
      {"DEL is Backspace", "\x7f", {8}},
      {"BS is Backspace", "\b", {8}},
      {"Tab", "\t", {9}},
      {"Ctrl-A stays 1", "\x01", {1}},
      {"NUL is dropped", std::string("\0", 1), {}},
      {"CSI cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"SS3 cursor keys", "\x1bOA\x1bOD", {0, 72, 0, 75}},
      {"cursor key with a modifier", "\x1b[1;5A", {0, 72}},
      {"Home and End", "\x1b[H\x1b[F\x1b[1~\x1b[4~", {0, 71, 0, 79, 0, 71, 0, 79}},
      {"F1-F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"F1-F5 as CSI n ~",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"Linux console F1 and F5", "\x1b[[A\x1b[[E", {0, 59, 0, 63}},
      {"Delete, PageUp", "\x1b[3~\x1b[5~", {0, 83, 0, 73}},
      {"UTF-8 umlauts", "äöüÄÖÜß", {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1}},
      {"UTF-8 box character", "═", {0xCD}},
      {"a character CP437 lacks is dropped", "€x", {'x'}},
      {"unknown CSI sequence is ignored", "\x1b[99~x", {'x'}},
      {"unknown CSI final is ignored", "\x1b[5ux", {'x'}},
      {"a stray continuation byte is ignored", "\x80y", {'y'}},
      {"an unfinished sequence cut by text", "\x1b[1\x03", {3}},
      {"plain text", "j-5", {'j', '-', '5'}},
      {"a late kitty reply is no key", "\x1b_Gi=31;OK\x1b\\x", {'x'}},
      {"a late refusal of kitty's is none either", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\y", {'y'}},
      {"ESC _ without its end stays Esc and text", "\x1b_G", {27, '_', 'G'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAll(c.bytes, true), c.keys) << c.what;
  }
}

TEST(KeyDecoder, BeginningsWaitForTheRestUntilTheDelayHasPassed) {
  const char* const beginnings[] = {"\x1b",  "\x1b[", "\x1b[1",  "\x1b[1;5",
                                    "\x1bO", "\xc3",  "\xe2\x95"};
  for (const char* b : beginnings) {
    std::size_t rest = 0;
    EXPECT_TRUE(decodeAll(b, false, &rest).empty()) << b;
    EXPECT_EQ(rest, std::string_view(b).size()) << b;
  }
  // Once complete, the same bytes decode without waiting.
  EXPECT_EQ(decodeAll("\xc3\xa4", false), (Keys{0x84}));
  EXPECT_EQ(decodeAll("\x1b[A", false), (Keys{0, 72}));
  // After the delay a lone lead byte is an 8-bit meta key (0xC3 is Alt-C).
  EXPECT_EQ(decodeAll("\xc3", true), (Keys{0, 46}));
}

TEST(KeyDecoder, NoByteSequenceGivesAZeroCharacter) {
  // A 0 that is not the start of an extended key would make the buffer's next byte read as a
  // scan code.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += 17) {
      const char bytes[2] = {static_cast<char>(a), static_cast<char>(b)};
      std::size_t pos = 0;
      const std::string_view in(bytes, 2);
      while (pos < in.size()) {
        const hosts::DecodedKey k = hosts::decodeTerminalKey(in.substr(pos), true);
        ASSERT_NE(k.kind, hosts::DecodedKey::Kind::Incomplete);
        ASSERT_GT(k.consumed, 0u);
        if (k.kind == hosts::DecodedKey::Kind::Key) {
          ASSERT_NE(k.bytes[k.count - 1], 0) << a << " " << b;
        }
        pos += k.consumed;
      }
    }
  }
}

}  // namespace

namespace {

// xterm's SGR mouse reports: the button code, the cell, press or release; a report cut short
// waits for its rest, a broken one is noise, and the keys after it are keys.
TEST(KeyDecoder, SgrMouseReportsArePointers) {
  const struct {
    const char* bytes;
    int code, column, row;
    bool release;
  } cases[] = {
      {"\x1b[<0;7;12M", 0, 7, 12, false},     {"\x1b[<0;7;12m", 0, 7, 12, true},
      {"\x1b[<2;30;1M", 2, 30, 1, false},     {"\x1b[<4;1;1M", 4, 1, 1, false},
      {"\x1b[<32;250;9M", 32, 250, 9, false}, {"\x1b[<64;50;12M", 64, 50, 12, false},
      {"\x1b[<65;50;12M", 65, 50, 12, false},
  };
  for (const auto& c : cases) {
    const hosts::DecodedKey k = hosts::decodeTerminalKey(c.bytes, false);
    ASSERT_EQ(k.kind, hosts::DecodedKey::Kind::Pointer) << c.bytes + 1;
    EXPECT_EQ(k.consumed, std::string_view(c.bytes).size());
    EXPECT_EQ(k.pointer.code, c.code);
    EXPECT_EQ(k.pointer.column, c.column);
    EXPECT_EQ(k.pointer.row, c.row);
    EXPECT_EQ(k.pointer.release, c.release);
  }
  EXPECT_EQ(hosts::decodeTerminalKey("\x1b[<0;7", false).kind, hosts::DecodedKey::Kind::Incomplete);
  EXPECT_EQ(hosts::decodeTerminalKey("\x1b[<0;7", true).kind, hosts::DecodedKey::Kind::Ignored);
  EXPECT_EQ(hosts::decodeTerminalKey("\x1b[<0;7;x", false).kind, hosts::DecodedKey::Kind::Ignored);
  EXPECT_EQ(decodeAll("\x1b[<0;7;12Mq", false), (Keys{'q'}));
}

}  // namespace
