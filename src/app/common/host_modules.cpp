// Loading the optional hosts' modules: where they are looked for, and the checks before and
// after the dynamic loader maps one.
#include "app/common/host_modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "app/common/read_file.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// The running program's file, from the kernel; empty when /proc is not there.
fs::path programFile() {
  std::error_code failed;
  fs::path self = fs::read_symlink("/proc/self/exe", failed);
  return failed || !self.is_absolute() ? fs::path() : self;
}

// Whether FILE holds a whole ELF object of this machine's class: its header, and the program
// and section header tables it names, lie inside the file. The section headers stand at the
// end of what the linker writes, so a file cut short anywhere fails here, before mmap would
// end the program with SIGBUS. An empty `why` when it is fine.
std::string incompleteElf(const fs::path& file) {
  const int fd = openForReading(file.c_str());
  if (fd < 0) return std::strerror(errno);
  struct stat status {};
  Elf64_Ehdr header{};
  const bool read = ::fstat(fd, &status) == 0 &&
                    ::pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  ::close(fd);
  if (!read || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return "kein ELF-Modul";
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const std::uint64_t programEnd =
      header.e_phoff + std::uint64_t{header.e_phnum} * header.e_phentsize;
  const std::uint64_t sectionEnd =
      header.e_shoff + std::uint64_t{header.e_shnum} * header.e_shentsize;
  if (programEnd > size || sectionEnd > size)
    return "unvollständig (" + std::to_string(size) + " Bytes)";
  return {};
}

// Why FILE may not be loaded for whom it would run as: a module, or its folder, that someone else
// can write or that belongs to neither root nor the user would run another's code with the
// user's rights. An empty `why` when it is fine.
std::string untrustedModule(const fs::path& file) {
  const uid_t user = ::geteuid();
  const auto check = [&](const fs::path& path, const char* what) -> std::string {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};  // the load says why
    if (status.st_uid != 0 && status.st_uid != user)
      return std::string(what) + " gehört weder root noch dem Benutzer";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
      return std::string(what) + " ist für andere beschreibbar";
    return {};
  };
  if (std::string why = check(file, "das Modul"); !why.empty()) return why;
  return check(file.parent_path().empty() ? fs::path(".") : file.parent_path(), "sein Ordner");
}

}  // namespace

std::vector<fs::path> moduleFiles(const char* module, const fs::path& program) {
  if (program.empty() || !program.is_absolute())
    return {fs::path(ORVENKA_INSTALLED_MODULE_DIR) / module};
  const fs::path folder = program.parent_path();
  // ORVENKA_MODULE_DIR: the installed modules' folder relative to the installed program's.
  return {folder / module, folder / ORVENKA_MODULE_DIR / module};
}

void* loadHostEntry(const char* module, const char* symbol, std::string& error) {
  const std::vector<fs::path> files = moduleFiles(module, programFile());
  fs::path file = files.back();
  std::error_code failed;
  for (const fs::path& candidate : files) {
    if (fs::exists(candidate, failed)) {
      file = candidate;
      break;
    }
  }
  const std::string start = std::string("Modul ") + module + " nicht geladen: ";
  if (const std::string why = untrustedModule(file); !why.empty()) {
    error = start + file.string() + ": " + why;
    return nullptr;
  }
  if (const std::string why = incompleteElf(file); !why.empty()) {
    error = start + file.string() + ": " + why;
    return nullptr;
  }
  dlerror();
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = library == nullptr ? nullptr : dlsym(library, symbol);
  if (entry == nullptr) {
    const char* reason = dlerror();
    error = start + (reason != nullptr ? reason : "kein Einsprung " + std::string(symbol));
  }
  return entry;
}

std::string emptyEntryError(const char* module) {
  return std::string("Modul ") + module + " nicht geladen: sein Einsprung lieferte nichts";
}

}  // namespace app
