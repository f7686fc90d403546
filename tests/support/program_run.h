// Running the real program headless from tests, in a folder of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The whole content of a file (empty when it does not exist).
std::string readFile(const std::filesystem::path& path);
// The lines of `bytes`, without their line ends.
std::vector<std::string> linesOf(const std::string& bytes);
// The fields of a line of the recording (no quoted fields there).
std::vector<std::string> csvFields(const std::string& line);

// A fresh, empty folder under the temporary directory, named after `tag` and the process,
// removed again at the end of its scope.
class TempFolder {
 public:
  explicit TempFolder(std::string_view tag);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ProgramResult {
  bool exited = false;  // ended by exit, not by a signal
  int status = -1;      // its exit status
  std::string errors;   // what it wrote on standard error
};

// Runs `orvenka --display headless --script SCRIPT ARGUMENTS` in `folder`, standard output
// and error going to stdout.log and stderr.log there. `shellPrefix` stands before the command
// in the shell (such as "ulimit -f 4 && ").
ProgramResult runProgram(const std::filesystem::path& folder, const std::string& script,
                         const std::string& arguments, const std::string& shellPrefix = "");
// Runs `orvenka ARGUMENTS` in `folder` the same way, without a display of its own choosing.
ProgramResult runCommand(const std::filesystem::path& folder, const std::string& arguments,
                         const std::string& shellPrefix = "");

// The colour indices of an indexed PNG of the snapshots, row by row; empty when it does not
// read.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
};
Picture readIndexedPng(const std::filesystem::path& path);

}  // namespace testing_support
