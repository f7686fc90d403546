// The MQTT client on libmosquitto, driven by one network thread of ours: it keeps the
// connections (reconnecting with back-off), hands the broker the queue's messages in batches
// and reads the broker's acknowledgements. The program's thread only copies into the queue.
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <sys/eventfd.h>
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
// Reconnecting waits 1 s, then twice as long after every failed attempt, up to 30 s.
constexpr auto kReconnectMin = 1s;
constexpr auto kReconnectMax = 30s;
// libmosquitto keeps at most 20 QoS 1 messages unacknowledged on the wire and holds the rest in
// a list of its own; the queue's messages stay below that, so that every message kept is either
// in our ring or on the wire, and a status message still fits.
constexpr std::size_t kWindow = 16;
// While messages flow, the network thread wakes this often, hands over what came meanwhile and
// reads the acknowledgements in one turn: ten wake-ups a second instead of several a message
// (unit "s": ten messages a turn; a message reaches the broker at most this much later).
constexpr auto kBatchInterval = 100ms;
// Idle, it still wakes this often for the keep-alive and the reconnects.
constexpr auto kIdleInterval = 1s;
constexpr auto kAnswerTimeout = 10s;  // the broker's answer to the first login
constexpr auto kDrainStall = 5s;      // at the end: give up when nothing is acknowledged so long
constexpr auto kOfflineTimeout = 2s;  // at the end: the offline messages' acknowledgements

constexpr std::string_view kStatusWill = R"({"zustand":"offline"})";
constexpr std::string_view kOnline = "online";
constexpr std::string_view kOffline = "offline";

// A message handed to libmosquitto that the broker has not acknowledged yet.
enum class Kind : std::uint8_t { Queued, Status, Other };
struct InFlight {
  int mid = 0;
  Kind kind = Kind::Queued;
};

// The first login's outcome, as the callbacks report it.
enum class Answer { Pending, Accepted, Refused, Lost };

// The end, as the network thread goes through it.
enum class Ending { No, Draining, Offline, Done };

std::string connackText(int code) {
  switch (code) {
    case 1:
    case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION:
      return "Anmeldung abgelehnt: Protokollversion nicht unterstützt";
    case 2:
    case MQTT_RC_CLIENTID_NOT_VALID:
      return "Anmeldung abgelehnt: Client-Kennung nicht angenommen";
    case 3:
    case MQTT_RC_SERVER_UNAVAILABLE:
    case MQTT_RC_SERVER_BUSY:
      return "Anmeldung abgelehnt: Broker nicht verfügbar";
    case 4:
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
      return "Anmeldung abgelehnt: Benutzername oder Passwort falsch";
    case 5:
    case MQTT_RC_NOT_AUTHORIZED:
      return "Anmeldung abgelehnt: nicht berechtigt (Benutzername oder Passwort falsch?)";
    default:
      return "Anmeldung abgelehnt (Code " + std::to_string(code) + ")";
  }
}

// What a failed TLS connection means, from the lines libmosquitto and OpenSSL logged: the same
// cause gives the same line, whichever step of the connection noticed it.
std::string tlsProblem(const std::string& logged) {
  const auto says = [&](std::string_view what) { return logged.find(what) != std::string::npos; };
  if (says("host name") || says("hostname") || says("IP address mismatch"))
    return "TLS-Verbindung fehlgeschlagen: das Zertifikat des Brokers gilt nicht für diesen "
           "Rechnernamen";
  if (says("load CA") || says("CA certificates"))
    return "TLS-Verbindung fehlgeschlagen: die CA-Zertifikate lassen sich nicht laden";
  if (says("certificate verify failed") || says("unable to get") || says("self-signed") ||
      says("self signed"))
    return "TLS-Verbindung fehlgeschlagen: Zertifikat des Brokers nicht anerkannt (von keiner "
           "bekannten CA unterschrieben)";
  return "TLS-Verbindung fehlgeschlagen";
}

// What a failed mosquitto_connect means, read right after the call (errno is this thread's).
std::string connectError(int rc, int savedErrno, const std::string& logged) {
  switch (rc) {
    case MOSQ_ERR_EAI:
      return "unbekannter Rechner";
    case MOSQ_ERR_ERRNO:
      if (savedErrno == ECONNREFUSED) return "Verbindung abgelehnt (kein Broker an diesem Port)";
      return std::string("keine Verbindung: ") + std::strerror(savedErrno);
    case MOSQ_ERR_TLS:
      return tlsProblem(logged);
    default:
      return std::string("keine Verbindung: ") + mosquitto_strerror(rc);
  }
}

