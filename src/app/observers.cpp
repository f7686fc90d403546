// Fixed lists of the observers of samples and of the options form, in the order they came.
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

using Slot = void (*platform::Machine::*)();

// One list behind one of the machine's observer slots: the first observer added installs the
// list's tell function there, the last one removed takes it out.
template <ObserverList& list, Slot slot>
struct SlotList {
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

ObserverList sampleObservers;
ObserverList optionsObservers;
ObserverList startObservers;
using Samples = SlotList<sampleObservers, &platform::Machine::sampleObserver>;
using Options = SlotList<optionsObservers, &platform::Machine::optionsObserver>;
using Starts = SlotList<startObservers, &platform::Machine::startObserver>;

}  // namespace

bool addSampleObserver(ObserverFunction function, void* context) {
  return Samples::add(function, context);
}
void removeSampleObserver(void* context) {
  Samples::remove(context);
}
bool addOptionsObserver(ObserverFunction function, void* context) {
  return Options::add(function, context);
}
void removeOptionsObserver(void* context) {
  Options::remove(context);
}
bool addStartObserver(ObserverFunction function, void* context) {
  return Starts::add(function, context);
}
void removeStartObserver(void* context) {
  Starts::remove(context);
}

}  // namespace app
