// The program's exit path: halt with a code, runtime errors with their German message.
#include "platform/halt.h"

#include <cerrno>
#include <cstdio>

#include "platform/cp437.h"

namespace platform {

std::string_view dosErrorMeaning(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Pfad nicht gefunden";
    case 4:
      return "Zu viele offene Dateien";
    case 5:
      return "Zugriff verweigert";
    case 100:
      return "Lesefehler";
    case 101:
      return "Schreibfehler (Datenträger voll)";
    case 103:
      return "Datei nicht geöffnet";
    case 160:
      return "Gerätefehler";
    default:
      return "Ein-/Ausgabefehler";
  }
}

// Folds many errno values into a few DOS codes: a name too long or a link loop counts as path not
// found (3), a read-only file system as access denied (5). Values without a case give 160, which
// dosWriteErrorFromErrno relies on.
int dosErrorFromErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    default:
      return 160;
  }
}

int dosWriteErrorFromErrno(int errnoValue) {
  const int code = dosErrorFromErrno(errnoValue);
  // 160 comes only from the default case, so a write failing with EIO gives 101, while EACCES
  // keeps its 5.
  return code == 160 ? 101 : code;
}

}  // namespace platform

void haltProgram(int code) {
  platform::ProgramHalt halt;
  halt.code = code;
  // The message stays empty here, which marks an ordinary end.
  throw halt;
}

void runtimeError(int code, std::string_view subject) {
  throw platform::runtimeErrorHalt(code, subject);
}

// Code 3 with the subject A.TXT gives "Laufzeitfehler 3: Pfad nicht gefunden (A.TXT)"; an empty
// subject leaves out the brackets, an empty meaning takes the code's own.
platform::ProgramHalt platform::runtimeErrorHalt(int code, std::string_view subject,
                                                 std::string_view meaning) {
  platform::ProgramHalt halt;
  halt.code = code;
  if (meaning.empty()) meaning = platform::dosErrorMeaning(code);
  const int n = std::snprintf(halt.message.data(), halt.message.size(), "Laufzeitfehler %d: %.*s",
                              code, static_cast<int>(meaning.size()), meaning.data());
  std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
  const auto add = [&](std::string_view s) {
    for (char c : s) {
      // Stops one short of the array's end, so a zero byte stays behind the text; characters that
      // do not fit are dropped.
      if (len + 1 < halt.message.size()) halt.message[len++] = c;
    }
  };
  if (!subject.empty()) {
    add(" (");
    len = platform::appendCp437AsUtf8(subject,
                                      std::span(halt.message.data(), halt.message.size() - 1), len);
    add(")");
  }
  halt.messageLength = len;
  return halt;
}
