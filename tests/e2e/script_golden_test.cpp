// End-to-end: every headless script under tests/scripts runs the real program, and the
// snapshot files it writes are compared byte for byte with the golden files beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

// A script's first line may name the program's options: "# args: --clock 09:00:00".
std::string argsOf(const fs::path& script) {
  std::ifstream in(script);
  std::string first;
  std::getline(in, first);
  const std::string tag = "# args:";
  // The rest keeps its leading space, which parts it from the quoted folder when the test appends
  // it: "# args: --clock 09:00:00" gives " --clock 09:00:00". An empty script gives no options.
  return first.rfind(tag, 0) == 0 ? first.substr(tag.size()) : std::string();
}

// "# exit: N" on any line names the exit status the script expects (default 0).
int expectedExit(const fs::path& script) {
  std::ifstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    // The 7 skips the tag itself, and atoi passes over the blank after it. The first such line
    // wins.
    if (line.rfind("# exit:", 0) == 0) return std::atoi(line.c_str() + 7);
  }
  return 0;
}

std::vector<fs::path> scripts() {
  std::vector<fs::path> out;
  const fs::path dir = fs::path(ORVENKA_SOURCE_DIR) / "tests" / "scripts";
  // This runs while the tests are being registered, and iterating a missing folder would throw
  // there.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) {
    // Subfolders are not searched, so view/keys.script, which needs a recording, stays out.
    if (e.path().extension() == ".script") out.push_back(e.path());
  }
  // Directory order is unspecified; sorting keeps the order of the tests steady.
  std::sort(out.begin(), out.end());
  return out;
}

class ScriptGolden : public ::testing::TestWithParam<fs::path> {};

TEST_P(ScriptGolden, SnapshotsMatchTheGoldenFiles) {
  const fs::path script = GetParam();
  const std::string name = script.stem().string();
  const fs::path golden = script.parent_path() / "golden" / name;
  const testing_support::TempFolder folder("e2e-" + name);
  const fs::path& out = folder.path();
  const testing_support::ProgramResult run = testing_support::runProgram(
      out, script.string(), "--snapshot-dir '" + out.string() + "'" + argsOf(script));
  ASSERT_TRUE(run.exited) << name;
  EXPECT_EQ(run.status, expectedExit(script)) << run.errors;
  // Every file still in the folder counts as a result, both when updating and when comparing.
  fs::remove(out / "stdout.log");
  if (std::getenv("ORVENKA_UPDATE_GOLDEN")) {
    // Emptied first, so that a snapshot the script no longer takes leaves no stale golden file.
    fs::remove_all(golden);
    fs::create_directories(golden);
    for (const auto& e : fs::directory_iterator(out)) {
      fs::copy_file(e.path(), golden / e.path().filename());
    }
    GTEST_SKIP() << "golden updated: " << golden.string();
  }
  ASSERT_TRUE(fs::exists(golden)) << "no golden files for " << name
                                  << " (run with ORVENKA_UPDATE_GOLDEN=1, then look at them)";
  std::vector<std::string> produced;
  for (const auto& e : fs::directory_iterator(out))
    produced.push_back(e.path().filename());
  std::vector<std::string> expected;
  for (const auto& e : fs::directory_iterator(golden))
    expected.push_back(e.path().filename());
  std::sort(produced.begin(), produced.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(produced, expected);
  for (const std::string& f : expected) {
    // The comparison of the name lists has already reported a missing file.
    if (!fs::exists(out / f)) continue;
    // Comparing inside EXPECT_TRUE keeps the contents of both files out of the failure message.
    EXPECT_TRUE(testing_support::readFile(out / f) == testing_support::readFile(golden / f))
        << name << ": " << f << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptGolden, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<fs::path>& named) {
                           std::string n = named.param.stem().string();
                           // GoogleTest takes only letters, digits and underscores in a name, so
                           // "a-b" becomes "a_b". Names must stay unique after this: "a-b" beside
                           // "a_b" would clash.
                           for (char& c : n) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });
// With no scripts found the suite has no instances, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScriptGolden);

}  // namespace
