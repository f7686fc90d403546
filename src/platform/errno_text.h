// German texts for the errno values the program meets, for messages to the user.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The German meaning of `errnoValue` ("Datei oder Ordner nicht vorhanden"); empty for a value
// the table does not hold.
std::string_view germanErrnoMeaning(int errnoValue);

// The German meaning with the system's own text in parentheses ("Datei oder Ordner nicht
// vorhanden (No such file or directory)"); the system's text alone for a value the table does
// not hold.
std::string errnoText(int errnoValue);

}  // namespace platform
