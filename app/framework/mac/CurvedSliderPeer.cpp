#include "app/framework/mac/CurvedSliderPeer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/databinding/DataSource.h"
#include "app/databinding/TypedDataSource.h"
#include "app/framework/NativePicture.h"
#include "app/framework/mac/LabelPeer.h"
#include "app/framework/widgets/Button.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/port_context.h"
#include "platform/toolbox/window_classes.h"

namespace bp = bw::platform;
namespace cg = bw::platform::cg;
namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework::Mac {

namespace curved_slider_peer_detail {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;

bool g_told_without_native_parent = false;

// Thousandths of a natural value, truncated toward zero and kept inside
// 32 bits.
int32_t thousandths_truncated(double value) {
  const double t = std::trunc(value * 1000.0);
  if (!(t == t)) return 0;
  return static_cast<int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

// The same, to the nearest thousandth: what a 16.16 value shows.
int32_t thousandths_rounded(double value) {
  const double t = std::round(value * 1000.0);
  if (!(t == t)) return 0;
  return static_cast<int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

int16_t truncated16(double value) {
  return bp::clamp_to_int16(static_cast<int64_t>(std::clamp(std::trunc(value), -1e9, 1e9)));
}

cg::ColorComponents grey(double level, double alpha) {
  return {level, level, level, alpha};
}

}  // namespace curved_slider_peer_detail

CurvedSlider::CurvedSlider(IFrameworkObject* parent) : Framework::CurvedSlider(parent) {}

CurvedSlider::~CurvedSlider() {
  // Handlers first, while the control still exists; then the control.
  RemoveHandlers();
  bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef CurvedSlider::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

bool CurvedSlider::HasRange() const {
  const Geometry& g = GetGeometry();
  return g.maximum != g.minimum && std::isfinite(g.maximum - g.minimum);
}

CurvedSlider::Point2 CurvedSlider::WindowOrigin() {
  IFrameworkObject* parent = GetParent();
  const Point o = parent != nullptr ? parent->GetClientOrigin() : Point{};
  return {double(o.x) + Utility::ZeroWhenUnset(X().Resolve()),
          double(o.y) + Utility::ZeroWhenUnset(Y().Resolve())};
}

IFrameworkObject::Rect CurvedSlider::GetSliderBounds() {
  namespace d = curved_slider_peer_detail;
  const Point2 at = WindowOrigin();
  return {static_cast<int32_t>(at.x), static_cast<int32_t>(at.y),
          Utility::ZeroWhenUnset(Width().Resolve()), Utility::ZeroWhenUnset(Height().Resolve())};
}

IFrameworkObject::Rect CurvedSlider::GetKnobBounds() {
  const Rect r = GetSliderBounds();
  return KnobBoundsAt(r.x, r.y);
}

IFrameworkObject::Rect CurvedSlider::GetValueLabelBounds() {
  const Rect r = GetSliderBounds();
  return ValueLabelBoundsAt(r.x, r.y);
}

void CurvedSlider::Create() {
  IMacObject* parent = GetParentMacObject(this);
  WindowRef window = parent != nullptr ? parent->GetWindow() : nullptr;
  if (window == nullptr) {
    // Layouts nest every peer under a native object; one that is not keeps
    // its framework object and makes no control.
    if (!curved_slider_peer_detail::g_told_without_native_parent)
      std::fprintf(stderr, "brushwerk: a curved slider has no native window and no control\n");
    curved_slider_peer_detail::g_told_without_native_parent = true;
    UpdateGeometry();
    CreateChildren();
    Framework::CurvedSlider::Create();
    return;
  }
  const Geometry& g = GetGeometry();
  const QDRect bounds = RectToQDRect(GetSliderBounds());
  bp::CreateSliderControl(
      window, &bounds, 0, curved_slider_peer_detail::thousandths_truncated(g.minimum),
      curved_slider_peer_detail::thousandths_truncated(g.maximum), bp::kControlSliderDoesNotPoint,
      0, true, &CurvedSlider::LiveTrackingAction, &control_);
  bp::SetControlReference(control_, reinterpret_cast<uintptr_t>(this));
  bp::SetControlVisibility(control_, true, true);
  UpdateLayout();
  CreateChildren();
  PlaceChildren();
  OnDataSourceChanged(GetDataSource());
  InstallDrawHandler();
  const EventTypeSpec mouse[] = {{bp::kEventClassMouse, bp::kEventMouseDown},
                                 {bp::kEventClassMouse, bp::kEventMouseUp},
                                 {bp::kEventClassMouse, bp::kEventMouseDragged}};
  InstallWindowHandler(3, mouse);
  Framework::CurvedSlider::Create();
  if (ControlRef tagged = GetToolTipControl().GetControl()) {
    bp::SetControlReference(tagged, reinterpret_cast<uintptr_t>(this));
    bp::HMInstallControlContentCallback(tagged, &CurvedSlider::HelpContentCallback);
  }
  UpdateHelpRegion();
}

void CurvedSlider::UpdateLayout() {
  UpdateGeometry();
  PlaceChildren();
  UpdateHelpRegion();
}

void CurvedSlider::Relayout() {
  Framework::CurvedSlider::Relayout();
  UpdateLayout();
}

void CurvedSlider::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Framework::CurvedSlider::SetBounds(x, y, width, height);
  // The widget always covers its parent: the geometry follows the parent.
  UpdateLayout();
}

void CurvedSlider::Show() {
  Framework::CurvedSlider::Show();
  bp::ShowControl(control_);
  if (Framework::Button* knob = GetKnobButton()) knob->Show();
  if (HasValueLabel())
    if (Framework::Label* label = GetValueLabel()) label->Show();
}

void CurvedSlider::Hide() {
  Framework::CurvedSlider::Hide();
  bp::HideControl(control_);
  if (Framework::Button* knob = GetKnobButton()) knob->Hide();
  if (HasValueLabel())
    if (Framework::Label* label = GetValueLabel()) label->Hide();
}

void CurvedSlider::Enable() {
  Framework::CurvedSlider::Enable();
  UpdateColors();
  bp::ActivateControl(control_);
  if (Framework::Button* knob = GetKnobButton()) knob->Enable();
  if (HasValueLabel())
    if (Framework::Label* label = GetValueLabel()) label->Enable();
}

void CurvedSlider::Disable() {
  Framework::CurvedSlider::Disable();
  UpdateColors();
  bp::DeactivateControl(control_);
  if (Framework::Button* knob = GetKnobButton()) knob->Disable();
  if (HasValueLabel())
    if (Framework::Label* label = GetValueLabel()) label->Disable();
}

void CurvedSlider::UpdateGeometry() {
  UpdateMetrics();
  const Geometry& g = GetGeometry();
  const double w = Utility::ZeroWhenUnset(Width().Resolve());
  const double h = Utility::ZeroWhenUnset(Height().Resolve());
  const double u = g.unit;
  Arc a;
  a.unit = u;
  a.thumbRadius = u;
  a.shadowRadius = g.outerFactor * u;
  a.shadowOffset = 0.2 * (a.shadowRadius - u);
  a.highlightOffset = 0.4 * u;
  a.rimWidth = 2.8 * u + 2 * a.shadowOffset;
  a.grooveWidth = u;
  a.innerLineWidth = 0.4 * u;
  a.imageSize = g.knobSize;
  a.labelWidth = g.labelWidth;
  a.labelHeight = g.labelHeight;
  a.radius = w / 2 - 1.1 * a.shadowRadius;
  a.centreX = w / 2;
  a.centreY = h / 2;
  a.radiansPerUnit = HasRange() ? (g.startAngle - g.endAngle) / (g.maximum - g.minimum) : 0.0;
  a.chord = 2 * a.radius * std::cos(g.startAngle);
  a.chordLeft = a.centreX - a.radius * std::cos(g.startAngle);
  a.sagitta = a.radius - a.radius * std::sin(g.startAngle);
  arc_ = a;
  UpdateColors();
}

void CurvedSlider::UpdateColors() {
  using curved_slider_peer_detail::grey;
  const float alpha = IsEnabled() ? GetEnabledOpacity() : GetDisabledOpacity();
  light_ = grey(217 / 255.0, 1.0);
  mid_ = grey(127 / 255.0, alpha);
  soft_ = grey(191 / 255.0, alpha);
  shadow_ = {grey(63 / 255.0, alpha), grey(63 / 255.0, 0.0)};
  highlight_ = {grey(1.0, alpha), grey(127 / 255.0, alpha)};
}

CurvedSlider::Point2 CurvedSlider::RotateAboutParentCenter(Point2 p) {
  IFrameworkObject* parent = GetParent();
  const Rect local = parent != nullptr ? parent->GetLocalBounds() : Rect{0, 0, 0, 0};
  const Point o = parent != nullptr ? parent->GetClientOrigin() : Point{};
  const double cx = o.x + Utility::ZeroWhenUnset(local.width) / 2.0;
  const double cy = o.y + Utility::ZeroWhenUnset(local.height) / 2.0;
  const double phi = GetGeometry().angularPosition * curved_slider_peer_detail::kDegrees;
  const double c = std::cos(phi), s = std::sin(phi);
  // y grows downward here, so a positive angle turns clockwise on the
  // screen.
  return {cx + (p.x - cx) * c - (p.y - cy) * s, cy + (p.x - cx) * s + (p.y - cy) * c};
}

void CurvedSlider::PlaceChildren() {
  namespace d = curved_slider_peer_detail;
  const double u = arc_.unit;
  const double side = arc_.imageSize;
  double k = 0;
  if (Framework::Button* knob = GetKnobButton()) {
    // A picture that cannot be read leaves the button without one.
    std::unique_ptr<Utility::NativePicture> picture(Utility::LoadNativePicture(
        WStringToUTF8(GetKnobImage()), static_cast<int32_t>(side), true));
    if (picture != nullptr) k = picture->GetWidth() + 1;
    knob->SetDisabledOpacity(GetDisabledOpacity());
    knob->SetNativePicture(picture.get());
  }
  IFrameworkObject* parent = GetParent();
  const Rect local = parent != nullptr ? parent->GetLocalBounds() : Rect{0, 0, 0, 0};
  const Point o = parent != nullptr ? parent->GetClientOrigin() : Point{};
  const double pw = Utility::ZeroWhenUnset(local.width), ph = Utility::ZeroWhenUnset(local.height);
  const Point2 anchor =
      RotateAboutParentCenter({o.x + pw / 2, o.y + (ph + k) / 2 - arc_.radius + 2.8 * u});
  const double turn = GetGeometry().angularPosition;
  const bool level = (turn >= -45 && turn <= 45) || turn <= -135 || turn >= 135;
  if (Framework::Button* knob = GetKnobButton()) {
    const auto s = static_cast<int32_t>(side);
    if (level)
      knob->SetBounds(static_cast<int32_t>(anchor.x - 1 - side),
                      static_cast<int32_t>(anchor.y - side / 2), s, s);
    else
      knob->SetBounds(static_cast<int32_t>(anchor.x - side / 2),
                      static_cast<int32_t>(anchor.y - 1 - side), s, s);
  }
  if (!HasValueLabel()) return;
  Framework::Label* label = GetValueLabel();
  if (label == nullptr) return;
  label->SetFont(static_cast<int32_t>(0.8 * arc_.labelHeight), 4);
  label->SetDisabledShade(GetDisabledOpacity());
  const auto lw = static_cast<int32_t>(arc_.labelWidth);
  const auto lh = static_cast<int32_t>(arc_.labelHeight);
  if (level)
    label->SetBounds(static_cast<int32_t>(anchor.x + 1),
                     static_cast<int32_t>(anchor.y - arc_.labelHeight / 2), lw, lh);
  else
    label->SetBounds(static_cast<int32_t>(anchor.x - arc_.labelWidth / 2),
                     static_cast<int32_t>(anchor.y + 1), lw, lh);
}

void CurvedSlider::UpdateHelpRegion() {
  namespace d = curved_slider_peer_detail;
  const Point2 at = WindowOrigin();
  const double h = Utility::ZeroWhenUnset(Height().Resolve());
  const double t = arc_.thumbRadius;
  const double yc = at.y + h / 2 - arc_.radius * std::sin(GetGeometry().startAngle);
  const double left = at.x + arc_.chordLeft - t, right = at.x + arc_.chordLeft + arc_.chord + t;
  const double top = yc - arc_.sagitta - t, bottom = yc + t;
  const Point2 corners[] = {
      RotateAboutParentCenter({left, top}), RotateAboutParentCenter({right, top}),
      RotateAboutParentCenter({left, bottom}), RotateAboutParentCenter({right, bottom})};
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const Point2& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  helpRegion_ =
      QDRect{d::truncated16(y0), d::truncated16(x0), d::truncated16(y1), d::truncated16(x1)};
  if (control_ == nullptr) return;
  // With a tag the control shrinks to the band's box, so presses beside
  // the band reach the window; without one it covers the widget.
  if (GetToolTipControl().GetControl() == control_) {
    bp::SetControlBounds(control_, &helpRegion_);
  } else {
    const QDRect whole = RectToQDRect(GetSliderBounds());
    bp::SetControlBounds(control_, &whole);
  }
}

double CurvedSlider::BoundValueOfControl() const {
  const Geometry& g = GetGeometry();
  if (!HasRange()) return g.minimum;
  const float v = static_cast<float>(bp::GetControl32BitValue(control_) / 1000.0);
  return g.angularPosition > 0 ? g.maximum + g.minimum - v : double(v);
}

double CurvedSlider::ThumbAngle() const {
  const Geometry& g = GetGeometry();
  // Without a range the thumb rests at the apex.
  if (!HasRange()) return (g.startAngle + g.endAngle) / 2;
  const float q = static_cast<float>(bp::GetControl32BitValue(control_) / 1000.0);
  return g.endAngle + (double(q) - g.minimum) * arc_.radiansPerUnit;
}

CurvedSlider::Point2 CurvedSlider::ThumbCentre() const {
  const double theta = ThumbAngle();
  return {arc_.centreX + arc_.radius * std::cos(theta),
          arc_.centreY + arc_.radius * std::sin(theta)};
}

CurvedSlider::Point2 CurvedSlider::ToTrackSpace(int32_t h, int32_t v) {
  const Point2 at = WindowOrigin();
  const double height = Utility::ZeroWhenUnset(Height().Resolve());
  const double x = h - at.x, y = at.y + height - v;
  const double phi = GetGeometry().angularPosition * curved_slider_peer_detail::kDegrees;
  const double c = std::cos(phi), s = std::sin(phi);
  const double dx = x - arc_.centreX, dy = y - arc_.centreY;
  return {arc_.centreX + dx * c - dy * s, arc_.centreY + dx * s + dy * c};
}

bool CurvedSlider::HitTestTrack(Point2 p) const {
  const Geometry& g = GetGeometry();
  const double r = arc_.radius, t = arc_.thumbRadius;
  const double dx = p.x - arc_.centreX, dy = p.y - arc_.centreY;
  const double d2 = dx * dx + dy * dy;
  if (!((r - t) * (r - t) < d2 && d2 < (r + t) * (r + t))) return false;
  const double gap = std::atan2(t, r);
  const double angle = std::atan2(dy, dx);
  return angle >= g.startAngle - gap && angle <= g.endAngle + gap;
}

void CurvedSlider::WriteBound(double value) {
  if (!HasRange()) return;
  if (auto* bound = dynamic_cast<db::TypedDataSource<int32_t>*>(GetDataSource()))
    bound->SetValue(ValueToFixed(value));
}

void CurvedSlider::ShowValue(double value) {
  db::DataSource<int32_t> shown("", ValueToFixed(value), false);
  UpdateValueLabel(&shown);
}

void CurvedSlider::SetValueFromPoint(Point2 p, bool final) {
  namespace d = curved_slider_peer_detail;
  const Geometry& g = GetGeometry();
  int32_t control = d::thousandths_truncated(g.minimum);
  if (HasRange() && arc_.chord > 0) {
    if (p.x > arc_.chordLeft + arc_.chord)
      control = d::thousandths_truncated(g.maximum);
    else if (p.x >= arc_.chordLeft)
      control = d::thousandths_truncated(g.minimum + (p.x - arc_.chordLeft) *
                                                         (g.maximum - g.minimum) / arc_.chord);
  }
  bp::SetControl32BitValue(control_, control);
  const double v = BoundValueOfControl();
  if (final || IsLiveUpdate()) WriteBound(v);
  ShowValue(v);
  DrawSlider();
}

void CurvedSlider::LiveTrackingAction(ControlRef control, int16_t) {
  auto* self = reinterpret_cast<CurvedSlider*>(bp::GetControlReference(control));
  if (self == nullptr || control != self->control_) return;
  self->WriteBound(self->BoundValueOfControl());
  self->DrawSlider();
}

void CurvedSlider::OnDataSourceChanged(DataBinding::IDataSource* source) {
  auto* bound = dynamic_cast<db::TypedDataSource<int32_t>*>(source);
  if (bound == nullptr) return;
  const Geometry& g = GetGeometry();
  const int32_t fixed = bound->GetValue();
  const double v = FixedToValue(fixed);
  int32_t control = curved_slider_peer_detail::thousandths_truncated(g.minimum);
  if (HasRange())
    control = curved_slider_peer_detail::thousandths_rounded(
        g.angularPosition > 0 ? g.maximum + g.minimum - v : v);
  if (control_ != nullptr) {
    bp::SetControl32BitValue(control_, control);
    DrawSlider();
  }
  db::DataSource<int32_t> shown("", fixed, false);
  UpdateValueLabel(&shown);
}

OSStatus CurvedSlider::Draw(CGContextRef) {
  DrawSlider();
  return bp::kNoErr;
}

void CurvedSlider::DrawSlider() {
  namespace d = curved_slider_peer_detail;
  WindowRef window = GetWindow();
  cg::Context* context = nullptr;
  if (window == nullptr || bp::QDBeginCGContext(window, &context) != bp::kNoErr) return;
  const Point2 at = WindowOrigin();
  const double port_height = window->bounds.bottom - window->bounds.top;
  const double h = Utility::ZeroWhenUnset(Height().Resolve());
  // The widget's bottom left becomes the origin; then the turn about M.
  context->Translate(at.x, port_height - at.y - h);
  context->Translate(arc_.centreX, arc_.centreY);
  context->Rotate(-GetGeometry().angularPosition * d::kDegrees);
  context->Translate(-arc_.centreX, -arc_.centreY);
  DrawTrack(context);
  DrawThumb(context);
  bp::QDEndCGContext(window, &context);
}

void CurvedSlider::DrawTrack(cg::Context* context) {
  const Geometry& g = GetGeometry();
  context->SetLineCap(cg::LineCap::kRound);
  const struct {
    const cg::ColorComponents& colour;
    double width;
  } strokes[] = {{light_, arc_.rimWidth},
                 {mid_, arc_.grooveWidth},
                 {light_, arc_.innerLineWidth},
                 {soft_, arc_.innerLineWidth}};
  for (const auto& stroke : strokes) {
    context->AddArc(arc_.centreX, arc_.centreY, arc_.radius, g.startAngle, g.endAngle);
    context->StrokePath(stroke.colour, stroke.width);
  }
}

void CurvedSlider::DrawThumb(cg::Context* context) {
  const double u = arc_.unit;
  const Point2 t = ThumbCentre();
  const double phi = GetGeometry().angularPosition * curved_slider_peer_detail::kDegrees;
  // On the screen the shadow lies straight below the thumb and the
  // highlight's focus straight above its centre, whatever the turn.
  const Point2 shade{t.x + arc_.shadowOffset * std::sin(phi),
                     t.y - arc_.shadowOffset * std::cos(phi)};
  const double sr = arc_.shadowRadius;
  context->SaveState();
  context->ClipToEllipseInRect(shade.x - sr, shade.y - sr, 2 * sr, 2 * sr);
  context->DrawRadialGradient(shadow_.inner, shadow_.outer, shade.x, shade.y, 0, shade.x, shade.y,
                              sr);
  context->RestoreState();

  context->SetRGBFillColor(light_.red, light_.green, light_.blue, 1.0);
  context->FillEllipseInRect(t.x - u + 0.5, t.y - u + 0.5, 2 * u - 1, 2 * u - 1);

  const Point2 focus{t.x - arc_.highlightOffset * std::sin(phi),
                     t.y + arc_.highlightOffset * std::cos(phi)};
  context->SaveState();
  context->ClipToEllipseInRect(t.x - u, t.y - u, 2 * u, 2 * u);
  context->DrawRadialGradient(highlight_.inner, highlight_.outer, focus.x, focus.y, 0, t.x, t.y, u);
  context->RestoreState();
}

OSStatus CurvedSlider::HandleWindowEvent(EventHandlerCallRef, EventRef event) {
  // Content-relative, as the widget's place in the window is.
  QDPoint where{};
  if (!ContentMouseLocation(control_, event, &where)) return bp::kEventNotHandledErr;
  const Point2 p = ToTrackSpace(where.h, where.v);
  switch (bp::GetEventKind(event)) {
    case bp::kEventMouseDown:
      if (!IsEnabled() || !HitTestTrack(p)) return bp::kEventNotHandledErr;
      SetValueFromPoint(p, false);
      tracking_ = true;
      return bp::kNoErr;
    case bp::kEventMouseDragged:
      if (!tracking_) return bp::kEventNotHandledErr;
      SetValueFromPoint(p, false);
      return bp::kNoErr;
    case bp::kEventMouseUp:
      if (!tracking_) return bp::kEventNotHandledErr;
      SetValueFromPoint(p, true);
      tracking_ = false;
      return bp::kNoErr;
    default:
      return bp::kEventNotHandledErr;
  }
}

OSStatus CurvedSlider::HelpContentCallback(ControlRef control, QDPoint global, int16_t request,
                                           int16_t* provided, bp::HMHelpContentRec* content) {
  if (request != bp::kHMSupplyContent) return bp::kNoErr;
  auto* self = reinterpret_cast<CurvedSlider*>(bp::GetControlReference(control));
  WindowRef window = self != nullptr ? self->GetWindow() : nullptr;
  if (window == nullptr || provided == nullptr || content == nullptr) return bp::kParamErr;
  int32_t h = global.h, v = global.v;
  bp::GlobalToLocal(window, &h, &v);
  if (!self->HitTestTrack(self->ToTrackSpace(h, v))) {
    *provided = bp::kHMContentNotProvidedDontPropagate;
    return bp::kNoErr;
  }
  *content = bp::HMHelpContentRec{};
  content->tagSide = bp::kHMDefaultSide;
  content->content[0] = {bp::kHMCFStringContent, self->GetToolTip()};
  content->content[1] = {bp::kHMNoContent, {}};
  *provided = bp::kHMContentProvided;
  return bp::kNoErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
