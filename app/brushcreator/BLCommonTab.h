// The common base of the Brush Creator's tab pages: a transparent page
// that carries a custom control of its own class
// ("com.quarn.brushwerk.x.commontab", registered once per process) so that
// the toolbox draws the page, that knows which page is showing, and that
// builds the header row every page shows: a brush-category selector, a
// variant selector and the label naming both (BLSelectors.h).
//
// The brushes keep the showing page in step through
// SyncCurrentTabSelectors (installed as the brush library's
// sync_brush_creator_selectors): after another library became current
// (reload, the category list is read again) and after the current category
// or variant changed. While a header selector itself makes its choice
// current, that sync is held back, since the selector broadcasts what it
// chose itself.
//
// Main thread only; the class registration relies on that.
#pragma once

#include <cstdint>

#include "app/brushcreator/BLMessages.h"
#include "app/brushcreator/BLView.h"
#include "platform/toolbox/controls.h"

namespace Quarn::Brushwerk::BrushCreator {

class BLBrushSelector;
class BLVariantSelector;

inline constexpr const char* kBLCommonTabClass = "com.quarn.brushwerk.x.commontab";

class BLCommonTab : public BLView, public BLListener {
 public:
  explicit BLCommonTab(const QDRect& frame);
  // No longer the showing page; the selectors go with the subviews.
  ~BLCommonTab() override;

  // Registers the class on the first call in the process, then makes the
  // page's control in its window. Failures are not reported: the page is
  // then not drawn through a control.
  void AttachedToSuperView() override;
  // Shown: re-reads the selectors and becomes the showing page. Hidden: no
  // page is showing.
  void VisibilityChanged(bool visible) override;

  // The header row in (top, left, bottom, right): the two selectors
  // (stored in `categories` and `variants`) and the label; with
  // `bind_bottom` the three follow the superview's bottom edge.
  void CreateSelectorRow(int16_t top, int16_t left, int16_t bottom, int16_t right,
                         BLBrushSelector** categories, BLVariantSelector** variants,
                         bool bind_bottom);
  // The page's action button at the right end of the header row (icon
  // `icon_id`, sending `message`, its help entry `help` of the Brush
  // Creator's strings) and the line under the header row.
  void AddHeaderButton(int32_t icon_id, int32_t message, int16_t help);
  void SyncSelectors(bool reload);
  static void SyncCurrentTabSelectors(bool reload);

  BLBrushSelector* CategorySelector() const { return category_selector_; }
  BLVariantSelector* VariantSelector() const { return variant_selector_; }
  bw::platform::ControlRef Control() const { return control_; }

  // The draw handler of the class: the page of the control's reference
  // draws itself.
  static bw::platform::OSStatus DrawControlHandler(bw::platform::EventHandlerCallRef call,
                                                   bw::platform::EventRef event, void* user);

  // Held (nested) while a header selector makes its own choice current.
  static void HoldSync(bool on);

  static BLCommonTab* sCurrentTab;
  struct ControlClassState {
    bw::platform::ControlClassRef ref = nullptr;
    bool registered = false;
  };
  static ControlClassState sControlClass;
  static void ResetForTests();

 protected:
  BLBrushSelector* category_selector_ = nullptr;
  BLVariantSelector* variant_selector_ = nullptr;

 private:
  bw::platform::ControlRef control_ = nullptr;
  static int32_t sSyncHolds;
};

}  // namespace Quarn::Brushwerk::BrushCreator
