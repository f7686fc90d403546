// An HTTP server of the test's own (Python's http.server) on 127.0.0.1, for the alarm's
// webhook: it answers every POST with 200 and writes one line per request into its log.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Where python3 is, or empty when it is not installed (the tests skip).
std::string python3Program();

// A free TCP port of 127.0.0.1 at the moment of the call (nothing listens on it).
std::uint16_t freeLocalPort();

// A self-signed certificate and key for 127.0.0.1 made by openssl in `folder` (cert.pem,
// key.pem); false when openssl is not there or fails.
bool makeSelfSignedCertificate(const std::filesystem::path& folder);

class WebhookServer {
 public:
  // One request as the server saw it.
  struct Request {
    std::string path;
    std::string contentType;
    std::string title;  // ntfy's headers, empty where not sent
    std::string priority;
    std::string tags;
    std::string body;
  };

  // Starts the server on `port` (0: a free one) with its log in `folder`; with `tls`, HTTPS
  // with folder/cert.pem and folder/key.pem. started() says whether it listens.
  WebhookServer(const std::filesystem::path& folder, std::uint16_t port = 0, bool tls = false);
  ~WebhookServer();
  WebhookServer(const WebhookServer&) = delete;
  WebhookServer& operator=(const WebhookServer&) = delete;

  bool started() const { return started_; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT/PATH" (https with TLS).
  std::string url(const std::string& path) const;
  // The requests so far, in the order they came.
  std::vector<Request> requests() const;
  // Waits until `count` requests have come, at most `bound`; the requests then.
  std::vector<Request> waitFor(std::size_t count, std::chrono::milliseconds bound) const;

 private:
  std::filesystem::path log_;
  std::uint16_t port_ = 0;
  bool tls_ = false;
  pid_t pid_ = -1;
  bool started_ = false;
};

}  // namespace testing_support
