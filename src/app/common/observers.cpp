// Fixed lists of the observers of the options form and of the start, in the order they came.
#include "app/common/observers.h"

#include "platform/machine.h"

namespace app {

namespace {

// A handful of features watch at once.
using SystemObservers = ObserverList<8>;

using Slot = void (*platform::Machine::*)();

// One list behind one of the machine's observer slots: the first observer added installs the
// list's tell function there, the last one removed takes it out.
template <SystemObservers& list, Slot slot>
struct SlotList {
  static void tell() { list.tell(); }
  static bool add(ObserverFunction function, void* context) {
    if (!list.add(function, context)) return false;
    platform::machine().*slot = &tell;
    return true;
  }
  static void remove(void* context) {
    list.remove(context);
    if (list.empty() && platform::machine().*slot == &tell) platform::machine().*slot = nullptr;
  }
};

SystemObservers optionsObservers;
SystemObservers startObservers;
using Options = SlotList<optionsObservers, &platform::Machine::optionsObserver>;
using Starts = SlotList<startObservers, &platform::Machine::startObserver>;
SystemObservers runEndObservers;
using RunEnds = SlotList<runEndObservers, &platform::Machine::runEndObserver>;

}  // namespace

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
bool addRunEndObserver(ObserverFunction function, void* context) {
  return RunEnds::add(function, context);
}
void removeRunEndObserver(void* context) {
  RunEnds::remove(context);
}

}  // namespace app
