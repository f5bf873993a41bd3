// The looks palette's selector: the looks of the open looks library as a
// drop-down list (each look's picture shrunk to 30 x 30), over the brushes'
// look list (app/brushes/LookList.h). Choosing a look plays it and tells
// "Current Brush Look" (135); a look dragged out becomes a custom-palette
// button that opens its library and chooses it (CCmdSetBrushLook). Its
// 'DDSS' state is record 6; its workspace content kind is "looks".
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/palettes/DropDownList.h"

namespace palettes {

class CLookSelector : public CDropDownListControl {
 public:
  static constexpr int16_t kStateResource = 6;
  static constexpr int16_t kIconSide = 30;
  CLookSelector();
  // The look list read again from the library; the list's selection kept.
  void LoadItems() override;
  void OnItemChosen() override;
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;
  const std::string& GetContentKind() const override;
};

// Made on first use; each call reads the look list again.
CLookSelector& get_look_selector();
void dispose_look_selector();
// The menus' look selector is this one.
void register_look_selector();

}  // namespace palettes
