// Zero start of the whole system: every module's records back to their start values.
#pragma once

// Resets the system's records and the machine's video memory and keyboard (host and port
// backend stay installed). Tests start from here.
void resetSystem();
