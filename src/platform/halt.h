// Ending the program: an exit code, and for runtime errors a German line for standard error.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace platform {

// Carries the end of the program from wherever it happens to the program's exit path, which
// lets the host restore the terminal or close the window before the process exits. The
// system's code never throws or catches it.
struct ProgramHalt {
  int code = 0;
  std::array<char, 512> message{};  // UTF-8, empty for an ordinary end
  std::size_t messageLength = 0;
  std::string_view text() const { return {message.data(), messageLength}; }
};

// Meaning of a DOS error code in German ("Pfad nicht gefunden" for 3).
std::string_view dosErrorMeaning(int code);

// The DOS error code for an errno value of a failed file operation.
int dosErrorFromErrno(int errnoValue);

// The DOS error code for an errno value of a failed write or close of a file: as
// dosErrorFromErrno, except that a device error there is a failed write of the data (101).
int dosWriteErrorFromErrno(int errnoValue);

// The end of a runtime error as runtimeError throws it; `meaning` in place of the code's own
// (UTF-8) when given: "Laufzeitfehler 101: Schreibfehler (der Leser ist fort) (run.csv)".
ProgramHalt runtimeErrorHalt(int code, std::string_view subject, std::string_view meaning = {});

}  // namespace platform

// Ends the program with `code`.
[[noreturn]] void haltProgram(int code);

// Ends the program with a runtime error: exit code `code`, and a line naming the code, its
// meaning and `subject` (the file, or the device) on standard error after the terminal is
// restored. `subject` is CP437.
[[noreturn]] void runtimeError(int code, std::string_view subject);
