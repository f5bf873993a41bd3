// The Sketch Pad's commands: the book (new, save as), moving between its
// pages, the page menu ("MenuPage"), the quick brush choices (group
// "Brushes") and the image browser over the book's pages.
//
// The book and page store is not built: every book operation goes to a
// named entry point (NamedEntryPoints.h) that the book's owner binds. The
// image browser needs a loadable bundle that does not exist on this
// platform, so its item does nothing, as for a bundle that failed to
// initialise; unlike the item this follows, it is also shown disabled while
// no browser is bound, so the menu does not offer what cannot happen.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "app/menus/CommandEnablers.h"

namespace Quarn::Brushwerk::Menus {

// The eleven brush items and the Sketch Pad brush each chooses.
struct SketchPadBrush {
  const char* key;
  int16_t brush;
};
std::span<const SketchPadBrush> sketch_pad_brushes();

// The modifier bits of a choice (0x0100 command, 0x0200 shift, 0x0800
// option, 0x1000 control): "shift only" when, of those four, exactly shift
// is held.
bool shift_only(int16_t modifiers);

// "MenuPage|Remove": enabled when the book has more than one page. It
// leaves the modal lock to the default enabler and so also runs while the
// menus are off.
void EnableRemovePage(CommandEnableRecord& record);
// The image browser item: enabled only while a browser is bound.
void EnableImageBrowser(CommandEnableRecord& record);

// Saves the current page and hands the browser's owner the page count; it
// collects the pages' files and the book's folder itself. False, with
// nothing done, while no browser is bound; false after the save when the
// book has no pages.
bool show_image_browser();

void register_sketch_pad_commands();

}  // namespace Quarn::Brushwerk::Menus
