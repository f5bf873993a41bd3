// The Fill Selector: the cell of an older palette bound to data source 365
// that shows what the paint bucket fills with and takes a click to change
// it. By the fill source: 0 the current colour through the colour swatch of
// the older palettes, 1 the current gradient and 3 the current weave
// through their selectors; any other source (2, the clone source) shows
// nothing and ignores clicks.
//
// The areas that own those selectors (the current colours, the art
// materials) sit above the tools: each registers what shows its source from
// its install function. A source nobody registered shows nothing and takes
// no click.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::Tools {

// The cell: its rectangle in the window that shows it (null when drawn
// nowhere), and for a click the press (global). The palette item's data and
// flags.
struct FillSelectorCell {
  QDRect rect{0, 0, 0, 0};
  bw::platform::WindowRef window = nullptr;
  const bw::platform::EventRecord* event = nullptr;
};
struct FillSelectorItem {
  int32_t data = 0;
  uint16_t flags = 0;
};

// What shows one fill source in the cell: `draw` draws it into the cell
// with the palette item's data and flags, `click` takes a click in it; each
// answers the palette's result.
struct FillSelectorSource {
  int16_t (*draw)(const FillSelectorCell& cell, int32_t item_data, uint16_t item_flags) = nullptr;
  int16_t (*click)(const FillSelectorCell& cell) = nullptr;
};
// Registering a source again replaces what showed it.
void register_fill_selector_source(int16_t fill_source, FillSelectorSource source);

// The title the colour swatch's editor opens with.
struct FillSelectorState {
  std::string swatch_title;
};
FillSelectorState& fill_selector_state();

// The draw callback: the selector's result, 0 when nothing was drawn (a
// missing cell or item, a source that shows nothing, a selector not here).
int16_t fill_selector_cell_draw(const FillSelectorCell* cell, const FillSelectorItem* item);
// The click callback: 1 when the colour swatch took the click, the
// selector's result for a gradient or weave, 0 when nothing took it.
int16_t fill_selector_cell_click(const FillSelectorCell* cell, const FillSelectorItem* item);

void reset_fill_selector_for_tests();
// Tests: no source registered.
void reset_fill_selector_sources_for_tests();

}  // namespace Quarn::Brushwerk::Tools