// Whether mosquitto_publish refused a message before it queued it.
bool refusedBeforeQueueing(int rc) {
  switch (rc) {
    case MOSQ_ERR_INVAL:
    case MOSQ_ERR_NOMEM:
    case MOSQ_ERR_PAYLOAD_SIZE:
    case MOSQ_ERR_MALFORMED_UTF8:
    case MOSQ_ERR_QOS_NOT_SUPPORTED:
    case MOSQ_ERR_OVERSIZE_PACKET:
    case MOSQ_ERR_NOT_SUPPORTED:
      return true;
    default:
      return false;
  }
}

std::string clientId(std::string_view prefix) {
  // At most 23 characters, the length every MQTT 3.1.1 broker takes.
  char host[64] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  const std::string pid = std::to_string(::getpid());
  const std::size_t room = 23 - prefix.size() - 1 - pid.size();
  return std::string(prefix) + std::string(host).substr(0, room) + "-" + pid;
}

class MosquittoPublisher;

// One connection to the broker. The main one carries the messages and the status (its will
// says the status is offline); the keeper only holds TOPIC/availability, whose will says
// offline there, since a connection has one will.
struct Link {
  MosquittoPublisher* owner = nullptr;
  mosquitto* mosq = nullptr;
  bool keeper = false;
  // The network thread's own (the callbacks run on it): no lock needed.
  Clock::time_point nextAttempt{};
  Clock::duration delay = kReconnectMin;
  Clock::time_point lastService{};
  int offlineMid = -1;  // the keeper's offline message at the end, until acknowledged
};

class MosquittoPublisher final : public Publisher {
 public:
  explicit MosquittoPublisher(PublishSettings settings)
      : settings_(std::move(settings)),
        ring_(settings_.queueCapacity),
        window_(std::min(kWindow, ring_.capacity())),
        samplesTopic_(settings_.url.topic + "/samples"),
        alarmsTopic_(settings_.url.topic + "/alarms"),
        statusTopic_(settings_.url.topic + "/status"),
        availabilityTopic_(settings_.url.topic + "/availability") {
    mosquitto_lib_init();
    main_.owner = this;
    keeper_.owner = this;
    keeper_.keeper = true;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }

  ~MosquittoPublisher() override {
    stopThread();
    for (Link* l : {&main_, &keeper_})
      if (l->mosq) mosquitto_destroy(l->mosq);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    mosquitto_lib_cleanup();
  }

  bool start(std::string& error, std::string& warning) override {
    if (wakeFd_ < 0) {
      error = "kein MQTT-Client: " + std::string(std::strerror(errno));
      return false;
    }
    if (!prepare(main_, "orvenka-", statusTopic_, kStatusWill, error) ||
        !prepare(keeper_, "orvenkv-", availabilityTopic_, kOffline, error))
      return false;

    // The first connection is made here, so that an unknown host or a refused connection is
    // told before the run; after it, the network thread keeps it up.
    std::string problem = connectFirst(main_);
    if (!problem.empty() && !settings_.retry) {
      error = problem;
      return false;
    }
    if (problem.empty()) connectFirst(keeper_);  // else the network thread tries both
    thread_ = std::thread([this] { run(); });
    if (problem.empty()) problem = awaitFirstAnswer();
    {
      const std::lock_guard lock(mutex_);
      listening_ = false;
    }
    // Heard no more: with a log callback libmosquitto formats a line for every packet sent and
    // received (two per message), on the network thread.
    for (Link* l : {&main_, &keeper_})
      mosquitto_log_callback_set(l->mosq, nullptr);
    if (problem.empty()) return true;
    if (!settings_.retry) {
      error = problem;
      stopThread();
      return false;
    }
    warning = problem + "; neue Versuche laufen im Hintergrund (--publish-retry)";
    return true;
  }

  void post(MessageTopic topic, std::string_view payload) override {
    bool wake = false;
    {
      std::unique_lock lock(mutex_);
      if (settings_.waitForRoom) waitForRoom(lock);
      ring_.push(topic, payload);
      wake = sleeping_;
      sleeping_ = false;
    }
    if (wake) signal();
  }

