// The MQTT client on libmosquitto: its network thread keeps the connection (reconnecting with
// back-off), a dispatch thread of ours hands it the messages of the bounded queue.
#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "hosts/publish/publish_module.h"
#include "hosts/publish/publisher.h"

namespace hosts {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kKeepaliveSeconds = 15;
// Reconnecting waits 1 s, then longer after every failed attempt, up to 30 s.
constexpr unsigned kReconnectMinSeconds = 1;
constexpr unsigned kReconnectMaxSeconds = 30;
// libmosquitto keeps at most 20 QoS 1 messages unacknowledged on the wire and holds the rest in
// a list of its own; the queue's messages stay below that, so that every message kept is either
// in our ring or on the wire, and a status message still fits.
constexpr std::size_t kWindow = 16;
constexpr auto kAnswerTimeout = 10s;  // the broker's answer to the first login
constexpr auto kDrainStall = 5s;      // at the end: give up when nothing is acknowledged so long
constexpr auto kOfflineTimeout = 2s;  // at the end: the offline status's acknowledgement

constexpr std::string_view kWill = R"({"zustand":"offline"})";

// A message handed to libmosquitto that the broker has not acknowledged yet.
enum class Kind : std::uint8_t { Queued, Status };
struct InFlight {
  int mid = 0;
  Kind kind = Kind::Queued;
};

// The first login's outcome, as the callbacks report it.
enum class Answer { Pending, Accepted, Refused, Lost };

std::string connackText(int code) {
  switch (code) {
    case 1:
      return "Anmeldung abgelehnt: Protokollversion nicht unterstützt";
    case 2:
      return "Anmeldung abgelehnt: Client-Kennung nicht angenommen";
    case 3:
      return "Anmeldung abgelehnt: Broker nicht verfügbar";
    case 4:
      return "Anmeldung abgelehnt: Benutzername oder Passwort falsch";
    case 5:
      return "Anmeldung abgelehnt: nicht berechtigt (Benutzername oder Passwort falsch?)";
    default:
      return "Anmeldung abgelehnt (Code " + std::to_string(code) + ")";
  }
}

// What a failed mosquitto_connect means, read right after the call (errno is this thread's).
std::string connectError(int rc, int savedErrno) {
  switch (rc) {
    case MOSQ_ERR_EAI:
      return "unbekannter Rechner";
    case MOSQ_ERR_ERRNO:
      if (savedErrno == ECONNREFUSED) return "Verbindung abgelehnt (kein Broker an diesem Port)";
      return std::string("keine Verbindung: ") + std::strerror(savedErrno);
    case MOSQ_ERR_TLS:
      return "TLS-Verbindung fehlgeschlagen (Zertifikat des Brokers nicht anerkannt?)";
    default:
      return std::string("keine Verbindung: ") + mosquitto_strerror(rc);
  }
}

std::string clientId() {
  // At most 23 characters, the length every MQTT 3.1.1 broker takes.
  char host[64] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  const std::string pid = std::to_string(::getpid());
  const std::size_t room = 23 - 8 - 1 - pid.size();
  return "orvenka-" + std::string(host).substr(0, room) + "-" + pid;
}

class MosquittoPublisher final : public Publisher {
 public:
  explicit MosquittoPublisher(PublishSettings settings)
      : settings_(std::move(settings)),
        ring_(settings_.queueCapacity),
        window_(std::min(kWindow, ring_.capacity())),
        samplesTopic_(settings_.url.topic + "/samples"),
        alarmsTopic_(settings_.url.topic + "/alarms"),
        statusTopic_(settings_.url.topic + "/status") {
    mosquitto_lib_init();
  }

  ~MosquittoPublisher() override {
    stopThreads();
    if (mosq_) mosquitto_destroy(mosq_);
    mosquitto_lib_cleanup();
  }

