// The publisher's bounded store of messages: fixed slots prepared at start, the oldest waiting
// message dropped and counted when the bound is reached.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace hosts {

// Where a message goes below the topic of --publish.
enum class MessageTopic : std::uint8_t { Samples, Alarms };

// The longest message a slot holds: an 8-channel sample with an object name and a unit full of
// multi-byte characters stays under 450 bytes.
inline constexpr std::size_t kMessageCapacity = 512;

struct Message {
  MessageTopic topic = MessageTopic::Samples;
  std::uint16_t length = 0;
  std::array<char, kMessageCapacity> bytes{};
  std::string_view view() const { return {bytes.data(), length}; }
};

// The messages a publisher keeps: those waiting to be handed to the client, and those handed
// over whose delivery the broker has not yet acknowledged. Together they never pass the
// capacity. Not synchronised: the publisher guards it with its lock. Nothing allocates after
// the constructor.
class MessageRing {
 public:
  explicit MessageRing(std::size_t capacity);  // capacity at least 1

  std::size_t capacity() const { return slots_.size(); }
  std::size_t waiting() const { return count_; }
  std::size_t handedOver() const { return handedOver_; }
  std::uint64_t dropped() const { return dropped_; }
  std::uint64_t delivered() const { return delivered_; }
  std::uint64_t refused() const { return refused_; }

  // Keeps a copy of `payload` (cut at kMessageCapacity). When the messages kept have reached
  // the capacity, the oldest waiting one is dropped to make room, or this one when all of them
  // are handed over already (only with a capacity within the client's window).
  void push(MessageTopic topic, std::string_view payload);

  // The oldest waiting message; waiting() > 0.
  const Message& front() const { return slots_[head_]; }
  // Hands the oldest waiting message over: it counts as kept until acknowledged or lost.
  void handOver();
  // The broker has acknowledged one message handed over.
  void acknowledge();
  // One message handed over will never be delivered (the client refused it): it counts as
  // dropped.
  void lose();
  // The broker has answered one message handed over with a refusal (MQTT 5's reason code of
  // 0x80 or more): it counts as refused, not delivered.
  void refuse();

 private:
  std::vector<Message> slots_;
  std::size_t head_ = 0;   // oldest waiting message
  std::size_t count_ = 0;  // waiting messages
  std::size_t handedOver_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t delivered_ = 0;
  std::uint64_t refused_ = 0;
};

}  // namespace hosts
