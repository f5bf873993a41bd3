#include "app/framework/mac/RecentBrushBarPeer.h"

#include <algorithm>

#include "app/brushes/BrushTracker.h"
#include "app/framework/DrawingRoutines.h"
#include "app/framework/mac/BrushDrag.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace recent_brush_bar_peer_detail {

double grey_of(uint32_t rgb) {
  return double(rgb & 0xFF) / 255.0;
}

// A rounded rectangle: outlined `line` wide on the rectangle inset by
// `inset`, then filled inset by 1. The corners never exceed half a side.
void draw_area(bw::platform::cg::Context& context, double y, double width, double height,
               double radius, double frame, double fill, double line, double inset) {
  if (width <= 0 || height <= 0) return;
  const auto rounded = [&](double by) {
    const double w = width - 2 * by, h = height - 2 * by;
    if (w <= 0 || h <= 0) return false;
    const double r = std::min({radius, w / 2, h / 2});
    Utility::AddRoundedRectPath(context, by, y + by, w, h, r, r);
    return true;
  };
  if (rounded(inset)) context.StrokePath({frame, frame, frame, 1}, line);
  if (rounded(1)) context.FillPath({fill, fill, fill, 1});
}

constexpr bp::EventTypeSpec kDragEvents[] = {
    {bp::kEventClassControl, bp::kEventControlDragEnter},
    {bp::kEventClassControl, bp::kEventControlDragLeave},
    {bp::kEventClassControl, bp::kEventControlDragWithin},
    {bp::kEventClassControl, bp::kEventControlDragReceive},
};

}  // namespace recent_brush_bar_peer_detail

namespace rbp = recent_brush_bar_peer_detail;

Brush_MRU::Brush_MRU(IFrameworkObject* parent)
    : Framework::Brush_MRU(parent), DragArea(static_cast<Framework::Brush_MRU*>(this)) {
  CreateLists();
}

Brush_MRU::~Brush_MRU() {
  // Handlers first, while the pane still exists; then the pane.
  for (const auto& [control, handler] : buttonDragHandlers_) bp::RemoveEventHandler(handler);
  buttonDragHandlers_.clear();
  RemoveHandlers();
  bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef Brush_MRU::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

QDRect Brush_MRU::WindowBounds() {
  const Point origin = GetClientOrigin();
  return bp::qd_rect(int64_t{Utility::ZeroWhenUnset(X().Resolve())} + origin.x,
                     int64_t{Utility::ZeroWhenUnset(Y().Resolve())} + origin.y,
                     Utility::ZeroWhenUnset(Width().Resolve()),
                     Utility::ZeroWhenUnset(Height().Resolve()));
}

void Brush_MRU::Create() {
  const QDRect bounds = WindowBounds();
  WindowRef window = GetWindow();
  if (window != nullptr)
    bp::CreateUserPaneControl(window, &bounds, bp::kControlSupportsEmbedding, &control_);
  if (control_ != nullptr && IsVisibleAtStart()) bp::SetControlVisibility(control_, true, true);
  if (control_ != nullptr) {
    InstallDrawHandler();
    EnableDragTracking(true);
  }
  Framework::Brush_MRU::Create();
}

void Brush_MRU::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (width != Utility::kUnsetLength) Width().Set(width);
  if (height != Utility::kUnsetLength) Height().Set(height);
  if (control_ == nullptr) return;
  // The window position goes to the pane only: kept in the bar's own x and
  // y it would move the bar by the parent's origin at every layout.
  const QDRect bounds = WindowBounds();
  bp::MoveControl(control_, bounds.left, bounds.top);
  bp::SizeControl(control_, bp::clamp_to_int16(int64_t(bounds.right) - bounds.left),
                  bp::clamp_to_int16(int64_t(bounds.bottom) - bounds.top));
}

Point Brush_MRU::GetClientOrigin() {
  IFrameworkObject* parent = GetParent();
  return parent != nullptr ? parent->GetClientOrigin() : Point{};
}

void Brush_MRU::Show() {
  Framework::Brush_MRU::Show();
  bp::ShowControl(control_);
}

void Brush_MRU::Hide() {
  Framework::Brush_MRU::Hide();
  bp::HideControl(control_);
}

