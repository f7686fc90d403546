// The webhook's test server: python3 -c with the server below, its port in a file, its requests
// in a log of tab-separated lines.
#include "support/webhook_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/program_run.h"

namespace testing_support {

namespace {

// Each request is a line: path, content type, Title, Priority, Tags, body (tabs and line ends
// of the body escaped). The line is written before the answer, so a delivered request is in the
// log.
constexpr const char* kServer = R"(
import http.server, ssl, sys
port_file, log_file, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
def clean(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get('Content-Length', 0))
        body = self.rfile.read(length).decode('utf-8', 'replace')
        fields = [self.path] + [self.headers.get(h, '') for h in
                  ('Content-Type', 'Title', 'Priority', 'Tags')] + [body]
        with open(log_file, 'a', encoding='utf-8') as log:
            log.write('\t'.join(clean(f) for f in fields) + '\n')
        self.send_response(200)
        self.send_header('Content-Length', '0')
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', port), Handler)
if len(sys.argv) > 5:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[4], sys.argv[5])
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + '.new', 'w') as f:
    f.write(str(server.server_address[1]))
import os
os.rename(port_file + '.new', port_file)
server.serve_forever()
)";

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string onPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

std::string python3Program() {
  return onPath("python3");
}

std::uint16_t freeLocalPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

bool makeSelfSignedCertificate(const std::filesystem::path& folder) {
  const std::string openssl = onPath("openssl");
  if (openssl.empty()) return false;
  const std::string command = openssl +
                              " req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                              "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                              (folder / "key.pem").string() + "' -out '" +
                              (folder / "cert.pem").string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

WebhookServer::WebhookServer(const std::filesystem::path& folder, std::uint16_t port, bool tls)
    : log_(folder / "webhook.log"), tls_(tls) {
  const std::string python = python3Program();
  if (python.empty()) return;
  const std::filesystem::path portFile = folder / "webhook.port";
  std::filesystem::remove(portFile);
  const std::string portText = std::to_string(port);
  const std::string cert = (folder / "cert.pem").string();
  const std::string key = (folder / "key.pem").string();
  pid_ = fork();
  if (pid_ == 0) {
    if (tls) {
      execl(python.c_str(), "python3", "-c", kServer, portFile.c_str(), log_.c_str(),
            portText.c_str(), cert.c_str(), key.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(python.c_str(), "python3", "-c", kServer, portFile.c_str(), log_.c_str(),
            portText.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  if (pid_ < 0) return;
  for (int i = 0; i < 500; ++i) {  // at most 5 s for python to start
    std::ifstream in(portFile);
    int got = 0;
    if (in >> got && got > 0) {
      port_ = static_cast<std::uint16_t>(got);
      started_ = true;
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
}

WebhookServer::~WebhookServer() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string WebhookServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/" +
         path;
}

std::vector<WebhookServer::Request> WebhookServer::requests() const {
  std::vector<Request> requests;
  for (const std::string& line : linesOf(readFile(log_))) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(unescape(line.substr(at, tab - at)));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (fields.size() != 6) continue;  // a line being written
    requests.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
  }
  return requests;
}

std::vector<WebhookServer::Request> WebhookServer::waitFor(std::size_t count,
                                                           std::chrono::milliseconds bound) const {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    std::vector<Request> got = requests();
    if (got.size() >= count || std::chrono::steady_clock::now() >= until) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
}

}  // namespace testing_support
