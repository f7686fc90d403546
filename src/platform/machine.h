// The one machine the system runs on: video memory, keyboard buffer, host and port backend.
#pragma once

#include "platform/host.h"
#include "platform/key_queue.h"
#include "platform/pixel_surface.h"
#include "platform/ports.h"
#include "platform/text_screen.h"

namespace platform {

struct Machine {
  TextScreen screen;
  // The one machine lives in machine()'s static storage, zeroed before it is made.
  PixelSurface surface{PixelSurface::InZeroedStorage{}};
  KeyQueue keys;
  // The monitor shows the text screen although the surface is open (while a text-mode
  // command such as the options form runs over the diagram).
  bool textOnTop = false;
  // The system waits in readKeyChar for a key (a field of the options form, a question): only
  // then do the hosts show the text cursor.
  bool waitingForKey = false;
  Host* host = nullptr;  // set by the program (or a test) before the system starts
  // Told after every sample the system has taken (scanned and shown), for features that read
  // the system's records from outside (the program's table of sample sinks).
  void (*sampleObserver)() = nullptr;
  // Told each time the options form closes (the settings may have changed), for the same
  // features.
  void (*optionsObserver)() = nullptr;
  // Told once at start, when the system has set its defaults and before it draws its first
  // screen, for features that give the settings other start values (an options file).
  void (*startObserver)() = nullptr;
  // Told when a run has ended (its stop step: Alt-T, or the last sample of a run that is not
  // continuous), for features that expect samples while a run is on.
  void (*runEndObserver)() = nullptr;
  PortBackend* ports = nullptr;  // none: an empty bus
};

Machine& machine();

// Whether the monitor shows the graphics surface (else the text screen).
inline bool monitorShowsSurface(const Machine& m) {
  return m.surface.isOpen() && !m.textOnTop;
}

// Tells the sample observer, if any, that a sample has been taken.
inline void reportSample() {
  if (machine().sampleObserver) machine().sampleObserver();
}

// Tells the options observer, if any, that the options form has closed.
inline void reportOptionsClosed() {
  if (machine().optionsObserver) machine().optionsObserver();
}

// Tells the run-end observer, if any, that the run has ended.
inline void reportRunEnded() {
  if (machine().runEndObserver) machine().runEndObserver();
}

// Tells the start observer, if any, that the defaults are set.
inline void reportDefaultsSet() {
  if (machine().startObserver) machine().startObserver();
}

// Zero start of the machine's video memory and keyboard; host and ports stay installed.
void resetMachine();

}  // namespace platform
