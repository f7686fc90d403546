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