  void setStatus(std::string_view members) override {
    {
      const std::lock_guard lock(mutex_);
      const std::size_t length = std::min(members.size(), statusMembers_.size());
      std::memcpy(statusMembers_.data(), members.data(), length);
      statusLength_ = length;
      statusDue_ = true;
    }
    signal();
  }

  void setRetained(std::string_view topic, std::string_view payload) override {
    {
      const std::lock_guard lock(mutex_);
      Retained* slot = nullptr;
      for (std::size_t i = 0; i < retainedCount_ && !slot; ++i)
        if (retained_[i].topic == topic) slot = &retained_[i];
      if (!slot && retainedCount_ < retained_.size()) slot = &retained_[retainedCount_++];
      if (!slot) return;
      slot->topic = std::string(topic);
      slot->payload = std::string(payload);
      slot->due = true;
    }
    signal();
  }

  PublishReport finish() override {
    if (!thread_.joinable()) return {};
    std::unique_lock lock(mutex_);
    if (ending_ == Ending::No) ending_ = Ending::Draining;
    lock.unlock();
    signal();
    lock.lock();
    changed_.wait(lock, [&] { return ending_ == Ending::Done; });
    lock.unlock();
    stopThread();
    return report_;
  }

 private:
  struct Retained {
    std::string topic;
    std::string payload;  // empty: the topic's retained message is cleared
    bool due = false;
  };

