// The information screen.
#pragma once

void showInfoScreen();
