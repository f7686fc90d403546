// The text frame, the menu bar and the pull-down menus.
#pragma once

void drawFrame();
void drawMenuBar();
void showFileMenu();
void showDisplayMenu();
void showStartMenu();
void showLoadPlaceholder();
