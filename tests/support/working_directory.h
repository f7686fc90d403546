// Test fixture: the system at zero start with a fresh temporary folder as the current directory.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/machine_fixture.h"
#include "support/program_run.h"

namespace testing_support {

// The files the system writes land in a folder of their own, removed afterwards; the current
// directory is the one the test started in again when it ends.
class WorkingDirectoryTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    previous_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "orvenka-" + std::string(info->test_suite_name()) + "-" + info->name() +
                       "-" + std::to_string(::getpid());
    for (char& c : leaf) {
      if (c == '/') c = '_';
    }
    folder_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
    MachineTest::TearDown();
  }

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

}  // namespace testing_support
