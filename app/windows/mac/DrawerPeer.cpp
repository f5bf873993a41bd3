#include "app/windows/mac/DrawerPeer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/databinding/SharedNames.h"
#include "app/services/CursorManager.h"
#include "app/windows/PopupWindow.h"
#include "app/windows/mac/BottomLeftDrawing.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Framework::Mac {

namespace drawer_window_detail {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

// Frameless, so the content bounds are the whole window, as an overlay is.
constexpr uint32_t kDrawerWindowAttributes = bp::kWindowHideOnSuspendAttribute |
                                             bp::kWindowStandardHandlerAttribute |
                                             bp::kWindowNoTitleBarAttribute;

OSStatus application_event_proc(EventHandlerCallRef call, EventRef event, void* user) {
  return static_cast<Drawer*>(user)->HandleApplicationEvent(call, event);
}

void slide_timer_proc(void* data) {
  static_cast<Drawer*>(data)->SlideTick();
}

// The press's global location, as a point or as the floating point the
// mouse events carry; false when the event has neither.
bool mouse_location(EventRef event, int32_t* h, int32_t* v) {
  QDPoint where{0, 0};
  if (bp::GetEventParameter(event, bp::kEventParamMouseLocation, bp::typeQDPoint, &where) ==
      bp::kNoErr) {
    *h = where.h;
    *v = where.v;
    return true;
  }
  bp::HIPoint point;
  if (bp::GetEventParameter(event, bp::kEventParamMouseLocation, bp::typeHIPoint, &point) !=
      bp::kNoErr)
    return false;
  *h = int32_t(std::floor(point.x));
  *v = int32_t(std::floor(point.y));
  return true;
}

// Transparent pixels over the picture's rectangle, then the picture shifted
// right by `shift` (negative: left), cut to the surface.
void draw_shifted(bp::Surface& surface, const Drawer::Picture& picture, float shift) {
  const int32_t w = std::min(surface.width(), picture.width);
  const int32_t h = std::min(surface.height(), picture.height);
  for (int32_t y = 0; y < h; ++y)
    std::memset(surface.pixels() + size_t(y) * size_t(surface.width()), 0, size_t(w) * 4);
  if (picture.pixels.empty()) return;
  const int32_t dx = int32_t(std::lround(shift));
  surface.SetClip(0, 0, picture.width, picture.height);
  surface.Blit(picture.pixels.data(), picture.width * 4, dx, 0, picture.width, picture.height);
  surface.ClearClip();
}

}  // namespace drawer_window_detail

using namespace drawer_window_detail;

Drawer::Drawer(IFrameworkObject* parent) : Framework::Drawer(parent) {
  // The drawer starts closed.
  Width().Set(closedWidth_);
}

Drawer::~Drawer() {
  if (slide_.timer != 0) bp::RemoveEventLoopTimer(slide_.timer);
  slide_.timer = 0;
  DisposeSlideWindow();
  if (applicationHandler_ != 0) bp::RemoveEventHandler(applicationHandler_);
  applicationHandler_ = 0;
  RemoveHandlers();
  if (window_ != nullptr) {
    window_->surface = nullptr;
    bp::DisposeWindow(window_);
  }
  window_ = nullptr;
}

void Drawer::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Framework::Drawer::ReadLayoutAttributes(attributes);
  Width().Set(open_ ? openWidth_ : closedWidth_);
}

QDRect Drawer::GetDrawerScreenRect() {
  int64_t x = Utility::ZeroWhenUnset(X().Resolve());
  int64_t y = Utility::ZeroWhenUnset(Y().Resolve());
  const int64_t w = Utility::ZeroWhenUnset(Width().Resolve());
  const int64_t h = Utility::ZeroWhenUnset(Height().Resolve());
  if (auto* parent = dynamic_cast<Object*>(GetParent())) {
    const Rect b = parent->GetBounds();
    x += Utility::ZeroWhenUnset(b.x);
    y += Utility::ZeroWhenUnset(b.y);
  }
  const auto& displays = bp::Displays();
  const int32_t main = bp::MainDisplayIndex();
  if (main >= 0 && size_t(main) < displays.size()) {
    x += displays[size_t(main)].bounds.left;
    y += displays[size_t(main)].bounds.top;
  }
  return bp::qd_rect(x, y, w, h);
}

