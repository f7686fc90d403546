// Text file output: a rewrite of a file still open, and names in CP437.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_output.h"
#include "support/working_directory.h"

namespace {

using FileOutputTest = testing_support::WorkingDirectoryTest;

// The iterator itself holds a descriptor on the directory while it counts, so each result includes
// that one too. It cancels out as long as results are only compared with each other.
std::size_t openDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

TEST_F(FileOutputTest, RewriteOfAnOpenFileClosesItFirst) {
  const std::size_t before = openDescriptors();
  platform::TextFile file;
  rewriteFile(file, "eins.txt");
  writeFileLine(file, "erste");
  // No closeFile comes before this, so one extra descriptor, not two, shows that the rewrite
  // released "eins.txt".
  rewriteFile(file, "zwei.txt");
  EXPECT_EQ(openDescriptors(), before + 1);
  writeFileLine(file, "zweite");
  closeFile(file);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(testing_support::readFile("eins.txt"), "erste\r\n");
  EXPECT_EQ(testing_support::readFile("zwei.txt"), "zweite\r\n");
}

TEST_F(FileOutputTest, CodePageNamesBecomeUtf8Paths) {
  platform::TextFile file;
  // 0x84 is 'ä' and 0xCD is '═' in CP437.
  rewriteFile(file, "M\x84rz\xCD.dat");
  closeFile(file);
  EXPECT_TRUE(std::filesystem::exists("März═.dat"));
}

}  // namespace
