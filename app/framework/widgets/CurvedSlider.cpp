#include "app/framework/widgets/CurvedSlider.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "app/databinding/TypedDataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Label.h"
#include "foundation/FixedPoint.h"
#include "foundation/TextEncoding.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

static_assert(sizeof(CurvedSlider::Geometry) == 35 * sizeof(double));

namespace curved_slider_detail {

constexpr double kDegreesToRadians = 0.0174532925199433;
constexpr double kHalfPi = 1.570796326794897;
constexpr double kOuterFactor = 1.4;
constexpr double kKnobFactor = 1.5;
constexpr double kLabelFactor = 0.75;

// A number read the way a stream reads it, in the classic locale; false
// (and `out` untouched) for an absent or empty text or one that does not
// begin with a number.
template <typename T>
bool ReadNumber(const std::map<std::string, std::string>& attributes, const char* name, T& out) {
  auto it = attributes.find(name);
  if (it == attributes.end() || it->second.empty()) return false;
  std::istringstream in(it->second);
  in.imbue(std::locale::classic());
  T value{};
  if (!(in >> value)) return false;
  out = value;
  return true;
}

}  // namespace curved_slider_detail

CurvedSlider::CurvedSlider(IFrameworkObject* parent) : Object(parent), shown_("", 0, false) {}

CurvedSlider::~CurvedSlider() = default;

void CurvedSlider::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  namespace d = curved_slider_detail;
  Object::ReadLayoutAttributes(attributes);
  hasValueLabel_ = !GetCaption().empty();

  // Provisional metrics from the element's own width, until UpdateMetrics
  // knows the parent's.
  const double u = Width().Resolve() / 60.0;
  geometry_.unit = u;
  geometry_.outerFactor = d::kOuterFactor;
  geometry_.fineMetric = 0.2 * u;
  geometry_.trackMetric = 2 * u;
  geometry_.halfTrackMetric = 0.5 * geometry_.trackMetric;
  geometry_.outerMetric = geometry_.trackMetric * d::kOuterFactor;
  geometry_.halfOuterMetric = 0.5 * geometry_.outerMetric;

  float opacity = 0;
  if (d::ReadNumber(attributes, "disabled-opacity", opacity))
    disabledOpacity_ = std::clamp(opacity, 0.0f, 1.0f);
  auto update = attributes.find("update");
  liveUpdate_ = update != attributes.end() && update->second == "live";
  d::ReadNumber(attributes, "min", geometry_.minimum);
  d::ReadNumber(attributes, "max", geometry_.maximum);
  d::ReadNumber(attributes, "step", geometry_.step);
  if (d::ReadNumber(attributes, "angular-pos", geometry_.angularPosition))
    geometry_.angularPosition = std::clamp(geometry_.angularPosition, -180.0, 180.0);
  if (d::ReadNumber(attributes, "angular-width", geometry_.angularWidth)) {
    geometry_.angularWidth = std::clamp(geometry_.angularWidth, 10.0, 180.0);
    const double half = 0.5 * geometry_.angularWidth * d::kDegreesToRadians;
    geometry_.endAngle = d::kHalfPi + half;
    geometry_.startAngle = d::kHalfPi - half;
  }
  auto image = attributes.find("image");
  if (image != attributes.end() && !image->second.empty())
    knobImage_ = GetFrameworkImagePath(SystemStringToWString(image->second));

  if (hasValueLabel_) {
    std::map<std::string, std::string> formatting;
    for (const char* name : {"format", "min", "max", "step", "precision"}) {
      auto it = attributes.find(name);
      formatting[name] = it == attributes.end() ? std::string() : it->second;
    }
    if (Label* label = GetValueLabel()) label->ReadLayoutAttributes(formatting);
  }
  FitToParent();
}

void CurvedSlider::FitToParent() {
  IFrameworkObject* parent = GetParent();
  if (parent == nullptr) return;
  const Rect bounds = parent->GetLocalBounds();
  X().Set(0);
  Y().Set(0);
  Width().Set(bounds.width);
  Height().Set(bounds.height);
}

