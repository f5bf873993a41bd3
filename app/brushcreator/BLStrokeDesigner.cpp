#include "app/brushcreator/BLStrokeDesigner.h"

#include "app/brushcreator/BLControls.h"
#include "app/brushcreator/BLPixmapViews.h"
#include "app/palettes/BrushControlSections.h"
#include "app/palettes/CompiledPalette.h"

namespace Quarn::Brushwerk::BrushCreator {

BLStrokeDesigner::BLStrokeDesigner(const QDRect& frame) : BLCommonTab(frame) {}

void BLStrokeDesigner::AttachedToSuperView() {
  BLCommonTab::AttachedToSuperView();
  if (section_list_ != nullptr) return;
  const QDRect f = Frame();
  AddSubview(new BLSeparator(
      QDRect{int16_t(f.top + 34), int16_t(f.left + 1), int16_t(f.top + 35), int16_t(f.right - 1)}));
  auto* palette = new BLSwitchingPalette(
      QDRect{int16_t(f.top + 35), int16_t(f.right - 205), f.bottom, int16_t(f.right - 1)});
  palette->GetBindings()->top = true;
  palette->GetBindings()->bottom = true;
  palette->AddListener(this);
  AddSubview(palette);
  auto* list = new BLVerticalTab(QDRect{int16_t(f.top + 35), int16_t(f.left + 1),
                                        int16_t(f.bottom - 1), int16_t(f.right - 204)},
                                 palette);
  list->GetBindings()->top = true;
  list->GetBindings()->bottom = true;
  AddSubview(list);
  section_list_ = list;
  CreateSelectorRow(f.top, int16_t(f.left + 1), int16_t(f.top + 30), int16_t(f.right - 1),
                    &category_selector_, &variant_selector_, false);
}

void BLStrokeDesigner::ListenToMessage(int32_t message, void*) {
  if (message == kBLMsgVariantChanged) {
    BroadcastMessage(kBLMsgVariantChanged, nullptr);
    if (section_list_ != nullptr) section_list_->Refresh();
  } else if (message == kBLMsgVariantChosen) {
    if (section_list_ != nullptr) section_list_->Refresh();
  }
}

void BLStrokeDesigner::SaveSettings(BrushCreatorSettings* settings) const {
  if (section_list_ != nullptr) section_list_->SaveSettings(settings);
}

void BLStrokeDesigner::ApplySettings(const BrushCreatorSettings& settings) {
  if (section_list_ != nullptr) section_list_->ApplySettings(settings);
}

void DockBrushControlPanels(bool dock) {
  for (const int16_t id : kBrushControlPanelIds) {
    legacy_palette* brush_controls = nullptr;
    compiled_palette_state* section = nullptr;
    if (!find_palette_section(kBrushControlsPaletteId, id, &brush_controls, &section)) return;
    legacy_palette* panel = get_palette_record(id);
    if (dock) {
      const int16_t height = palette_height(panel);
      if (height > kDockedPanelMaximumHeight)
        resize_palette_height(panel, int16_t(kDockedPanelMaximumHeight - height));
      dock_panel_into_section(panel, brush_controls, section);
    } else {
      undock_panel_from_section(brush_controls, section, panel);
    }
  }
}

void CollectBrushControlSections(std::vector<compiled_palette_state*>* result) {
  legacy_palette* palette = get_palette_record(kBrushControlsPaletteId);
  if (result == nullptr || palette == nullptr || palette->content == nullptr) return;
  for (const int16_t id : kBrushControlPanelIds) {
    compiled_palette_state* section = palette_state_of(palette, id);
    if (section == nullptr) continue;
    result->push_back(section);
    if (palette->content->current_state == nullptr) set_current_palette_state(palette, section);
  }
}

}  // namespace Quarn::Brushwerk::BrushCreator
