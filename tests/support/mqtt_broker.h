// A Mosquitto broker of the test's own on a free port of 127.0.0.1, and a subscriber that writes
// what it receives to a file: both stopped and their files removed at the end of their scope.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The full name of the program `name` on PATH or in the sbin folders, or empty.
std::string findProgram(const std::string& name);

// Where the broker's program is, or empty when Mosquitto is not installed (the tests skip).
std::string mosquittoProgram();
// Whether the command-line clients (mosquitto_sub, mosquitto_pub, mosquitto_passwd) are.
bool haveMosquittoClients();
// Why a test of publishing on a real broker cannot run here (the broker, its clients or the
// build's libmosquitto missing), or empty where it can.
std::string publishingMissing();
// Whether openssl is there to make the certificates of a TLS broker.
bool haveOpenssl();

// A free TCP port on 127.0.0.1 (bound and released at once).
std::uint16_t freeLoopbackPort();

class MqttBroker {
 public:
  struct Options {
    std::string user;      // with a password file for this user alone, no anonymous logins
    std::string password;  // (made with mosquitto_passwd -b)
    bool tls = false;      // TLS only, with a certificate for 127.0.0.1 from a CA of its own
    std::string acl;       // the lines of an ACL file (acl_file): what is not allowed is denied
  };

  // Writes the configuration into `folder` and starts the broker; started() says whether it
  // accepts connections. Messages and sessions persist across stop() and start().
  MqttBroker(const std::filesystem::path& folder, Options options);
  explicit MqttBroker(const std::filesystem::path& folder) : MqttBroker(folder, Options{}) {}
  ~MqttBroker();
  MqttBroker(const MqttBroker&) = delete;
  MqttBroker& operator=(const MqttBroker&) = delete;

  // Starts the broker again on the same port; true once it accepts connections.
  bool start();
  // Stops it with SIGTERM (it saves its sessions) and waits for its end.
  void stop();
  bool started() const { return pid_ > 0; }

  std::uint16_t port() const { return port_; }
  // "mqtt://[USER@]127.0.0.1:PORT/" + topic
  std::string url(const std::string& topic, const std::string& user = "") const;
  const std::filesystem::path& log() const { return log_; }
  // The certificate of the CA that signed the broker's (with Options::tls).
  std::filesystem::path caFile() const { return folder_ / "ca.pem"; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path config_;
  std::filesystem::path log_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// mosquitto_sub on `topic` (wildcards allowed) with QoS 1, each message as "TOPIC PAYLOAD" on a
// line of `output`. With a client id it keeps its session across a restart of the broker and
// reconnects by itself. Waits until the subscription stands.
class MqttSubscriber {
 public:
  MqttSubscriber(const MqttBroker& broker, const std::string& topic,
                 const std::filesystem::path& output, const std::string& clientId = "");
  ~MqttSubscriber();
  MqttSubscriber(const MqttSubscriber&) = delete;
  MqttSubscriber& operator=(const MqttSubscriber&) = delete;

  bool ready() const { return ready_; }
  // The lines received so far ("TOPIC PAYLOAD").
  std::vector<std::string> lines() const;
  // Waits up to `seconds` until a line satisfies `done` (given all lines); returns the lines.
  template <class Done>
  std::vector<std::string> waitFor(Done done, double seconds = 10.0) const;
  // Ends the subscriber; lines() still reads what it wrote.
  void stop();

 private:
  std::filesystem::path output_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The retained message of `topic` on the broker, or empty when none comes within a second.
std::string retainedMessage(const MqttBroker& broker, const std::string& topic);

// Starts `argv` with standard output and error into `output`; its process id.
pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& output);
// Waits up to `seconds` for the end of `pid`; its exit status, or -1 when it ran on (then it is
// killed) or ended by a signal.
int waitForExit(pid_t pid, double seconds);

}  // namespace testing_support

#include <chrono>
#include <thread>

template <class Done>
std::vector<std::string> testing_support::MqttSubscriber::waitFor(Done done, double seconds) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::string> got = lines();
  while (!done(got) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    got = lines();
  }
  return got;
}