void CurvedSlider::UpdateMetrics() {
  namespace d = curved_slider_detail;
  FitToParent();
  const double u = Width().Resolve() / 30.0;
  geometry_.unit = u;
  geometry_.outerFactor = d::kOuterFactor;
  geometry_.knobFactor = d::kKnobFactor;
  geometry_.labelFactor = d::kLabelFactor;
  geometry_.fineMetric = 0.4 * u;
  geometry_.trackMetric = 2 * u;
  geometry_.outerMetric = d::kOuterFactor * geometry_.trackMetric;
  geometry_.halfTrackMetric = 0.5 * geometry_.trackMetric;
  geometry_.halfOuterMetric = 0.5 * geometry_.outerMetric;
  geometry_.knobSize = d::kKnobFactor * geometry_.trackMetric;
  geometry_.labelWidth = 2.25 * geometry_.trackMetric;
  geometry_.labelHeight = 0.9375 * geometry_.trackMetric;
}

Label* CurvedSlider::GetValueLabel() {
  if (valueLabel_ == nullptr)
    valueLabel_ = dynamic_cast<Label*>(ItemFactory::CreateByTag("label", GetChildParent()));
  return valueLabel_;
}

IFrameworkObject::Rect CurvedSlider::KnobBoundsAt(int32_t x, int32_t y) const {
  const auto side = static_cast<int32_t>(geometry_.knobSize);
  return {x, y, side, side};
}

IFrameworkObject::Rect CurvedSlider::ValueLabelBoundsAt(int32_t x, int32_t y) const {
  return {x, y, static_cast<int32_t>(geometry_.labelWidth),
          static_cast<int32_t>(geometry_.labelHeight)};
}

bool CurvedSlider::CreateChildren() {
  if (!knobImage_.empty() && knobButton_ == nullptr) {
    const Rect r = GetKnobBounds();
    knobButton_ = dynamic_cast<Button*>(ItemFactory::CreateByTag("button", GetChildParent()));
    if (knobButton_ != nullptr) {
      knobButton_->InitDynamic(r, Button::kKindIconic, nullptr, false);
      knobButton_->SetDrawsBackground(false);
      knobButton_->SetStyle(kStyleSizeToFit);
      knobButton_->SetImageAlign(2);
    }
  }
  if (hasValueLabel_) {
    const Rect r = GetValueLabelBounds();
    if (Label* label = GetValueLabel()) label->CreateWithText(GetCaption(), r);
  }
  return hasValueLabel_;
}

bool CurvedSlider::UpdateValueLabel(db::IDataSource* source) {
  if (!hasValueLabel_) return false;
  if (Label* label = GetValueLabel(); label != nullptr && source != nullptr)
    label->SetCaption(label->Format(source));
  return true;
}

void CurvedSlider::OnEnabledSourceChanged(db::IDataSource* source) {
  Object::OnEnabledSourceChanged(source);
  auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(source);
  if (flag == nullptr) return;
  if (flag->GetValue())
    Enable();
  else
    Disable();
}

double CurvedSlider::FixedToValue(int32_t fixed) {
  return fixed / 65536.0;
}

int32_t CurvedSlider::ValueToFixed(double value) {
  return double_to_fixed(value);
}

double CurvedSlider::SnapToStep(double value, double step) {
  if (!(step > 0) || !std::isfinite(value)) return value;
  return std::round(value / step) * step;
}

void CurvedSlider::ShowValue(double value) {
  shown_.SetValue(ValueToFixed(value));
  UpdateValueLabel(&shown_);
}

void CurvedSlider::WriteValue(double value) {
  if (auto* bound = dynamic_cast<db::TypedDataSource<int32_t>*>(GetDataSource()))
    bound->SetValue(ValueToFixed(value));
}

bool CurvedSlider::BeginDrag(double value) {
  if (!IsEnabled()) return false;
  dragging_ = true;
  TrackDrag(value);
  return true;
}

void CurvedSlider::TrackDrag(double value) {
  if (!dragging_) return;
  value = SnapToStep(std::clamp(value, std::min(geometry_.minimum, geometry_.maximum),
                                std::max(geometry_.minimum, geometry_.maximum)),
                     geometry_.step);
  ShowValue(value);
  if (liveUpdate_) WriteValue(value);
}

void CurvedSlider::EndDrag(double value) {
  if (!dragging_) return;
  value = SnapToStep(std::clamp(value, std::min(geometry_.minimum, geometry_.maximum),
                                std::max(geometry_.minimum, geometry_.maximum)),
                     geometry_.step);
  ShowValue(value);
  WriteValue(value);
  dragging_ = false;
}

}  // namespace Quarn::Brushwerk::Framework
