#include "app/framework/mac/DividerPeer.h"

#include "app/framework/DrawingTraits.h"
#include "app/framework/mac/Color.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

Divider::~Divider() {
  // Handlers go before the control they sit on.
  RemoveHandlers();
  bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef Divider::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

void Divider::Create() {
  const QDRect bounds = RectToQDRect(
      {Utility::ZeroWhenUnset(X().Resolve()), Utility::ZeroWhenUnset(Y().Resolve()),
       Utility::ZeroWhenUnset(Width().Resolve()), Utility::ZeroWhenUnset(Height().Resolve())});
  WindowRef window = GetWindow();
  if (window != nullptr) bp::CreateUserPaneControl(window, &bounds, 0, &control_);
  InstallDrawHandler();
  if (control_ != nullptr) {
    if (GetStrokeWidth() > 0) bp::SetControlVisibility(control_, true, true);
    bp::SetControlReference(control_, reinterpret_cast<uintptr_t>(this));
  }
  Framework::Divider::Create();
}

void Divider::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Framework::Divider::SetBounds(x, y, width, height);
  const Point at = GetPositionIn(GetParent());
  const QDRect moved = RectToQDRect({at.x, at.y, 0, 0});
  bp::MoveControl(control_, moved.left, moved.top);
  if (width == Utility::kUnsetLength || height == Utility::kUnsetLength) return;
  const QDRect sized = RectToQDRect({0, 0, Utility::ZeroWhenUnset(Width().Resolve()),
                                     Utility::ZeroWhenUnset(Height().Resolve())});
  bp::SizeControl(control_, sized.right, sized.bottom);
}

OSStatus Divider::Draw(CGContextRef context) {
  if (context == nullptr) return bp::kNoErr;
  using Traits = Utility::DrawingTraits;
  const double sw = GetStrokeWidth();
  const auto w = float(Utility::ZeroWhenUnset(Width().Resolve()));
  const auto h = float(Utility::ZeroWhenUnset(Height().Resolve()));
  Traits* traits = GetDrawingTraits();
  const Utility::Color stroke = Utility::TraitsColor(traits, Traits::kThickBorder, 0x008A92A1);
  const Utility::Color dots = Utility::TraitsColor(traits, Traits::kForeground, 0x0049647F);
  const bool vertical = GetOrientation() == kVertical;
  context->SaveState();
  switch (GetDividerStyle()) {
    case kConnector: {
      context->SetLineWidth(sw);
      stroke.SetStrokeColor(context);
      const float quarter = h * 0.25f;
      const auto lower = float(double(h) - double(quarter));
      const float right = w - 1;
      context->StrokeLineSegments(
          {0, quarter, right, quarter, right, quarter, right, lower, right, lower, 0, lower});
      break;
    }
    case kGripper: {
      const double limit = vertical ? double(w) - 1 : double(h) - 1;
      const double d = sw > limit ? limit : sw;
      dots.SetFillColor(context);
      for (const double step : {-3.0, -1.0, 1.0, 3.0}) {
        if (vertical)
          context->FillEllipseInRect((w - sw) / 2, h * 0.5 + step * sw, d, d);
        else
          context->FillEllipseInRect(w * 0.5 + step * sw, (h - sw) / 2, d, d);
      }
      break;
    }
    default:
      stroke.SetStrokeColor(context);
      context->SetLineCap(bp::cg::LineCap::kRound);
      context->SetLineJoin(bp::cg::LineJoin::kRound);
      context->SetLineWidth(sw);
      if (vertical)
        context->StrokeLineSegments({w * 0.5, sw / 2, w * 0.5, h - sw});
      else
        context->StrokeLineSegments({sw / 2, h * 0.5, w - sw, h * 0.5});
      break;
  }
  context->RestoreState();
  return bp::kNoErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
