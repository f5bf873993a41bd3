// The Auto-Painting palette's pop-ups get their menus from here when the
// palette builds them: the style pop-up the style menu (custom item first
// while the custom style is active), the colour-scheme pop-up the
// underpainting's colour-scheme menu, and the stroke pop-up the run's stroke
// menu (id 202), which keeps a copy of the stroke library's items.
//
// Main thread only.
#pragma once

#include "app/services/DialogPopup.h"

namespace bw::autopaint {

// The stroke menu's items from the stroke library's list (the stroke
// library announces every change), then its check mark.
void CopyStrokeMenu();
// The checked stroke item held to the menu's items, selected in the stroke
// library and shown by the stroke pop-up.
void RefreshStrokeMenuCheck();
// The stroke pop-up shows the stroke menu with the default stroke (text 9
// of string table 1004) checked when the menu has it.
void BindStrokePopup(DialogPopup* popup);

// Binds the pop-ups' menus, the commands "Auto Painting Color" and
// "Custom Strokes", and the stroke menu to the stroke library.
void register_palette_popups();

}  // namespace bw::autopaint
