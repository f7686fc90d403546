// The sample record formed from the system's records, and the fixed table of its sinks.
#include "app/common/sample_sinks.h"

#include "app/common/sample_text.h"
#include "platform/machine.h"
#include "records/run_state.h"

namespace app {

namespace {

// Keeps one callback and context per slot and hooks tellSampleSinks into the machine only while a
// slot has a callback. Setting or clearing a slot updates that hook; each report then passes one
// shared Sample through the table.
struct Sink {
  SampleSinkFunction function = nullptr;
  void* context = nullptr;
};

std::array<Sink, kSinkSlots> sinks{};
SampleGateFunction gate = nullptr;
void* gateContext = nullptr;

bool anySink() {
  for (const Sink& sink : sinks)
    if (sink.function) return true;
  return false;
}

// Must run after every table change. An empty table removes only its own hook, so another observer
// stays.
void installTable() {
  platform::Machine& m = platform::machine();
  if (anySink()) {
    m.sampleObserver = &tellSampleSinks;
  } else if (m.sampleObserver == &tellSampleSinks) {
    m.sampleObserver = nullptr;
  }
}

}  // namespace

Sample currentSample() {
  Sample sample;
  sample.instant = sampleInstant();
  sample.runOn = !RunState.empty();
  sample.pass = passNo;
  sample.number = shownSampleNumber();
  sample.channelCount = sampleChannelCount();
  for (int n = 1; n <= sample.channelCount; ++n)
    sample.values[static_cast<std::size_t>(n)] = channelTable[n].value;
  if (const platform::PortBackend* ports = platform::machine().ports)
    sample.emptyBusReads = ports->emptyBusReads();
  return sample;
}

void setSampleSink(SinkSlot slot, SampleSinkFunction function, void* context) {
  // A null function drops the context too, so sampleSinkContext gives nullptr for an emptied slot.
  sinks[static_cast<std::size_t>(slot)] = function ? Sink{function, context} : Sink{};
  installTable();
}

void clearSampleSink(SinkSlot slot, const void* context) {
  Sink& sink = sinks[static_cast<std::size_t>(slot)];
  // An owner already replaced in the slot cannot remove its successor.
  if (sink.context == context) sink = {};
  installTable();
}

void* sampleSinkContext(SinkSlot slot) {
  return sinks[static_cast<std::size_t>(slot)].context;
}

void setSampleGate(SampleGateFunction function, void* context) {
  gate = function;
  gateContext = function ? context : nullptr;
}

void tellSampleSinks() {
  const Sample sample = currentSample();
  if (gate && !gate(gateContext, sample)) return;
  for (const Sink& sink : sinks)
    if (sink.function) sink.function(sink.context, sample);
}

}  // namespace app
