// SPDX-License-Identifier: MIT
// What a wxDataViewCtrl has drawn on the screen for one cell: its pixels, read back
// from the tree view's window on the display. A test of a list's model sees what the
// model holds; this sees what the person sees, which is only what the control was
// told to draw again.
#pragma once

#include <cstdint>
#include <vector>

class wxDataViewCtrl;

// The RGB bytes of the cell of the list's row `row` in the view's column `col`, as
// the display holds them now; empty when it cannot be read.
std::vector<std::uint8_t> DrawnCell(wxDataViewCtrl* view, unsigned row, unsigned col);

// How many rows the control's own GTK tree view holds now: a model that did not tell
// the control of rows that came or went leaves it with the old count.
unsigned ControlRows(wxDataViewCtrl* view);
