// Where the program takes its modules from, and what it does with one that is planted, empty
// or cut short: an absolute folder only, one line and status 2, never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/common/host_modules.h"
#include "support/mqtt_broker.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

struct Loaded {
  const char* module;
  std::string arguments;
};

// The modules of this build whose entry the program calls at start, and a run that loads it.
std::vector<Loaded> loadedAtStart() {
  std::vector<Loaded> cases;
#if defined(ORVENKA_HAVE_SDL2)
  cases.push_back({"orvenka-window.so", "--display window"});
#endif
#if defined(ORVENKA_HAVE_MOSQUITTO)
  cases.push_back({"orvenka-publish.so", "--display headless --publish mqtt://127.0.0.1:" +
                                             std::to_string(testing_support::freeLoopbackPort()) +
                                             "/t"});
#endif
#if defined(ORVENKA_HAVE_CURL)
  cases.push_back(
      {"orvenka-webhook.so", "--display headless --alarm --alarm-webhook http://127.0.0.1:9/x"});
#endif
  return cases;
}

struct ShellRun {
  int status = -1;  // -1: ended by a signal
  std::string err;
};

ShellRun runIn(const fs::path& folder, const std::string& command) {
  const std::string line = "cd '" + folder.string() +
                           "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + command +
                           " </dev/null >stdout.log 2>stderr.log";
  const int raw = std::system(line.c_str());
  ShellRun run;
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.err = testing_support::readFile(folder / "stderr.log");
  return run;
}

TEST(ModuleLoading, EveryPlaceLookedInIsAbsoluteAndWithoutTheProgramOnlyTheFixedFolder) {
  struct Case {
    fs::path program;
    std::vector<fs::path> files;
  };
  const fs::path fixed = fs::path(ORVENKA_INSTALLED_MODULE_DIR) / "m.so";
  const std::vector<Case> cases = {
      {"", {fixed}},
      {"bin/orvenka", {fixed}},
      {"/opt/x/bin/orvenka",
       {"/opt/x/bin/m.so", fs::path("/opt/x/bin") / ORVENKA_MODULE_DIR / "m.so"}},
  };
  for (const Case& c : cases) {
    const std::vector<fs::path> files = app::moduleFiles("m.so", c.program);
    EXPECT_EQ(files, c.files) << c.program;
    for (const fs::path& file : files)
      EXPECT_TRUE(file.is_absolute()) << file;
  }
}

TEST(ModuleLoading, AnEntryGivingNothingOrAModuleCutShortIsOneLineAndStatus2) {
  const std::vector<Loaded> cases = loadedAtStart();
  if (cases.empty()) GTEST_SKIP() << "this build has neither SDL2 nor libmosquitto";
  const testing_support::TempFolder folder("modules-planted");
  fs::copy_file(ORVENKA_BINARY, folder.path() / "orvenka");
  const fs::path built = fs::path(ORVENKA_BINARY).parent_path();
  for (const Loaded& c : cases) {
    const std::string start = std::string("Modul ") + c.module + " nicht geladen: ";
    fs::copy_file(ORVENKA_PLANTED_MODULE, folder.path() / c.module);
    const ShellRun empty = runIn(folder.path(), "./orvenka " + c.arguments);
    EXPECT_EQ(empty.status, 2) << c.module << ": " << empty.err;
    EXPECT_NE(empty.err.find(start + "sein Einsprung lieferte nichts"), std::string::npos)
        << empty.err;
    EXPECT_EQ(empty.err.find('\n'), empty.err.size() - 1) << empty.err;
    // The real module, cut in half: refused before it is mapped (SIGBUS otherwise).
    fs::remove(folder.path() / c.module);
    fs::copy_file(built / c.module, folder.path() / c.module);
    fs::resize_file(folder.path() / c.module, fs::file_size(built / c.module) / 2);
    const ShellRun cut = runIn(folder.path(), "./orvenka " + c.arguments);
    EXPECT_EQ(cut.status, 2) << c.module << ": " << cut.err;
    EXPECT_NE(cut.err.find(start), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("unvollständig"), std::string::npos) << cut.err;
    fs::remove(folder.path() / c.module);
  }
}

// A module beside a copied program that someone else could have written, or that another user
// owns, is refused before it is mapped: its code would run with the user's rights.
TEST(ModuleLoading, AModuleOthersCanWriteOrAnotherUserOwnsIsRefused) {
  const std::vector<Loaded> cases = loadedAtStart();
  if (cases.empty()) GTEST_SKIP() << "this build has neither SDL2 nor libmosquitto";
  const testing_support::TempFolder folder("modules-untrusted");
  const fs::path dir = folder.path() / "bin";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::copy_file(ORVENKA_BINARY, dir / "orvenka");
  const Loaded& c = cases.front();
  const fs::path module = dir / c.module;
  fs::copy_file(ORVENKA_PLANTED_MODULE, module);
  fs::permissions(module, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  const std::string start = std::string("Modul ") + c.module + " nicht geladen: ";
  const auto refused = [&](const std::string& why) {
    const ShellRun run = runIn(dir, "./orvenka " + c.arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(start + module.string() + ": " + why), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("sein Einsprung"), std::string::npos) << "it was loaded: " << run.err;
  };
  // As planted, it loads (and its entry gives nothing).
  EXPECT_NE(runIn(dir, "./orvenka " + c.arguments).err.find("sein Einsprung lieferte nichts"),
            std::string::npos);
  fs::permissions(module, fs::perms::others_write, fs::perm_options::add);
  refused("das Modul ist für andere beschreibbar");
  fs::permissions(module, fs::perms::others_write, fs::perm_options::remove);
  fs::permissions(dir, fs::perms::group_write, fs::perm_options::add);
  refused("sein Ordner ist für andere beschreibbar");
  fs::permissions(dir, fs::perms::group_write, fs::perm_options::remove);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(module.c_str(), 65534, 65534), 0);
    refused("das Modul gehört weder root noch dem Benutzer");
  }
}

TEST(ModuleLoading, WithoutProcNoModuleIsTakenFromTheWorkingFolder) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs /proc";
#else
  const std::vector<Loaded> cases = loadedAtStart();
  if (cases.empty()) GTEST_SKIP() << "this build has neither SDL2 nor libmosquitto";
  if (std::system("unshare -rm sh -c 'mount -t tmpfs none /proc' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no user namespace here (unshare -rm) to run without /proc";
  const testing_support::TempFolder folder("modules-cwd");
  const fs::path work = folder.path() / "work";
  fs::create_directories(work);
  fs::copy_file(ORVENKA_BINARY, folder.path() / "orvenka");
  for (const Loaded& c : cases) {
    if (fs::exists(fs::path(ORVENKA_INSTALLED_MODULE_DIR) / c.module))
      GTEST_SKIP() << "a module is installed in " << ORVENKA_INSTALLED_MODULE_DIR;
    // Everywhere a relative path would reach from the working folder.
    for (const fs::path& place : {work, work / ORVENKA_MODULE_DIR, work / "lib" / "orvenka"}) {
      fs::create_directories(place);
      fs::copy_file(ORVENKA_PLANTED_MODULE, place / c.module, fs::copy_options::overwrite_existing);
    }
    const ShellRun run =
        runIn(work, "unshare -rm sh -c 'mount -t tmpfs none /proc && exec ../orvenka " +
                        c.arguments + "'");
    EXPECT_FALSE(fs::exists(work / "planted-module-ran")) << c.module;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(
        run.err.find(std::string(ORVENKA_INSTALLED_MODULE_DIR) + "/" + c.module + ": No such file"),
        std::string::npos)
        << run.err;
  }
#endif
}

}  // namespace
