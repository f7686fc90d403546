// The zero start covers every module that keeps records: the object files of the system's
// libraries say which modules define data of their own (.bss and .data), and each of them must
// have its reset in moduleResets, so a new stateful module cannot be missed silently.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "core/system_reset.h"

namespace {

// Modules (source file names without ".cpp") whose object files in the static library `path`
// define objects in writable data sections, from objdump's symbol table. Read-only data
// (.rodata, .data.rel.ro) is not state.
bool statefulModules(const std::string& path, std::set<std::string>& modules) {
  const std::string command = "objdump -t '" + path + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string module;
  char buffer[1024];
  bool any = false;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    const std::string line(buffer);
    const std::size_t formatAt = line.find(":     file format");
    if (formatAt != std::string::npos) {
      module = line.substr(0, formatAt);
      const std::size_t ext = module.find(".cpp.o");
      if (ext != std::string::npos) module.resize(ext);
      any = true;
      continue;
    }
    // "address flags section<TAB>size name": the section stands right before the tab.
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || line.find(" O ") == std::string::npos) continue;
    const std::size_t sectionStart = line.rfind(' ', tab) + 1;
    const std::string section = line.substr(sectionStart, tab - sectionStart);
    const std::string name = line.substr(line.find_last_of(" \t") + 1);
    const bool writable =
        section == ".bss" || section == ".data" || section.rfind(".bss.", 0) == 0 ||
        (section.rfind(".data.", 0) == 0 && section.rfind(".data.rel.ro", 0) != 0);
    // The compiler's and the sanitizers' own bookkeeping is not the module's.
    const bool bookkeeping = name.rfind("DW.ref.", 0) == 0 ||
                             name.find("asan") != std::string::npos ||
                             name.find("ubsan") != std::string::npos;
    if (writable && !bookkeeping) modules.insert(module);
  }
  return ::pclose(pipe) == 0 && any;
}

std::set<std::string> splitPaths(const std::string& joined) {
  std::set<std::string> paths;
  std::size_t start = 0;
  while (start <= joined.size()) {
    const std::size_t end = joined.find('|', start);
    paths.insert(joined.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return paths;
}

TEST(SystemReset, EveryModuleWithRecordsHasItsResetAndNoOther) {
  std::set<std::string> stateful;
  for (const std::string& library : splitPaths(ORVENKA_SYSTEM_LIBRARIES)) {
    if (!statefulModules(library, stateful)) GTEST_SKIP() << "objdump cannot read " << library;
  }
  std::set<std::string> registered;
  for (const ModuleReset& m : moduleResets()) {
    EXPECT_TRUE(registered.insert(m.module).second) << m.module << " is listed twice";
    EXPECT_NE(m.reset, nullptr) << m.module;
  }
  for (const std::string& module : stateful) {
    EXPECT_TRUE(registered.count(module)) << module << " keeps records but has no reset";
  }
  for (const std::string& module : registered) {
    EXPECT_TRUE(stateful.count(module)) << module << " has a reset but keeps no records";
  }
  // The modules known to keep records today are among them, so the scan itself works.
  for (const char* known : {"settings", "run_state", "main_loop", "converter_exchange",
                            "diagram_frame", "trace_plot", "options_form"}) {
    EXPECT_TRUE(stateful.count(known)) << known;
  }
}

}  // namespace
