// Keeps the system's saves (Alt-P, Alt-O) off the running recording and the files beside it.
#pragma once

#include <sys/types.h>

#include <string>

namespace app {

// A save whose file is a protected one (by identity: the same device and inode, under whatever
// name) ends with runtime error 5 and says why after the file's name: "Laufzeitfehler 5:
// Zugriff verweigert (run.csv ist die laufende Aufzeichnung)". `owner` marks the entries to
// drop again; `why` starts with a blank.
// The file open under `device` and `inode` (a recording and its alarm list).
void protectFromSaves(const void* owner, dev_t device, ino_t inode, const std::string& why);
// The file at `path` as it is at each save (the settings beside the recording are replaced
// whole: the name stays, the inode does not).
void protectPathFromSaves(const void* owner, const std::string& path, const std::string& why);
void unprotect(const void* owner);

// Lets the program's own write of a protected file through while it lasts.
class OwnWriteOfProtectedFile {
 public:
  OwnWriteOfProtectedFile();
  ~OwnWriteOfProtectedFile();
  OwnWriteOfProtectedFile(const OwnWriteOfProtectedFile&) = delete;
  OwnWriteOfProtectedFile& operator=(const OwnWriteOfProtectedFile&) = delete;
};

}  // namespace app
