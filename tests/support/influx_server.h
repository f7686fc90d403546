// An InfluxDB 1.x server of the test's own (Debian's influxd) on free ports of 127.0.0.1, with
// its data in the test's folder: stopped and its files removed at the end of its scope.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace testing_support {

// Where influxd and curl are, or empty when either is not installed (the tests skip).
std::string influxdProgram();

class InfluxServer {
 public:
  // Writes the configuration into `folder`/influx and starts the server; started() says
  // whether its HTTP API answers.
  explicit InfluxServer(const std::filesystem::path& folder);
  ~InfluxServer();
  InfluxServer(const InfluxServer&) = delete;
  InfluxServer& operator=(const InfluxServer&) = delete;

  bool started() const { return started_; }
  const std::filesystem::path& log() const { return log_; }
  // POST /query q=STATEMENT; the answer's body.
  std::string query(const std::string& statement, const std::string& database = "") const;
  // POST /write?db=DATABASE&precision=ns with the lines of `body`; the HTTP status (204: taken)
  // and the answer's body in `answer`.
  int write(const std::string& database, const std::string& body, std::string& answer) const;

 private:
  std::string curl(const std::string& arguments, const std::string& body = "") const;

  std::filesystem::path folder_;
  std::filesystem::path log_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool started_ = false;
};

}  // namespace testing_support
