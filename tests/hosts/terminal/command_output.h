// Test support: what a shell command prints on standard output.
#pragma once

#include <cstdio>
#include <string>

namespace terminal_testing {

inline std::string commandOutput(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  ::pclose(p);
  return out;
}

}  // namespace terminal_testing
