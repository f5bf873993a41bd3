#include "app/brushcreator/BLCommonTab.h"

#include "app/brushcreator/BLControls.h"
#include "app/brushcreator/BLSelectors.h"
#include "app/brushcreator/StrokePreview.h"
#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace bp = bw::platform;

BLCommonTab* BLCommonTab::sCurrentTab = nullptr;
BLCommonTab::ControlClassState BLCommonTab::sControlClass;
int32_t BLCommonTab::sSyncHolds = 0;

BLCommonTab::BLCommonTab(const QDRect& frame) : BLView(frame) {
  SetOpaque(false);
}

BLCommonTab::~BLCommonTab() {
  if (sCurrentTab == this) sCurrentTab = nullptr;
  // The control's reference must not outlive the page.
  if (bp::IsValidControlHandle(control_)) bp::DisposeControl(control_);
}

void BLCommonTab::AttachedToSuperView() {
  BLView::AttachedToSuperView();
  if (!sControlClass.registered) {
    const bp::EventTypeSpec draw{bp::kEventClassControl, bp::kEventControlDraw};
    if (bp::RegisterControlClass(kBLCommonTabClass, &BLCommonTab::DrawControlHandler, 1, &draw,
                                 &sControlClass.ref) != bp::kNoErr)
      return;
    sControlClass.registered = true;
  }
  bp::WindowRef window = GetMacWindow();
  if (window == nullptr || control_ != nullptr) return;
  const QDRect frame = Frame();
  if (bp::CreateCustomControl(window, &frame, sControlClass.ref, &control_) != bp::kNoErr) {
    control_ = nullptr;
    return;
  }
  bp::SetControlReference(control_, reinterpret_cast<uintptr_t>(this));
}

void BLCommonTab::AddHeaderButton(int32_t icon_id, int32_t message, int16_t help) {
  const QDRect f = Frame();
  auto* button = new BLBevelButton(
      QDRect{f.top, int16_t(f.right - 31), int16_t(f.top + 30), int16_t(f.right - 1)}, nullptr,
      icon_id);
  button->SetValueMessage(message);
  button->AddListener(this);
  button->SetHelpTextFromTable(kBrushCreatorStrings, help);
  AddSubview(button);
  AddSubview(new BLSeparator(
      QDRect{int16_t(f.top + 34), int16_t(f.left + 1), int16_t(f.top + 35), int16_t(f.right - 1)}));
}

bp::OSStatus BLCommonTab::DrawControlHandler(bp::EventHandlerCallRef /*call*/, bp::EventRef event,
                                             void* /*user*/) {
  bp::ControlRef control = nullptr;
  const bp::OSStatus found =
      bp::GetEventParameter(event, bp::kEventParamDirectObject, bp::typeControlRef, &control);
  if (found != bp::kNoErr) return found;
  auto* page = reinterpret_cast<BLCommonTab*>(bp::GetControlReference(control));
  if (page == nullptr || bp::GetEventKind(event) != bp::kEventControlDraw)
    return bp::kEventNotHandledErr;
  page->Draw(nullptr);
  return bp::kNoErr;
}

void BLCommonTab::VisibilityChanged(bool visible) {
  BLView::VisibilityChanged(visible);
  if (visible) {
    SyncSelectors(false);
    sCurrentTab = this;
  } else if (sCurrentTab == this) {
    sCurrentTab = nullptr;
  }
}

void BLCommonTab::CreateSelectorRow(int16_t top, int16_t left, int16_t /*bottom*/, int16_t right,
                                    BLBrushSelector** categories, BLVariantSelector** variants,
                                    bool bind_bottom) {
  auto* category = new BLBrushSelector(QDRect{top, left, int16_t(top + 30), int16_t(left + 39)});
  if (categories != nullptr) *categories = category;
  AddSubview(category);
  auto* variant =
      new BLVariantSelector(QDRect{top, int16_t(left + 43), int16_t(top + 30), int16_t(left + 82)});
  if (variants != nullptr) *variants = variant;
  AddSubview(variant);
  category->AddListener(variant);
  auto* label = new BLVariantLabel(QDRect{top, int16_t(left + 89), int16_t(top + 30), right});
  AddSubview(label);
  category->AddListener(label);
  variant->AddListener(label);
  category->SyncFromCurrent(false);
  variant->SyncFromCurrent();
  variant->AddListener(this);
  if (bind_bottom) {
    for (BLView* view : {static_cast<BLView*>(category), static_cast<BLView*>(variant),
                         static_cast<BLView*>(label)})
      view->GetBindings()->bottom = true;
  }
}

void BLCommonTab::SyncSelectors(bool reload) {
  if (category_selector_ != nullptr) category_selector_->SyncFromCurrent(reload);
  if (variant_selector_ != nullptr) variant_selector_->SyncFromCurrent();
}

void BLCommonTab::SyncCurrentTabSelectors(bool reload) {
  if (sCurrentTab != nullptr && sSyncHolds == 0) sCurrentTab->SyncSelectors(reload);
}

void BLCommonTab::HoldSync(bool on) {
  sSyncHolds += on ? 1 : -1;
}

void BLCommonTab::ResetForTests() {
  sCurrentTab = nullptr;
  sControlClass = ControlClassState{};
  sSyncHolds = 0;
}

}  // namespace Quarn::Brushwerk::BrushCreator
