// The walk through the options form once, built from the form's own table
// (ui_text/option_rows.h): Alt-O, one line for each of its fields, the save question and the
// keep-question; as headless script lines, or as steps for a terminal to type.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui_text/option_rows.h"

namespace testing_support {

// One step of a walk: a key ("alt-o", "n", "j" as the script names them) or a line typed and
// ended with Enter.
struct FormStep {
  bool line = false;
  std::string text;
};

// Alt-O, "n" at the keep-question (change the settings), one line for each field of the form's
// table in its order (the text given for its screen row, an empty line, which keeps the value,
// for the others), the answer to the save question (empty keeps its standing "j"), and "j" at
// the keep-question shown again, which leaves the form. Every line is one that the field takes
// at once; a field that asks again needs a walk written out. A row the form has no field on
// is refused.
inline std::vector<FormStep> formWalk(const std::map<int, std::string>& rows = {},
                                      std::string_view saveAnswer = "") {
  std::vector<FormStep> steps{{false, "alt-o"}, {false, "n"}};
  std::size_t used = 0;
  for (const OptionRow& field : optionRows()) {
    const auto it = rows.find(field.row);
    steps.push_back({true, it == rows.end() ? std::string() : it->second});
    if (it != rows.end()) ++used;
  }
  if (used != rows.size()) throw std::invalid_argument("formWalk: a row without a field");
  steps.push_back({true, std::string(saveAnswer)});
  steps.push_back({false, "j"});
  return steps;
}

// The walk as headless script lines ("key alt-o", "line 3", "line").
inline std::string formScript(const std::map<int, std::string>& rows = {},
                              std::string_view saveAnswer = "") {
  std::string script;
  for (const FormStep& step : formWalk(rows, saveAnswer))
    script +=
        (step.line ? (step.text.empty() ? "line" : "line " + step.text) : "key " + step.text) +
        "\n";
  return script;
}

// The walk typed on a terminal: `key(name)` sends a key by tmux's name ("M-o", "Enter"),
// `text(characters)` types characters as they are.
template <typename Key, typename Text>
void typeFormWalk(const std::vector<FormStep>& steps, Key key, Text text) {
  for (const FormStep& step : steps) {
    if (step.line) {
      if (!step.text.empty()) text(step.text);
      key("Enter");
    } else if (step.text.rfind("alt-", 0) == 0) {
      key("M-" + step.text.substr(4));
    } else {
      text(step.text);
    }
  }
}

// The walk as the bytes a terminal sends: Alt-O as ESC o, Enter as CR.
inline std::string formWalkBytes(const std::vector<FormStep>& steps) {
  std::string bytes;
  for (const FormStep& step : steps) {
    if (step.line) {
      bytes += step.text + "\r";
    } else if (step.text.rfind("alt-", 0) == 0) {
      bytes += "\x1b" + step.text.substr(4);
    } else {
      bytes += step.text;
    }
  }
  return bytes;
}

}  // namespace testing_support
