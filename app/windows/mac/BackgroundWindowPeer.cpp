#include "app/windows/mac/BackgroundWindowPeer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/ObjectFactory.h"
#include "app/windows/BackgroundWindow.h"
#include "app/windows/mac/BottomLeftDrawing.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Framework::Mac {

namespace background_window_paint_detail {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

// Whole text as a number in `base`; false (and `out` untouched) otherwise.
template <typename T>
bool read_number(const std::string& text, int base, T* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, base);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  *out = T(value);
  return true;
}

std::string attribute(std::map<std::string, std::string>& attributes, const char* name) {
  const auto it = attributes.find(name);
  return it != attributes.end() ? it->second : std::string();
}

}  // namespace background_window_paint_detail

using namespace background_window_paint_detail;

Background_Window::Background_Window(IFrameworkObject* parent) : Object(parent) {}

Background_Window::~Background_Window() {
  RemoveHandlers();
  if (window_ != nullptr) {
    window_->surface = nullptr;
    bp::DisposeWindow(window_);
  }
  if (group_ != nullptr) bp::ReleaseWindowGroup(group_);
}

void Background_Window::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  read_number(attribute(attributes, "color"), 16, &colour_);
  read_number(attribute(attributes, "padding"), 10, &padding_);
  read_number(attribute(attributes, "corner-radius"), 10, &cornerRadius_);
  read_number(attribute(attributes, "drawer-corner-radius"), 10, &drawerCornerRadius_);
  noBackground_ = attribute(attributes, "no-background-window") == "yes";
}

void Background_Window::Create() {
  const auto& displays = bp::Displays();
  const bp::DisplayInfo& main = displays[size_t(bp::MainDisplayIndex())];
  const bp::RegionRect& whole = main.bounds;
  const bp::RegionRect& available = main.work_area;
  leftInset_ = available.left - whole.left;
  bottomInset_ = whole.bottom - available.bottom;
  rightInset_ = whole.right - available.right;
  const QDRect bounds{int16_t(whole.top), int16_t(whole.left), int16_t(whole.bottom),
                      int16_t(whole.right)};
  // Borderless: the overlay has no frame, so its content is the display.
  const uint32_t attributes = bp::kWindowHideOnSuspendAttribute | bp::kWindowDoesNotCycleAttribute |
                              bp::kWindowNoTitleBarAttribute;
  if (bp::CreateNewWindow(bp::kOverlayWindowClass, attributes, &bounds, &window_) == bp::kNoErr &&
      window_ != nullptr) {
    const bp::EventTypeSpec paint{bp::kEventClassWindow, kEventWindowPaint};
    InstallWindowHandler(1, &paint);
    bp::CreateWindowGroup(bp::kWindowGroupAttrMoveTogether | bp::kWindowGroupAttrLayerTogether,
                          &group_);
    bp::SetWindowGroupParent(group_, bp::GetWindowGroupOfClass(bp::kSimpleWindowClass));
    bp::SetWindowGroup(window_, group_);
    bp::SetWindowGroupLevel(group_, 1);
  } else {
    window_ = nullptr;
  }
  Object::Create();
}

void Background_Window::OnNotify(const std::string& name, NotifyArguments&) {
  if (name != DataBinding::kEventApplicationLoaded) return;
  mode_ = noBackground_ ? int16_t(0) : int16_t(GetBackgroundModeSetting());
  // Without a window there is nothing to show.
  if (window_ != nullptr) bp::ShowWindow(window_);
}

