// Headless script lines that walk the options form once: Alt-O, its fifteen fields, the save
// question and the keep-question.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace testing_support {

// The options form's first field row and its last.
inline constexpr int kFirstFormRow = 5;
inline constexpr int kLastFormRow = 19;

// Alt-O, "n" at the keep-question (change the settings), one line for each field row 5 to 19
// (the text given for its row, an empty line, which keeps the value, for the others), the
// answer to the save question (empty keeps its standing "j"), and "j" at the keep-question
// shown again, which leaves the form. Every line is one that the field takes at once; a field
// that asks again needs a script written out.
inline std::string formScript(const std::map<int, std::string>& rows = {},
                              std::string_view saveAnswer = "") {
  std::string script = "key alt-o\nkey n\n";
  for (int row = kFirstFormRow; row <= kLastFormRow; ++row) {
    const auto it = rows.find(row);
    script += it == rows.end() ? std::string("line\n") : "line " + it->second + "\n";
  }
  script += saveAnswer.empty() ? std::string("line\n") : "line " + std::string(saveAnswer) + "\n";
  return script + "key j\n";
}

}  // namespace testing_support
