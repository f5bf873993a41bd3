#include "app/framework/mac/ColorMixerControlPeer.h"

#include <algorithm>
#include <array>
#include <new>

#include "app/databinding/SharedNames.h"
#include "app/databinding/TypedDataSource.h"
#include "app/services/CursorManager.h"

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework::Mac {

namespace color_mixer_peer_detail {

// colour x alpha / 255 + 0.5, truncated, in double precision, for every
// (alpha, colour) pair: the copy then costs a look-up a channel.
constexpr size_t kTableSize = size_t{256} * size_t{256};

const std::array<uint8_t, kTableSize>& premultiply_table() {
  static const std::array<uint8_t, kTableSize> table = [] {
    std::array<uint8_t, kTableSize> t{};
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c < 256; ++c)
        t[size_t(a) * 256 + size_t(c)] =
            static_cast<uint8_t>(double(c) * (double(a) / 255.0) + 0.5);
    return t;
  }();
  return table;
}

// Beyond the pad's edges a larger pane shows opaque white.
constexpr uint32_t kOutsidePad = 0xFFFFFFFFu;

}  // namespace color_mixer_peer_detail

namespace cmp = color_mixer_peer_detail;

ColorMixerControl::ColorMixerControl(IFrameworkObject* parent)
    : Framework::ColorMixerControl(parent) {}

ColorMixerControl::~ColorMixerControl() {
  // Handlers first, while the pane still exists; then the pane.
  RemoveHandlers();
  bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef ColorMixerControl::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

void ColorMixerControl::Create() {
  const QDRect bounds = bp::qd_rect(
      Utility::ZeroWhenUnset(X().Resolve()), Utility::ZeroWhenUnset(Y().Resolve()),
      Utility::ZeroWhenUnset(Width().Resolve()), Utility::ZeroWhenUnset(Height().Resolve()));
  WindowRef window = GetWindow();
  if (window != nullptr) bp::CreateUserPaneControl(window, &bounds, 0, &control_);
  if (control_ != nullptr && IsVisibleAtStart()) bp::SetControlVisibility(control_, true, true);
  if (control_ != nullptr) {
    InstallDrawHandler();
    const EventTypeSpec types[] = {{bp::kEventClassMouse, bp::kEventMouseDown},
                                   {bp::kEventClassMouse, bp::kEventMouseUp},
                                   {bp::kEventClassMouse, bp::kEventMouseDragged},
                                   {bp::kEventClassWindow, kEventWindowCursorChange}};
    InstallWindowHandler(4, types);
  }
  Framework::ColorMixerControl::Create();
}

void ColorMixerControl::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (width != Utility::kUnsetLength) Width().Set(width);
  if (height != Utility::kUnsetLength) Height().Set(height);
  if (control_ == nullptr) return;
  // The window position goes to the pane only: kept in the object's own x
  // and y it would move the pane by the parent's origin at every layout.
  IFrameworkObject* parent = GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  const int64_t px = int64_t{Utility::ZeroWhenUnset(X().Resolve())} + origin.x;
  const int64_t py = int64_t{Utility::ZeroWhenUnset(Y().Resolve())} + origin.y;
  bp::MoveControl(control_, bp::clamp_to_int16(px), bp::clamp_to_int16(py));
  if (width != Utility::kUnsetLength && height != Utility::kUnsetLength)
    bp::SizeControl(control_, bp::clamp_to_int16(Width().Resolve()),
                    bp::clamp_to_int16(Height().Resolve()));
}

void ColorMixerControl::Show() {
  Framework::ColorMixerControl::Show();
  bp::ShowControl(control_);
}

void ColorMixerControl::EndTracking() {
  if (!tracking_) return;
  tracking_ = false;
  MixerMouseUp(lastX_, lastY_, 0);
}

void ColorMixerControl::Hide() {
  EndTracking();
  Framework::ColorMixerControl::Hide();
  bp::HideControl(control_);
}

void ColorMixerControl::Enable() {
  Framework::ColorMixerControl::Enable();
  bp::EnableControl(control_);
}

void ColorMixerControl::Disable() {
  EndTracking();
  Framework::ColorMixerControl::Disable();
  bp::DisableControl(control_);
}

void ColorMixerControl::RefreshAppearance() {
  if (control_ != nullptr) bp::HIViewSetNeedsDisplay(control_, true);
}

void ColorMixerControl::UpdateRect(int32_t x0, int32_t y0, int32_t w, int32_t h) {
  uint8_t* image = image_.get();
  auto pixels = GetMixerPadOperations().pixels;
  if (image == nullptr || pixels == nullptr) return;
  int32_t padWidth = 0, padHeight = 0;
  const uint32_t* pad = pixels(&padWidth, &padHeight);
  if (pad == nullptr) return;
  const int32_t width = GetVisibleWidth(), height = GetVisibleHeight();
  // Only the part inside the image is copied.
  const int64_t left = std::max<int64_t>(x0, 0), top = std::max<int64_t>(y0, 0);
  const int64_t right = std::min<int64_t>(int64_t(x0) + w, width);
  const int64_t bottom = std::min<int64_t>(int64_t(y0) + h, height);
  const auto& premultiply = cmp::premultiply_table();
  for (int64_t y = top; y < bottom; ++y) {
    const int64_t py = y + GetOriginY();
    const uint32_t* row = py < padHeight ? pad + size_t(py) * size_t(padWidth) : nullptr;
    uint8_t* out = image + (size_t(y) * size_t(width) + size_t(left)) * 4;
    for (int64_t x = left; x < right; ++x, out += 4) {
      const int64_t px = x + GetOriginX();
      const uint32_t word = row != nullptr && px < padWidth ? row[px] : cmp::kOutsidePad;
      const uint8_t a = uint8_t(word >> 24);
      const uint8_t* scale = premultiply.data() + size_t(a) * 256;
      out[0] = a;
      out[1] = scale[(word >> 16) & 0xFF];
      out[2] = scale[(word >> 8) & 0xFF];
      out[3] = scale[word & 0xFF];
    }
  }
}

