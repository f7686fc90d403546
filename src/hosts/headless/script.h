// Headless scripts: one command a line (key, type, line, wait, until, snapshot, quit).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hosts {

struct ScriptCommand {
  enum class Kind { Keys, Wait, Until, Snapshot, Quit };
  Kind kind = Kind::Keys;
  int line = 0;                       // line number in the script, from 1
  std::vector<std::uint8_t> keys;     // DOS key bytes for Keys (extended keys as 0, scan code)
  std::int64_t durationMs = 0;        // Wait
  std::uint32_t untilHundredths = 0;  // Until: time of day
  std::string name;                   // Snapshot
};

struct Script {
  std::vector<ScriptCommand> commands;
};

// Parses a whole script. On an error returns false with `error` naming the line.
bool parseScript(std::string_view text, Script& script, std::string& error);

// The DOS key bytes of a key name of the scripts (alt-a … alt-z, esc, enter, backspace, tab,
// f1 … f10, up, down, left, right, home, end, pgup, pgdn, or one printable character); false
// for an unknown name.
bool keyBytesOf(std::string_view name, std::vector<std::uint8_t>& out);

// Appends the CP437 bytes of UTF-8 `text`; characters CP437 lacks are dropped.
void appendCp437Keys(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace hosts
