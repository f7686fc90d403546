// The viewer's one table of keys: every key reaches its row's action, no key stands in two
// rows, the key line fits the 80 columns of the picture, and the README's table and the manual
// page's section list every row and mouse action as the table has them.
#include "app/view/view_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/view/view_drawing.h"
#include "support/program_run.h"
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
  // The key line and the help panel's rows fit the 66 columns that braille cells give the
  // picture at 80 x 25.
  EXPECT_LE(app::view::keyLine().size(), 66u) << app::view::keyLine();
  for (const auto& c : viewCommands())
    EXPECT_LE(11 + c.does.size(), 64u) << c.keys;
  for (const auto& p : viewPointerActions())
    EXPECT_LE(20 + p.does.size(), 64u) << p.what;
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

namespace {

// From 10:00 on 1 January 2000, a sample a minute for 30 hours in two runs: read from its CSV.
struct DayAndABit {
  testing_support::TempFolder folder{"view-jump"};
  app::view::ViewData d;
  DayAndABit() {
    std::string text = testing_support::recordingHeader();
    for (int i = 0; i < 1800; ++i) {
      std::string line = testing_support::recordingLine({testing_support::at2000(60 * i), {1000}},
                                                        i < 900 ? i : i - 900);
      if (i != 0 && i != 900) line.replace(line.find(",1,"), 3, ",0,");
      text += line;
    }
    const std::string path = (folder.path() / "rec.csv").string();
    std::ofstream(path, std::ios::binary) << text;
    std::string error;
    app::view::LoadOptions load;
    load.keepIndex = false;
    EXPECT_TRUE(app::view::loadRecording(path, d.rec, error, load)) << error;
    d.pyramid.build(d.rec);
    d.gapLimit = app::view::gapLimitOf(d.rec);
  }
};

void typeText(const app::view::ViewData& d, app::view::ViewState& v, int columns,
              std::string_view text) {
  for (const char c : text)
    app::view::applyKey(d, v, columns, false, static_cast<std::uint8_t>(c));
}

}  // namespace

// g and a time: the cursor on the sample nearest to it, on the cursor's day or the date given;
// a time that does not read or lies outside the recording is a message and no move.
TEST(ViewJump, TakesATimeOrADateAndATime) {
  const DayAndABit day;
  const app::view::ViewData& d = day.d;
  const int columns = app::view::layoutOf(640, 480).columns();
  const struct {
    const char* typed;
    std::int64_t at;  // seconds after 10:00 on the first day; -1: no move
  } cases[] = {
      {"12:30", 9000},
      {"12:30:31", 9060},  // the nearest sample
      {"02.01.2000 09:00", 23 * 3600},
      {"02.01.2000 09:00:00", 23 * 3600},
      {"07:00", 21 * 3600},  // the first day has none: the next day's
      {"25:00", -1},
      {"03.01.2000 12:00", -1},
      {"31.02.2000 12:00", -1},
      {"12-30", -1},
  };
  for (const auto& c : cases) {
    app::view::ViewState v;
    app::view::showWhole(d, v, columns);
    v.cursor = 0;
    const std::size_t before = app::view::cursorSample(d, v, columns);
    app::view::applyKey(d, v, columns, false, 'g');
    EXPECT_TRUE(v.typing);
    typeText(d, v, columns, c.typed);
    app::view::applyKey(d, v, columns, false, 13);
    EXPECT_FALSE(v.typing);
    const std::size_t at = app::view::cursorSample(d, v, columns);
    if (c.at < 0) {
      EXPECT_EQ(at, before) << c.typed;
      EXPECT_FALSE(v.message.empty()) << c.typed;
    } else {
      EXPECT_EQ(d.rec.times[at], testing_support::at2000(c.at)) << c.typed;
    }
  }
}

