// The library selectors as the panels of palette rectangles, so that a
// palette can carry them: a rectangle whose data source is "Current Brush"
// shows the brush category selector closed (the current category's picture
// and the menu button), one of "Current Variant" the variant selector
// (app/palettes/BrushSelectors.h), one of "Current Brush Look" the look
// selector (LookSelector.h) and one of "Current Script" the script selector
// (ScriptSelector.h); a press on any opens its drop-down, and the item
// chosen there becomes the current one as from its library's own menus.
//
// The panels hold no state: the selectors are their owners' singletons,
// read again at every draw and press.
//
// Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "app/document/palettes/PaletteRectHooks.h"

namespace palettes {

class CDropDownListControl;

class CSelectorPanel : public CPalettedBuddy {
 public:
  enum class Which { kCategory, kVariant, kLook, kScript };
  explicit CSelectorPanel(Which which) : which_(which) {}

  // Opens the drop-down under the rectangle; 1 (taken).
  int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  void Draw(void* window, const QDRect& rect) override;
  // The current item's label.
  bool GetHelpText(LongPoint where, std::string* text) override;

  Which which() const { return which_; }

 private:
  CDropDownListControl& selector() const;
  Which which_;
};

// The panel of a data source: "Current Brush" the categories, "Current
// Variant" the variants, "Current Brush Look" the looks, "Current Script"
// the scripts; null for any other.
std::unique_ptr<CPalettedBuddy> make_selector_panel(std::string_view data_source);

}  // namespace palettes
