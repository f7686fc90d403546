// The window, the MQTT client and the terminal's image presenters load from their modules only
// when asked for: a copy of the program without them still starts and says which module is
// missing, and the installed layout (modules in the library folder beside bin/) finds them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/mqtt_broker.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs PROGRAM with ARGUMENTS in FOLDER, without a display of any kind.
ProgramRun runIn(const fs::path& folder, const fs::path& program, const std::string& arguments) {
  const std::string command =
      "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
      program.string() + "' " + arguments + " </dev/null >stdout.log 2>stderr.log";
  const int raw = std::system(command.c_str());
  ProgramRun run;
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = testing_support::readFile(folder / "stdout.log");
  run.err = testing_support::readFile(folder / "stderr.log");
  return run;
}

struct ModuleCase {
  const char* module;
  std::string arguments;
  const char* option;    // the line starts "orvenka: OPTION: "
  const char* hostSays;  // what the loaded host answers: no display, nobody on the port
};

std::vector<ModuleCase> moduleCases() {
  std::vector<ModuleCase> cases;
#if defined(ORVENKA_HAVE_SDL2)
  cases.push_back(
      {"orvenka-window.so", "--display window", "--display window", "kein Fenster möglich"});
#endif
#if defined(ORVENKA_HAVE_MOSQUITTO)
  const std::string closedBrokerUrl =
      "mqtt://127.0.0.1:" + std::to_string(testing_support::freeLoopbackPort()) + "/t";
  cases.push_back({"orvenka-publish.so", "--display headless --publish " + closedBrokerUrl,
                   "--publish", "Verbindung abgelehnt"});
#endif
#if defined(ORVENKA_HAVE_CURL)
  // The webhook's client starts without a connection: the start goes on to the command, which
  // is not there.
  cases.push_back({"orvenka-webhook.so",
                   "--display headless --alarm --alarm-webhook http://127.0.0.1:9/x "
                   "--alarm-exec /nowhere/x",
                   "--alarm-webhook", "--alarm-exec: /nowhere/x ist keine ausführbare Datei"});
#endif
  return cases;
}

// Every library mapped at start is paid for by every start: the modules' libraries, libpng and
// zlib (opened at the first image) and, where the program carries its own, the C++ runtime and
// the unwinder are not among them.
TEST(HostModules, TheProgramMapsOnlyWhatEveryStartNeeds) {
  const testing_support::TempFolder folder("modules-needed");
  // What the dynamic loader maps for the program, as ldd shows it.
  const std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + std::string(ORVENKA_BINARY) + "' >'" +
                              (folder.path() / "mapped.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string mapped = testing_support::readFile(folder.path() / "mapped.txt");
  ASSERT_NE(mapped.find("libc.so"), std::string::npos) << mapped;
  std::vector<const char*> absent = {"libSDL2",  "libmosquitto", "libssl", "libcrypto", "libX11",
                                     "libchafa", "libglib",      "libpng", "libz.",     "libcurl"};
#if defined(ORVENKA_STATIC_RUNTIME)
  absent.push_back("libstdc++");
  absent.push_back("libgcc_s");
#endif
  for (const char* library : absent)
    EXPECT_EQ(mapped.find(library), std::string::npos) << library << " in\n" << mapped;
}

TEST(HostModules, AMissingOrBrokenModuleIsOneEscapedLineNamingItAndStatus2) {
  const std::vector<ModuleCase> cases = moduleCases();
  if (cases.empty()) GTEST_SKIP() << "this build has neither SDL2 nor libmosquitto";
  const testing_support::TempFolder folder("modules-missing");
  // A folder whose name holds a line end: the loader's reason names the path, escaped.
  const fs::path lone = folder.path() / "ohne\nModule";
  fs::create_directories(lone);
  fs::copy_file(ORVENKA_BINARY, lone / "orvenka");
  for (const ModuleCase& c : cases) {
    const std::string start =
        std::string("orvenka: ") + c.option + ": Modul " + c.module + " nicht geladen: ";
    const ProgramRun missing = runIn(lone, lone / "orvenka", c.arguments);
    EXPECT_EQ(missing.status, 2) << c.module;
    EXPECT_TRUE(missing.err.starts_with(start)) << missing.err;
    EXPECT_NE(missing.err.find("ohne\\x0aModule"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1) << missing.err;
    // Not a library at all, beside the program.
    std::ofstream(lone / c.module) << "kein ELF\n";
    const ProgramRun broken = runIn(lone, lone / "orvenka", c.arguments);
    EXPECT_EQ(broken.status, 2) << c.module;
    EXPECT_TRUE(broken.err.starts_with(start)) << broken.err;
    EXPECT_EQ(broken.err.find("No such file"), std::string::npos) << broken.err;
    EXPECT_EQ(broken.err.find('\n'), broken.err.size() - 1) << broken.err;
    fs::remove(lone / c.module);
  }
  // A run that uses neither needs neither.
  EXPECT_EQ(runIn(lone, lone / "orvenka", "--version").status, 0);
}

TEST(HostModules, TheInstalledLayoutFindsTheModulesInItsLibraryFolder) {
  const std::vector<ModuleCase> cases = moduleCases();
  if (cases.empty()) GTEST_SKIP() << "this build has neither SDL2 nor libmosquitto";
  const testing_support::TempFolder folder("modules-installed");
  const fs::path bin = folder.path() / "usr" / "bin";
  const fs::path modules = (bin / ORVENKA_MODULE_DIR).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(modules);
  fs::copy_file(ORVENKA_BINARY, bin / "orvenka");
  const fs::path built = fs::path(ORVENKA_BINARY).parent_path();
  for (const ModuleCase& c : cases)
    fs::copy_file(built / c.module, modules / c.module);
  // Each module loads and runs its host.
  for (const ModuleCase& c : cases) {
    const ProgramRun run = runIn(folder.path(), bin / "orvenka", c.arguments);
    EXPECT_EQ(run.status, 2) << c.module;
    EXPECT_EQ(run.err.find("nicht geladen"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.hostSays), std::string::npos) << run.err;
  }
}

}  // namespace
