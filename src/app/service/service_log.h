// The service's own list beside the recording (run.csv -> run.service.csv): when it started,
// whether it continued the recording after an end it did not see (a crash, a power cut, kill
// -9), and how it ended.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The list's first line.
inline constexpr std::string_view kServiceLogHeader = "Zeit,Ereignis\n";

// The events of the list, as its second column has them.
inline constexpr std::string_view kServiceStarted = "Start";
inline constexpr std::string_view kServiceRestarted = "Neustart";  // after an end it wrote
inline constexpr std::string_view kServiceRestartedAfterAbort = "Neustart nach Abbruch";
inline constexpr std::string_view kServiceEnded = "Ende";  // "Ende (Status N)"

// Appends the start to the list beside `record` (made with its header when new): "Start" for a
// new recording, else "Neustart", or "Neustart nach Abbruch" when the list's last event is no
// end. Returns the event written, empty with `error` when the list cannot be written. Written
// and synced at once: it is written twice a run, never per sample.
std::string_view noteServiceStart(const std::string& record, bool resumed, std::string& error);
// Appends "Ende (Status N)".
void noteServiceEnd(const std::string& record, int status);

}  // namespace app
