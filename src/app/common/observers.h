// The features that watch the system from outside share the machine's options and start slots
// through these fixed lists, filled before a run (the samples go to app/common/sample_sinks.h).
#pragma once

#include <array>
#include <cstddef>

namespace app {

// A fixed list of observers, each a function and the object it serves, told in the order they
// came with `Args`; it never grows after start.
template <std::size_t Capacity, class... Args>
class ObserverList {
 public:
  using Function = void (*)(void* context, Args... args);

  // Returns false when the list is full.
  bool add(Function function, void* context) {
    if (count_ == entries_.size()) return false;
    entries_[count_++] = {function, context};
    return true;
  }

  // Removes every entry of `context`.
  void remove(void* context) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i)
      if (entries_[i].context != context) entries_[kept++] = entries_[i];
    count_ = kept;
  }

  void tell(Args... args) const {
    for (std::size_t i = 0; i < count_; ++i)
      entries_[i].function(entries_[i].context, args...);
  }

  bool empty() const { return count_ == 0; }

 private:
  struct Entry {
    Function function = nullptr;
    void* context = nullptr;
  };
  std::array<Entry, Capacity> entries_{};
  std::size_t count_ = 0;
};

// An observer of the system: a function and the object it serves.
using ObserverFunction = void (*)(void* context);

// Adds an observer of the closing of the options form (after those added before it). Returns
// false when the list is full. The first one added installs the list as the machine's options
// observer.
bool addOptionsObserver(ObserverFunction function, void* context);
// Removes every entry of `context` from the options observers.
void removeOptionsObserver(void* context);

// The same for the start, once the system has set its defaults (before its first screen).
bool addStartObserver(ObserverFunction function, void* context);
void removeStartObserver(void* context);

// The same for the end of a run (its stop step).
bool addRunEndObserver(ObserverFunction function, void* context);
void removeRunEndObserver(void* context);

}  // namespace app
