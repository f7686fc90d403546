// The options form: the full-screen editor of the measurement settings.
#pragma once

void runOptionsForm();
