// The brush category and variant selectors (app/palettes/BrushSelectors.h)
// as the panels of two palette rectangles, so that a palette can carry
// them: a rectangle whose data source is "Current Brush" shows the
// category selector closed (the current category's picture and the menu
// button), one of "Current Variant" the variant selector; a press on
// either opens its drop-down, and the item chosen there becomes the
// current category or variant as from the brush library's own menus.
//
// The panels hold no state: the selectors are the singletons of the brush
// selectors, read again from the brushes at every draw and press.
//
// Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "app/document/palettes/PaletteRectHooks.h"

namespace palettes {

class CDropDownListControl;

class CBrushSelectorPanel : public CPalettedBuddy {
 public:
  enum class Which { kCategory, kVariant };
  explicit CBrushSelectorPanel(Which which) : which_(which) {}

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
// Variant" the variants, null for any other.
std::unique_ptr<CPalettedBuddy> make_brush_selector_panel(std::string_view data_source);

}  // namespace palettes
