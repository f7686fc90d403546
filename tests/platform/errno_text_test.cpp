// The German texts of the errno values the program meets.
#include "platform/errno_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(ErrnoText, GermanWithTheSystemsTextInParentheses) {
  struct Case {
    int value;
    const char* german;
  };
  const Case cases[] = {
      {ENOENT, "Datei oder Ordner nicht vorhanden"},
      {EACCES, "keine Berechtigung"},
      {EISDIR, "das ist ein Ordner"},
      {ENOSPC, "kein Platz mehr auf dem Datenträger"},
      {EPIPE, "der Leser hat die Verbindung geschlossen"},
      {ENXIO, "Gerät nicht vorhanden"},
      {EBUSY, "Gerät oder Datei belegt"},
      {ECONNREFUSED, "Verbindung abgelehnt"},
      {ENOTDIR, "ein Teil des Pfads ist kein Ordner"},
      {EROFS, "Dateisystem nur lesbar"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::errnoText(c.value),
              std::string(c.german) + " (" + std::strerror(c.value) + ")")
        << c.value;
  }
  // A value the table lacks keeps the system's text alone.
  EXPECT_EQ(platform::germanErrnoMeaning(EDOM), "");
  EXPECT_EQ(platform::errnoText(EDOM), std::strerror(EDOM));
}

}  // namespace
