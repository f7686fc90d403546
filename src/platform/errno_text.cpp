// The German table of errno values.
#include "platform/errno_text.h"

#include <cerrno>
#include <cstring>

namespace platform {

// Turns errno values into fixed German phrases and joins them with the system's wording. errnoText
// asks germanErrnoMeaning first and takes an empty result as the sign to use strerror alone. The
// phrases are string literals, so a returned view stays valid for the whole run.
std::string_view germanErrnoMeaning(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return "Datei oder Ordner nicht vorhanden";
    case ENOTDIR:
      return "ein Teil des Pfads ist kein Ordner";
    case EISDIR:
      return "das ist ein Ordner";
    // Both share one phrase; errnoText still tells them apart by the system's text in parentheses.
    case EACCES:
    case EPERM:
      return "keine Berechtigung";
    case EROFS:
      return "Dateisystem nur lesbar";
    case ENOSPC:
      return "kein Platz mehr auf dem Datenträger";
    case EDQUOT:
      return "Kontingent des Datenträgers erschöpft";
    case EFBIG:
      return "Datei zu groß";
    case EPIPE:
      return "der Leser hat die Verbindung geschlossen";
    case ENXIO:
      return "Gerät nicht vorhanden";
    case ENODEV:
      return "kein solches Gerät";
    case EBUSY:
      return "Gerät oder Datei belegt";
    // On Linux EWOULDBLOCK has the same value, so a case of its own would be a duplicate label and
    // not compile.
    case EAGAIN:
      return "vorübergehend nicht verfügbar";
    case ECONNREFUSED:
      return "Verbindung abgelehnt";
    case ECONNRESET:
      return "Verbindung von der Gegenseite zurückgesetzt";
    case ETIMEDOUT:
      return "Zeitüberschreitung";
    case EHOSTUNREACH:
      return "Rechner nicht erreichbar";
    case ENETUNREACH:
      return "Netz nicht erreichbar";
    case EIO:
      return "Ein-/Ausgabefehler des Geräts";
    case ENAMETOOLONG:
      return "Name zu lang";
    case ELOOP:
      return "zu viele symbolische Verweise";
    // The limit of the process and that of the whole system read the same in German.
    case EMFILE:
    case ENFILE:
      return "zu viele offene Dateien";
    case EEXIST:
      return "Datei ist schon vorhanden";
    case ETXTBSY:
      return "Programmdatei in Gebrauch";
    case ENOMEM:
      return "nicht genug Speicher";
    case EINVAL:
      return "ungültiges Argument";
    case ENOTTY:
      return "kein Terminal";
    default:
      // Zero also ends here, as no case names it.
      return {};
  }
}

std::string errnoText(int errnoValue) {
  const std::string_view german = germanErrnoMeaning(errnoValue);
  // Copied at once, because a later strerror call may overwrite the buffer it returned.
  const std::string original = std::strerror(errnoValue);
  if (german.empty()) return original;
  return std::string(german) + " (" + original + ")";
}

}  // namespace platform
