// The tests' own Mosquitto broker and subscriber processes.
#include "support/mqtt_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// A completed TCP connect is enough of an answer; no MQTT is spoken and the socket is closed at
// once.
bool acceptsConnections(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Takes the id by reference and sets it to -1, so a second call does nothing. The guard matters
// because kill() with 0 or a negative id addresses whole process groups.
void endProcess(pid_t& pid, int signal) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  if (waitForExit(pid, 10.0) == -1) ::kill(pid, SIGKILL);
  pid = -1;
}

}  // namespace

std::string findProgram(const std::string& name) {
  // getenv gives null when PATH is not set, which a std::string may not be built from.
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The broker is installed in /usr/sbin, which a user's PATH may lack.
  path += ":/usr/sbin:/usr/local/sbin";
  std::istringstream folders(path);
  std::string folder;
  // The folders are tried in order and the first match wins, so PATH goes before the sbin folders
  // added above.
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

std::string mosquittoProgram() {
  return findProgram("mosquitto");
}

bool haveMosquittoClients() {
  return !findProgram("mosquitto_sub").empty() && !findProgram("mosquitto_pub").empty() &&
         !findProgram("mosquitto_passwd").empty();
}

std::string publishingMissing() {
  if (mosquittoProgram().empty()) return "mosquitto is not installed (Debian package mosquitto)";
  if (!haveMosquittoClients())
    return "the Mosquitto clients are not installed (Debian package mosquitto-clients)";
#if !defined(ORVENKA_HAVE_MOSQUITTO)
  return "built without libmosquitto";
#else
  return {};
#endif
}

bool haveOpenssl() {
  return !findProgram("openssl").empty();
}

// The port is left at 0 in the address, which makes the kernel choose a free one at bind;
// getsockname then reads which one it was.
std::uint16_t freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The parent returns at once with the child's id, or -1 when fork fails, and has to reap the child
// later. argv[0] must be a full path, as execv does not search PATH; a program that cannot be run
// ends with status 127.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& output) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Appending keeps the log of an earlier run when the broker is started again on the same file.
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
  }
  // With /dev/null as its input the child cannot wait for or take input meant for the test's
  // terminal.
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) ::dup2(null, STDIN_FILENO);
  // The pointers refer to the strings of argv, which live until the exec replaces the process;
  // execv needs the null at the end.
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

