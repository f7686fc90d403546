// Headless scripts: commands, keys, durations and errors with their line numbers.
#include "hosts/headless/script.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/common/duration.h"

namespace {

using hosts::ScriptCommand;

TEST(Script, ParsesEveryCommand) {
  hosts::Script s;
  std::string error;
  ASSERT_TRUE(
      hosts::parseScript("# comment\n\nkey alt-a esc enter f10 up -\ntype Mä \n"
                         "line 12\nline\nwait 1.5s\nuntil 23:59:00.50\nsnapshot a\nquit\n",
                         s, error))
      << error;
  ASSERT_EQ(s.commands.size(), 8u);
  // A key without a character of its own becomes two bytes, 0 and then its scan code: alt-a is 0,
  // 30 and f10 is 0, 68. Esc, enter and "-" are one byte each.
  EXPECT_EQ(s.commands[0].keys, (std::vector<std::uint8_t>{0, 30, 27, 13, 0, 68, 0, 72, '-'}));
  EXPECT_EQ(s.commands[0].line, 3);
  // The script is UTF-8, but keys are CP437: the two bytes of "ä" become the single byte 0x84.
  EXPECT_EQ(s.commands[1].keys, (std::vector<std::uint8_t>{'M', 0x84, ' '}));  // blank kept
  // "line" types its text and adds Enter (13); without text only the Enter remains.
  EXPECT_EQ(s.commands[2].keys, (std::vector<std::uint8_t>{'1', '2', 13}));
  EXPECT_EQ(s.commands[3].keys, (std::vector<std::uint8_t>{13}));
  EXPECT_EQ(s.commands[4].durationMs, 1500);
  // Hundredths of a second since midnight: 86340 s * 100 + 50 = 8634050.
  EXPECT_EQ(s.commands[5].untilHundredths, ((23u * 60u + 59u) * 60u) * 100u + 50u);
  EXPECT_EQ(s.commands[6].name, "a");
  EXPECT_EQ(s.commands[7].kind, ScriptCommand::Kind::Quit);
}

TEST(Script, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"key alt-a\njump\n", "Zeile 2"}, {"key ctrl-x\n", "Zeile 1"},
      {"\n\nwait 5\n", "Zeile 3"},      {"wait 5x\n", "Zeile 1"},
      {"until 25:00:00\n", "Zeile 1"},  {"snapshot\n", "Zeile 1"},
      {"snapshot ../x\n", "Zeile 1"},   {"key f11\n", "Zeile 1"},
      {"quit now\n", "Zeile 1"},
  };
  for (const Case& c : cases) {
    hosts::Script s;
    std::string error;
    EXPECT_FALSE(hosts::parseScript(c.text, s, error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(Script, SnapshotNamesNoFolderCanHoldAreErrorsOfTheirLine) {
  using namespace std::string_literals;
  const std::string longest(250, 'x');  // NAME.attr is then the longest name Linux takes
  // The s suffix keeps the bytes after "\0"; as a plain C string the first text would end at "a"
  // and be a valid name.
  const std::string bad[] = {
      "snapshot a\0b\n"s,  // would write all three files into one file "a"
      "snapshot a\x1b[31mb\n"s, "snapshot a\tb\n"s, "snapshot a\x7f\n"s,
      "snapshot bilder/a\n"s,   "snapshot ..\n"s,   "snapshot " + longest + "x\n",
  };
  for (const std::string& text : bad) {
    hosts::Script s;
    std::string error;
    EXPECT_FALSE(hosts::parseScript("quit\n" + text, s, error)) << text;
    EXPECT_TRUE(error.starts_with("Zeile 2: ungültiger Name für snapshot")) << error;
  }
  hosts::Script s;
  std::string error;
  ASSERT_TRUE(hosts::parseScript("snapshot " + longest + "\nsnapshot Meßwert-ä.1\n", s, error))
      << error;
  EXPECT_EQ(s.commands[0].name, longest);
  // Unlike typed text, a snapshot name stays in UTF-8.
  EXPECT_EQ(s.commands[1].name, "Meßwert-ä.1");
}

TEST(Script, WaitsOfMoreThanAYearAreErrorsOfTheirLine) {
  hosts::Script s;
  std::string error;
  EXPECT_FALSE(hosts::parseScript("quit\nwait 1000000000000000ms\n", s, error));
  EXPECT_TRUE(error.starts_with("Zeile 2: ungültige Dauer")) << error;
  // Both are exactly 365 days. The limit holds for each wait, not for their sum.
  EXPECT_TRUE(hosts::parseScript("wait 8760h\nwait 525600m\n", s, error)) << error;
}

TEST(Duration, UnitsAndBadTexts) {
  EXPECT_EQ(hosts::parseDuration("250ms"), 250);
  EXPECT_EQ(hosts::parseDuration("1.5s"), 1500);
  EXPECT_EQ(hosts::parseDuration("90s"), 90000);
  EXPECT_EQ(hosts::parseDuration("5m"), 300000);
  EXPECT_EQ(hosts::parseDuration("10h"), 36000000);
  // A year of 365 days is the longest.
  EXPECT_EQ(hosts::parseDuration("8760h"), hosts::kLongestDurationMs);
  EXPECT_EQ(hosts::parseDuration("31536000000ms"), hosts::kLongestDurationMs);
  // The first is one millisecond over the year, the second 3.6 s; the last would not fit a 64-bit
  // integer and must be refused, not wrapped.
  for (const char* tooLong :
       {"31536000001ms", "8760.001h", "1000000000000000ms", "99999999999999999999999h"}) {
    EXPECT_FALSE(hosts::parseDuration(tooLong).has_value()) << tooLong;
  }
  // A unit is required, a point needs digits on both sides, and signs, blanks and exponents are
  // refused.
  for (const char* bad : {"", "5", "s", "-1s", "1.s", ".5s", "5 s", "5d", "1e3s"}) {
    EXPECT_FALSE(hosts::parseDuration(bad).has_value()) << bad;
  }
  EXPECT_EQ(hosts::parseTimeOfDay("09:05:07.03"), ((9u * 60u + 5u) * 60u + 7u) * 100u + 3u);
  EXPECT_FALSE(hosts::parseTimeOfDay("9:05:07").has_value());
  EXPECT_FALSE(hosts::parseTimeOfDay("12:60:00").has_value());
}

}  // namespace