OSStatus Brush_MRU::Draw(CGContextRef context) {
  if (context == nullptr) return bp::kNoErr;
  const double width = double(Utility::ZeroWhenUnset(Width().Resolve()));
  const double height = double(Utility::ZeroWhenUnset(Height().Resolve()));
  const double radius = std::min(width, height) / 2;
  const double frame = rbp::grey_of(kFrameColor);
  context->SaveState();
  context->SetRGBFillColor(240.0 / 255.0, 240.0 / 255.0, 240.0 / 255.0, 1);
  context->FillRect(-2, -2, width + 4, height + 4);
  const double recents = std::max(0.0, double(GetRecentsHeight()));
  rbp::draw_area(*context, 0, width, recents, radius, frame, rbp::grey_of(kFavoritesColor), 1, 0);
  const double favourites = std::clamp(double(GetFavoritesHeight()), 0.0, height);
  const double line = IsDragging() ? 2.5 : IsDrawerOpen() ? 1.5 : 1;
  const double inset = IsDragging() ? 2.5 : IsDrawerOpen() ? 1 : 0;
  rbp::draw_area(*context, height - favourites, width, favourites, radius, frame,
                 rbp::grey_of(GetFavoritesColor()), line, inset);
  context->RestoreState();
  return bp::kNoErr;
}

void Brush_MRU::Refresh() {
  WindowRef window = GetWindow();
  if (window == nullptr || !bp::IsWindowVisible(window)) return;
  const QDRect bounds = WindowBounds();
  int32_t left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
  bp::LocalToGlobal(window, &left, &top);
  bp::LocalToGlobal(window, &right, &bottom);
  bp::InvalWindowRegion(window, bp::Region(bp::RegionRect{left, top, right, bottom}));
}

void Brush_MRU::Relayout() {
  Framework::Brush_MRU::Relayout();
  PassButtonDragsToTheBar();
}

void Brush_MRU::PassButtonDragsToTheBar() {
  if (control_ == nullptr) return;
  std::vector<Object*> buttons(GetButtons().begin(), GetButtons().end());
  buttons.push_back(GetAddButton());
  for (Object* button : buttons) {
    auto* owner = dynamic_cast<INativeControlOwner*>(button);
    ControlRef control = owner != nullptr ? owner->GetControl() : nullptr;
    if (control == nullptr ||
        std::any_of(buttonDragHandlers_.begin(), buttonDragHandlers_.end(),
                    [&](const auto& hooked) { return hooked.first == control; }))
      continue;
    bp::EventHandlerRef handler = 0;
    if (bp::InstallEventHandler(bp::GetControlEventTarget(control),
                                bp::NewEventHandlerUPP(ControlEventProc), 4, rbp::kDragEvents,
                                static_cast<EventHandler*>(this), &handler) != bp::kNoErr)
      continue;
    bp::SetControlDragTrackingEnabled(control, true);
    buttonDragHandlers_.emplace_back(control, handler);
  }
}

Point Brush_MRU::GlobalToBar(int32_t h, int32_t v) {
  return DragPointToOwner(QDPoint{int16_t(v), int16_t(h)});
}

bool Brush_MRU::IsInFavoritesArea(int32_t x, int32_t y, bool global) {
  if (!global) return FavoritesAreaContains(x, y);
  const Point at = GlobalToBar(x, y);
  return FavoritesAreaContains(at.x, at.y);
}

int32_t Brush_MRU::GetFavoriteDropIndex(int32_t x, int32_t y, bool global) {
  return FavoriteDropIndexAt(global ? GlobalToBar(x, y).y : y);
}

std::unique_ptr<BrushEntry> Brush_MRU::ReceiveBrushDrag(DragRef drag, bool withMouse) {
  if (withMouse) {
    QDPoint mouse{};
    if (bp::GetDragMouse(drag, &mouse, nullptr) != bp::kNoErr) return nullptr;
  }
  uint16_t items = 0;
  if (bp::CountDragItems(drag, &items) != bp::kNoErr) return nullptr;
  for (uint16_t index = 1; index <= items; ++index) {
    uint32_t item = 0;
    uint16_t flavors = 0;
    if (bp::GetDragItemReferenceNumber(drag, index, &item) != bp::kNoErr ||
        bp::CountDragItemFlavors(drag, item, &flavors) != bp::kNoErr)
      continue;
    for (uint16_t f = 1; f <= flavors; ++f) {
      uint32_t type = 0;
      size_t size = 0;
      if (bp::GetFlavorType(drag, item, f, &type) != bp::kNoErr || type != bp::kFlavorBrushEntry ||
          bp::GetFlavorDataSize(drag, item, type, &size) != bp::kNoErr ||
          size != kBrushTransferRecordBytes)
        continue;
      BrushTransferRecord bytes{};
      auto entry = std::make_unique<BrushEntry>();
      if (bp::GetFlavorData(drag, item, type, bytes.data(), &size, 0) == bp::kNoErr &&
          decode_brush_transfer_record(bytes.data(), size, entry.get()))
        return entry;
      // A record that does not read goes; the next item may hold one.
      break;
    }
  }
  return nullptr;
}

