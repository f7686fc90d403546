// The sample the system has just taken, formed once per report, and the fixed table of the
// features that take it (the recorder, the alarm, the publisher), told in the table's order.
#pragma once

#include <array>
#include <cstddef>

#include "platform/clock_time.h"
#include "records/settings.h"

namespace app {

// One sample as the features outside the system get it: what the screens showed with it.
struct Sample {
  // The time of day the screens show with it, its date and, on the real clock, its UTC offset
  // (app/common/sample_text.h: sampleInstant).
  platform::ClockInstant instant;
  bool runOn = false;    // a run is on (the system reports samples only then)
  long pass = 0;         // the pass number
  long number = 0;       // the sample number as the screens show it (sampleNo less one)
  int channelCount = 0;  // channels held, at most the eight of the converter
  // Volts as read, indexed by channel (1 to channelCount; 0 and those above stay 0).
  std::array<double, kChannels + 1> values{};
  // Reads of the converter's port that found nothing behind it, since start
  // (platform::PortBackend::emptyBusReads): a sample during which it grew read no converter.
  std::uint64_t emptyBusReads = 0;
};

// Forms the sample the system has just taken from its records.
Sample currentSample();

// The sinks of every sample, told in this order: the recorder hands the sample's line to its
// writer first, the alarm's line follows it, the publisher's messages leave after both, the
// service's watch (its READY, STATUS and watchdog, once the sample is handed on) follows them,
// and a follower (the render's count, a test's or a benchmark's tally) comes last.
// The follower stays last: the count of slots follows from it, so a slot added before it is
// counted without a second change.
enum class SinkSlot : std::size_t { Recorder, Alarm, Publisher, Watch, Follower };
inline constexpr std::size_t kSinkSlots = static_cast<std::size_t>(SinkSlot::Follower) + 1;

using SampleSinkFunction = void (*)(void* context, const Sample& sample);

// Puts `function` and its `context` in `slot`, in place of the one before; the first sink set
// installs the table as the machine's sample observer. A null function empties the slot, and
// the last slot emptied takes the table out again.
void setSampleSink(SinkSlot slot, SampleSinkFunction function, void* context);
// A gate before every sink: when it says false, no sink is told of the sample (a sample of a
// converter that has gone away, which the service counts instead of recording readings it
// never took). One gate at most; a null function takes it away.
using SampleGateFunction = bool (*)(void* context, const Sample& sample);
void setSampleGate(SampleGateFunction function, void* context);

// Empties `slot` if `context` holds it.
void clearSampleSink(SinkSlot slot, const void* context);
// The context in `slot`, or nullptr when it is empty.
void* sampleSinkContext(SinkSlot slot);

// Forms the current sample once and hands it to every sink of the table, in its order (the
// machine's sample observer while any slot is held).
void tellSampleSinks();

}  // namespace app