void Drawer::Create() {
  Relayout();
  const QDRect bounds = GetDrawerScreenRect();
  if (bp::CreateNewWindow(bp::kOverlayWindowClass, kDrawerWindowAttributes, &bounds, &window_) ==
          bp::kNoErr &&
      window_ != nullptr) {
    bp::SetWindowGroup(window_, bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
    const EventTypeSpec window_events[] = {{bp::kEventClassWindow, kEventWindowPaint},
                                           {bp::kEventClassWindow, bp::kEventWindowDeactivated},
                                           {bp::kEventClassWindow, kEventWindowCursorChange}};
    InstallWindowHandler(3, window_events);
    const EventTypeSpec application_events[] = {
        {bp::kEventClassMouse, bp::kEventMouseDown},
        {bp::kEventClassApplication, bp::kEventAppDeactivated},
        {bp::kEventClassApplication, bp::kEventAppActivated}};
    bp::InstallEventHandler(bp::GetApplicationEventTarget(),
                            bp::NewEventHandlerUPP(application_event_proc), 3, application_events,
                            this, &applicationHandler_);
  } else {
    window_ = nullptr;
  }
  Object::Create();
}

void Drawer::OrderFront() {
  if (window_ == nullptr) return;
  bp::ShowWindow(window_);
  bp::SelectWindow(window_);
  PaintDrawerPanel();
}

void Drawer::Show() {
  Object::Show();
  OrderFront();
}

void Drawer::Hide() {
  Object::Hide();
  if (window_ != nullptr) bp::HideWindow(window_);
}

void Drawer::OnNotify(const std::string& name, NotifyArguments& arguments) {
  Framework::Drawer::OnNotify(name, arguments);
  if (name == db::kEventApplicationLoaded && IsVisible() && window_ != nullptr) {
    bp::HideWindow(window_);
    OrderFront();
  }
}

OSStatus Drawer::HandleWindowEvent(EventHandlerCallRef call, EventRef event) {
  if (bp::GetEventClass(event) != bp::kEventClassWindow) return bp::kEventNotHandledErr;
  switch (bp::GetEventKind(event)) {
    case kEventWindowCursorChange:
      // The arrow takes the tool's feedback down first.
      SetCursorById(-1, false, nullptr);
      break;
    case kEventWindowPaint:
      bp::CallNextEventHandler(call, event);
      PaintDrawerPanel();
      break;
    case bp::kEventWindowDeactivated:
      if (auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(GetDataSource()))
        flag->SetValue(false);
      break;
    default:
      break;
  }
  return bp::kEventNotHandledErr;
}

OSStatus Drawer::HandleApplicationEvent(EventHandlerCallRef, EventRef event) {
  const uint32_t event_class = bp::GetEventClass(event);
  const uint32_t kind = bp::GetEventKind(event);
  if (event_class == bp::kEventClassApplication) {
    if (kind == bp::kEventAppActivated)
      Show();
    else if (kind == bp::kEventAppDeactivated)
      Hide();
  } else if (event_class == bp::kEventClassMouse && kind == bp::kEventMouseDown) {
    int32_t h = 0, v = 0;
    const bool located = mouse_location(event, &h, &v);
    WindowRef popup = popup_window();
    if (located && popup != nullptr && bp::IsWindowVisible(popup)) {
      QDRect structure{0, 0, 0, 0};
      bp::GetWindowBounds(popup, bp::kWindowStructureRgn, &structure);
      if (!bp::qd_rect_contains(structure, h, v)) bp::HideWindow(popup);
    }
    if (open_ && window_ != nullptr && located) {
      QDRect content{0, 0, 0, 0};
      bp::GetWindowBounds(window_, bp::kWindowContentRgn, &content);
      if (!bp::qd_rect_contains(content, h, v)) bp::ActivateWindow(window_, false);
    }
  }
  return bp::kEventNotHandledErr;
}

void Drawer::PaintDrawerPanel() {
  if (window_ == nullptr) return;
  const int32_t width = window_->bounds.right - window_->bounds.left;
  const int32_t height = window_->bounds.bottom - window_->bounds.top;
  if (width <= 0 || height <= 0) return;
  if (!image_ || image_->Width() != width || image_->Height() != height)
    image_ = std::make_unique<bp::cg::Context>(width, height);
  bp::cg::Context& c = *image_;
  if (!c.IsValid()) return;
  c.Clear();
  c.SaveState();
  FlipToBottomLeft(c);
  const double W = width, H = height;
  const double grey = 240.0 / 255.0;
  const bp::cg::ColorComponents panel{grey, grey, grey, 1};
  c.SetRGBFillColor(grey, grey, grey, 1);
  c.FillRect(0, 6, W - 20, H - 12);
  c.FillRect(W - 20, 18, 14, H - 40);
  c.AddEllipseInRect(W - 34, H - 34, 28, 28);
  c.FillPath(panel);
  c.AddEllipseInRect(W - 34, 6, 28, 28);
  c.FillPath(panel);
  static constexpr int kStrokeAlpha[6] = {4, 8, 20, 38, 62, 94};
  static constexpr int kFillAlpha[6] = {46, 37, 28, 21, 14, 9};
  for (int i = 0; i < 6; ++i) {
    const double r = 20.0 - i;
    const bp::cg::ColorComponents stroke{0, 0, 0, kStrokeAlpha[i] / 255.0};
    c.MoveTo(0, i);
    c.LineTo(W - 20, i);
    c.AddArc(W - 20, 20, r, -kDrawingPi / 2, 0);
    c.AddArc(W - 20, H - 20, r, 0, kDrawingPi / 2);
    c.LineTo(0, H - i);
    c.StrokePath(stroke, 1.0);
    c.SetRGBFillColor(0, 0, 0, kFillAlpha[i] / 255.0);
    c.FillRect(i, 6, 1, H - 12);
  }
  c.RestoreState();
  int32_t row_bytes = 0;
  const uint32_t* pixels = c.Pixels(&row_bytes);
  if (!surface_ || surface_->width() != width || surface_->height() != height)
    surface_ = std::make_unique<bp::Surface>(width, height);
  surface_->Blit(pixels, row_bytes, 0, 0, width, height);
  window_->surface = surface_.get();
}

std::unique_ptr<Drawer::Picture> Drawer::TakePicture() {
  auto picture = std::make_unique<Picture>();
  if (window_ == nullptr) return picture;
  PaintDrawerPanel();
  if (surface_) {
    picture->width = surface_->width();
    picture->height = surface_->height();
    picture->pixels.assign(surface_->pixels(),
                           surface_->pixels() + size_t(picture->width) * size_t(picture->height));
  }
  return picture;
}

WindowRef Drawer::CreateSnapshotWindow(const Picture& picture) {
  // A slide still running ends where it is, its snapshot window with the
  // pixels it shows.
  if (slide_.timer != 0) bp::RemoveEventLoopTimer(slide_.timer);
  slide_.timer = 0;
  DisposeSlideWindow();
  const QDRect bounds = GetDrawerScreenRect();
  WindowRef snapshot = nullptr;
  if (bp::CreateNewWindow(bp::kOverlayWindowClass, kDrawerWindowAttributes, &bounds, &snapshot) !=
          bp::kNoErr ||
      snapshot == nullptr)
    return nullptr;
  slide_.surface = std::make_unique<bp::Surface>(std::max(0, bounds.right - bounds.left),
                                                 std::max(0, bounds.bottom - bounds.top));
  draw_shifted(*slide_.surface, picture, 0);
  snapshot->surface = slide_.surface.get();
  bp::ShowWindow(snapshot);
  // The drawer's own window stays hidden until the slide is over.
  if (window_ != nullptr) bp::HideWindow(window_);
  return snapshot;
}

void Drawer::SetNativeBounds() {
  if (window_ == nullptr) return;
  const QDRect r = GetDrawerScreenRect();
  bp::MoveWindow(window_, r.left, r.top, false);
  bp::SizeWindow(window_, int16_t(r.right - r.left), int16_t(r.bottom - r.top), false);
}

void Drawer::Open() {
  if (open_) return;
  open_ = true;
  Width().Set(openWidth_);
  // The closed drawer as it looks now covers the change of size.
  std::unique_ptr<Picture> closed = TakePicture();
  WindowRef snapshot = CreateSnapshotWindow(*closed);
  SetNativeBounds();
  Notify(db::kEventDrawerResize);
  closed.reset();
  StartSlideAnimation(snapshot, TakePicture(), true);
}

void Drawer::Close() {
  if (!open_) return;
  std::unique_ptr<Picture> picture = TakePicture();
  WindowRef snapshot = CreateSnapshotWindow(*picture);
  StartSlideAnimation(snapshot, std::move(picture), false);
  open_ = false;
  Width().Set(closedWidth_);
  SetNativeBounds();
  Notify(db::kEventDrawerResize);
}

void Drawer::DisposeSlideWindow() {
  if (slide_.snapshotWindow != nullptr) {
    slide_.snapshotWindow->surface = nullptr;
    bp::DisposeWindow(slide_.snapshotWindow);
  }
  slide_.snapshotWindow = nullptr;
  slide_.picture.reset();
  slide_.surface.reset();
}

void Drawer::StartSlideAnimation(WindowRef snapshot, std::unique_ptr<Picture> picture,
                                 bool opening) {
  const float seconds = float(animationTime_) / 1000.0f;
  float steps = seconds * kStepsPerSecond;
  if (!(steps > 0)) steps = 1;
  // An earlier slide ended when this one's snapshot was taken.
  slide_.interval = seconds / steps;
  slide_.step = 1.0f / steps;
  slide_.progress = 0;
  slide_.owner = this;
  slide_.snapshotWindow = snapshot;
  slide_.picture = std::move(picture);
  const float pw = slide_.picture ? float(slide_.picture->width) : 0.0f;
  const float ph = slide_.picture ? float(slide_.picture->height) : 0.0f;
  slide_.pictureRect[0] = 0;
  slide_.pictureRect[1] = 0;
  slide_.pictureRect[2] = pw;
  slide_.pictureRect[3] = ph;
  slide_.distance = float(openWidth_ - closedWidth_);
  slide_.opening = opening;
  slide_.drawn = 0;
  // Whole ticks counted, so a sum of float steps that falls short of 1 by
  // a rounding cannot add a tick.
  slide_.steps = std::max(1, int32_t(std::ceil(double(steps) - 1e-4)));
  slide_.lastShift = 0;
  // No time to slide in (the timer of such a slide would fire once and
  // never finish): the drawer is at its place at once.
  if (animationTime_ <= 0 || snapshot == nullptr) {
    FinishSlide();
    return;
  }
  slide_.timer = bp::InstallEventLoopTimer(0, slide_.interval, &slide_timer_proc, this);
}

void Drawer::SlideTick() {
  if (!slide_.picture || slide_.snapshotWindow == nullptr) return;
  if (slide_.drawn < slide_.steps) {
    const float d = slide_.distance;
    const float shift = slide_.opening ? -(d - d * slide_.progress) : -(d * slide_.progress);
    if (slide_.surface) draw_shifted(*slide_.surface, *slide_.picture, shift);
    slide_.lastShift = shift;
    slide_.progress += slide_.step;
    ++slide_.drawn;
    return;
  }
  FinishSlide();
}

void Drawer::FinishSlide() {
  if (slide_.timer != 0) bp::RemoveEventLoopTimer(slide_.timer);
  slide_.timer = 0;
  if (slide_.opening && slide_.snapshotWindow != nullptr)
    bp::SetWindowGroup(slide_.snapshotWindow, bp::GetWindowGroupOfClass(bp::kSimpleWindowClass));
  SetNativeBounds();
  if (IsVisible()) OrderFront();
  DisposeSlideWindow();
  if (window_ != nullptr && IsVisible()) bp::ActivateWindow(window_, true);
}

}  // namespace Quarn::Brushwerk::Framework::Mac
