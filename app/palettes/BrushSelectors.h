// The brush category and variant selectors as drop-down list controls:
// the categories of the current brush library (name, label, 30 x 30 icon)
// and the variants of the current category as the brushes' variant list
// holds them (app/brushes/VariantLists.h). Both are read again from the
// brushes each time the menus ask for them, so the selection and the items
// always follow the current brush (the cells are made again only when what
// they show changed). Choosing a category makes it current;
// choosing a variant makes the variant current. Dragged out, an item
// becomes a custom-palette button that sets that brush.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/palettes/DropDownList.h"
#include "app/workspace/WorkspaceOrder.h"
#include "platform/os/startup_steps.h"

namespace palettes {

// The categories' cells are made again only when the library, its cached
// category list or the workspace's order of them changed since they were
// made (the palettes ask for the selector at every drawing).
class CBrushCategorySelector : public CDropDownListControl {
 public:
  static constexpr int16_t kStateResource = 2;
  CBrushCategorySelector();
  void LoadItems() override;
  void OnItemChosen() override;
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;
  const std::string& GetContentKind() const override;

 private:
  // What the cells were made from; a generation of 0 for none made yet.
  uint64_t loaded_generation_ = 0;
  std::string loaded_library_;
  bool loaded_ordered_ = false;
  std::vector<WorkspaceOrderEntry> loaded_order_;
};

// The variants drop down five rows at a time, in either view (a
// category holds a handful of variants; twenty rows would cover the
// palettes below for nothing); the picture view shows one column of
// 175 x 29 cells.
class CBrushVariantSelector : public CDropDownListControl {
 public:
  static constexpr int16_t kStateResource = 3;
  static constexpr int16_t kVisibleRows = 5;
  CBrushVariantSelector();
  void LoadItems() override;
  void OnItemChosen() override;
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;

 protected:
  // For a subclass that fills the items from elsewhere: the next LoadItems
  // makes them anew from the variant list.
  void ForgetLoadedItems() { loaded_stamp_ = 0; }

 private:
  // The variant list's items stamp the cells were made at; 0 for none.
  uint64_t loaded_stamp_ = 0;
};

// Made on first use; each call reads the brushes' current state again.
CBrushCategorySelector& get_brush_category_selector();
CBrushVariantSelector& get_brush_variant_selector();
void dispose_brush_selectors();
// The category drop-down alone (teardown 2; a no-op once disposed).
void dispose_brush_category_selector();
extern const bw::startup::Teardown kBrushCategorySelectorTeardown;
// The menus' selectors of brush categories and variants are these.
void register_brush_selectors();

// A pixel handle (transparency in bits 24-31) of 0xAARRGGBB pixels; null
// for a size that does not match the pixels.
bw::platform::Handle pixel_handle_from_argb(const std::vector<uint32_t>& argb, int16_t height,
                                            int16_t width);

}  // namespace palettes
