// The command key table is the master copy: the script names each key, and the manual page's
// KEYS and the README's keys table list its keys and their screen names in its order.
#include "records/command_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/headless/script.h"

namespace {

std::string upperKey(const CommandKey& k) {
  return "Alt-" + std::string(1, static_cast<char>(k.letter - 'a' + 'A'));
}

std::string readSource(const char* path) {
  std::ifstream in(std::string(ORVENKA_SOURCE_DIR) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CommandKeys, TheScriptNamesEveryKeyWithItsCode) {
  for (const CommandKey& k : commandKeys()) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(hosts::keyBytesOf("alt-" + std::string(1, k.letter), bytes)) << k.letter;
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, platform::scan::altLetter(k.letter)}));
    EXPECT_EQ(commandKeyOf(platform::scan::altLetter(k.letter)), &k);
  }
  EXPECT_EQ(commandKeyOf(platform::scan::altLetter('z')), nullptr);
  // The script takes every Alt letter, a command key's or not (the program ignores the others).
  for (char c = 'a'; c <= 'z'; ++c) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(hosts::keyBytesOf("alt-" + std::string(1, c), bytes)) << c;
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, platform::scan::altLetter(c)})) << c;
  }
}

// The manual page's KEYS: ".B Alt\-D" then ".BR Datei :" for each key, in the table's order.
TEST(CommandKeys, TheManualPageListsTheTableInItsOrder) {
  const std::string page = readSource("docs/orvenka.1");
  const std::size_t keys = page.find(".SH KEYS");
  ASSERT_NE(keys, std::string::npos);
  const std::string section = page.substr(keys, page.find(".SH ", keys + 1) - keys);
  std::size_t at = 0;
  for (const CommandKey& k : commandKeys()) {
    std::string tag = ".B Alt\\-" + std::string(1, static_cast<char>(k.letter - 'a' + 'A')) + "\n";
    tag += k.place == KeyPlace::Frame ? "\\(lq" + std::string(k.item) + "\\(rq"
                                      : ".BR " + std::string(k.item) + " :";
    const std::size_t found = section.find(tag, at);
    ASSERT_NE(found, std::string::npos) << tag;
    at = found + tag.size();
  }
}

// The README's keys table: "| Alt-D | Datei |" for each key, in the table's order.
TEST(CommandKeys, TheReadmeListsTheTableInItsOrder) {
  const std::string readme = readSource("README.md");
  std::size_t at = 0;
  for (const CommandKey& k : commandKeys()) {
    const std::string item =
        k.place == KeyPlace::Frame ? "\"" + std::string(k.item) + "\"" : std::string(k.item);
    const std::string row = "| " + upperKey(k) + " | " + item + " |";
    const std::size_t found = readme.find(row, at);
    ASSERT_NE(found, std::string::npos) << row;
    at = found + row.size();
  }
}

}  // namespace
