// Opening a system library on first use, and finding its functions.
#include "hosts/common/system_library.h"

#include <dlfcn.h>

namespace hosts {

namespace {

std::string loaderError(const char* fallback) {
  const char* why = dlerror();
  return why != nullptr ? why : fallback;
}

}  // namespace

bool SystemLibrary::open(std::string& error) {
  if (!tried_) {
    tried_ = true;
    dlerror();
    // Local: its symbols bind only through function(), never to anything loaded later.
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
      failure_ = std::string("Bibliothek ") + soname_ +
                 " nicht geladen: " + loaderError("unbekannter Fehler");
  }
  if (handle_ == nullptr) error = failure_;
  return handle_ != nullptr;
}

void* SystemLibrary::address(const char* symbol, std::string& error) {
  if (handle_ == nullptr && !open(error)) return nullptr;
  dlerror();
  void* found = dlsym(handle_, symbol);
  if (found == nullptr)
    error = std::string("Bibliothek ") + soname_ + " ohne " + symbol + ": " +
            loaderError("nicht vorhanden");
  return found;
}

}  // namespace hosts