void Background_Window::OnDataSourceChanged(DataBinding::IDataSource* source) {
  auto* typed = dynamic_cast<db::TypedDataSource<int16_t>*>(source);
  if (typed == nullptr) return;
  const int16_t v = typed->GetValue();
  mode_ = v;
  StoreBackgroundModeSetting(uint8_t(v));
  if (window_ != nullptr) {
    if (v != 0) {
      bp::SetWindowGroup(window_, group_);
      bp::SendBehind(window_, nullptr);
    } else {
      bp::SetWindowGroup(window_, bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
    }
  }
  Paint();
}

OSStatus Background_Window::HandleWindowEvent(EventHandlerCallRef call, EventRef event) {
  if (bp::GetEventClass(event) == bp::kEventClassWindow &&
      bp::GetEventKind(event) == kEventWindowPaint) {
    bp::CallNextEventHandler(call, event);
    Paint();
  }
  return bp::kEventNotHandledErr;
}

Background_Window::Margins Background_Window::MeasureDockedMargins() {
  Margins m;
  for (IFrameworkObject* top : ObjectFactory().TopObjects()) {
    auto* object = dynamic_cast<Object*>(top);
    if (object == nullptr) continue;
    const Rect bounds = object->GetBounds();
    float width = float(bounds.width);
    const float height = float(bounds.height);
    for (IFrameworkObject* child : object->GetChildren()) {
      int32_t closed = 0;
      if (GetDrawerClosedWidth(child, &closed)) {
        width += float(closed);
        break;
      }
    }
    // The anchor bit by bit, the dock for equality: a filling dock counts
    // for nothing.
    const uint32_t anchor = object->GetAnchor();
    const uint8_t dock = object->GetDock();
    if ((anchor & kAnchorLeft) != 0 || dock == kDockLeft) m.left = std::max(m.left, width);
    if ((anchor & kAnchorTop) != 0 || dock == kDockTop) m.top = std::max(m.top, height);
    if ((anchor & kAnchorRight) != 0 || dock == kDockRight) m.right = std::max(m.right, width);
  }
  db::IDataSource* docked =
      db::FindOrCreateDataSource(db::GetDataSourceCollection(), db::kSourceDockedPalettesWidth);
  if (auto* typed = dynamic_cast<db::TypedDataSource<int32_t>*>(docked))
    m.right += float(typed->GetValue());
  return m;
}

void Background_Window::Paint() {
  if (window_ == nullptr) return;
  const int32_t width = window_->bounds.right - window_->bounds.left;
  const int32_t height = window_->bounds.bottom - window_->bounds.top;
  if (!image_ || image_->Width() != width || image_->Height() != height)
    image_ = std::make_unique<bp::cg::Context>(width, height);
  bp::cg::Context& c = *image_;
  if (!c.IsValid()) return;
  const bp::cg::ColorComponents colour{((colour_ >> 16) & 0xFF) / 255.0,
                                       ((colour_ >> 8) & 0xFF) / 255.0, (colour_ & 0xFF) / 255.0,
                                       ((colour_ >> 24) & 0xFF) / 255.0};
  c.Clear();
  c.SaveState();
  FlipToBottomLeft(c);
  const double W = width, H = height;
  if (mode_ > 0) {
    c.SetRGBFillColor(colour.red, colour.green, colour.blue, colour.alpha);
    c.FillRect(0, 0, W, H);
  } else {
    const Margins m = MeasureDockedMargins();
    const double e = leftInset_, b = bottomInset_, r = rightInset_, p = padding_;
    const double cr = cornerRadius_, d = drawerCornerRadius_;
    const double xl = e + 4 + p + m.left, yt = H + 1 - m.top - p, xr = W - r - m.right;
    // The display and the opening run opposite ways round, so the opening
    // stays clear under the even-odd and the non-zero rule alike.
    c.MoveTo(0, 0);
    c.LineTo(W, 0);
    c.LineTo(W, H);
    c.LineTo(0, H);
    c.ClosePath();
    c.MoveTo(0, 0);
    c.LineTo(e, 0);
    c.LineTo(e, b);
    c.LineTo(xl - d, b);
    c.AddArc(xl - d, b + d, d, -kDrawingPi / 2, 0);
    c.LineTo(xl, yt - cr);
    c.AddArc(xl + cr, yt - cr, cr, kDrawingPi, kDrawingPi / 2, true);
    c.LineTo(xr - cr, yt);
    c.AddArc(xr - cr, yt - cr, cr, kDrawingPi / 2, 0, true);
    c.LineTo(xr, b + cr);
    c.AddArc(xr + cr, b + cr, cr, kDrawingPi, 3 * kDrawingPi / 2);
    c.LineTo(W - r, b);
    c.LineTo(W - r, 0);
    c.ClosePath();
    c.FillPath(colour);
  }
  c.RestoreState();
  int32_t row_bytes = 0;
  const uint32_t* pixels = c.Pixels(&row_bytes);
  if (!surface_ || surface_->width() != width || surface_->height() != height)
    surface_ = std::make_unique<bp::Surface>(width, height);
  surface_->Blit(pixels, row_bytes, 0, 0, width, height);
  window_->surface = surface_.get();
}

}  // namespace Quarn::Brushwerk::Framework::Mac
