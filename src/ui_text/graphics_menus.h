// The graphics variants of the menu bar and the Start menu, drawn on the diagram's surface.
#pragma once

void drawGraphicsMenuBar();
void showGraphicsStartMenu();
