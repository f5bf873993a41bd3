#include "app/windows/TemporalPalette.h"

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/framework/DisplayRects.h"
#include "app/framework/KeyedValues.h"
#include "app/windows/CustomWindow.h"

namespace Quarn::Brushwerk::Framework {

namespace temporal_palette_detail {

// The factors in single precision, widened: 0.005 and 0.33 just below and
// above their decimal values, which the frame width and the thirds keep.
constexpr float kFrameWidthFactor = 0.005f;
constexpr float kFirstThird = 0.33f;
constexpr float kSecondThird = 0.66f;

}  // namespace temporal_palette_detail

TemporalPalette::TemporalPalette(CustomWindow* window)
    : Mac::CustomType(window),
      closeTimer_(CloseTimer::kFinishThroughDispatcher, nullptr, &TemporalPalette::OnCloseTimeout,
                  this) {
  SetScales(0.3125f, 0.625f, 0.1875f);
}

TemporalPalette::~TemporalPalette() {
  closeTimer_.Stop();
  if (!guid_.empty()) StorePinned();
}

std::string TemporalPalette::PinnedKey(const std::string& guid) {
  return guid + "/Temporal Window/Pinned";
}

void TemporalPalette::LoadPinned() {
  DataBinding::DataSource<bool> source(PinnedKey(guid_), pinned_, true);
  // Made before the preferences were loaded, the source would later write
  // its initial value over the stored one: it reads the stored one now.
  if (!DataBinding::GetDataSourceCollection()->IsLoaded()) source.LoadPreference();
  pinned_ = source.GetValue();
}

void TemporalPalette::StorePinned() {
  DataBinding::DataSource<bool> source(PinnedKey(guid_), pinned_, true);
  source.SetValue(pinned_);
}

void TemporalPalette::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  CustomTypeWithAnimation::ReadLayoutAttributes(attributes);
  Utility::Rect main;
  Utility::GetMainDisplayRect(main);
  frameWidth_ = static_cast<float>(
      static_cast<int32_t>(static_cast<double>(main.height) *
                           static_cast<double>(temporal_palette_detail::kFrameWidthFactor)));
  ReadNumber(attributes["maximum-close-alpha"], maximumCloseAlpha_);
  ReadNumber(attributes["minimum-close-alpha"], minimumCloseAlpha_);
  ReadNumber(attributes["temporal-timeout"], timeout_);
  const std::string& guid = attributes["guid"];
  if (!guid.empty()) {
    guid_ = guid;
    LoadPinned();
  }
  UpdateSizes();
}

void TemporalPalette::Activate() {
  if (!pinned_) closeTimer_.Stop();
  CustomTypeWithAnimation::Activate();
}

void TemporalPalette::Deactivate() {
  if (!pinned_) StartCloseTimer();
  DimButton(closeAlpha_);
  DimButton(pinAlpha_);
  CustomTypeWithAnimation::Deactivate();
}

void TemporalPalette::OnMouseMoved(const Point&) {
  CustomWindow* window = GetWindow();
  const int8_t part = window != nullptr ? window->GetHitPart() : int8_t{kPartNone};
  if (part == kPartClose) {
    HighlightButton(closeAlpha_);
    DimButton(pinAlpha_);
  } else if (part == kPartPin) {
    HighlightButton(pinAlpha_);
    DimButton(closeAlpha_);
  } else {
    DimButton(closeAlpha_);
    DimButton(pinAlpha_);
  }
}

void TemporalPalette::OnMouseUp(const Point& point) {
  const int8_t part = HitTest(point);
  if (part == kPartNone) return;
  if (part == kPartPin) {
    pinned_ = !pinned_;
    if (pinned_)
      closeTimer_.Stop();
    else
      StartCloseTimer();
    // The pin face is redrawn in its new form.
    FrameChanged(true);
    if (CustomWindow* window = GetWindow()) window->Invalidate();
    return;
  }
  if (!pinned_) StartCloseTimer();
}

void TemporalPalette::HighlightButton(float& alpha) {
  alpha = maximumCloseAlpha_;
  if (CustomWindow* window = GetWindow()) window->Invalidate();
}

void TemporalPalette::DimButton(float& alpha) {
  const float was = alpha;
  alpha = minimumCloseAlpha_;
  if (was == maximumCloseAlpha_) {
    if (CustomWindow* window = GetWindow()) window->Invalidate();
  }
}

void TemporalPalette::OnCloseTimeout(float) {
  if (pinned_) return;
  if (CustomWindow* window = GetWindow()) window->SetVisibilitySource(false);
}

bool TemporalPalette::FrameChanged(bool force) {
  CustomWindow* window = GetWindow();
  if (window == nullptr) return force;
  const Rect frame = window->GetContentFrame();
  bool changed = force;
  if (!force && !window->IsResizing())
    changed = frame.x != savedFrame_.x || frame.y != savedFrame_.y ||
              frame.width != savedFrame_.width || frame.height != savedFrame_.height;
  savedFrame_ = frame;
  return changed;
}

int8_t TemporalPalette::HitTestFrame(const Point& point) {
  using namespace temporal_palette_detail;
  const Rect r = GetFrameRect();
  const auto x = static_cast<float>(r.x), y = static_cast<float>(r.y);
  const auto w = static_cast<float>(r.width), h = static_cast<float>(r.height);
  const auto px = static_cast<float>(point.x), py = static_cast<float>(point.y);
  // 0 left or top, 1 middle, 2 right or bottom.
  const int column = px < x + kFirstThird * w ? 0 : (px > x + kSecondThird * w ? 2 : 1);
  const int row = py < y + kFirstThird * h ? 0 : (py > y + kSecondThird * h ? 2 : 1);
  static constexpr int8_t kCodes[3][3] = {
      {5, 1, 6},   // left: top, middle, bottom
      {3, -1, 2},  // middle
      {7, 4, 8},   // right
  };
  return kCodes[column][row];
}

}  // namespace Quarn::Brushwerk::Framework
