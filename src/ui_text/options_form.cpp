// The options form.
#include "ui_text/options_form.h"

void runOptionsForm() {}
