// Headless scripts: commands, keys, durations and errors with their line numbers.
#include "hosts/headless/script.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(s.commands[0].keys, (std::vector<std::uint8_t>{0, 30, 27, 13, 0, 68, 0, 72, '-'}));
  EXPECT_EQ(s.commands[0].line, 3);
  EXPECT_EQ(s.commands[1].keys, (std::vector<std::uint8_t>{'M', 0x84, ' '}));  // blank kept
  EXPECT_EQ(s.commands[2].keys, (std::vector<std::uint8_t>{'1', '2', 13}));
  EXPECT_EQ(s.commands[3].keys, (std::vector<std::uint8_t>{13}));
  EXPECT_EQ(s.commands[4].durationMs, 1500);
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

TEST(Duration, UnitsAndBadTexts) {
  EXPECT_EQ(hosts::parseDuration("250ms"), 250);
  EXPECT_EQ(hosts::parseDuration("1.5s"), 1500);
  EXPECT_EQ(hosts::parseDuration("90s"), 90000);
  EXPECT_EQ(hosts::parseDuration("5m"), 300000);
  EXPECT_EQ(hosts::parseDuration("10h"), 36000000);
  for (const char* bad : {"", "5", "s", "-1s", "1.s", ".5s", "5 s", "5d", "1e3s"}) {
    EXPECT_FALSE(hosts::parseDuration(bad).has_value()) << bad;
  }
  EXPECT_EQ(hosts::parseTimeOfDay("09:05:07.03"), ((9u * 60u + 5u) * 60u + 7u) * 100u + 3u);
  EXPECT_FALSE(hosts::parseTimeOfDay("9:05:07").has_value());
  EXPECT_FALSE(hosts::parseTimeOfDay("12:60:00").has_value());
}

}  // namespace