OSStatus ColorMixerControl::Draw(CGContextRef context) {
  const MixerPadOperations& pad = GetMixerPadOperations();
  const bool padExists = pad.pixels != nullptr && pad.pixels(nullptr, nullptr) != nullptr;
  const int32_t width = Utility::ZeroWhenUnset(Width().Resolve());
  const int32_t height = Utility::ZeroWhenUnset(Height().Resolve());
  if (padExists) {
    if (UpdateVisibleSize(width, height)) image_.reset();
    if (image_ == nullptr && width > 0 && height > 0) {
      image_.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 4]());
      UpdateRect(0, 0, width, height);
    }
    if (image_ == nullptr) return bp::kNoErr;
  } else if (image_ == nullptr) {
    return bp::kNoErr;
  }
  // Every draw stores the white background the pane shows.
  if (pad.set_background != nullptr) pad.set_background(0xFFFFFFFFu);
  if (context == nullptr) return bp::kNoErr;
  context->SaveState();
  context->SetRGBFillColor(1, 1, 1, 1);
  context->FillRect(0, 0, width, height);
  // Row 0 at the bottom: the pad's y points up, as the mouse mapping's does.
  context->SaveState();
  context->Translate(0, height);
  context->Scale(1, -1);
  context->DrawPremultipliedArgbBytes(image_.get(), GetVisibleWidth(), GetVisibleHeight(), 0, 0,
                                      width, height);
  context->RestoreState();
  context->SetRGBStrokeColor(160.0 / 255.0, 160.0 / 255.0, 160.0 / 255.0, 1);
  context->StrokeRect(0, 0, width, height, 2);
  context->RestoreState();
  return bp::kNoErr;
}

void ColorMixerControl::WindowToPad(int32_t h, int32_t v, int32_t* x, int32_t* y) {
  QDRect bounds{};
  if (control_ != nullptr) bp::GetControlBounds(control_, &bounds);
  const int64_t height = Utility::ZeroWhenUnset(Height().Resolve());
  *x = static_cast<int32_t>(int64_t(h) - bounds.left + GetOriginX());
  *y = static_cast<int32_t>(height - (int64_t(v) - bounds.top) + GetOriginY());
}

OSStatus ColorMixerControl::HandleWindowEvent(EventHandlerCallRef, EventRef event) {
  if (control_ == nullptr || !bp::IsControlVisible(control_)) return bp::kEventNotHandledErr;
  const uint32_t eventClass = bp::GetEventClass(event), kind = bp::GetEventKind(event);
  const bool mouse = eventClass == bp::kEventClassMouse;
  if (!mouse && !(eventClass == bp::kEventClassWindow && kind == kEventWindowCursorChange))
    return bp::kEventNotHandledErr;
  QDPoint where{};
  const OSStatus status =
      bp::GetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint, &where);
  if (status != bp::kNoErr) return status;
  QDRect bounds{};
  bp::GetControlBounds(control_, &bounds);
  const bool inside =
      bp::qd_rect_contains(bounds, where.h, where.v) && bp::IsControlEnabled(control_);
  if (!mouse) {
    const auto tool = GetMixerPadOperations().tool_cursor;
    SetCursorById(inside && tool != nullptr ? tool() : -1, false, nullptr);
    return bp::kNoErr;
  }
  int32_t x = 0, y = 0;
  WindowToPad(where.h, where.v, &x, &y);
  if (tracking_ || kind == bp::kEventMouseDown) {
    lastX_ = x;
    lastY_ = y;
  }
  switch (kind) {
    case bp::kEventMouseDown: {
      if (!inside) return bp::kEventNotHandledErr;
      // Looked up at each press rather than kept: the source may be
      // replaced while the pane lives.
      if (auto* count = dynamic_cast<db::TypedDataSource<int32_t>*>(
              db::GetDataSourceCollection()->Find(db::kSourcePaintingFocusCount)))
        count->SetValue(count->GetValue() + 1);
      tracking_ = MixerMouseDown(x, y, 0) != 0;
      return tracking_ ? bp::kNoErr : bp::kEventNotHandledErr;
    }
    case bp::kEventMouseDragged:
      if (!tracking_) return bp::kEventNotHandledErr;
      return MixerMouseDrag(x, y, 0) != 0 ? bp::kNoErr : bp::kEventNotHandledErr;
    case bp::kEventMouseUp: {
      if (!tracking_) return bp::kEventNotHandledErr;
      tracking_ = false;
      return MixerMouseUp(x, y, 0) != 0 ? bp::kNoErr : bp::kEventNotHandledErr;
    }
    default:
      return bp::kNoErr;
  }
}

}  // namespace Quarn::Brushwerk::Framework::Mac
