// The check of a save's file against the running recording and its files, by file identity.
#include "app/recording/save_guard.h"

#include <sys/stat.h>

#include <vector>

#include "platform/file_output.h"

namespace app {

namespace {

struct Protected {
  const void* owner = nullptr;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;  // checked anew at each save when not empty
  std::string why;
};

std::vector<Protected> protectedFiles;  // filled before the run starts
int ownWrites = 0;

const char* guard(const char* path) {
  if (ownWrites > 0) return nullptr;
  struct stat target {};
  if (::stat(path, &target) != 0) return nullptr;  // a new file is nobody's
  for (const Protected& p : protectedFiles) {
    dev_t device = p.device;
    ino_t inode = p.inode;
    if (!p.path.empty()) {
      struct stat now {};
      if (::stat(p.path.c_str(), &now) != 0) continue;
      device = now.st_dev;
      inode = now.st_ino;
    }
    if (device == target.st_dev && inode == target.st_ino) return p.why.c_str();
  }
  return nullptr;
}

void add(Protected p) {
  protectedFiles.push_back(std::move(p));
  platform::setRewriteGuard(&guard);
}

}  // namespace

void protectFromSaves(const void* owner, dev_t device, ino_t inode, const std::string& why) {
  if (device == 0 && inode == 0) return;
  add({owner, device, inode, {}, why});
}

void protectPathFromSaves(const void* owner, const std::string& path, const std::string& why) {
  add({owner, 0, 0, path, why});
}

void unprotect(const void* owner) {
  std::erase_if(protectedFiles, [owner](const Protected& p) { return p.owner == owner; });
  if (protectedFiles.empty()) platform::setRewriteGuard(nullptr);
}

OwnWriteOfProtectedFile::OwnWriteOfProtectedFile() {
  ++ownWrites;
}

OwnWriteOfProtectedFile::~OwnWriteOfProtectedFile() {
  --ownWrites;
}

}  // namespace app
