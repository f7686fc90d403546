// Parsing headless scripts into commands.
#include "hosts/headless/script.h"

#include "hosts/common/duration.h"
#include "platform/cp437.h"
#include "platform/key_queue.h"

namespace hosts {

namespace {

// Linux file systems take names of up to 255 bytes (NAME_MAX); the longest of the three
// snapshot files adds ".attr" to the name.
constexpr std::size_t kFileNameMax = 255;
constexpr std::string_view kLongestSnapshotExtension = ".attr";
static_assert(kFileNameMax - kLongestSnapshotExtension.size() == 250, "the message says 250");

// Takes off '\r' too, which trimLeft leaves. Both only narrow the view, so the result points into
// the caller's text.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  return s;
}

// Why `name` cannot name the snapshot files NAME.txt, NAME.attr and NAME.png in one folder, or
// nullptr when it can.
const char* snapshotNameFault(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "kein Dateiname";
  for (const char c : name) {
    // Unsigned, because bytes of UTF-8 letters are 0x80 and up: as a signed char they would be
    // negative and count as control characters below 0x20.
    const auto b = static_cast<unsigned char>(c);
    if (b == '/') return "enthält '/'";
    if (b < 0x20 || b == 0x7F) return "enthält ein Steuerzeichen";
  }
  // 250 bytes and the 5 of ".attr" make 255 and pass; 251 make 256 and do not.
  if (name.size() + kLongestSnapshotExtension.size() > kFileNameMax) {
    return "zu lang (höchstens 250 Bytes)";
  }
  return nullptr;
}

}  // namespace

void appendCp437Keys(std::string_view text, std::vector<std::uint8_t>& out) {
  // A 0 would start an extended key in the buffer.
  platform::utf8ToCp437(text, [&](char code) {
    if (code != 0) out.push_back(static_cast<std::uint8_t>(code));
  });
}

bool keyBytesOf(std::string_view name, std::vector<std::uint8_t>& out) {
  struct Named {
    std::string_view name;
    std::uint8_t code;
    bool extended;
  };
  static constexpr Named kNamed[] = {
      {"esc", platform::key::kEsc, false},
      {"enter", platform::key::kEnter, false},
      {"backspace", platform::key::kBackspace, false},
      {"tab", platform::key::kTab, false},
      {"up", platform::scan::kUp, true},
      {"down", platform::scan::kDown, true},
      {"left", platform::scan::kLeft, true},
      {"right", platform::scan::kRight, true},
      {"home", platform::scan::kHome, true},
      {"end", platform::scan::kEnd, true},
      {"pgup", platform::scan::kPageUp, true},
      {"pgdn", platform::scan::kPageDown, true},
      {"del", platform::scan::kDelete, true},
      {"shift-tab", platform::scan::kShiftTab, true},
  };
  for (const Named& n : kNamed) {
    if (name == n.name) {
      if (n.extended) out.push_back(0);
      out.push_back(n.code);
      return true;
    }
  }
  if (name.size() == 5 && name.substr(0, 4) == "alt-" && name[4] >= 'a' && name[4] <= 'z') {
    out.push_back(0);
    out.push_back(platform::scan::altLetter(name[4]));
    return true;
  }
  if ((name.size() == 2 || name.size() == 3) && name[0] == 'f') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 10 || (name.size() == 3 && name[1] == '0')) return false;
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(platform::scan::kF1 + n - 1));
    return true;
  }
  // One printable character, in UTF-8.
  std::size_t pos = 0;
  if (name.empty()) return false;
  const char32_t c = platform::decodeUtf8(name, pos);
  if (pos != name.size() || c < 0x21 || c == 0x7F) return false;
  const int code = platform::unicodeToCp437(c);
  if (code < 0x21) return false;
  out.push_back(static_cast<std::uint8_t>(code));
  return true;
}

// Stops at the first bad line. The commands of the lines before it are then still in `script`, so
// a caller must not run it after false. A text without commands is valid and gives an empty
// script.
bool parseScript(std::string_view text, Script& script, std::string& error) {
  script.commands.clear();
  int lineNo = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    // The last line may lack its '\n'. npos + 1 wraps to 0, so without this case the whole text
    // would come round again without end.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    // Removed here because type and line take their text untrimmed: the '\r' of a CRLF line end
    // would otherwise stay in it.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = trimLeft(raw);
    if (line.empty() || line.front() == '#') continue;
    // Only a blank ends the command word. A tab behind it becomes part of the word, which is then
    // unknown.
    const std::size_t sp = line.find(' ');
    const std::string_view word = line.substr(0, sp);
    // `type` and `line` keep their text as written after the one blank behind the command.
    const std::string_view rest =
        sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
    const std::string_view args = trimLeft(trimRight(rest));
    const auto fail = [&](std::string_view what) {
      error = "Zeile " + std::to_string(lineNo) + ": " + std::string(what);
      return false;
    };
    ScriptCommand cmd;
    cmd.line = lineNo;
    if (word == "key") {
      cmd.kind = ScriptCommand::Kind::Keys;
      if (args.empty()) return fail("key ohne Taste");
      std::string_view names = args;
      while (!names.empty()) {
        const std::size_t b = names.find(' ');
        const std::string_view name = names.substr(0, b);
        // Two blanks in a row give an empty name, which is skipped. "key up  a" thus gives the
        // bytes 0, kUp, 'a'.
        if (!name.empty() && !keyBytesOf(name, cmd.keys)) {
          return fail("unbekannte Taste '" + std::string(name) + "'");
        }
        names = b == std::string_view::npos ? std::string_view{} : names.substr(b + 1);
      }
    } else if (word == "type" || word == "line") {
      cmd.kind = ScriptCommand::Kind::Keys;
      appendCp437Keys(rest, cmd.keys);
      if (word == "line") cmd.keys.push_back(platform::key::kEnter);
      // Also reached when CP437 has none of the text's characters, as those are dropped. An empty
      // line command is valid: it is Enter alone.
      if (word == "type" && cmd.keys.empty()) return fail("type ohne Text");
    } else if (word == "wait") {
      cmd.kind = ScriptCommand::Kind::Wait;
      const auto ms = parseDuration(args);
      if (!ms) return fail("ungültige Dauer '" + std::string(args) + "' (höchstens 8760h)");
      cmd.durationMs = *ms;
    } else if (word == "until") {
      cmd.kind = ScriptCommand::Kind::Until;
      const auto t = parseTimeOfDay(args);
      if (!t) return fail("ungültige Uhrzeit '" + std::string(args) + "'");
      cmd.untilHundredths = *t;
    } else if (word == "snapshot") {
      cmd.kind = ScriptCommand::Kind::Snapshot;
      if (const char* why = snapshotNameFault(args)) {
        return fail("ungültiger Name für snapshot '" + std::string(args) + "': " + why);
      }
      cmd.name = std::string(args);
    } else if (word == "quit") {
      // Parsing goes on behind a quit, so a mistake in a later line still fails the whole script.
      cmd.kind = ScriptCommand::Kind::Quit;
      if (!args.empty()) return fail("quit erwartet nichts dahinter");
    } else {
      return fail("unbekannter Befehl '" + std::string(word) + "'");
    }
    // Reached only by a line without a fault, so a stored command has the fields of its kind
    // filled in.
    script.commands.push_back(std::move(cmd));
  }
  return true;
}

}  // namespace hosts