  bool start(std::string& error, std::string& warning) override {
    mosq_ = mosquitto_new(clientId().c_str(), true, this);
    if (!mosq_) {
      error = "kein MQTT-Client: " + std::string(std::strerror(errno));
      return false;
    }
    const BrokerUrl& url = settings_.url;
    if (!url.user.empty()) {
      const char* password = settings_.password.empty() ? nullptr : settings_.password.c_str();
      if (mosquitto_username_pw_set(mosq_, url.user.c_str(), password) != MOSQ_ERR_SUCCESS) {
        error = "Benutzername nicht angenommen";
        return false;
      }
    }
    if (url.tls) {
      const char* caFile = settings_.caFile.empty() ? nullptr : settings_.caFile.c_str();
      const char* caPath = caFile ? nullptr : "/etc/ssl/certs";
      const int rc = mosquitto_tls_set(mosq_, caFile, caPath, nullptr, nullptr, nullptr);
      if (rc != MOSQ_ERR_SUCCESS) {
        error = std::string("TLS nicht einzurichten (") + (caFile ? caFile : caPath) +
                "): " + mosquitto_strerror(rc);
        return false;
      }
    }
    // The broker publishes the will when the connection ends without a goodbye: a crash, a
    // kill, a lost network.
    if (mosquitto_will_set(mosq_, statusTopic_.c_str(), static_cast<int>(kWill.size()),
                           kWill.data(), 1, true) != MOSQ_ERR_SUCCESS) {
      error = "Topic nicht angenommen";
      return false;
    }
    mosquitto_reconnect_delay_set(mosq_, kReconnectMinSeconds, kReconnectMaxSeconds, true);
    mosquitto_connect_callback_set(mosq_, &onConnect);
    mosquitto_disconnect_callback_set(mosq_, &onDisconnect);
    mosquitto_publish_callback_set(mosq_, &onPublish);
    // Some failures (a certificate the CA does not vouch for) end the network thread without a
    // disconnect: only its log tells them. Listened to until the first answer.
    mosquitto_log_callback_set(mosq_, &onLog);

    // The first connection is made here, so that an unknown host or a refused connection is
    // told before the run; after it, libmosquitto's network thread keeps it up.
    const int rc = mosquitto_connect(mosq_, url.host.c_str(), url.port, kKeepaliveSeconds);
    const int savedErrno = errno;
    std::string problem;
    if (rc != MOSQ_ERR_SUCCESS) problem = connectError(rc, savedErrno);
    if (!problem.empty() && !settings_.retry) {
      error = problem;
      return false;
    }
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
      error = "kein Netzwerk-Thread für MQTT";
      return false;
    }
    loopRunning_ = true;
    dispatcher_ = std::thread([this] { dispatch(); });
    if (problem.empty()) problem = awaitFirstAnswer();
    mosquitto_log_callback_set(mosq_, nullptr);
    if (problem.empty()) return true;
    if (!settings_.retry) {
      error = problem;
      stopThreads();
      return false;
    }
    warning = problem + "; neue Versuche laufen im Hintergrund (--publish-retry)";
    return true;
  }

  void post(MessageTopic topic, std::string_view payload) override {
    {
      const std::lock_guard lock(mutex_);
      ring_.push(topic, payload);
    }
    wake_.notify_one();
  }

  void setStatus(std::string_view members) override {
    {
      const std::lock_guard lock(mutex_);
      const std::size_t length = std::min(members.size(), statusMembers_.size());
      std::memcpy(statusMembers_.data(), members.data(), length);
      statusLength_ = length;
      statusDue_ = true;
    }
    wake_.notify_one();
  }

  PublishReport finish() override {
    PublishReport report;
    if (!loopRunning_) return report;
    std::unique_lock lock(mutex_);
    // Every message kept gets its chance while the broker is there and keeps acknowledging; a
    // broker away at the end is not waited for.
    std::uint64_t delivered = ring_.delivered();
    Clock::time_point progress = Clock::now();
    while (connected_ && ring_.waiting() + ring_.handedOver() > 0 &&
           Clock::now() - progress < kDrainStall) {
      changed_.wait_for(lock, 100ms);
      if (ring_.delivered() != delivered) {
        delivered = ring_.delivered();
        progress = Clock::now();
      }
    }
    report.delivered = ring_.delivered();
    report.dropped = ring_.dropped();
    report.undelivered = ring_.waiting() + ring_.handedOver();
    stopping_ = true;
    wake_.notify_one();
    if (connected_) {
      const std::string offline =
          R"({"zustand":"offline","verworfen":)" + std::to_string(report.dropped) + "}";
      lock.unlock();
      publishTracked(statusTopic_, offline, true, Kind::Status);
      lock.lock();
      changed_.wait_for(lock, kOfflineTimeout, [&] { return statusInFlight_ == 0 || !connected_; });
    }
    lock.unlock();
    stopThreads();
    return report;
  }

