// Publishing to an MQTT broker (--publish): the small interface the program uses, whatever
// client library stands behind it. Its types are the only ones that leave this folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hosts/publish/broker_url.h"
#include "hosts/publish/message_ring.h"

namespace hosts {

// One hour of unit "m", a sample a second.
inline constexpr std::size_t kDefaultPublishQueue = 3600;

// The form of the sample messages on TOPIC/samples (--publish-format).
enum class PublishFormat : std::uint8_t {
  Json,    // {"zeit":...,"ts":...,"werte":[...]}
  Influx,  // InfluxDB's line protocol: orvenka,objekt=...,topic=... kanal1=...,dg=1i,nr=0i NS
};

struct PublishSettings {
  BrokerUrl url;
  std::string password;  // ORVENKA_MQTT_PASSWORD; sent only with a user name
  std::string caFile;    // --publish-ca; empty: the system's store (/etc/ssl/certs)
  std::size_t queueCapacity = kDefaultPublishQueue;  // --publish-queue
  bool retry = false;  // --publish-retry: a broker out of reach at start is no error
  // A full queue makes post wait for room (a run on the virtual clock, which loses no time by
  // waiting) instead of dropping the oldest message, as long as the broker acknowledges within
  // kPublishRoomWait; a broker away longer costs messages as on the real clock.
  bool waitForRoom = false;
};

// The longest post waits for room without any message acknowledged, with waitForRoom.
inline constexpr int kPublishRoomWaitSeconds = 30;

// What became of the messages, told at the end.
struct PublishReport {
  std::uint64_t delivered = 0;    // acknowledged by the broker
  std::uint64_t dropped = 0;      // pushed out of the full queue
  std::uint64_t undelivered = 0;  // still kept when the program ended
  std::uint64_t refused = 0;      // answered with a refusal (MQTT 5 only: 3.1.1 cannot say)
  int refusalReason = 0;          // the first refusal's reason code (0x80 or more)
};

// A client that keeps the connection to the broker on a thread of its own. The program's thread
// hands it messages and never waits for the network. Besides TOPIC/status it keeps the retained
// TOPIC/availability: "online" while the program runs, "offline" at its end and in its will.
class Publisher {
 public:
  virtual ~Publisher() = default;

  // Connects and waits for the broker's answer. Fails with one line in `error` when the broker
  // cannot be reached or refuses the login; with settings.retry the same line comes in
  // `warning` instead and the client keeps trying in the background.
  virtual bool start(std::string& error, std::string& warning) = 0;

  // Hands over one message for TOPIC/samples (or TOPIC/alarms), published with QoS 1 once the
  // broker is reachable. Takes a short lock and copies into a slot prepared at start: no
  // allocation, no waiting for the network. When the queue is full the oldest waiting message
  // is dropped and counted (with settings.waitForRoom, once waiting for room has not helped).
  virtual void post(MessageTopic topic, std::string_view payload) = 0;

  // The settings part of the retained status TOPIC/status, as JSON members
  // ("kanaele":8,...). Published as {"zustand":"online",MEMBERS,"verworfen":N} now and at every
  // (re)connect after it, N the messages dropped so far. Copied into a fixed buffer, like post.
  virtual void setStatus(std::string_view members) = 0;

  // A retained message of its own on `topic` (a full topic, not below TOPIC), published now and
  // again at every reconnect; the last payload given for a topic counts, an empty one clears
  // the topic's retained message. For the few configurations that change with the settings.
  virtual void setRetained(std::string_view topic, std::string_view payload) = 0;

  // The orderly end: waits for the messages kept while the broker is connected and acknowledges
  // them (at most a few seconds without progress), sets the status to offline and disconnects.
  virtual PublishReport finish() = 0;
};

// Whether this build has an MQTT client (libmosquitto) and it is loaded; false with the reason,
// one line, in `why`.
bool publishingAvailable(std::string& why);

// The client for `settings`; nullptr in a build without libmosquitto.
std::unique_ptr<Publisher> makeMqttPublisher(PublishSettings settings);

}  // namespace hosts
