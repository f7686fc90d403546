// The command keys as one table: each Alt key's letter, the command it gives, the menu it
// belongs to and its names. The dispatch finds a key's command here; the help's key lines, the
// manual page's KEYS list and their tests are built from it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos_keys.h"

// What a command key does (core/key_dispatch.cpp acts on it).
enum class Command : std::uint8_t {
  FileMenu,
  SaveDataFile,
  LoadPlaceholder,
  EndFromMenu,
  OptionsForm,
  StartMenu,
  NewRun,
  ResumeRun,
  StopRun,
  DisplayMenu,
  Diagram,
  Analog,
  Info,
  End,
};

// Where a key stands on the screen, which places it in the help's key lines.
enum class KeyPlace : std::uint8_t {
  MenuHead,  // opens a pull-down menu from the menu bar; begins a line of the help
  MenuItem,  // belongs to the menu of the head before it (in the pull-down or shown with it)
  BarItem,   // a menu bar item without a pull-down; right of the line of the head before it
  Frame,     // in the frame's bottom line; a help line of its own
};

struct CommandKey {
  char letter;  // Alt and this letter
  Command command;
  KeyPlace place;
  std::string_view item;  // its name on the screen (menu bar, pull-down or frame)
  std::string_view help;  // its words in --help's key lines
};

// In the order of the help and the manual page: each menu head, then its items, then the bar
// item beside it. The dispatch's order does not matter: each code is one key's.
inline constexpr CommandKey kCommandKeys[] = {
    {'d', Command::FileMenu, KeyPlace::MenuHead, "Datei", "Datei"},
    {'p', Command::SaveDataFile, KeyPlace::MenuItem, "Speichern", "Speichern"},
    {'l', Command::LoadPlaceholder, KeyPlace::MenuItem, "Laden", "Laden"},
    {'b', Command::EndFromMenu, KeyPlace::MenuItem, "Beenden", "Beenden"},
    {'o', Command::OptionsForm, KeyPlace::BarItem, "Option", "Optionen"},
    {'s', Command::StartMenu, KeyPlace::MenuHead, "Start", "Start"},
    {'e', Command::NewRun, KeyPlace::MenuItem, "Neu", "Neu"},
    {'w', Command::ResumeRun, KeyPlace::MenuItem, "Weiter", "Weiter"},
    {'t', Command::StopRun, KeyPlace::MenuItem, "Stop", "Stop"},
    {'a', Command::DisplayMenu, KeyPlace::MenuHead, "Anzeige", "Anzeige"},
    {'g', Command::Diagram, KeyPlace::MenuItem, "Diagramm", "Diagramm"},
    {'n', Command::Analog, KeyPlace::MenuItem, "Analog", "Analog"},
    {'i', Command::Info, KeyPlace::BarItem, "Info", "Info"},
    {'x', Command::End, KeyPlace::Frame, "Alt-X = ENDE",
     "oder - beendet das Programm; Esc nimmt ein Menü oder eine Seite weg"},
};

inline constexpr std::span<const CommandKey> commandKeys() {
  return kCommandKeys;
}

// The command key whose extended scan code is `code`, or nullptr.
constexpr const CommandKey* commandKeyOf(std::uint8_t code) {
  for (const CommandKey& k : kCommandKeys) {
    if (platform::scan::altLetter(k.letter) == code) return &k;
  }
  return nullptr;
}

namespace command_keys_detail {
constexpr bool eachCodeOnce() {
  for (const CommandKey& k : kCommandKeys) {
    if (platform::scan::altLetter(k.letter) == 0) return false;
    if (commandKeyOf(platform::scan::altLetter(k.letter)) != &k) return false;
  }
  return true;
}
constexpr bool eachCommandOnce() {
  int seen = 0;
  for (const CommandKey& k : kCommandKeys) {
    const int bit = 1 << static_cast<int>(k.command);
    if (seen & bit) return false;
    seen |= bit;
  }
  return seen == (1 << (static_cast<int>(Command::End) + 1)) - 1;
}
}  // namespace command_keys_detail
static_assert(command_keys_detail::eachCodeOnce(), "a command key without a code, or twice");
static_assert(command_keys_detail::eachCommandOnce(), "a command without its key, or with two");
