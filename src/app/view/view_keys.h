// The viewer's keys and mouse actions: one table, from which the dispatch, the help panel, the
// key line, the README's table and the manual page's section come (tests/app/view checks the
// two documents against it).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/view/view_state.h"
#include "platform/host.h"

namespace app::view {

enum class KeyResult { Ignored, Moved, Export, ExportRange, Quit };

enum class ViewAction : std::uint8_t {
  PanBack,
  PanOn,
  ColumnBack,  // the window's drag: a pixel column
  ColumnOn,
  PageBack,
  PageOn,
  ZoomIn,
  ZoomOut,
  CursorBack,
  CursorOn,
  SetSecond,
  ClearSecond,
  Start,
  End,
  NextExcursion,
  PreviousExcursion,
  NextRun,
  PreviousRun,
  JumpToTime,
  YZoomIn,
  YZoomOut,
  YAutoscale,
  YSettings,
  Statistics,
  Channel,  // 1 ... 8
  Picture,
  ExportRange,
  Help,
  Quit,
};

// A key as the keyboard buffer gives it: `extended` (0 and the scan code) or a character.
struct ViewKeyCode {
  bool extended = false;
  std::uint8_t code = 0;
};

// One row of the table: what it does, its keys, and their names and words for the help panel
// (CP437, German: `keys`, `does`), the key line (`lineKeys` and `lineDoes`, CP437; empty
// `lineKeys`: not in the key line) and the documents (UTF-8, English: `docKeys`, `docDoes`).
struct ViewCommand {
  ViewAction action;
  std::array<ViewKeyCode, 4> codes;  // the unused ones {false, 0}
  std::string_view keys;
  std::string_view does;
  std::string_view lineKeys;
  std::string_view lineDoes;
  std::string_view docKeys;
  std::string_view docDoes;
};

std::span<const ViewCommand> viewCommands();

// The table's command of a key (an extended key's code after its 0), or null.
const ViewCommand* commandOf(bool extended, std::uint8_t code);

// The mouse's actions, for the help panel and the documents.
struct ViewPointerAction {
  std::string_view what;  // CP437, German
  std::string_view does;
  std::string_view docWhat;  // UTF-8, English
  std::string_view docDoes;
};
std::span<const ViewPointerAction> viewPointerActions();

// Applies the key (`extended`: 0 and the scan code `code`; else the character `code`) to `v`
// as the table says. While a time is typed after the jump key, the keys go to it.
KeyResult applyKey(const ViewData& d, ViewState& v, int columns, bool extended, std::uint8_t code);

// The pointer's actions in plot columns (`column` from 0 at the plot's left; outside the plot
// clamped to it) and the Y axis's row fraction: a click puts the cursor there (`second`: the
// second cursor), a notch of the wheel zooms around the pointer's time, a drag of `columns`
// moves the view.
void clickAt(const ViewData& d, ViewState& v, int columns, int column, bool second);
void wheelAt(const ViewData& d, ViewState& v, int columns, int column, bool in);
void dragBy(const ViewData& d, ViewState& v, int columns, int dragged);

// Where a drag with the left button stands (its last pixel column), between its press and its
// release.
struct PointerDrag {
  bool held = false;
  int lastX = 0;
};
// Applies a pointer event (in the pixels of a picture laid out as `layout`) to `v`: true when
// the view changed.
bool applyPointer(const ViewData& d, ViewState& v, const Layout& layout,
                  const platform::PointerEvent& e, PointerDrag& drag);

// Reads a time typed after the jump key: "HH:MM[:SS]" (on the day of the cursor's sample, or
// the next day's at or after the recording's start when that is earlier), or
// "TT.MM.JJJJ HH:MM[:SS]", in the recording's local time; false for anything else.
bool readJumpTime(const ViewData& d, std::int64_t around, std::string_view typed,
                  std::int64_t& out);

}  // namespace app::view
