// Zero start of every module's records.
#include "core/system_reset.h"

#include "acquisition/converter_exchange.h"
#include "core/main_loop.h"
#include "core/settings.h"
#include "diagram/diagram_frame.h"
#include "diagram/trace_plot.h"
#include "platform/machine.h"

void resetSystem() {
  resetSettingsState();
  resetMainLoopState();
  resetConverterExchangeState();
  resetDiagramFrameState();
  resetTracePlotState();
  platform::resetMachine();
}
