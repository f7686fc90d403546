// Runs the command of --alarm-exec for a notice, bounded by its time limit.
#include "hosts/notify/command_notice.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace hosts {

namespace {

bool executableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Waits for `pid` until `until`; true with `status` when it has ended.
bool waitUntil(pid_t pid, std::chrono::steady_clock::time_point until, int& status) {
  auto pause = std::chrono::milliseconds{1};
  for (;;) {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) {
      status = 0;  // reaped elsewhere (SIGCHLD ignored): nothing more to know
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds{20});
  }
}

}  // namespace

std::string findCommand(const std::string& command, std::string& error) {
  if (command.empty()) {
    error = "leerer Befehl";
    return {};
  }
  if (command.find('/') != std::string::npos) {
    if (executableFile(command)) return command;
    error = command + " ist keine ausführbare Datei";
    return {};
  }
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (!folder.empty()) {
      const std::string candidate = std::string(folder) + "/" + command;
      if (executableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    folders = folders.substr(colon + 1);
  }
  error = command + " nicht gefunden (PATH)";
  return {};
}

Delivery runCommand(const std::string& program, const Notice& notice,
                    std::chrono::milliseconds limit, std::string& error) {
  // The environment: the program's own, less the names the notice sets, then the notice's.
  std::vector<std::string> own;
  std::vector<char*> envp;
  const std::string_view variables = notice.environment.view();
  const auto setByNotice = [&](std::string_view entry) {
    const std::size_t eq = entry.find('=');
    const std::string_view name = entry.substr(0, eq);
    std::size_t at = 0;
    while (at < variables.size()) {
      const std::size_t end = variables.find('\0', at);
      const std::string_view item = variables.substr(at, end - at);
      if (item.substr(0, item.find('=')) == name) return true;
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    return false;
  };
  for (char** e = environ; e && *e; ++e)
    if (!setByNotice(*e)) envp.push_back(*e);
  std::size_t at = 0;
  while (at < variables.size()) {
    const std::size_t end = variables.find('\0', at);
    own.emplace_back(variables.substr(at, end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  for (std::string& entry : own)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                     fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  // Its own group, so that the limit ends what it started too; signals as a new program has them.
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
    sigaddset(&defaults, s);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    error = program + " startet nicht: " + std::strerror(spawned);
    return Delivery::Failed;
  }
  int status = 0;
  const auto started = std::chrono::steady_clock::now();
  if (!waitUntil(pid, started + limit, status)) {
    ::kill(-pid, SIGTERM);
    if (!waitUntil(pid, std::chrono::steady_clock::now() + std::chrono::milliseconds{500},
                   status)) {
      ::kill(-pid, SIGKILL);
      waitUntil(pid, std::chrono::steady_clock::now() + std::chrono::seconds{5}, status);
    }
    error = program + " nach " + std::to_string(limit.count()) + " ms abgebrochen";
    return Delivery::Failed;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Delivery::Done;
  if (WIFEXITED(status)) {
    error = program + " endete mit Status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    error = program + " endete durch Signal " + std::to_string(WTERMSIG(status));
  }
  return Delivery::Failed;
}

}  // namespace hosts
