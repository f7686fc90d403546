// Fixed lists of the observers of samples, of the options form and of the start, in the order
// they came.
#include "app/observers.h"

#include <array>
#include <cstddef>

#include "platform/machine.h"

namespace app {

namespace {

struct Observer {
  ObserverFunction function = nullptr;
  void* context = nullptr;
};

// A handful of features watch at once; the lists never grow after start.
constexpr std::size_t kObserverCapacity = 8;

struct ObserverList {
  std::array<Observer, kObserverCapacity> entries{};
  std::size_t count = 0;

  bool add(ObserverFunction function, void* context) {
    if (count == entries.size()) return false;
    entries[count++] = {function, context};
    return true;
  }

  void remove(void* context) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
      if (entries[i].context != context) entries[kept++] = entries[i];
    count = kept;
  }

  void tell() const {
    for (std::size_t i = 0; i < count; ++i)
      entries[i].function(entries[i].context);
  }
};

using MachineSlot = void (*platform::Machine::*)();

// A list and the machine's slot it fills while it has entries.
template <MachineSlot slot>
struct ObservedEvent {
  static inline ObserverList list;
  static void tell() { list.tell(); }

  static bool add(ObserverFunction function, void* context) {
    if (!list.add(function, context)) return false;
    platform::machine().*slot = &tell;
    return true;
  }

  static void remove(void* context) {
    list.remove(context);
    if (list.count == 0 && platform::machine().*slot == &tell) platform::machine().*slot = nullptr;
  }
};

using Samples = ObservedEvent<&platform::Machine::sampleObserver>;
using OptionsClosed = ObservedEvent<&platform::Machine::optionsObserver>;
using Start = ObservedEvent<&platform::Machine::startObserver>;

}  // namespace

bool addSampleObserver(ObserverFunction function, void* context) {
  return Samples::add(function, context);
}
void removeSampleObserver(void* context) {
  Samples::remove(context);
}

bool addOptionsObserver(ObserverFunction function, void* context) {
  return OptionsClosed::add(function, context);
}
void removeOptionsObserver(void* context) {
  OptionsClosed::remove(context);
}

bool addStartObserver(ObserverFunction function, void* context) {
  return Start::add(function, context);
}
void removeStartObserver(void* context) {
  Start::remove(context);
}

}  // namespace app
