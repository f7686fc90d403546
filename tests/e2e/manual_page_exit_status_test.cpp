// The manual page's EXIT STATUS against the program: every status the program can end with is
// an item there, with the German meaning its runtime error line shows, and no item names a
// status the program never uses.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(ORVENKA_HAVE_TERMINAL)
#include "hosts/terminal/terminal_host.h"
#endif
#include "platform/halt.h"
#include "support/program_run.h"

namespace {

// The page's text with the roff escapes it uses for German letters and quotes turned into
// UTF-8, so that the program's own texts can be found in it.
std::string plainText(std::string text) {
  static const std::pair<std::string_view, std::string_view> kEscapes[] = {
      {"\\(:a", "ä"}, {"\\(:o", "ö"}, {"\\(:u", "ü"}, {"\\(:A", "Ä"}, {"\\(:O", "Ö"},
      {"\\(:U", "Ü"}, {"\\(ss", "ß"}, {"\\(lq", "“"}, {"\\(rq", "”"}, {"\\-", "-"},
  };
  for (const auto& [escape, letter] : kEscapes) {
    for (std::size_t at = text.find(escape); at != std::string::npos;
         at = text.find(escape, at + letter.size())) {
      text.replace(at, escape.size(), letter);
    }
  }
  return text;
}

// The lines of the page's section `name`, from its .SH line to the next.
std::vector<std::string> sectionLines(const std::string& page, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) {
      inside = line == ".SH " + name || line == ".SH \"" + name + "\"";
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The statuses the items of EXIT STATUS name: the tag after every .TP (".B 3, 4, 5").
std::set<int> statusItems(const std::vector<std::string>& lines) {
  std::set<int> statuses;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP" || lines[i + 1].rfind(".B ", 0) != 0) continue;
    std::istringstream tag(lines[i + 1].substr(3));
    for (std::string number; std::getline(tag, number, ',');) {
      statuses.insert(std::stoi(number));
    }
  }
  return statuses;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines)
    all += line + " ";
  return all;
}

// The status of an end by signal, as the terminal host gives it (the page names it whether
// the terminal is built or not).
int signalStatus(int signalNumber) {
#if defined(ORVENKA_HAVE_TERMINAL)
  return hosts::TerminalHost::signalExitStatus(signalNumber);
#else
  return 128 + signalNumber;
#endif
}

// Every runtime error code a failed file operation, write or terminal write can end with.
std::set<int> runtimeErrorCodes() {
  std::set<int> codes;
  for (int e = 0; e < 256; ++e) {
    codes.insert(platform::dosErrorFromErrno(e));
    codes.insert(platform::dosWriteErrorFromErrno(e));
  }
  codes.insert(101);  // a write that placed fewer bytes than it was given
  codes.insert(160);  // the terminal could not be written
  return codes;
}

class ManualPageExitStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string page =
        testing_support::readFile(std::string(ORVENKA_SOURCE_DIR) + "/docs/orvenka.1");
    ASSERT_FALSE(page.empty());
    lines_ = sectionLines(page, "EXIT STATUS");
    ASSERT_FALSE(lines_.empty()) << "the page has no EXIT STATUS section";
    items_ = statusItems(lines_);
    text_ = plainText(joined(lines_));
  }

  std::vector<std::string> lines_;
  std::set<int> items_;
  std::string text_;
};

TEST_F(ManualPageExitStatus, EveryRuntimeErrorIsAnItemWithItsMeaning) {
  for (int code : runtimeErrorCodes()) {
    EXPECT_TRUE(items_.count(code)) << "no item for runtime error " << code;
    const std::string meaning = "“" + std::string(platform::dosErrorMeaning(code)) + "”";
    EXPECT_NE(text_.find(meaning), std::string::npos)
        << "runtime error " << code << " lacks its meaning " << meaning;
  }
}

TEST_F(ManualPageExitStatus, EveryOtherEndIsAnItem) {
  const int ends[] = {
      0,  // the user's end, a script's end, --help, --version
      2,  // a bad option, script line, file or display
      signalStatus(SIGHUP),
      signalStatus(SIGINT),
      signalStatus(SIGQUIT),
      signalStatus(SIGTERM),
  };
  for (int status : ends)
    EXPECT_TRUE(items_.count(status)) << "no item for status " << status;
}

TEST_F(ManualPageExitStatus, NoItemNamesAStatusTheProgramNeverUses) {
  std::set<int> used = runtimeErrorCodes();
  for (int status : {0, 2})
    used.insert(status);
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    used.insert(signalStatus(s));
  }
  for (int item : items_)
    EXPECT_TRUE(used.count(item)) << "the page names status " << item;
}

}  // namespace
