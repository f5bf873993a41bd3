// The stroke designer: the Brush Creator page on which the current variant
// is edited with the application's own brush-control panels. Under the
// page's header row it shows the section list (BLVerticalTab) on the left
// and the switching palette (BLSwitchingPalette) on the right, which hosts
// the brush-controls palette while the page shows (BLPixmapViews.h).
//
// A change made through a hosted control (kBLMsgVariantChanged from the
// switching palette) is passed on once, with a null parameter, to the
// page's own listeners (the window's event handler), and the section list
// is drawn again; a variant chosen in the header row redraws the list.
//
// The brush-control panels are 21 palettes of their own, each also a
// section of the brush-controls palette (legacy palette 4).
// DockBrushControlPanels moves them into it (a panel higher than 200
// pixels is first cut to 200) and back out; CollectBrushControlSections
// lists their sections in panel order. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/brushcreator/BLCommonTab.h"
#include "app/brushcreator/BrushCreatorSettings.h"

struct compiled_palette_state;

namespace Quarn::Brushwerk::BrushCreator {

class BLVerticalTab;

inline constexpr std::array<int16_t, 21> kBrushControlPanelIds = {
    24, 12, 13, 25, 14, 19, 18, 20, 17, 22, 26, 28, 23, 21, 27, 38, 39, 10, 11, 43, 46};
inline constexpr int16_t kDockedPanelMaximumHeight = 200;

class BLStrokeDesigner : public BLCommonTab, public BLBroadcaster {
 public:
  explicit BLStrokeDesigner(const QDRect& frame);

  // The separator, the switching palette, the section list and the
  // header row, in the page's frame.
  void AttachedToSuperView() override;
  void ListenToMessage(int32_t message, void* parameter) override;

  void SaveSettings(BrushCreatorSettings* settings) const;
  void ApplySettings(const BrushCreatorSettings& settings);

  BLVerticalTab* SectionList() const { return section_list_; }

 private:
  BLVerticalTab* section_list_ = nullptr;
};

// For each panel in order, until one that the brush-controls palette does
// not list (the rest are left alone): dock (cut to 200 pixels first) or
// undock it.
void DockBrushControlPanels(bool dock);
// Appends the palette's sections of the panels, in panel order; the first
// becomes current when the palette has none. Nothing without the palette.
void CollectBrushControlSections(std::vector<compiled_palette_state*>* result);

}  // namespace Quarn::Brushwerk::BrushCreator
