#include "app/framework/widgets/Slider.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/framework/ObjectFactory.h"
#include "app/services/Alerts.h"
#include "foundation/FixedPoint.h"
#include "foundation/Saturate.h"
#include "foundation/TextEncoding.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

Slider::Slider(IFrameworkObject* parent)
    : Object(parent),
      edit_("edit", true, this),
      live_("live", false, this),
      discrete_("discrete", false, this),
      ticks_("ticks", false, this),
      min_("min", 0.0, this),
      max_("max", 2.0, this),
      step_("step", 1.0, this),
      thumb_("thumb", ThumbOrientation::kBottom, this),
      startTickCaption_("start-tick-caption", L"", this),
      endTickCaption_("end-tick-caption", L"", this),
      editValue_("", 0, false),
      editChanged_(this) {}

Slider::~Slider() {
  editValue_.RemoveListener(&editChanged_);
}

void Slider::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  // One mistyped bound must not cost the whole layout.
  for (const char* name : {"min", "max", "step"}) {
    auto it = attributes.find(name);
    if (it == attributes.end() || it->second.empty()) continue;
    const std::wstring text = SystemStringToWString(it->second);
    if (text.find(L"data-source:") != std::wstring::npos) continue;
    try {
      QrnPref::Detail::ConvertFromText<double>(text);
    } catch (const QrnPref::Detail::BadConversion&) {
      log_alert_text(("slider: \"" + std::string(name) + "\" is not a number: " + it->second +
                      "; the default stays")
                         .c_str());
      it->second.clear();
    }
  }
  Object::ReadLayoutAttributes(attributes);
  if (!HasEdit()) return;
  if (MaskedEdit* field = GetOrCreateEdit()) field->ReadFormatterAttributes(attributes);
}

MaskedEdit* Slider::GetOrCreateEdit() {
  if (HasEdit() && editField_ == nullptr)
    editField_ = dynamic_cast<MaskedEdit*>(ItemFactory::CreateByTag("masked-edit", this));
  return editField_;
}

bool Slider::HasTickCaption() {
  return !startTickCaption_.GetValue().empty() || !endTickCaption_.GetValue().empty();
}

// Rectangles of a slider made by tag, not by a layout, may still hold the
// unset length: computed in 64 bits and saturated, never wrapped.

Slider::Rect Slider::CaptionRectFor(int32_t width, int32_t) {
  return {0, 0, width, kRowHeight};
}

Slider::Rect Slider::TrackRectFor(int32_t width, int32_t height) {
  const bool caption = !GetCaption().empty();
  int64_t h = height;
  if (caption) h -= kRowHeight;
  if (HasTickCaption()) h -= kRowHeight;
  return {0, caption ? kRowHeight : 0,
          HasEdit() ? saturate_to_int32(int64_t(width) - kEditAllowance) : width,
          saturate_to_int32(h)};
}

Slider::Rect Slider::EditRectFor(int32_t width, int32_t) {
  return {saturate_to_int32(int64_t(width) - kEditWidth), GetCaption().empty() ? 0 : kRowHeight,
          kEditWidth, kRowHeight};
}

Slider::Rect Slider::StartTickCaptionRectFor(int32_t width, int32_t height) {
  const Rect track = TrackRectFor(width, height);
  return {0, saturate_to_int32(int64_t(track.y) + track.height),
          HasEdit() ? saturate_to_int32(int64_t(width) - kEditWidth) : width, kRowHeight};
}

Slider::Rect Slider::EndTickCaptionRectFor(int32_t width, int32_t height) {
  const Rect track = TrackRectFor(width, height);
  const int32_t half = saturate_to_int32((int64_t(width) - (HasEdit() ? kEditWidth : 0)) / 2);
  return {half, saturate_to_int32(int64_t(track.y) + track.height), half, kRowHeight};
}