// Tab and Shift-Tab: the start of the next run, of this one or the one before.
TEST(ViewJump, TabGoesFromRunToRun) {
  const DayAndABit day;
  const app::view::ViewData& d = day.d;
  const int columns = app::view::layoutOf(640, 480).columns();
  app::view::ViewState v;
  app::view::showWhole(d, v, columns);
  v.cursor = 0;
  app::view::applyKey(d, v, columns, false, '\t');
  EXPECT_EQ(app::view::cursorSample(d, v, columns), 900u);
  app::view::applyKey(d, v, columns, false, '\t');
  EXPECT_EQ(v.message, "kein weiterer Lauf");
  EXPECT_EQ(app::view::cursorSample(d, v, columns), 900u);
  app::view::applyKey(d, v, columns, true, 15);
  EXPECT_EQ(app::view::cursorSample(d, v, columns), 0u);
}

// The pointer on the picture: a click puts the cursor on the column under it (Shift or the
// right button the second cursor), the wheel zooms keeping the time under the pointer, a drag
// moves the view with the pointer.
TEST(ViewPointer, ClickWheelAndDragActOnTheColumnUnderThePointer) {
  const DayAndABit day;
  const app::view::ViewData& d = day.d;
  const app::view::Layout l = app::view::layoutOf(640, 480);
  const int columns = l.columns();
  app::view::ViewState v;
  app::view::showWhole(d, v, columns);
  app::view::PointerDrag drag;
  using Kind = platform::PointerEvent::Kind;
  const auto event = [](Kind kind, int x, bool right = false, bool shift = false) {
    platform::PointerEvent e;
    e.kind = kind;
    e.x = x;
    e.y = 200;
    e.right = right;
    e.shift = shift;
    return e;
  };
  EXPECT_TRUE(app::view::applyPointer(d, v, l, event(Kind::Press, l.left + 100), drag));
  EXPECT_EQ(v.cursor, 100);
  app::view::applyPointer(d, v, l, event(Kind::Release, l.left + 100), drag);
  // Right button, and Shift with the left: the second cursor there, the cursor stays.
  app::view::applyPointer(d, v, l, event(Kind::Press, l.left + 300, true), drag);
  EXPECT_EQ(v.cursor, 100);
  v.cursor = 300;
  EXPECT_EQ(v.second, app::view::cursorSample(d, v, columns));
  v.cursor = 100;
  app::view::applyPointer(d, v, l, event(Kind::Press, l.left + 200, false, true), drag);
  EXPECT_EQ(v.cursor, 100);
  // The wheel over column 400: the time there stays at column 400, the span halves.
  const std::int64_t span = v.span;
  const std::int64_t under = app::view::columnTime(v, columns, 400);
  app::view::applyPointer(d, v, l, event(Kind::WheelUp, l.left + 400), drag);
  EXPECT_EQ(v.span, span / 2);
  EXPECT_LE(std::abs(app::view::columnTime(v, columns, 400) - under), v.span / columns + 1);
  app::view::applyPointer(d, v, l, event(Kind::WheelDown, l.left + 400), drag);
  EXPECT_EQ(v.span, span / 2 * 2);
  // Zoomed in, a drag of 50 pixels to the right shows what lay 50 columns before.
  app::view::applyPointer(d, v, l, event(Kind::WheelUp, l.left + 400), drag);
  app::view::applyPointer(d, v, l, event(Kind::WheelUp, l.left + 400), drag);
  const std::int64_t from = v.from;
  app::view::applyPointer(d, v, l, event(Kind::Press, l.left + 10), drag);
  app::view::applyPointer(d, v, l, event(Kind::Drag, l.left + 60), drag);
  app::view::applyPointer(d, v, l, event(Kind::Release, l.left + 60), drag);
  EXPECT_EQ(v.from, from - v.span * 50 / columns);
  // A drag without a press moves nothing.
  EXPECT_FALSE(app::view::applyPointer(d, v, l, event(Kind::Drag, l.left + 90), drag));
}
