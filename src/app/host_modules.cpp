// Loading the optional hosts' modules.
#include "app/host_modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace app {

namespace {

// The folder of the running program.
std::filesystem::path programFolder() {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::filesystem::path() : self.parent_path();
}

}  // namespace

void* loadHostEntry(const char* module, const char* symbol, std::string& error) {
  const std::filesystem::path folder = programFolder();
  std::filesystem::path file = folder / module;
  std::error_code failed;
  // ORVENKA_MODULE_DIR: the installed modules' folder relative to the installed program's.
  if (!std::filesystem::exists(file, failed)) file = folder / ORVENKA_MODULE_DIR / module;
  dlerror();
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = library == nullptr ? nullptr : dlsym(library, symbol);
  if (entry == nullptr) {
    const char* reason = dlerror();
    error = std::string("Modul ") + module + " nicht geladen: " +
            (reason != nullptr ? reason : "kein Einsprung " + std::string(symbol));
  }
  return entry;
}

}  // namespace app
