// Running the real program headless from tests.
#include "support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testing_support {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

TempFolder::TempFolder(std::string_view tag)
    : path_(fs::temp_directory_path() /
            ("orvenka-" + std::string(tag) + "-" + std::to_string(::getpid()))) {
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

ProgramResult runProgram(const fs::path& folder, const std::string& script,
                         const std::string& arguments, const std::string& shellPrefix) {
  const std::string command = "cd '" + folder.string() + "' && " + shellPrefix + "'" +
                              ORVENKA_BINARY + "' --display headless --script '" + script + "' " +
                              arguments + " >stdout.log 2>stderr.log";
  const int raw = std::system(command.c_str());
  ProgramResult result;
  result.exited = WIFEXITED(raw);
  if (result.exited) result.status = WEXITSTATUS(raw);
  result.errors = readFile(folder / "stderr.log");
  return result;
}

}  // namespace testing_support
