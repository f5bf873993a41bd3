#include "app/brushcreator/BLSelectors.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLCommonTab.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/framework/PixelHandle.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace bp = bw::platform;

namespace bl_selectors_detail {

constexpr uint32_t kIconFrameGrey = 0x999999;
constexpr int16_t kLabelTextSize = 11;

QDRect global_rect(BLView& view) {
  QDRect r = view.Frame();
  bp::WindowRef window = view.GetMacWindow();
  if (window == nullptr) return r;
  int32_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  bp::LocalToGlobal(window, &left, &top);
  bp::LocalToGlobal(window, &right, &bottom);
  return QDRect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

void refresh_with_root(BLView& view) {
  view.Refresh();
  if (BLView* root = view.GetRootView(); root != nullptr && root != &view) root->Refresh();
}

// A choice the selector itself makes current must not sync the showing
// page back while it is still being made.
class SyncHold {
 public:
  SyncHold() { BLCommonTab::HoldSync(true); }
  ~SyncHold() { BLCommonTab::HoldSync(false); }
  SyncHold(const SyncHold&) = delete;
  SyncHold& operator=(const SyncHold&) = delete;
};

}  // namespace bl_selectors_detail

namespace bsd = bl_selectors_detail;

// ---- Hosted selectors -----------------------------------------------------------

template <class Selector>
BLDropDownView<Selector>::BLDropDownView(const QDRect& frame, int32_t value_message)
    : BLView(frame) {
  this->bounds_ = frame;
  SetValueMessage(value_message);
}

template <class Selector>
void BLDropDownView<Selector>::DrawSelf() {
  // The window shows the port's pixels, so the closed control paints into
  // the port: into a stand-in window over a copy of the frame's pixels.
  // The control keeps the real window and its frame for the drop-down.
  BLPort* port = GetPort();
  if (port == nullptr || this->host_window_ == nullptr) return;
  const QDRect frame = Frame();
  const bp::WindowRef host = this->host_window_;
  port->DrawThroughSurface(frame, [&](bp::Surface& pixels, int32_t left, int32_t top) {
    bp::Window stand_in;
    stand_in.surface = &pixels;
    this->DrawControl(&stand_in,
                      QDRect{int16_t(frame.top - top), int16_t(frame.left - left),
                             int16_t(frame.bottom - top), int16_t(frame.right - left)},
                      false);
  });
  this->host_window_ = host;
  this->bounds_ = frame;
}

template <class Selector>
bool BLDropDownView<Selector>::ClickSelf(const bp::EventRecord& /*event*/) {
  this->OpenDropDown(bsd::global_rect(*this));
  return true;
}

template <class Selector>
void BLDropDownView<Selector>::MoveBySelf(int16_t dh, int16_t dv) {
  BLView::MoveBySelf(dh, dv);
  this->bounds_ = Frame();
}

template <class Selector>
void BLDropDownView<Selector>::AttachedToSuperView() {
  BLView::AttachedToSuperView();
  this->host_window_ = GetMacWindow();
}

template class BLDropDownView<palettes::CBrushCategorySelector>;
template class BLDropDownView<palettes::CBrushVariantSelector>;

// ---- Category selector ----------------------------------------------------------

BLBrushSelector::BLBrushSelector(const QDRect& frame)
    : BLDropDownView(frame, kBLMsgCategoryChosen) {
  LoadItems();
}

void BLBrushSelector::SelectionChanged() {
  bsd::refresh_with_root(*this);
  if (make_current_) {
    const std::string name = GetSelectedItemName();
    if (!name.empty()) {
      bsd::SyncHold hold;
      // A category that went away since the list was read is the brushes'
      // alert to show; the first category is current then.
      (void)select_category_by_name(name);
    }
    BLBrushController::GetInstance().BroadcastVariantChange();
  }
  BroadcastValueMessage(static_cast<BLBrushSelector*>(this));
}

void BLBrushSelector::SyncFromCurrent(bool reload) {
  if (reload) LoadItems();
  SelectByName(current_brush_category_name());
  Refresh();
  BroadcastValueMessage(static_cast<BLBrushSelector*>(this));
}

// ---- Variant selector -----------------------------------------------------------

BLVariantSelector::BLVariantSelector(const QDRect& frame)
    : BLDropDownView(frame, kBLMsgVariantChosen) {
  LoadItems();
}

void BLVariantSelector::SelectionChanged() {
  bsd::refresh_with_root(*this);
  if (make_current_ && SelectedIndex() >= 0 && uint32_t(SelectedIndex()) < item_count_) {
    {
      bsd::SyncHold hold;
      select_variant_index(int16_t(SelectedIndex()));
    }
    BLBrushController::GetInstance().BroadcastVariantChange();
  }
  BroadcastValueMessage(static_cast<BLVariantSelector*>(this));
}

void BLVariantSelector::SyncFromCurrent() {
  // No entry of that name: nothing is selected.
  if (!SelectByName(current_variant_name())) selection_ = UINT32_MAX;
  Refresh();
  BroadcastValueMessage(static_cast<BLVariantSelector*>(this));
}

void BLVariantSelector::LoadCategory(const std::string& category) {
  if (category == current_brush_category_name()) {
    // The brushes' own list of the current category, previews and all.
    LoadItems();
  } else {
    VariantList list;
    collect_category_variants(current_library_folder_name(), category, &list);
    ForgetLoadedItems();
    items_.clear();
    for (const auto& [name, entry] : list) {
      auto cell = std::make_unique<CellInfo>();
      cell->SetName(name);
      const std::string shown = variant_display_name(entry);
      if (shown != name) std_string_to_pstring(shown, cell->label);
      items_.push_back(std::move(cell));
    }
    item_count_ = uint32_t(items_.size());
    selection_ = 0;
  }
  ReloadItems();
}

void BLVariantSelector::ListenToMessage(int32_t message, void* parameter) {
  if (message != kBLMsgCategoryChosen || parameter == nullptr) return;
  auto* categories = static_cast<BLBrushSelector*>(parameter);
  const bool was = make_current_;
  make_current_ = false;
  // A category selector with nothing chosen gives nothing to load.
  if (const std::string category = categories->GetSelectedItemName(); !category.empty())
    LoadCategory(category);
  make_current_ = was;
  SyncFromCurrent();
}

// ---- Label ----------------------------------------------------------------------

BLVariantLabel::BLVariantLabel(const QDRect& frame) : BLView(frame) {
  SetOpaque(false);
}

BLVariantLabel::~BLVariantLabel() = default;

void BLVariantLabel::AttachedToSuperView() {
  BLView::AttachedToSuperView();
  label_ = std::make_unique<palettes::BrushNameLabel>();
  label_->frame = Frame();
}

void BLVariantLabel::DrawSelf() {
  BLPort* port = GetPort();
  if (label_ == nullptr || port == nullptr) return;
  const QDRect& r = Frame();
  const int32_t middle = (int32_t(r.top) + r.bottom) / 2;
  const int32_t room = int32_t(r.right) - r.left;
  port->DrawText(pascal_to_wide_string(label_->upper), bsd::kLabelTextSize, r.left, r.top, room,
                 kPortDefaultForeColor);
  port->Line(r.left, middle, r.right - 1, middle, kPortDefaultForeColor);
  port->DrawText(pascal_to_wide_string(label_->lower), bsd::kLabelTextSize, r.left, middle + 1,
                 room, kPortDefaultForeColor);
}

void BLVariantLabel::ListenToMessage(int32_t message, void* parameter) {
  if (label_ == nullptr || parameter == nullptr) return;
  unsigned char text[256];
  if (message == kBLMsgCategoryChosen) {
    std_string_to_pstring(static_cast<BLBrushSelector*>(parameter)->GetSelectedItemName(), text);
    std::memcpy(label_->upper, text, sizeof text);
  } else if (message == kBLMsgVariantChosen) {
    std_string_to_pstring(static_cast<BLVariantSelector*>(parameter)->GetSelectedItemName(), text);
    std::memcpy(label_->lower, text, sizeof text);
  } else {
    return;
  }
  Refresh();
}

// ---- Transposer icon ------------------------------------------------------------

BLTransposerIcon::BLTransposerIcon(const QDRect& frame, BLBrushSelector* selector)
    : BLView(frame), selector_(selector) {}

BLTransposerIcon::~BLTransposerIcon() {
  bp::DisposeHandle(icon_);
}

void BLTransposerIcon::Update() {
  if (selector_ == nullptr || selector_->SelectedIndex() < 0) return;
  const auto* item = selector_->GetItem(uint32_t(selector_->SelectedIndex()));
  if (item == nullptr || item->icon == nullptr || !palettes::pixel_handle_is_whole(item->icon))
    return;
  const QDRect size = palettes::pixel_handle_bounds(item->icon);
  const QDRect held = palettes::pixel_handle_bounds(icon_);
  if (icon_ == nullptr || held.bottom != size.bottom || held.right != size.right) {
    bp::Handle copy = new_pixel_handle(size.bottom, size.right);
    if (copy == nullptr) return;
    bp::DisposeHandle(icon_);
    icon_ = copy;
  }
  std::memcpy(*icon_, *item->icon,
              size_t(std::min(bp::GetHandleSize(item->icon), bp::GetHandleSize(icon_))));
  const int16_t whole[4] = {0, 0, size.bottom, size.right};
  const int32_t sixteenths = 13 * int32_t(fade_) / 100;
  blend_color_into_pixel_handle(icon_, whole, 0xFFFFFF, sixteenths * 4096);
  Refresh();
}

void BLTransposerIcon::DrawSelf() {
  BLPort* port = GetPort();
  if (port == nullptr) return;
  port->SetDefaultColors();
  const QDRect& r = Frame();
  if (icon_ != nullptr) {
    const QDRect size = palettes::pixel_handle_bounds(icon_);
    const int32_t count = int32_t(size.bottom) * size.right;
    std::vector<uint32_t> argb(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      uint32_t p = 0;
      std::memcpy(&p, *icon_ + 8 + 4 * size_t(i), 4);
      // Bits 24-31 hold the transparency.
      argb[size_t(i)] = (p & 0xFFFFFFu) | ((255u - (p >> 24)) << 24);
    }
    port->BlendArgb(argb.data(), size.right, size.bottom, r.left, r.top);
  }
  port->Line(r.left, r.top, r.right - 1, r.top, bsd::kIconFrameGrey);
  port->Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, bsd::kIconFrameGrey);
  port->Line(r.left, r.top, r.left, r.bottom - 1, bsd::kIconFrameGrey);
  port->Line(r.right - 1, r.top, r.right - 1, r.bottom - 1, bsd::kIconFrameGrey);
}

}  // namespace Quarn::Brushwerk::BrushCreator