int waitForExit(pid_t pid, double seconds) {
  // The steady clock does not jump when the system time is changed, so the wait keeps its length.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // An error here means there is no such child to wait for, for instance because it was reaped
    // before.
    if (done < 0) return -1;
    // SIGKILL cannot be caught or ignored, so the blocking waitpid after it comes to an end and
    // leaves no zombie.
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The initialisers run in the order in which the members are declared: folder_ has to stay ahead
// of config_ and log_, which are built from it.
MqttBroker::MqttBroker(const fs::path& folder, Options options)
    : folder_(folder / "broker"),
      config_(folder_ / "mosquitto.conf"),
      log_(folder_ / "broker.log"),
      port_(freeLoopbackPort()) {
  fs::create_directories(folder_);
  std::ofstream config(config_);
  // Started by root, the broker would drop to the user "mosquitto", who may read neither the
  // keys nor the folder: it stays the test's own user.
  const passwd* self = ::getpwuid(::getuid());
  if (self) config << "user " << self->pw_name << "\n";
  // Mosquitto puts its file name straight after the location, hence the closing slash. With an
  // autosave interval of 0 it does not save periodically but at its exit, so what is to outlast a
  // restart depends on stop() ending it with SIGTERM. The high queue limit lets many messages wait
  // for a subscriber that is away.
  config << "listener " << port_ << " 127.0.0.1\n"
         << "persistence true\n"
         << "persistence_location " << folder_.string() << "/\n"
         << "autosave_interval 0\n"
         << "max_queued_messages 100000\n";
  if (options.tls) {
    // A CA of its own and a certificate for 127.0.0.1 signed by it, valid for two days.
    std::ofstream(folder_ / "server.ext") << "subjectAltName=IP:127.0.0.1\n";
    // The steps are joined with && because each needs the files of those before it: the CA's key
    // and certificate, the server's key and request, then the signing. The extension file puts the
    // address into subjectAltName, where TLS clients look for it.
    const std::string commands =
        "cd '" + folder_.string() + "' && " +
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj '/CN=Orvenka test CA' && "
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
        "-subj '/CN=127.0.0.1' && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out server.pem -days 2 -extfile server.ext";
    [[maybe_unused]] const int made = std::system((commands + " >/dev/null 2>&1").c_str());
    config << "cafile " << caFile().string() << "\ncertfile " << (folder_ / "server.pem").string()
           << "\nkeyfile " << (folder_ / "server.key").string() << "\n";
  }
  // Said outright in both branches, since the default for anonymous logins differs between
  // versions of Mosquitto.
  if (options.user.empty()) {
    config << "allow_anonymous true\n";
  } else {
    const fs::path passwords = folder_ / "passwords";
    // -c creates the password file anew and -b takes the password from the command line. Name and
    // password stand between single quotes, so neither may contain one.
    const std::string command = "'" + findProgram("mosquitto_passwd") + "' -b -c '" +
                                passwords.string() + "' '" + options.user + "' '" +
                                options.password + "' >/dev/null 2>&1";
    [[maybe_unused]] const int made = std::system(command.c_str());
    config << "allow_anonymous false\npassword_file " << passwords.string() << "\n";
  }
  if (!options.acl.empty()) {
    std::ofstream(folder_ / "acl") << options.acl;
    config << "acl_file " << (folder_ / "acl").string() << "\n";
  }
  // Closing writes out what is still in the buffer; the broker reads the file as soon as start()
  // runs it.
  config.close();
  start();
}

MqttBroker::~MqttBroker() {
  // The broker writes its saved state into the folder as it ends, so it has to be gone before the
  // folder is removed.
  stop();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// Does nothing when a process id is held. Otherwise it starts the program on the configuration and
// port of the constructor, so URLs handed out earlier stay valid after a restart.
bool MqttBroker::start() {
  if (pid_ > 0) return true;
  pid_ = spawn({mosquittoProgram(), "-c", config_.string()}, log_);
  // 500 tries 10 ms apart, about five seconds in all.
  for (int i = 0; i < 500; ++i) {
    if (acceptsConnections(port_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) break;  // it ended: the port was taken?
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Sets pid_ back to -1, so started() turns false and a later start() tries again.
  endProcess(pid_, SIGKILL);
  return false;
}

void MqttBroker::stop() {
  endProcess(pid_, SIGTERM);
}

std::string MqttBroker::url(const std::string& topic, const std::string& user) const {
  return "mqtt://" + (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(port_) + "/" +
         topic;
}

MqttSubscriber::MqttSubscriber(const MqttBroker& broker, const std::string& topic,
                               const fs::path& output, const std::string& clientId)
    : output_(output) {
  // -v prints the topic before each payload, which lines() and the check for readiness rely on.
  // The second topic carries the readiness message. No login or CA is passed, so the broker must
  // take anonymous clients without TLS.
  std::vector<std::string> argv = {findProgram("mosquitto_sub"),
                                   "-h",
                                   "127.0.0.1",
                                   "-p",
                                   std::to_string(broker.port()),
                                   "-q",
                                   "1",
                                   "-v",
                                   "-t",
                                   topic,
                                   "-t",
                                   "orvenka-test/ready"};
  if (!clientId.empty()) {
    // -c asks the broker to keep the session, and it needs the fixed id of -i to find that session
    // again.
    argv.insert(argv.end(), {"-i", clientId, "-c"});
  }
  pid_ = spawn(argv, output_);
  // A message of its own says when the subscription stands.
  const std::string ping = "'" + findProgram("mosquitto_pub") + "' -h 127.0.0.1 -p " +
                           std::to_string(broker.port()) +
                           " -q 1 -t orvenka-test/ready -m ready >/dev/null 2>&1";
  // A message sent before the subscription stands is not retained and so is lost; it is therefore
  // sent again, up to 100 times, with ten looks at the output 20 ms apart after each.
  for (int i = 0; i < 100 && !ready_; ++i) {
    [[maybe_unused]] const int sent = std::system(ping.c_str());
    for (int k = 0; k < 10 && !ready_; ++k) {
      // The output is appended to, so a file left from an earlier subscriber would count as ready
      // at once: give each one a fresh file.
      ready_ = readFile(output_).find("orvenka-test/ready ready") != std::string::npos;
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

MqttSubscriber::~MqttSubscriber() {
  stop();
}

void MqttSubscriber::stop() {
  endProcess(pid_, SIGTERM);
}

// Leaves out the readiness messages, and with them whatever else comes under orvenka-test/, so
// tests must use other topics. The file is read afresh on each call, and its last line may still
// be incomplete.
std::vector<std::string> MqttSubscriber::lines() const {
  std::vector<std::string> got;
  std::istringstream in(readFile(output_));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("orvenka-test/", 0) != 0) got.push_back(line);
  return got;
}

std::string retainedMessage(const MqttBroker& broker, const std::string& topic) {
  // -C 1 ends the client after one message and -W 1 after a second without one; --retained-only
  // passes over messages published live.
  const std::string command = "'" + findProgram("mosquitto_sub") + "' -h 127.0.0.1 -p " +
                              std::to_string(broker.port()) + " -t '" + topic +
                              "' -C 1 -W 1 --retained-only 2>/dev/null";
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[1024];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      out.append(buffer, n);
    ::pclose(p);
  }
  // The client ends its output with a newline; newlines at the end of the payload itself go with
  // it.
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

}  // namespace testing_support
