// The program's own diagnostics on standard error, never on the screens the system draws.
#pragma once

#include <string_view>

namespace app {

// Writes MESSAGE as one line on standard error, its control characters and invalid UTF-8
// bytes written as \xNN (platform/escaped_text.h).
void writeMessageLine(std::string_view message);

// How much a message weighs, as syslog's priorities: the journal shows and filters by them.
enum class MessagePriority { Error = 3, Warning = 4, Info = 6 };

// Writes "orvenka: MESSAGE" as one such line, an error.
void reportError(std::string_view message);
// The same with its weight: "<4>orvenka: MESSAGE" while priorities are on (see below).
void reportMessage(MessagePriority priority, std::string_view message);

// Whether each line of reportError and reportMessage begins with its syslog priority ("<3>"),
// as the journal reads standard error (the service turns it on where standardErrorIsJournal).
void usePriorityPrefixes(bool on);
// Whether standard error is the journal's stream: JOURNAL_STREAM names its device and inode.
bool standardErrorIsJournal();

// Writes "orvenka: PROMPT" and waits until a line end (or the end of the input) is read from
// standard input, when it is a terminal: a warning before a full screen stays readable.
void waitForEnter(std::string_view prompt);

}  // namespace app
