// The program's own diagnostics on standard error, never on the screens the system draws.
#pragma once

#include <string_view>

namespace app {

// Writes MESSAGE as one line on standard error, its control characters and invalid UTF-8
// bytes written as \xNN (platform/escaped_text.h).
void writeMessageLine(std::string_view message);

// Writes "orvenka: MESSAGE" as one such line.
void reportError(std::string_view message);

// Writes "orvenka: PROMPT" and waits until a line end (or the end of the input) is read from
// standard input, when it is a terminal: a warning before a full screen stays readable.
void waitForEnter(std::string_view prompt);

}  // namespace app