namespace {

int32_t TruncatedThousandths(double natural) {
  const double t = std::trunc(natural * 1000.0);
  if (!(t == t)) return 0;
  return static_cast<int32_t>(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

int32_t Slider::TrackMinimum() {
  return TruncatedThousandths(GetMinimum());
}

int32_t Slider::TrackMaximum() {
  return TruncatedThousandths(GetMaximum());
}

uint16_t Slider::TickCount() {
  const double step = GetStep();
  if (!HasTicks() || !(step > 0)) return 0;
  const double count = std::trunc(GetMaximum() / step + 1.0);
  // Clamped rather than wrapped: a huge count is as many marks as fit.
  if (!(count > 0)) return 0;
  return static_cast<uint16_t>(std::min(count, 65535.0));
}

int32_t Slider::FixedToThousandths(int32_t fixed) {
  // Rounded, not truncated: a stored 0.7 is 699.996 thousandths, and a
  // truncated write-back would creep by one on every pass.
  return static_cast<int32_t>(std::lround(static_cast<double>(fixed) * 1000.0 / 65536.0));
}

int32_t Slider::NaturalToFixed(double natural) {
  return double_to_fixed(natural);
}

int32_t Slider::SnapThousandths(int32_t thousandths, int32_t step) {
  if (step <= 0) return thousandths;
  const int64_t magnitude = thousandths < 0 ? -int64_t(thousandths) : int64_t(thousandths);
  const int64_t snapped = (magnitude + step / 2) / step * step;
  const int64_t value = thousandths < 0 ? -snapped : snapped;
  return saturate_to_int32(value);
}

std::optional<Slider::Shown> Slider::ReadBoundValue(db::IDataSource* source) {
  auto* bound = dynamic_cast<db::TypedDataSource<int32_t>*>(source);
  if (bound == nullptr) return std::nullopt;
  Shown shown;
  shown.thousandths = FixedToThousandths(bound->GetValue());
  const int32_t step = TruncatedThousandths(GetStep());
  // Without a whole thousandth of step there is nothing to snap to, and the
  // value is left as it is rather than rounded to thousandths.
  if (IsDiscrete() && step > 0) {
    shown.thousandths = SnapThousandths(shown.thousandths, step);
    shown.natural = static_cast<float>(shown.thousandths) / 1000.0f;
    bound->SetValue(NaturalToFixed(shown.natural));
  } else {
    shown.natural = static_cast<float>(shown.thousandths) / 1000.0f;
  }
  return shown;
}

void Slider::TrackTo(int32_t thousandths) {
  const float natural = static_cast<float>(thousandths) / 1000.0f;
  SetEditValue(natural);
  if (auto* bound = dynamic_cast<db::TypedDataSource<int32_t>*>(GetDataSource()))
    bound->SetValue(NaturalToFixed(natural));
}

void Slider::SetEditValue(float natural) {
  if (!HasEdit()) return;
  showingEditValue_ = true;
  editValue_.SetValue(NaturalToFixed(natural));
  showingEditValue_ = false;
}

Label* Slider::MakeLabel(const std::wstring& text, const Rect& rect) {
  auto* label = dynamic_cast<Label*>(ItemFactory::CreateByTag("label", this));
  if (label == nullptr) return nullptr;
  if (!IsEnabled()) label->Disable();
  label->CreateWithText(text, rect);
  return label;
}

void Slider::CreateChildren() {
  if (!GetCaption().empty()) captionLabel_ = MakeLabel(GetCaption(), GetCaptionRect());
  if (!startTickCaption_.GetValue().empty())
    startTickLabel_ = MakeLabel(startTickCaption_.GetValue(), GetStartTickCaptionRect());
  if (!endTickCaption_.GetValue().empty())
    endTickLabel_ = MakeLabel(endTickCaption_.GetValue(), GetEndTickCaptionRect());
  if (!HasEdit()) return;
  const Rect rect = GetEditRect();
  MaskedEdit* field = GetOrCreateEdit();
  if (field == nullptr) return;
  field->CreateWithBounds(std::wstring(), rect);
  showingEditValue_ = true;
  editValue_.AddListener(field, true);
  editValue_.AddListener(&editChanged_, true);
  showingEditValue_ = false;
}

void Slider::OnEnabledSourceChanged(db::IDataSource* source) {
  Object::OnEnabledSourceChanged(source);
  auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(source);
  if (flag == nullptr) return;
  const bool enable = flag->GetValue();
  // The slider itself went through Object's rule above (the modal state).
  for (Object* child : std::initializer_list<Object*>{captionLabel_, startTickLabel_, endTickLabel_,
                                                      GetOrCreateEdit()}) {
    if (child == nullptr) continue;
    if (enable)
      child->Enable();
    else
      child->Disable();
  }
}

void Slider::EditChangedHandler::OnDataChanged(db::IDataSource* source) {
  if (owner_->showingEditValue_) return;
  auto* typed = dynamic_cast<db::TypedDataSource<int32_t>*>(source);
  auto* bound = dynamic_cast<db::TypedDataSource<int32_t>*>(owner_->GetDataSource());
  if (typed != nullptr && bound != nullptr) bound->SetValue(typed->GetValue());
}

}  // namespace Quarn::Brushwerk::Framework
