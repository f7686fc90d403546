// The test's own InfluxDB server, spoken to with curl.
#include "support/influx_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/mqtt_broker.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// Wraps the text in single quotes for the shell that popen starts. A quote inside ends the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string influxdProgram() {
  if (findProgram("curl").empty()) return {};
  return findProgram("influxd");
}

InfluxServer::InfluxServer(const fs::path& folder)
    : folder_(folder / "influx"), log_(folder_ / "influxd.log"), port_(freeLoopbackPort()) {
  fs::create_directories(folder_);
  // The RPC listener gets a free port too, as a fixed one could collide with another influxd on
  // the machine.
  const std::uint16_t rpc = freeLoopbackPort();
  const fs::path config = folder_ / "influxdb.conf";
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // the server is started on it.
  std::ofstream(config) << "reporting-disabled = true\n"
                        << "bind-address = \"127.0.0.1:" << rpc << "\"\n"
                        << "[meta]\n  dir = \"" << (folder_ / "meta").string() << "\"\n"
                        << "[data]\n  dir = \"" << (folder_ / "data").string() << "\"\n"
                        << "  wal-dir = \"" << (folder_ / "wal").string() << "\"\n"
                        << "  query-log-enabled = false\n"
                        << "[monitor]\n  store-enabled = false\n"
                        << "[http]\n  bind-address = \"127.0.0.1:" << port_ << "\"\n"
                        << "  log-enabled = false\n"
                        << "[continuous_queries]\n  enabled = false\n";
  pid_ = spawn({influxdProgram(), "-config", config.string()}, log_);
  // Up to 300 rounds with 50 ms between them: about 15 seconds, plus the time curl takes.
  for (int i = 0; i < 300 && !started_; ++i) {
    int status = 0;
    // A server that ended at once is reaped here; pid_ goes back to -1 so that the destructor
    // signals no process id that is no longer ours.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    // The body goes to /dev/null, so the output is the status code alone; /ping answers 204.
    started_ = curl("-o /dev/null -w '%{http_code}' http://127.0.0.1:" + std::to_string(port_) +
                    "/ping") == "204";
    if (!started_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

InfluxServer::~InfluxServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    if (waitForExit(pid_, 10.0) == -1) ::kill(pid_, SIGKILL);
  }
  // With an error_code, remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// The arguments reach the shell as they stand, so callers quote whatever may hold special
// characters.
std::string InfluxServer::curl(const std::string& arguments, const std::string& body) const {
  std::string command = "curl -s -m 10 " + arguments;
  // The body travels through a file that each call overwrites, which spares it the shell's
  // quoting; --data-binary keeps the newlines that separate the points.
  if (!body.empty()) {
    const fs::path file = folder_ / "body.txt";
    std::ofstream(file, std::ios::binary) << body;
    command += " --data-binary @" + quoted(file.string());
  }
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

std::string InfluxServer::query(const std::string& statement, const std::string& database) const {
  std::string args = "-XPOST http://127.0.0.1:" + std::to_string(port_) + "/query";
  if (!database.empty()) args += " --data-urlencode " + quoted("db=" + database);
  args += " --data-urlencode " + quoted("epoch=ns");
  return curl(args + " --data-urlencode " + quoted("q=" + statement));
}

int InfluxServer::write(const std::string& database, const std::string& body,
                        std::string& answer) const {
  // curl adds a newline and the status after the body, so the last newline is the divider even
  // when the body has its own: "\n204" gives an empty answer and 204.
  const std::string out =
      curl("-w '\\n%{http_code}' -XPOST " + quoted("http://127.0.0.1:" + std::to_string(port_) +
                                                   "/write?db=" + database + "&precision=ns"),
           body);
  const std::size_t newline = out.rfind('\n');
  answer = newline == std::string::npos ? std::string() : out.substr(0, newline);
  // Empty output makes stoi throw and gives -1; when curl runs but gets no response it prints 000,
  // which gives 0.
  try {
    return std::stoi(out.substr(newline == std::string::npos ? 0 : newline + 1));
  } catch (...) {
    return -1;
  }
}

}  // namespace testing_support
