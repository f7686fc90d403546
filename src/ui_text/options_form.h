// The options form: the full-screen editor of the measurement settings.
#pragma once

// `saveOptions` writes the options file; the save question calls it after every answer line
// while the standing answer is "j".
void runOptionsForm(void (*saveOptions)());

// Zero start of the form's working state.
void resetOptionsFormState();
