// The publisher's ring of message slots and its counts.
#include "hosts/publish/message_ring.h"

#include <algorithm>
#include <cstring>

namespace hosts {

MessageRing::MessageRing(std::size_t capacity) : slots_(std::max<std::size_t>(capacity, 1)) {}

void MessageRing::push(MessageTopic topic, std::string_view payload) {
  if (count_ + handedOver_ >= slots_.size()) {
    ++dropped_;
    if (count_ == 0) return;  // every message kept is with the client: this one has no room
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  Message& slot = slots_[(head_ + count_) % slots_.size()];
  const std::size_t length = std::min(payload.size(), slot.bytes.size());
  std::memcpy(slot.bytes.data(), payload.data(), length);
  slot.length = static_cast<std::uint16_t>(length);
  slot.topic = topic;
  ++count_;
}

void MessageRing::handOver() {
  if (count_ == 0) return;
  head_ = (head_ + 1) % slots_.size();
  --count_;
  ++handedOver_;
}

void MessageRing::acknowledge() {
  if (handedOver_ == 0) return;
  --handedOver_;
  ++delivered_;
}

void MessageRing::lose() {
  if (handedOver_ == 0) return;
  --handedOver_;
  ++dropped_;
}

void MessageRing::refuse() {
  if (handedOver_ == 0) return;
  --handedOver_;
  ++refused_;
}

}  // namespace hosts
