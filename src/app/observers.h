// The features that watch the system from outside (the recorder, the alarm, the publisher)
// share the machine's two observer slots through these fixed lists, filled before a run.
#pragma once

namespace app {

// An observer: a function and the object it serves.
using ObserverFunction = void (*)(void* context);

// Adds an observer of every sample (after those added before it). Returns false when the
// list is full. The first one added installs the list as the machine's sample observer.
bool addSampleObserver(ObserverFunction function, void* context);
// Removes every entry of `context` from the sample observers.
void removeSampleObserver(void* context);

// The same for the closing of the options form.
bool addOptionsObserver(ObserverFunction function, void* context);
void removeOptionsObserver(void* context);

// The same for the start, once the system has set its defaults (before its first screen).
bool addStartObserver(ObserverFunction function, void* context);
void removeStartObserver(void* context);

}  // namespace app
