// Zero start of every module's records.
#include "core/system_reset.h"

#include "acquisition/converter_exchange.h"
#include "core/main_loop.h"
#include "diagram/diagram_frame.h"
#include "diagram/trace_plot.h"
#include "platform/machine.h"
#include "records/run_state.h"
#include "records/settings.h"
#include "ui_text/options_form.h"

namespace {

// One table feeds both the reset and the list handed out by moduleResets, so a module entered here
// is covered by both, and one left out is skipped by both.
constexpr ModuleReset kModuleResets[] = {
    {"settings", resetSettingsState},          {"run_state", resetRunState},
    {"main_loop", resetMainLoopState},         {"converter_exchange", resetConverterExchangeState},
    {"diagram_frame", resetDiagramFrameState}, {"trace_plot", resetTracePlotState},
    {"options_form", resetOptionsFormState},
};

}  // namespace

std::span<const ModuleReset> moduleResets() {
  // The span refers to the static table, so callers may keep it.
  return kModuleResets;
}

void resetSystem() {
  for (const ModuleReset& m : kModuleResets)
    m.reset();
  platform::resetMachine();
}
