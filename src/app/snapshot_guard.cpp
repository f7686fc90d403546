// Snapshot names checked against the run's files before anything is written.
#include "app/snapshot_guard.h"

#include <filesystem>

namespace app {

namespace {

namespace fs = std::filesystem;

// The same file: one that exists under both names (a link included), or one name of a file
// still to be made.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code missing;
  if (fs::equivalent(a, b, missing)) return true;
  std::error_code unknownA;
  std::error_code unknownB;
  // Absolute first: a relative name none of whose parts exist would come back as it is.
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, unknownA), unknownA);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, unknownB), unknownB);
  return !unknownA && !unknownB && pa == pb;
}

}  // namespace

bool snapshotsSpare(const hosts::Script& script, const std::string& folder,
                    const std::vector<std::string>& files, std::string& error) {
  const std::string base = (folder.empty() ? std::string(".") : folder) + "/";
  for (const hosts::ScriptCommand& command : script.commands) {
    if (command.kind != hosts::ScriptCommand::Kind::Snapshot) continue;
    for (const char* suffix : {".txt", ".attr", ".png"}) {
      const std::string snapshot = base + command.name + suffix;
      for (const std::string& file : files) {
        if (file.empty() || !sameFile(snapshot, file)) continue;
        error = "Zeile " + std::to_string(command.line) + ": snapshot " + command.name + ": " +
                snapshot + " ist " + file + ", der Schnappschuss würde es überschreiben";
        return false;
      }
    }
  }
  return true;
}

}  // namespace app
