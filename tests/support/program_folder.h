// Test fixture: runs of the real program in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/program_run.h"

namespace testing_support {

class ProgramFolderTest : public ::testing::Test {
 protected:
  // Runs the program headless in the folder on `script` with `args`; returns the exit status,
  // and keeps its standard error in `errors`.
  int run(const std::string& script, const std::string& args) {
    std::ofstream(dir / "run.script") << script;
    return keep(runProgram(dir, "run.script", args), args);
  }
  // Runs `orvenka ARGS` in the folder.
  int command(const std::string& args) { return keep(runCommand(dir, args), args); }

  const TempFolder folder{std::string("run-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  const std::filesystem::path& dir = folder.path();
  std::string errors;

 private:
  int keep(const ProgramResult& result, const std::string& args) {
    EXPECT_TRUE(result.exited) << args;
    errors = result.errors;
    return result.status;
  }
};

}  // namespace testing_support
