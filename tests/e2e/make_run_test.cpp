// `make run` in a clone of the sources: the program works in build/run/, so what it writes (the
// options file of a form save, the data file of Alt-P) never shows in the clone's git status.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/form_script.h"
#include "support/program_run.h"
#include "support/tmux_session.h"
#include "ui_text/option_rows.h"

namespace fs = std::filesystem;

namespace {

// What `command` prints on standard output, run by the shell in `folder`; "!" and its status
// when it fails.
[[maybe_unused]] std::string shellOutput(const fs::path& folder, const std::string& command) {
  const fs::path out = folder.parent_path() / "shell.out";
  const std::string line =
      "cd '" + folder.string() + "' && { " + command + "; } >'" + out.string() + "' 2>&1";
  const int status = std::system(line.c_str());
  std::string text = testing_support::readFile(out);
  fs::remove(out);
  return status == 0 ? text : "! " + std::to_string(status) + ": " + text;
}

// Waits, a bounded while, until `file` exists.
[[maybe_unused]] bool appears(const fs::path& file) {
  for (int i = 0; i < 400 && !fs::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return fs::exists(file);
}

}  // namespace

TEST(MakeRun, AFormSaveAndAltPLeaveTheClonesGitStatusAsItWas) {
#if !defined(ORVENKA_HAVE_TERMINAL)
  GTEST_SKIP() << "built without the terminal display: make run has no terminal to run in";
#else
  if (!testing_support::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  if (std::system("command -v git >/dev/null 2>&1 && command -v make >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "git or make is not installed";
  const fs::path source = ORVENKA_SOURCE_DIR;
  if (std::system(
          ("git -C '" + source.string() + "' rev-parse --git-dir >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << source << " is not a git checkout";

  // A clone of the committed sources with this tree's Makefile, whose run is the one tested.
  const testing_support::TempFolder folder("make-run");
  const fs::path clone = folder.path() / "clone";
  ASSERT_EQ(shellOutput(folder.path(),
                        "git clone -q --shared '" + source.string() + "' '" + clone.string() + "'"),
            "");
  fs::copy_file(source / "Makefile", clone / "Makefile", fs::copy_options::overwrite_existing);
  const std::string status = "git status --porcelain --untracked-files=all";
  const std::string before = shellOutput(clone, status);
  ASSERT_EQ(before.find('!'), std::string::npos) << before;

  testing_support::Tmux t;
  t.type("cd '" + clone.string() + "' && make --no-print-directory run RUN_BINARY='" +
         ORVENKA_BINARY + "' ARGS='--converter none'; echo \"EXIT=$?\"");
  t.keys("Enter");
  ASSERT_NE(t.waitFor("Alt-X = ENDE", true).find("Alt-X = ENDE"), std::string::npos) << t.pane();

  // The form: "n" walks every field (Enter keeps each), Enter keeps the save answer "j" and
  // writes the options file, "j" at the keep-question shown again leaves the form.
  t.keys("M-o");
  ASSERT_NE(t.waitFor("Einstellungen beibehalten", true).find("beibehalten"), std::string::npos);
  t.type("n");
  for (std::size_t field = 0; field < optionRows().size(); ++field)
    t.keys("Enter");
  ASSERT_NE(t.waitFor("Optionen jetzt abspeichern", true).find("abspeichern"), std::string::npos)
      << t.pane();
  t.keys("Enter");
  EXPECT_TRUE(appears(clone / "build/run/Orvenka.opt")) << t.pane();
  t.type("j");
  t.keys("M-p");
  EXPECT_TRUE(appears(clone / "build/run/Orvenka.dat")) << t.pane();
  t.keys("M-x");
  const std::string after = t.waitFor("EXIT=", true);
  EXPECT_NE(after.find("EXIT=0"), std::string::npos) << after;

  EXPECT_TRUE(fs::exists(clone / "build/run/Orvenka.opt"));
  EXPECT_TRUE(fs::exists(clone / "build/run/Orvenka.dat"));
  EXPECT_FALSE(fs::exists(clone / "Orvenka.opt"));
  EXPECT_FALSE(fs::exists(clone / "Orvenka.dat"));
  EXPECT_EQ(shellOutput(clone, status), before);
#endif
}
