// Fuzz target: the headless script parser. Every command it takes is one the host can run,
// and every error names its line and shows safely on a terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "hosts/common/duration.h"
#include "hosts/headless/script.h"
#include "platform/clock_time.h"
#include "platform/escaped_text.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  hosts::Script script;
  std::string error;
  // A refused script ends the run here, so the loop below sees commands from an accepted script
  // alone. The prefix stands for the line number the parser has to give with each complaint.
  if (!hosts::parseScript(text, script, error)) {
    require(error.starts_with("Zeile "), "a script error names its line");
    for (const char c : platform::escapedText(error)) {
      // Where char is signed, a UTF-8 byte of 0x80 or more is negative and would fail the
      // comparison with 0x20; the cast lets it count as printable.
      const auto b = static_cast<unsigned char>(c);
      require(b >= 0x20 && b != 0x7F, "an escaped error holds no control character");
    }
    return 0;
  }
  // Starting at 0 makes the first command's line at least 1, and the strict comparison allows one
  // command per line at most.
  int lastLine = 0;
  for (const hosts::ScriptCommand& cmd : script.commands) {
    require(cmd.line > lastLine, "commands keep the order of their lines");
    lastLine = cmd.line;
    switch (cmd.kind) {
      case hosts::ScriptCommand::Kind::Keys:
        require(!cmd.keys.empty(), "a key command queues keys");
        // Walks the queue as the keyboard codes it: a plain key is one nonzero byte, an extended
        // key a 0 and its scan code. In 0, 30, 13 the 0 is checked against the 30, the increment
        // below steps over the 30, and the loop goes on at 13.
        for (std::size_t i = 0; i < cmd.keys.size(); ++i) {
          if (cmd.keys[i] != 0) continue;
          require(i + 1 < cmd.keys.size() && cmd.keys[i + 1] != 0,
                  "an extended key is 0 and a scan code");
          ++i;
        }
        break;
      case hosts::ScriptCommand::Kind::Wait:
        require(cmd.durationMs >= 0 && cmd.durationMs <= hosts::kLongestDurationMs,
                "a wait lasts at most a year");
        break;
      case hosts::ScriptCommand::Kind::Until:
        // The bound is exclusive: the last moment allowed is one hundredth before midnight.
        require(cmd.untilHundredths < platform::kHundredthsPerDay, "until is a time of day");
        break;
      case hosts::ScriptCommand::Kind::Snapshot:
        // With 250 bytes for the name, the longest suffix of a snapshot, .attr, ends at 255, the
        // usual limit for one file name on Linux.
        require(!cmd.name.empty() && cmd.name.size() <= 250, "a snapshot name fits a folder");
        require(cmd.name != "." && cmd.name != "..", "a snapshot name names a file");
        for (const char c : cmd.name) {
          const auto b = static_cast<unsigned char>(c);
          require(b != '/' && b >= 0x20 && b != 0x7F, "a snapshot name is one plain file name");
        }
        break;
      case hosts::ScriptCommand::Kind::Quit:
        break;
    }
  }
  return 0;
}
