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

ObserverList sampleObservers;
ObserverList optionsObservers;
ObserverList startObservers;

void tellSampleObservers() {
  sampleObservers.tell();
}
void tellOptionsObservers() {
  optionsObservers.tell();
}
void tellStartObservers() {
  startObservers.tell();
}

}  // namespace

bool addSampleObserver(ObserverFunction function, void* context) {
  if (!sampleObservers.add(function, context)) return false;
  platform::machine().sampleObserver = &tellSampleObservers;
  return true;
}

void removeSampleObserver(void* context) {
  sampleObservers.remove(context);
  if (sampleObservers.count == 0 && platform::machine().sampleObserver == &tellSampleObservers)
    platform::machine().sampleObserver = nullptr;
}

bool addOptionsObserver(ObserverFunction function, void* context) {
  if (!optionsObservers.add(function, context)) return false;
  platform::machine().optionsObserver = &tellOptionsObservers;
  return true;
}

void removeOptionsObserver(void* context) {
  optionsObservers.remove(context);
  if (optionsObservers.count == 0 && platform::machine().optionsObserver == &tellOptionsObservers)
    platform::machine().optionsObserver = nullptr;
}

bool addStartObserver(ObserverFunction function, void* context) {
  if (!startObservers.add(function, context)) return false;
  platform::machine().startObserver = &tellStartObservers;
  return true;
}

void removeStartObserver(void* context) {
  startObservers.remove(context);
  if (startObservers.count == 0 && platform::machine().startObserver == &tellStartObservers)
    platform::machine().startObserver = nullptr;
}

}  // namespace app
