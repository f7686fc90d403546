// The viewer's one table of keys: every key reaches its row's action, no key stands in two
// rows, the key line fits the 80 columns of the picture, and the README's table and the manual
// page's section list every row and mouse action as the table has them.
#include "app/view/view_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/view/view_drawing.h"
#include "support/recording_lines.h"

namespace {

using app::view::viewCommands;
using app::view::viewPointerActions;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string readmeRow(std::string_view keys, std::string_view does) {
  return "| " + std::string(keys) + " | " + std::string(does) + " |\n";
}

// The roff of a document's text: hyphens and the arrows escaped, no backticks.
std::string roffOf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    const auto take = [&](std::string_view utf8, const char* roff) {
      if (rest.substr(0, utf8.size()) != utf8) return false;
      out += roff;
      i += utf8.size() - 1;
      return true;
    };
    if (take("←", "\\(<-") || take("→", "\\(->") || take("↑", "\\(ua") || take("↓", "\\(da") ||
        take("…", "\\&...") || take("-", "\\-") || take("`", ""))
      continue;
    out += text[i];
  }
  return out;
}

std::string manEntry(std::string_view keys, std::string_view does) {
  return ".TP\n.B " + roffOf(keys) + "\n" + roffOf(does) + "\n";
}

TEST(ViewKeyTable, EachKeyHasOneRow) {
  std::set<std::pair<bool, int>> seen;
  for (const auto& c : viewCommands()) {
    for (const auto& k : c.codes) {
      if (k.code == 0) continue;
      EXPECT_TRUE(seen.insert({k.extended, k.code}).second) << c.keys;
    }
    EXPECT_FALSE(c.keys.empty());
    EXPECT_FALSE(c.does.empty());
    EXPECT_FALSE(c.docKeys.empty());
    EXPECT_FALSE(c.docDoes.empty());
  }
  EXPECT_LE(app::view::keyLine().size(), 80u) << app::view::keyLine();
}

TEST(ViewKeyTable, TheReadmeAndTheManualPageListEveryRow) {
  const std::string readme = readText(std::string(ORVENKA_SOURCE_DIR) + "/README.md");
  const std::string man = readText(std::string(ORVENKA_SOURCE_DIR) + "/docs/orvenka.1");
  std::string readmeTable = "| key | does |\n|---|---|\n";
  std::string manSection = ".SH \"VIEWER KEYS\"\n";
  for (const auto& c : viewCommands()) {
    readmeTable += readmeRow(c.docKeys, c.docDoes);
    manSection += manEntry(c.docKeys, c.docDoes);
  }
  readmeTable += "\n| mouse | does |\n|---|---|\n";
  manSection += ".PP\nThe mouse, in the window and in a terminal that reports it:\n";
  for (const auto& p : viewPointerActions()) {
    readmeTable += readmeRow(p.docWhat, p.docDoes);
    manSection += manEntry(p.docWhat, p.docDoes);
  }
  EXPECT_NE(readme.find(readmeTable), std::string::npos) << "README.md's table:\n" << readmeTable;
  EXPECT_NE(man.find(manSection), std::string::npos) << "docs/orvenka.1's section:\n" << manSection;
}

}  // namespace
