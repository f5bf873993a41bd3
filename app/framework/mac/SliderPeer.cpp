#include "app/framework/mac/SliderPeer.h"

#include <cstdio>

#include "app/framework/ValueConversions.h"
#include "app/framework/mac/CheckBoxPeer.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace {

bool g_told_without_native_parent = false;

void place_satellite(Object* child, Point at, const Object::Rect& r) {
  if (child != nullptr)
    child->SetBounds(static_cast<int32_t>(int64_t(at.x) + r.x),
                     static_cast<int32_t>(int64_t(at.y) + r.y), r.width, r.height);
}

}  // namespace

Slider::Slider(IFrameworkObject* parent) : Framework::Slider(parent) {}

Slider::~Slider() {
  bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef Slider::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

int32_t Slider::ResolvedWidth() {
  return Utility::ZeroWhenUnset(Width().Resolve());
}

int32_t Slider::ResolvedHeight() {
  return Utility::ZeroWhenUnset(Height().Resolve());
}

Object::Rect Slider::GetTrackRect() {
  return TrackRectFor(ResolvedWidth(), ResolvedHeight());
}
Object::Rect Slider::GetEditRect() {
  return EditRectFor(ResolvedWidth(), ResolvedHeight());
}
Object::Rect Slider::GetCaptionRect() {
  return CaptionRectFor(ResolvedWidth(), ResolvedHeight());
}
Object::Rect Slider::GetStartTickCaptionRect() {
  return StartTickCaptionRectFor(ResolvedWidth(), ResolvedHeight());
}
Object::Rect Slider::GetEndTickCaptionRect() {
  return EndTickCaptionRectFor(ResolvedWidth(), ResolvedHeight());
}

void Slider::Create() {
  IMacObject* parent = GetParentMacObject(this);
  if (parent == nullptr) {
    // The layouts nest every peer under a native object; one that is not
    // keeps its framework object and makes no control.
    if (!g_told_without_native_parent)
      std::fprintf(stderr, "brushwerk: a slider has no native parent and no control\n");
    g_told_without_native_parent = true;
    CreateChildren();
    Framework::Slider::Create();
    return;
  }
  const QDRect bounds = RectToQDRect(GetTrackRect());
  const uint16_t ticks = TickCount();
  const int16_t thumb =
      ticks > 0 ? bp::kControlSliderPointsDownOrRight : bp::kControlSliderDoesNotPoint;
  bp::CreateSliderControl(parent->GetWindow(), &bounds, 0, TrackMinimum(), TrackMaximum(), thumb,
                          ticks, true, &Slider::LiveTrackingAction, &control_);
  bp::SetControlReference(control_, reinterpret_cast<uintptr_t>(this));
  const int16_t size = ControlSizeForStyle(GetStyle());
  bp::SetControlData(control_, bp::kControlEntireControl, bp::kControlSizeTag, sizeof size, &size);
  if (parent->EmbedsChildren()) bp::EmbedControl(control_, parent->GetControl());
  bp::SetControlVisibility(control_, true, true);
  CreateChildren();
  // The control was made at the track's offsets alone: a slider loaded
  // from a layout must stand at its own place, with its satellites, before
  // any later layout pass comes (one may never come).
  Place(true);
  OnDataSourceChanged(GetDataSource());
  Framework::Slider::Create();
}

void Slider::OnDataSourceChanged(DataBinding::IDataSource* source) {
  const std::optional<Shown> shown = ReadBoundValue(source);
  if (!shown) return;
  bp::SetControl32BitValue(control_, shown->thousandths);
  SetEditValue(shown->natural);
}

void Slider::LiveTrackingAction(ControlRef control, int16_t) {
  auto* self = reinterpret_cast<Slider*>(bp::GetControlReference(control));
  if (self == nullptr) return;
  self->TrackTo(bp::GetControl32BitValue(control));
}

void Slider::Show() {
  Framework::Slider::Show();
  bp::ShowControl(control_);
  if (Object* caption = GetCaptionLabel()) caption->Show();
  if (Object* edit = GetEdit()) edit->Show();
}

void Slider::Hide() {
  Framework::Slider::Hide();
  bp::HideControl(control_);
  if (Object* caption = GetCaptionLabel()) caption->Hide();
  if (Object* edit = GetEdit()) edit->Hide();
}

void Slider::Enable() {
  Framework::Slider::Enable();
  bp::EnableControl(control_);
}

void Slider::Disable() {
  Framework::Slider::Disable();
  bp::DisableControl(control_);
}

void Slider::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Framework::Slider::SetBounds(x, y, width, height);
  Place(width != Utility::kUnsetLength && height != Utility::kUnsetLength);
}

void Slider::Place(bool sized) {
  IFrameworkObject* parent = GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  const Point at{static_cast<int32_t>(int64_t(Utility::ZeroWhenUnset(X().Resolve())) + origin.x),
                 static_cast<int32_t>(int64_t(Utility::ZeroWhenUnset(Y().Resolve())) + origin.y)};
  const Rect track = GetTrackRect();
  QDRect best{0, 0, 0, 0};
  bp::GetBestControlRect(control_, &best, nullptr);
  const int64_t slack = int64_t(track.height) - (best.bottom - best.top);
  const QDRect moved =
      RectToQDRect({static_cast<int32_t>(int64_t(at.x) + track.x),
                    static_cast<int32_t>(int64_t(at.y) + track.y + slack / 2), 0, 0});
  bp::MoveControl(control_, moved.left, moved.top);
  if (sized) {
    const QDRect sized = RectToQDRect({0, 0, track.width, track.height});
    bp::SizeControl(control_, sized.right, sized.bottom);
  }
  place_satellite(GetCaptionLabel(), at, GetCaptionRect());
  // The tick captions sit flush with the track's ends; their size stays.
  if (Framework::Label* start = GetStartTickCaptionLabel()) {
    place_satellite(start, at, GetStartTickCaptionRect());
    start->SetFont(-1, Utility::TextAlignment::kLeft);
  }
  if (Framework::Label* end = GetEndTickCaptionLabel()) {
    place_satellite(end, at, GetEndTickCaptionRect());
    end->SetFont(-1, Utility::TextAlignment::kRight);
  }
  place_satellite(GetOrCreateEdit(), at, GetEditRect());
}

}  // namespace Quarn::Brushwerk::Framework::Mac
