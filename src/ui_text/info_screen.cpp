// The information screen: the features still in progress and the sampling rates.
#include "ui_text/info_screen.h"

void showInfoScreen() {}