OSStatus Brush_MRU::OnDragEnter(DragRef drag, bool* accept) {
  const std::unique_ptr<BrushEntry> entry = ReceiveBrushDrag(drag, false);
  accepting_ = entry != nullptr && IsNewFavorite(*entry);
  landingIndex_ = -1;
  if (accept != nullptr) *accept = accepting_;
  return accepting_ ? OnDragWithin(drag) : OnDragLeave(drag);
}

OSStatus Brush_MRU::OnDragWithin(DragRef drag) {
  // A refused brush opens no place for itself.
  if (!accepting_) return bp::kNoErr;
  QDPoint mouse{};
  if (bp::GetDragMouse(drag, &mouse, nullptr) != bp::kNoErr) return OnDragLeave(drag);
  if (!IsInFavoritesArea(mouse.h, mouse.v, true)) {
    landingIndex_ = -1;
    return OnDragLeave(drag);
  }
  landingIndex_ = GetFavoriteDropIndex(mouse.h, mouse.v, true);
  ShowDropPlaceholder(landingIndex_);
  // A brush from elsewhere is copied in; a favourite dragged out of the
  // bar only goes back, so the pointer stays the arrow for it.
  if (IsAddIcon()) bp::SetThemeCursor(bp::kThemeCopyArrowCursor);
  Refresh();
  return bp::kNoErr;
}

OSStatus Brush_MRU::OnDragLeave(DragRef) {
  RemoveDropPlaceholder();
  bp::SetThemeCursor(bp::kThemeArrowCursor);
  Refresh();
  return bp::kNoErr;
}

OSStatus Brush_MRU::OnDragReceive(DragRef drag) {
  OSStatus status = bp::kEventNotHandledErr;
  const std::unique_ptr<BrushEntry> entry = ReceiveBrushDrag(drag, true);
  if (entry != nullptr && accepting_ && landingIndex_ >= 0) {
    RemoveDropPlaceholder();
    if (IsNewFavorite(*entry) &&
        AddFavoriteBrushTo(GetFavoritesList(), *entry, size_t(landingIndex_))) {
      bp::SetDragDropAction(drag, bp::kDragActionGeneric);
      status = bp::kNoErr;
    }
  }
  RemoveDropPlaceholder();
  accepting_ = false;
  landingIndex_ = -1;
  SetDragging(false);
  bp::SetThemeCursor(bp::kThemeArrowCursor);
  Refresh();
  return status;
}

void Brush_MRU::BeginFavoriteDrag(Framework::Button* button) {
  if (!IsDrawerOpen()) return;
  const ButtonEntry* shown = EntryOf(button);
  // Only favourites leave the bar: a recent brush stays in the tracker.
  if (shown == nullptr || shown->list == nullptr || shown->list != GetFavoritesList() ||
      shown->entryNumber < 1)
    return;
  BLTrackerBuddy* list = shown->list;
  const int32_t n = shown->entryNumber;
  const BLTrackerItem* item = list->item_at(n);
  if (item == nullptr) return;
  const BrushTransferRecord record = encode_brush_transfer_record(brush_entry_from_item(*item));
  // The picture goes with its entry: the drag keeps a copy.
  bp::cg::ArgbImage picture;
  if (const Utility::NativePicture* native = TrackerPicture(list, n))
    if (const bp::cg::ArgbImage* image = native->GetImage()) picture = *image;

  SetDragging(true);
  list->delete_item_at(n);
  if (n == 1) ShowDropPlaceholder(0);
  SetAddIcon(false);
  Refresh();
  // No zoom back: a favourite dropped outside the bar is gone.
  StartBrushDrag(record.data(), picture.IsEmpty() ? nullptr : &picture, nullptr, nullptr, false);
  SetAddIcon(true);
  SetDragging(false);
  RemoveDropPlaceholder();
  Refresh();
}

}  // namespace Quarn::Brushwerk::Framework::Mac