 private:
  static MosquittoPublisher& self(void* context) {
    return *static_cast<MosquittoPublisher*>(context);
  }

  static void onConnect(mosquitto*, void* context, int rc) {
    MosquittoPublisher& p = self(context);
    {
      const std::lock_guard lock(p.mutex_);
      if (rc == 0) {
        p.connected_ = true;
        // The will may have said offline since the last connection: say online again, with the
        // messages dropped meanwhile (once the program has told its settings).
        p.statusDue_ = p.statusLength_ > 0;
        if (p.answer_ == Answer::Pending) p.answer_ = Answer::Accepted;
      } else if (p.answer_ == Answer::Pending) {
        p.answer_ = Answer::Refused;
        p.refusal_ = rc;
      }
    }
    p.wake_.notify_one();
    p.changed_.notify_all();
  }

  static void onDisconnect(mosquitto*, void* context, int) {
    MosquittoPublisher& p = self(context);
    {
      const std::lock_guard lock(p.mutex_);
      p.connected_ = false;
      if (p.answer_ == Answer::Pending) p.answer_ = Answer::Lost;
    }
    p.changed_.notify_all();
  }

  static void onLog(mosquitto*, void* context, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) == 0 || !text) return;
    MosquittoPublisher& p = self(context);
    {
      const std::lock_guard lock(p.mutex_);
      if (p.answer_ != Answer::Pending || !p.loggedError_.empty()) return;
      // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed": the last
      // part says it.
      std::string_view said = text;
      const std::size_t colon = said.rfind(':');
      if (colon != std::string_view::npos && colon + 1 < said.size()) said = said.substr(colon + 1);
      p.loggedError_ = std::string(said);
    }
    p.changed_.notify_all();
  }

  static void onPublish(mosquitto*, void* context, int mid) {
    MosquittoPublisher& p = self(context);
    {
      const std::lock_guard lock(p.mutex_);
      p.settle(mid);
    }
    p.wake_.notify_one();
    p.changed_.notify_all();
  }

  // Waits for the broker's answer to the first login; empty when it let us in.
  std::string awaitFirstAnswer() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kAnswerTimeout,
                      [&] { return answer_ != Answer::Pending || !loggedError_.empty(); });
    if (answer_ == Answer::Pending && !loggedError_.empty()) {
      return (settings_.url.tls ? "TLS-Verbindung fehlgeschlagen: "
                                : "Verbindung fehlgeschlagen: ") +
             loggedError_;
    }
    switch (answer_) {
      case Answer::Accepted:
        return {};
      case Answer::Refused:
        return connackText(refusal_);
      case Answer::Lost:
        return "der Broker hat die Verbindung ohne Antwort getrennt";
      case Answer::Pending:
        break;
    }
    return "keine Antwort des Brokers in 10 s";
  }

  // The dispatch thread: publishes the status when it is due and the queue's messages in order,
  // only while connected (what libmosquitto is given while disconnected it keeps without bound),
  // at most window_ of them unacknowledged.
  void dispatch() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] {
        return stopping_ || (connected_ &&
                             (statusDue_ || (ring_.waiting() > 0 && ring_.handedOver() < window_)));
      });
      if (stopping_) return;
      if (statusDue_) {
        statusDue_ = false;
        const std::string online = R"({"zustand":"online",)" +
                                   std::string(statusMembers_.data(), statusLength_) +
                                   R"(,"verworfen":)" + std::to_string(ring_.dropped()) + "}";
        lock.unlock();
        publishTracked(statusTopic_, online, true, Kind::Status);
        lock.lock();
        continue;
      }
      const Message& front = ring_.front();
      outgoing_ = front;
      ring_.handOver();
      lock.unlock();
      const std::string& topic =
          outgoing_.topic == MessageTopic::Alarms ? alarmsTopic_ : samplesTopic_;
      publishTracked(topic, outgoing_.view(), false, Kind::Queued);
      lock.lock();
    }
  }

  // Gives one message to libmosquitto with QoS 1 and notes it as in flight. The broker's
  // acknowledgement may come on the network thread before this call has returned the message
  // id; it then waits in earlyAcks_ for it.
  void publishTracked(const std::string& topic, std::string_view payload, bool retain, Kind kind) {
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), 1, retain);
    const std::lock_guard lock(mutex_);
    // MOSQ_ERR_NO_CONN: the connection broke just now; libmosquitto holds the message and sends
    // it again after the reconnect, so it is in flight all the same.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) {
      if (kind == Kind::Queued) ring_.lose();
      changed_.notify_all();
      return;
    }
    if (kind == Kind::Status) ++statusInFlight_;
    const auto early = std::find(earlyAcks_.begin(), earlyAcks_.begin() + earlyCount_, mid);
    if (early != earlyAcks_.begin() + earlyCount_) {
      *early = earlyAcks_[--earlyCount_];
      acknowledged(kind);
      return;
    }
    if (inFlightCount_ < inFlight_.size()) inFlight_[inFlightCount_++] = {mid, kind};
  }

  // The broker has acknowledged message `mid`.
  void settle(int mid) {
    for (std::size_t i = 0; i < inFlightCount_; ++i) {
      if (inFlight_[i].mid != mid) continue;
      const Kind kind = inFlight_[i].kind;
      inFlight_[i] = inFlight_[--inFlightCount_];
      acknowledged(kind);
      return;
    }
    // Its publish call has not returned yet (one at a time from each caller).
    if (earlyCount_ < earlyAcks_.size()) earlyAcks_[earlyCount_++] = mid;
  }

  void acknowledged(Kind kind) {
    if (kind == Kind::Queued) {
      ring_.acknowledge();
    } else if (statusInFlight_ > 0) {
      --statusInFlight_;
    }
  }

  void stopThreads() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (dispatcher_.joinable()) dispatcher_.join();
    if (loopRunning_) {
      mosquitto_disconnect(mosq_);
      mosquitto_loop_stop(mosq_, false);
      loopRunning_ = false;
    }
  }

  const PublishSettings settings_;
  mosquitto* mosq_ = nullptr;
  bool loopRunning_ = false;
  std::thread dispatcher_;

  std::mutex mutex_;                 // guards everything below
  std::condition_variable wake_;     // the dispatch thread's: a message, a status, a connection
  std::condition_variable changed_;  // the waiting callers': an answer, an acknowledgement
  MessageRing ring_;
  const std::size_t window_;
  bool connected_ = false;
  bool stopping_ = false;
  Answer answer_ = Answer::Pending;
  int refusal_ = 0;          // the CONNACK code of a refused first login
  std::string loggedError_;  // the network thread's first error before the first answer
  std::array<char, 1024> statusMembers_{};
  std::size_t statusLength_ = 0;
  bool statusDue_ = false;
  std::array<InFlight, kWindow + 8> inFlight_{};
  std::size_t inFlightCount_ = 0;
  std::size_t statusInFlight_ = 0;
  std::array<int, 4> earlyAcks_{};
  std::size_t earlyCount_ = 0;
  Message outgoing_;  // the dispatch thread's copy of the message it publishes

  const std::string samplesTopic_;
  const std::string alarmsTopic_;
  const std::string statusTopic_;
};

}  // namespace

}  // namespace hosts

// The module's entry (hosts/publish/publish_module.h).
extern "C" hosts::Publisher* orvenka_make_publisher(hosts::PublishSettings* settings) {
  return new hosts::MosquittoPublisher(std::move(*settings));
}
