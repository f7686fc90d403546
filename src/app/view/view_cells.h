// The view laid out in character cells, for a monitor of cells (the terminal's braille): its
// texts as rows of characters that fit the pane, its plot in the cells' own dots (2 x 4 a cell).
// The 640 x 480 picture (view_drawing.h) stays as it is for every other monitor and the PNG.
#pragma once

#include "app/view/view_state.h"
#include "platform/cell_picture.h"

namespace app::view {

// Cells left of the plot: the Y axis's labels and the axis itself.
inline constexpr int kAxisCells = 8;

// The plot's columns in a pane of `pane` cells: two dots a cell right of the axis.
int cellPlotColumns(platform::CellPane pane);

// The plot's place in the pane's dots (width 2 x columns, height 4 x rows): from the fourth
// cell row down to the rows the time axis, the readout, the message and the key line need.
Layout cellLayoutOf(const ViewData& d, const ViewState& v, platform::CellPane pane);

// Draws the view `v` of `d` for `pane` into `picture` (made that size). Each cell of the plot
// shows one colour on the ground: the thinnest trace in it (so a band that is thin stays a line
// of its colour where others are wide), else a cursor's line. A warn line's row of red dots
// stands in front as in the picture: a trace that crosses the cell's row keeps its cell, a thin
// one along the line or beside it shows in every third cell, a band gives way.
void drawCellView(const ViewData& d, const ViewState& v, platform::CellPane pane,
                  platform::CellPicture& picture);

// `column` of a plot `from` columns wide on one `to` columns wide (the cursor after the pane's
// size changes, or for the 640 x 480 picture).
int rescaledColumn(int column, int from, int to);

}  // namespace app::view
