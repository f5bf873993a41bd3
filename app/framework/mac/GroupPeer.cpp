#include "app/framework/mac/GroupPeer.h"

#include <algorithm>

#include "app/framework/DrawingRoutines.h"
#include "app/framework/mac/Color.h"
#include "platform/toolbox/qd.h"

namespace Quarn::Brushwerk::Framework::Mac {

namespace bp = bw::platform;

namespace group_peer_detail {

// The resolved x and y plus the parent's client origin: the object's place
// in the window, summed through any nesting. It is also where the control
// goes (the parent's origin plus the object's own x and y).
Point client_origin(Object& object) {
  const Utility::Rect frame = ObjectFrameInWindow(object);
  return Point{frame.x, frame.y};
}

WindowRef parent_window(IFrameworkObject* object) {
  IMacObject* parent = GetParentMacObject(object);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

Utility::Color color_of(Utility::DrawingTraits* traits, Utility::DrawingTraits::ColorRole role,
                        uint32_t pixel) {
  const Utility::ColorARGB fallback =
      Utility::ColorARGB::FromValue(Utility::Color::FromPixel(pixel).ToARGB());
  const Utility::ColorARGB c = traits != nullptr ? traits->GetColor(role, fallback) : fallback;
  return Utility::Color(c.alpha, c.red, c.green, c.blue);
}

// The children's controls sit in the window at the group's client origin
// (a borderless group has no control to carry them): when the group moves,
// each child is placed again at its own x, y, and so follows it.
void place_children_again(Object& group) {
  for (IFrameworkObject* child : group.GetChildren()) {
    const IFrameworkObject::Rect bounds = child->GetBounds();
    child->SetPosition(bounds.x, bounds.y);
  }
}

}  // namespace group_peer_detail

namespace gd = group_peer_detail;

// ---- Group -------------------------------------------------------------------

Group::~Group() {
  if (control_ != nullptr) bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef Group::GetWindow() {
  return gd::parent_window(this);
}

void Group::Create() {
  WindowRef window = GetWindow();
  if (HasBorder() && window != nullptr) {
    const QDRect rect =
        RectToQDRect({X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve()});
    bp::CreateGroupBoxControl(window, &rect, nullptr, true, &control_);
  }
  Framework::Group::Create();
}

void Group::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  gd::place_children_again(*this);
  if (control_ == nullptr) return;
  const Point p = gd::client_origin(*this);
  bp::MoveControl(control_, bp::clamp_to_int16(p.x), bp::clamp_to_int16(p.y));
  if (width == Utility::kUnsetLength || height == Utility::kUnsetLength) return;
  bp::SizeControl(control_, bp::clamp_to_int16(Utility::ZeroWhenUnset(Width().Resolve())),
                  bp::clamp_to_int16(Utility::ZeroWhenUnset(Height().Resolve())));
}

Point Group::GetClientOrigin() {
  return gd::client_origin(*this);
}

void Group::Relayout() {
  Framework::Group::Relayout();
  SetBounds(X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve());
  for (IFrameworkObject* child : GetChildren()) child->Relayout();
}

void Group::Show() {
  Framework::Group::Show();
  if (control_ != nullptr) bp::ShowControl(control_);
}

void Group::Hide() {
  Framework::Group::Hide();
  if (control_ != nullptr) bp::HideControl(control_);
}

// ---- GroupBox ----------------------------------------------------------------

GroupBox::~GroupBox() {
  // Handlers first, while the control they sit on still exists.
  RemoveHandlers();
  if (control_ != nullptr) bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef GroupBox::GetWindow() {
  return gd::parent_window(this);
}

void GroupBox::Create() {
  WindowRef window = GetWindow();
  if (window != nullptr) {
    // At the resolved place; SetBounds moves it to its final one.
    const QDRect rect =
        RectToQDRect({X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve()});
    const std::wstring title = GetCaption();
    bp::CreateGroupBoxControl(window, &rect, &title, false, &control_);
    if (control_ != nullptr) {
      bp::SetControlVisibility(control_, true, true);
      InstallDrawHandler();
    }
  }
  Framework::GroupBox::Create();
}

void GroupBox::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  gd::place_children_again(*this);
  if (control_ == nullptr) return;
  const Point p = gd::client_origin(*this);
  int64_t w = Utility::ZeroWhenUnset(Width().Resolve()),
          h = Utility::ZeroWhenUnset(Height().Resolve());
  int64_t dx = 0, dy = 0;
  if (IsConstrainedSquare()) {
    // The square of the smaller side, centred; an odd difference puts the
    // extra pixel before it.
    if (h > w) {
      dy = int64_t(0.5 + double(h - w) * 0.5);
      h = w;
    } else {
      dx = int64_t(0.5 + double(w - h) * 0.5);
      w = h;
    }
  }
  bp::MoveControl(control_, bp::clamp_to_int16(p.x + dx), bp::clamp_to_int16(p.y + dy));
  if (width == Utility::kUnsetLength || height == Utility::kUnsetLength) return;
  bp::SizeControl(control_, bp::clamp_to_int16(w), bp::clamp_to_int16(h));
}

Point GroupBox::GetClientOrigin() {
  return gd::client_origin(*this);
}

void GroupBox::Show() {
  Framework::GroupBox::Show();
  if (control_ != nullptr) bp::ShowControl(control_);
}

void GroupBox::Hide() {
  Framework::GroupBox::Hide();
  if (control_ != nullptr) bp::HideControl(control_);
}

OSStatus GroupBox::Draw(CGContextRef context) {
  if (context == nullptr) return bp::kNoErr;
  using Traits = Utility::DrawingTraits;
  context->SaveState();
  Traits* traits = GetDrawingTraits();
  const Utility::Color frame = gd::color_of(traits, Traits::kFrame, kDefaultFramePixel);
  const Utility::Color border = gd::color_of(traits, Traits::kThinBorder, kDefaultThinBorderPixel);
  const Utility::Color background =
      gd::color_of(traits, Traits::kBackground, kDefaultBackgroundPixel);
  const bool gradient = traits != nullptr && traits->HasColor(Traits::kGradientOne);
  double w = double(Utility::ZeroWhenUnset(Width().Resolve()));
  double h = double(Utility::ZeroWhenUnset(Height().Resolve()));
  if (IsConstrainedSquare()) w = h = std::min(w, h);
  if (!gradient) {
    frame.SetFillColor(context);
    context->FillRect(0, 0, float(w), float(h));
  }
  const double stroke = GetStrokeWidth();
  const double radius = GetCornerRadius();
  const double x = stroke, y = stroke;
  const double iw = std::max(0.0, w - 2 * stroke), ih = std::max(0.0, h - 2 * stroke);
  background.SetFillColor(context);
  Utility::AddRoundedRectPath(*context, x, y, iw, ih, radius, radius);
  context->FillPath(context->FillColor());
  border.SetStrokeColor(context);
  Utility::AddRoundedRectPath(*context, x, y, iw, ih, radius, radius);
  context->StrokePath(context->StrokeColor(), stroke);
  context->RestoreState();
  // The control's own look, title included, never shows.
  return bp::kNoErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
