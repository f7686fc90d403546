// The publisher's ring: the bound covers waiting and handed-over messages, the oldest waiting
// message makes room, and every message is counted once as delivered, dropped or still kept.
#include "hosts/publish/message_ring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hosts::MessageRing;
using hosts::MessageTopic;

std::string frontText(const MessageRing& ring) {
  return std::string(ring.front().view());
}

TEST(MessageRing, KeepsMessagesInOrderAndDropsTheOldestWaitingWhenFull) {
  MessageRing ring(3);
  for (const char* m : {"a", "b", "c", "d", "e"})
    ring.push(MessageTopic::Samples, m);
  EXPECT_EQ(ring.waiting(), 3u);
  EXPECT_EQ(ring.dropped(), 2u);
  EXPECT_EQ(frontText(ring), "c");
  ring.handOver();
  EXPECT_EQ(frontText(ring), "d");
  EXPECT_EQ(ring.handedOver(), 1u);
  // "c" is with the client: a new message pushes out "d", the oldest still waiting.
  ring.push(MessageTopic::Alarms, "f");
  EXPECT_EQ(ring.dropped(), 3u);
  EXPECT_EQ(frontText(ring), "e");
  ring.handOver();
  EXPECT_EQ(frontText(ring), "f");
  EXPECT_EQ(ring.front().topic, MessageTopic::Alarms);
  ring.acknowledge();
  ring.acknowledge();
  EXPECT_EQ(ring.delivered(), 2u);
  EXPECT_EQ(ring.handedOver(), 0u);
  EXPECT_EQ(ring.waiting(), 1u);
}

TEST(MessageRing, WhenEveryMessageKeptIsHandedOverTheNewOneIsDropped) {
  MessageRing ring(2);
  ring.push(MessageTopic::Samples, "a");
  ring.push(MessageTopic::Samples, "b");
  ring.handOver();
  ring.handOver();
  ring.push(MessageTopic::Samples, "c");
  EXPECT_EQ(ring.waiting(), 0u);
  EXPECT_EQ(ring.dropped(), 1u);
  // A message the client refused counts as dropped and frees its place.
  ring.lose();
  EXPECT_EQ(ring.dropped(), 2u);
  ring.push(MessageTopic::Samples, "d");
  EXPECT_EQ(ring.waiting(), 1u);
  EXPECT_EQ(frontText(ring), "d");
  // One the broker refused counts as refused, neither delivered nor dropped, and frees its
  // place too.
  ring.refuse();
  EXPECT_EQ(ring.refused(), 1u);
  EXPECT_EQ(ring.delivered(), 0u);
  EXPECT_EQ(ring.dropped(), 2u);
  EXPECT_EQ(ring.handedOver(), 0u);
  ring.refuse();  // nothing handed over: nothing to refuse
  EXPECT_EQ(ring.refused(), 1u);
}

TEST(MessageRing, EveryMessageIsCountedOnceAcrossManyWraps) {
  MessageRing ring(7);
  std::uint64_t pushed = 0;
  for (int round = 0; round < 1000; ++round) {
    for (int k = 0; k < round % 11; ++k) {
      ring.push(MessageTopic::Samples, "m" + std::to_string(pushed++));
    }
    for (int k = 0; k < round % 5 && ring.waiting() > 0; ++k)
      ring.handOver();
    if (round % 3 == 0 && ring.handedOver() > 0) ring.acknowledge();
    ASSERT_LE(ring.waiting() + ring.handedOver(), ring.capacity());
    ASSERT_EQ(ring.delivered() + ring.dropped() + ring.waiting() + ring.handedOver(), pushed);
  }
}

TEST(MessageRing, AMessageLongerThanASlotIsCutAtItsCapacity) {
  MessageRing ring(1);
  ring.push(MessageTopic::Samples, std::string(hosts::kMessageCapacity + 10, 'x'));
  EXPECT_EQ(ring.front().view(), std::string(hosts::kMessageCapacity, 'x'));
}

}  // namespace