  bool prepare(Link& link, std::string_view idPrefix, const std::string& willTopic,
               std::string_view will, std::string& error) {
    link.mosq = mosquitto_new(clientId(idPrefix).c_str(), true, &link);
    if (!link.mosq) {
      error = "kein MQTT-Client: " + std::string(std::strerror(errno));
      return false;
    }
    mosquitto* m = link.mosq;
    // MQTT 5 where the broker speaks it: its acknowledgements say when it refuses a message.
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, protocol_);
    const BrokerUrl& url = settings_.url;
    if (!url.user.empty()) {
      const char* password = settings_.password.empty() ? nullptr : settings_.password.c_str();
      if (mosquitto_username_pw_set(m, url.user.c_str(), password) != MOSQ_ERR_SUCCESS) {
        error = "Benutzername nicht angenommen";
        return false;
      }
    }
    if (url.tls) {
      const char* caFile = settings_.caFile.empty() ? nullptr : settings_.caFile.c_str();
      const char* caPath = caFile ? nullptr : "/etc/ssl/certs";
      const int rc = mosquitto_tls_set(m, caFile, caPath, nullptr, nullptr, nullptr);
      if (rc != MOSQ_ERR_SUCCESS) {
        error = std::string("TLS nicht einzurichten (") + (caFile ? caFile : caPath) +
                "): " + mosquitto_strerror(rc);
        return false;
      }
    }
    // The broker publishes the will when the connection ends without a goodbye: a crash, a
    // kill, a lost network.
    if (mosquitto_will_set(m, willTopic.c_str(), static_cast<int>(will.size()), will.data(), 1,
                           true) != MOSQ_ERR_SUCCESS) {
      error = "Topic nicht angenommen";
      return false;
    }
    mosquitto_connect_callback_set(m, &onConnect);
    mosquitto_disconnect_callback_set(m, &onDisconnect);
    mosquitto_publish_v5_callback_set(m, &onPublish);
    // Some failures (a certificate the CA does not vouch for) show only in the log.
    mosquitto_log_callback_set(m, &onLog);
    return true;
  }

  // The first connection of `link` on the caller's thread; empty when the broker was reached.
  std::string connectFirst(Link& link) {
    const BrokerUrl& url = settings_.url;
    const int rc = mosquitto_connect(link.mosq, url.host.c_str(), url.port, kKeepaliveSeconds);
    const int savedErrno = errno;
    link.nextAttempt = Clock::now() + kReconnectMin;
    if (rc == MOSQ_ERR_SUCCESS) return {};
    const std::lock_guard lock(mutex_);
    return connectError(rc, savedErrno, loggedErrors_);
  }

  static Link& linkOf(void* context) { return *static_cast<Link*>(context); }

  static void onConnect(mosquitto*, void* context, int rc) {
    Link& link = linkOf(context);
    MosquittoPublisher& p = *link.owner;
    if (rc == 0) link.delay = kReconnectMin;
    const std::lock_guard lock(p.mutex_);
    if (link.keeper) {
      p.keeperConnected_ = rc == 0;
      p.availabilityDue_ = rc == 0;
      return;
    }
    if (rc == 0) {
      p.connected_ = true;
      // The will may have said offline since the last connection: say online again, with the
      // messages dropped meanwhile (once the program has told its settings), and the retained
      // messages, in case the broker forgot them.
      p.statusDue_ = p.statusLength_ > 0;
      for (std::size_t i = 0; i < p.retainedCount_; ++i)
        p.retained_[i].due = true;
      if (p.answer_ == Answer::Pending) p.answer_ = Answer::Accepted;
    } else if ((rc == 1 || rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION) &&
               p.protocol_ == MQTT_PROTOCOL_V5) {
      // A broker of MQTT 3.1.1 only: once more in its version.
      p.fallBack_ = true;
    } else if (p.answer_ == Answer::Pending) {
      p.answer_ = Answer::Refused;
      p.refusal_ = rc;
    }
    p.changed_.notify_all();
  }

  static void onDisconnect(mosquitto*, void* context, int) {
    Link& link = linkOf(context);
    MosquittoPublisher& p = *link.owner;
    const std::lock_guard lock(p.mutex_);
    if (link.keeper) {
      p.keeperConnected_ = false;
      return;
    }
    p.connected_ = false;
    if (p.answer_ == Answer::Pending && !p.fallBack_) p.answer_ = Answer::Lost;
    p.changed_.notify_all();
  }

  static void onLog(mosquitto*, void* context, int level, const char* text) {
    if ((level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) == 0 || !text) return;
    MosquittoPublisher& p = *linkOf(context).owner;
    const std::lock_guard lock(p.mutex_);
    if (!p.listening_ || p.loggedErrors_.size() > 2000) return;
    p.loggedErrors_ += text;
    p.loggedErrors_ += '\n';
    p.changed_.notify_all();
  }

  static void onPublish(mosquitto*, void* context, int mid, int reason, const mosquitto_property*) {
    Link& link = linkOf(context);
    MosquittoPublisher& p = *link.owner;
    if (link.keeper) {
      if (mid == link.offlineMid) link.offlineMid = -1;
      return;
    }
    const std::lock_guard lock(p.mutex_);
    p.settle(mid, reason);
  }

  // Waits for the broker's answer to the first login; empty when it let us in.
  std::string awaitFirstAnswer() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kAnswerTimeout, [&] {
      return answer_ != Answer::Pending || (settings_.url.tls && hasTlsError());
    });
    if (answer_ == Answer::Pending && settings_.url.tls && hasTlsError())
      return tlsProblem(loggedErrors_);
    switch (answer_) {
      case Answer::Accepted:
        return {};
      case Answer::Refused:
        return connackText(refusal_);
      case Answer::Lost:
        if (settings_.url.tls && !loggedErrors_.empty()) return tlsProblem(loggedErrors_);
        return "der Broker hat die Verbindung ohne Antwort getrennt";
      case Answer::Pending:
        break;
    }
    return "keine Antwort des Brokers in 10 s";
  }

  bool hasTlsError() const {
    return loggedErrors_.find("SSL") != std::string::npos ||
           loggedErrors_.find("TLS") != std::string::npos ||
           loggedErrors_.find("certificate") != std::string::npos;
  }

  void signal() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }

  // The network thread.
  void run() {
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (fallBackNow()) continue;
      service(main_, now, true);
      service(keeper_, now, now - keeper_.lastService >= 200ms);
      handOver();
      if (!endStep(now)) return;
      wait();
    }
  }

  // After a refusal for the protocol version: MQTT 3.1.1 from now on, and at once.
  bool fallBackNow() {
    {
      const std::lock_guard lock(mutex_);
      if (!fallBack_) return false;
      fallBack_ = false;
      protocol_ = MQTT_PROTOCOL_V311;
    }
    for (Link* l : {&main_, &keeper_}) {
      mosquitto_disconnect(l->mosq);
      mosquitto_int_option(l->mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
      l->nextAttempt = Clock::now();
      l->delay = kReconnectMin;
      mosquitto_loop(l->mosq, 0, 1);  // lets the socket go
    }
    return true;
  }

  // Reads and writes what the connection of `link` has ready, keeps it alive, and reconnects
  // it when it is down and its time has come.
  void service(Link& link, Clock::time_point now, bool due) {
    if (mosquitto_socket(link.mosq) >= 0) {
      if (!due) return;
      link.lastService = now;
      drive(link.mosq);
      if (mosquitto_socket(link.mosq) >= 0) return;
      markDown(link);
      link.nextAttempt = now + link.delay;
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      if (ending_ != Ending::No) return;  // no new connection at the end
    }
    if (now < link.nextAttempt) return;
    mosquitto_reconnect(link.mosq);  // success: the broker's answer comes on the socket
    link.delay = std::min<Clock::duration>(link.delay * 2, kReconnectMax);
    link.nextAttempt = now + link.delay;
  }

  // libmosquitto's work on a connection without its select: reads what came (nothing is no
  // error), writes what waits, keeps it alive. mosquitto_loop would also select on the socket
  // and read a byte of its wake-up pipe, two system calls a turn that wait() makes needless;
  // unread, the pipe fills once and stays full, and the byte each publish writes to it costs
  // no buffer. A broken connection is let go (and told to onDisconnect) inside these calls.
  static void drive(mosquitto* mosq) {
    if (mosquitto_loop_read(mosq, 1) != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq) < 0) return;
    if (mosquitto_want_write(mosq) &&
        (mosquitto_loop_write(mosq, 1) != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq) < 0))
      return;
    mosquitto_loop_misc(mosq);
  }

  void markDown(Link& link) {
    const std::lock_guard lock(mutex_);
    (link.keeper ? keeperConnected_ : connected_) = false;
  }

  // Gives libmosquitto the status, the retained messages and the queue's waiting messages while
  // the main connection stands (what it is given while disconnected it keeps without bound), at
  // most window_ of the queue's unacknowledged.
  void handOver() {
    std::unique_lock lock(mutex_);
    if (keeperConnected_ && availabilityDue_ && ending_ == Ending::No) {
      availabilityDue_ = false;
      lock.unlock();
      mosquitto_publish(keeper_.mosq, nullptr, availabilityTopic_.c_str(),
                        static_cast<int>(kOnline.size()), kOnline.data(), 1, true);
      lock.lock();
    }
    if (!connected_ || ending_ >= Ending::Offline) return;
    if (statusDue_) {
      statusDue_ = false;
      const std::string online = R"({"zustand":"online",)" +
                                 std::string(statusMembers_.data(), statusLength_) +
                                 R"(,"verworfen":)" + std::to_string(ring_.dropped()) + "}";
      lock.unlock();
      publishTracked(statusTopic_, online, true, Kind::Status);
      lock.lock();
    }
    for (std::size_t i = 0; i < retainedCount_; ++i) {
      if (!retained_[i].due) continue;
      retained_[i].due = false;
      const Retained message = retained_[i];
      lock.unlock();
      publishTracked(message.topic, message.payload, true, Kind::Other);
      lock.lock();
    }
    std::size_t count = 0;
    while (ring_.waiting() > 0 && ring_.handedOver() < window_) {
      batch_[count++] = ring_.front();
      ring_.handOver();
    }
    lock.unlock();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& topic =
          batch_[i].topic == MessageTopic::Alarms ? alarmsTopic_ : samplesTopic_;
      publishTracked(topic, batch_[i].view(), false, Kind::Queued);
    }
  }

  // Gives one message to libmosquitto with QoS 1 and notes it as in flight (its
  // acknowledgement can only come in a later read on this thread).
  void publishTracked(const std::string& topic, std::string_view payload, bool retain, Kind kind) {
    int mid = 0;
    const int rc = mosquitto_publish(main_.mosq, &mid, topic.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), 1, retain);
    const std::lock_guard lock(mutex_);
    // Only a message refused before libmosquitto queued it is lost. A failed write (the
    // connection broke just now: no connection, connection lost, a system error) leaves it
    // queued there, and it is sent again after the reconnect: in flight all the same.
    if (refusedBeforeQueueing(rc)) {
      if (kind == Kind::Queued) {
        ring_.lose();
        noteSettled();
      }
      return;
    }
    if (kind == Kind::Status) ++statusInFlight_;
    if (kind == Kind::Other) return;
    if (inFlightCount_ < inFlight_.size()) inFlight_[inFlightCount_++] = {mid, kind};
  }

  // Waits (the caller holds the lock) until the queue has room, or until no message has been
  // settled for kPublishRoomWaitSeconds: a broker that does not answer is not waited for again
  // until it settles one.
  void waitForRoom(std::unique_lock<std::mutex>& lock) {
    const auto full = [&] { return ring_.waiting() + ring_.handedOver() >= ring_.capacity(); };
    if (!full()) return;
    if (sleeping_) {
      sleeping_ = false;
      signal();
    }
    for (;;) {
      if (!full() || stopping_) return;
      const Clock::time_point deadline =
          lastSettled_ + std::chrono::seconds(kPublishRoomWaitSeconds);
      if (Clock::now() >= deadline) return;
      room_.wait_until(lock, deadline);
    }
  }

  // The broker has acknowledged message `mid`, with MQTT 5's reason code (0 with 3.1.1).
  void settle(int mid, int reason) {
    for (std::size_t i = 0; i < inFlightCount_; ++i) {
      if (inFlight_[i].mid != mid) continue;
      const Kind kind = inFlight_[i].kind;
      inFlight_[i] = inFlight_[--inFlightCount_];
      if (kind == Kind::Status) {
        if (statusInFlight_ > 0) --statusInFlight_;
      } else if (reason >= 0x80) {
        // An acknowledgement that refuses: the broker did not take it (no permission for the
        // topic, a quota).
        ring_.refuse();
        if (firstRefusal_ == 0) firstRefusal_ = reason;
        noteSettled();
      } else {
        ring_.acknowledge();
        noteSettled();
      }
      return;
    }
  }

  // A message of the queue is settled: room for one more (the caller holds the lock).
  void noteSettled() {
    lastSettled_ = Clock::now();
    room_.notify_all();
  }

  // Whether a retained message or the status waits to be sent (the caller holds the lock).
  bool retainedDue() const {
    if (statusDue_) return true;
    for (std::size_t i = 0; i < retainedCount_; ++i)
      if (retained_[i].due) return true;
    return false;
  }

  // The end, one step a turn; false once it is done.
  bool endStep(Clock::time_point now) {
    std::unique_lock lock(mutex_);
    if (stopping_) return false;
    if (ending_ == Ending::Draining) {
      // Every message kept gets its chance while the broker is there and keeps acknowledging;
      // a broker away at the end is not waited for.
      if (ring_.delivered() + ring_.refused() != drainSeen_) {
        drainSeen_ = ring_.delivered() + ring_.refused();
        drainProgress_ = now;
      }
      if (drainProgress_ == Clock::time_point{}) drainProgress_ = now;
      // The retained messages and the status set last (a form closed just before the end) go
      // out before the offline status too.
      if (connected_ && (ring_.waiting() + ring_.handedOver() > 0 || retainedDue()) &&
          now - drainProgress_ < kDrainStall)
        return true;
      report_.delivered = ring_.delivered();
      report_.dropped = ring_.dropped();
      report_.refused = ring_.refused();
      report_.refusalReason = firstRefusal_;
      report_.undelivered = ring_.waiting() + ring_.handedOver();
      ending_ = Ending::Offline;
      offlineUntil_ = now + kOfflineTimeout;
      const bool mainUp = connected_;
      const bool keeperUp = keeperConnected_;
      lock.unlock();
      if (mainUp) {
        const std::string offline =
            R"({"zustand":"offline","verworfen":)" + std::to_string(report_.dropped) + "}";
        publishTracked(statusTopic_, offline, true, Kind::Status);
      }
      if (keeperUp)
        mosquitto_publish(keeper_.mosq, &keeper_.offlineMid, availabilityTopic_.c_str(),
                          static_cast<int>(kOffline.size()), kOffline.data(), 1, true);
      lock.lock();
    }
    if (ending_ == Ending::Offline) {
      const bool acknowledged =
          (statusInFlight_ == 0 || !connected_) && (keeper_.offlineMid < 0 || !keeperConnected_);
      if (!acknowledged && now < offlineUntil_) return true;
      lock.unlock();
      for (Link* l : {&main_, &keeper_}) {
        mosquitto_disconnect(l->mosq);
        mosquitto_loop(l->mosq, 0, 1);
      }
      lock.lock();
      ending_ = Ending::Done;
      changed_.notify_all();
      return false;
    }
    return true;
  }

  // Sleeps until the next turn. While messages flow or wait for their acknowledgement it sleeps
  // a batch interval and nobody wakes it for a message. When the window is full (catching up
  // after the broker was away) the acknowledgements wake it, so that the queue drains at the
  // broker's pace. Idle, it watches the sockets and the next message wakes it.
  void wait() {
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    fds[count++] = {wakeFd_, POLLIN, 0};
    Clock::duration timeout = kIdleInterval;
    {
      const std::lock_guard lock(mutex_);
      const bool flowing = ring_.waiting() + ring_.handedOver() > 0 || statusInFlight_ > 0 ||
                           ending_ != Ending::No || statusDue_;
      const bool catchingUp = ring_.waiting() > 0 || ending_ != Ending::No;
      if (connected_ && flowing) timeout = kBatchInterval;
      // Idle, or disconnected (then a message cannot go anyway: nobody needs to wake us).
      if (!(connected_ && flowing)) sleeping_ = connected_;
      if (!(connected_ && flowing) || catchingUp) {
        for (Link* l : {&main_, &keeper_}) {
          const int fd = mosquitto_socket(l->mosq);
          if (fd < 0) {
            timeout = std::min<Clock::duration>(
                timeout, std::max<Clock::duration>(l->nextAttempt - Clock::now(), 0ms));
            continue;
          }
          short events = POLLIN;
          if (mosquitto_want_write(l->mosq)) events |= POLLOUT;
          fds[count++] = {fd, events, 0};
        }
      }
    }
    const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeout).count());
    if (::poll(fds.data(), count, ms) > 0) {
      if (fds[0].revents & POLLIN) {
        std::uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &value, sizeof value);
      }
      for (nfds_t i = 1; i < count; ++i)
        if (fds[i].revents != 0 && fds[i].fd == mosquitto_socket(keeper_.mosq))
          keeper_.lastService = {};  // serviced at once in the next turn
    }
    const std::lock_guard lock(mutex_);
    sleeping_ = false;
  }

  void stopThread() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    signal();
    if (thread_.joinable()) thread_.join();
  }

  const PublishSettings settings_;
  Link main_;
  Link keeper_;
  int wakeFd_ = -1;  // written to wake the network thread
  std::thread thread_;

  std::mutex mutex_;                 // guards everything below
  std::condition_variable changed_;  // the first answer, the end (each waited for once)
  std::condition_variable room_;     // a message settled: post may find room (waitForRoom)
  Clock::time_point lastSettled_ = Clock::now();
  MessageRing ring_;
  const std::size_t window_;
  int protocol_ = MQTT_PROTOCOL_V5;
  bool fallBack_ = false;
  bool connected_ = false;
  bool keeperConnected_ = false;
  bool availabilityDue_ = false;
  bool sleeping_ = false;  // the network thread waits for a message to wake it
  bool stopping_ = false;
  Ending ending_ = Ending::No;
  Answer answer_ = Answer::Pending;
  int refusal_ = 0;           // the CONNACK code of a refused first login
  bool listening_ = true;     // to the log, until the first answer
  std::string loggedErrors_;  // the errors logged until the first answer
  std::array<char, 1024> statusMembers_{};
  std::size_t statusLength_ = 0;
  bool statusDue_ = false;
  std::array<Retained, 32> retained_{};
  std::size_t retainedCount_ = 0;
  std::array<InFlight, 128> inFlight_{};
  std::size_t inFlightCount_ = 0;
  std::size_t statusInFlight_ = 0;
  int firstRefusal_ = 0;
  std::uint64_t drainSeen_ = 0;
  Clock::time_point drainProgress_{};
  Clock::time_point offlineUntil_{};
  PublishReport report_;
  std::array<Message, kWindow> batch_{};  // the network thread's copies of the messages it gives

  const std::string samplesTopic_;
  const std::string alarmsTopic_;
  const std::string statusTopic_;
  const std::string availabilityTopic_;
};

}  // namespace

}  // namespace hosts

// The module's entry (hosts/publish/publish_module.h).
extern "C" hosts::Publisher* orvenka_make_publisher(hosts::PublishSettings* settings) {
  return new hosts::MosquittoPublisher(std::move(*settings));
}
