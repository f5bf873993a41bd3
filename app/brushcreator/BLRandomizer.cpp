#include "app/brushcreator/BLRandomizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLControls.h"
#include "app/brushcreator/BLTransposer.h"
#include "app/brushcreator/StrokePreview.h"
#include "app/brushcreator/VariantEnumerator.h"

namespace Quarn::Brushwerk::BrushCreator {
namespace bl_randomizer_detail {

std::optional<CRandom>& generator() {
  static std::optional<CRandom> random;
  return random;
}

float draw() {
  return brush_creator_random().NextFloat();
}

}  // namespace bl_randomizer_detail

CRandom& brush_creator_random() {
  std::optional<CRandom>& random = bl_randomizer_detail::generator();
  if (!random.has_value()) random.emplace();
  return *random;
}

void reset_brush_creator_random_for_tests() {
  bl_randomizer_detail::generator().emplace();
}

RandomizeSettings::RandomizeSettings(const brush_variant* source_variant, int32_t count,
                                     float fraction)
    : source(source_variant), number(count), amount(fraction) {
  namespace d = bl_randomizer_detail;
  if (number == 0) number = 5 + int32_t(12.0f * d::draw());
  if (amount == 0.0f) amount = 0.1f + 0.4f * d::draw();
}

bool random_window(const VariantEnumerator& variant, int32_t index, float amount,
                   std::unique_ptr<EnumeratorValue>* low, std::unique_ptr<EnumeratorValue>* high) {
  low->reset();
  high->reset();
  const std::unique_ptr<EnumeratorValue> cur = variant.GetValue(index);
  std::unique_ptr<EnumeratorValue> mn, mx;
  if (cur == nullptr || !variant.GetRange(index, &mn, &mx) || mn == nullptr || mx == nullptr)
    return false;
  std::unique_ptr<EnumeratorValue> spread = mx->Clone();
  spread->Subtract(*mn);
  spread->Scale(amount);
  // The second tests catch a subtraction or addition that wrapped in a
  // narrow unsigned or signed type.
  std::unique_ptr<EnumeratorValue> lo = cur->Clone();
  lo->Subtract(*spread);
  if (lo->IsLessThan(*mn) || cur->IsLessThan(*spread)) lo = mn->Clone();
  std::unique_ptr<EnumeratorValue> hi = cur->Clone();
  hi->Add(*spread);
  if (mx->IsLessThan(*hi) || hi->IsLessThan(*cur)) hi = mx->Clone();
  if (!enumerator_values_differ(*lo, *hi)) {
    lo = std::move(mn);
    hi = std::move(mx);
  }
  *low = std::move(lo);
  *high = std::move(hi);
  return true;
}

void RandomizeVariant(const RandomizeSettings& settings, brush_variant* result) {
  namespace d = bl_randomizer_detail;
  if (settings.source == nullptr || result == nullptr) return;
  if (result != settings.source) *result = *settings.source;
  VariantEnumerator enumerator(result);
  std::array<int32_t, VariantEnumerator::kCount> pool{};
  for (int32_t i = 0; i < VariantEnumerator::kCount; ++i) pool[size_t(i)] = i;
  int32_t n = VariantEnumerator::kCount;
  int32_t changed = 0;
  if (settings.number <= 0) return;
  while (changed < settings.number && n >= 1) {
    const float r = d::draw();
    --n;
    // A draw of 1.0 (the generator's top state rounds up in single
    // precision) picks the last entry, which is still in the pool.
    const int32_t k = std::min(int32_t(float(n) * r), n);
    const int32_t e = pool[size_t(k)];
    pool[size_t(k)] = pool[size_t(n)];
    if (!enumerator.IsApplicable(e)) continue;
    std::unique_ptr<EnumeratorValue> lo, hi;
    if (!random_window(enumerator, e, settings.amount, &lo, &hi)) continue;
    const std::unique_ptr<EnumeratorValue> cur = enumerator.GetValue(e);
    std::unique_ptr<EnumeratorValue> v = hi->Clone();
    v->Subtract(*lo);
    v->Scale(d::draw());
    v->Add(*lo);
    if (enumerator_values_differ(*v, *cur)) {
      enumerator.SetValue(e, v.get());
      ++changed;
    }
  }
}

int32_t randomizer_row_count(int32_t height) {
  return height >= 72 ? (height - 65) / 50 : 0;
}

void BLRandomizer::GridItem::SetVariants(const brush_variant& base, const brush_variant& random) {
  base_ = base;
  random_ = random;
  Update();
}

void BLRandomizer::GridItem::SetAmount(float amount) {
  amount_ = amount;
  Update();
}

void BLRandomizer::GridItem::Update() {
  if (variant_is_empty(base_) || variant_is_empty(random_)) return;
  brush_variant shown;
  TransposeVariant(VariantPair{&base_, &random_}, amount_, &shown);
  SetVariant(shown);
}

BLRandomizer::BLRandomizer(const QDRect& frame)
    : BLCommonTab(frame), base_(*BLBrushController::GetCurrentVariant()) {}

// The cells go with the subviews.
BLRandomizer::~BLRandomizer() = default;

void BLRandomizer::AttachedToSuperView() {
  BLCommonTab::AttachedToSuperView();
  const QDRect f = Frame();
  AddHeaderButton(kRandomizeIcon, kBLMsgRandomizeFromCurrent, kRandomizeHelp);
  auto* slider = new BLSlider(QDRect{int16_t(f.bottom - 30), int16_t(f.left + 1),
                                     int16_t(f.bottom - 4), int16_t(f.right - 1)},
                              1, 10, 8);
  slider->SetValueMessage(kBLMsgRandomAmountChanged);
  slider->SetPicture(kRandomAmountPicture);
  slider->SetTickCount(10);
  slider->SetLabelCallback(&BLRandomizer::FormatAmount);
  slider->AddListener(this);
  slider->GetBindings()->bottom = true;
  slider->SetHelpTextFromTable(kBrushCreatorStrings, kRandomAmountHelp);
  AddSubview(slider);
  amount_slider_ = slider;
  CreateSelectorRow(f.top, int16_t(f.left + 1), int16_t(f.top + 30), int16_t(f.right - 40),
                    &category_selector_, &variant_selector_, false);
  LayoutGrid();
  Regenerate();
}

void BLRandomizer::ResizeBySelf(int16_t dw, int16_t dh) {
  BLCommonTab::ResizeBySelf(dw, dh);
  const size_t before = items_.size();
  LayoutGrid();
  FillItems(before);
}

void BLRandomizer::ListenToMessage(int32_t message, void* parameter) {
  if (message == kBLMsgRandomizeFromCurrent) {
    base_ = *BLBrushController::GetCurrentVariant();
    Regenerate();
  } else if (message == kBLMsgGridItemChosen && parameter != nullptr) {
    const auto* item = static_cast<BLGridItem*>(parameter);
    if (!item->IsBlank())
      BLBrushController::GetInstance().SetCurrentVariant(item->Variant(), true, 0.0f);
  } else if (message == kBLMsgRandomAmountChanged && amount_slider_ != nullptr) {
    SetAmount(float(amount_slider_->GetIntValue() - 1) / 9.0f);
  }
}

void BLRandomizer::LayoutGrid() {
  const QDRect f = Frame();
  const auto wanted = size_t(randomizer_row_count(int32_t(f.bottom) - f.top));
  const int32_t pitch = (int32_t(f.right) - f.left + 8) / 2;
  for (size_t row = items_.size() / 2; row < wanted; ++row) {
    const auto y = int16_t(f.top + 38 + 50 * int32_t(row));
    for (int32_t j = 0; j < 2; ++j) {
      auto* item = new GridItem(QDRect{y, int16_t(f.left + j * pitch), int16_t(y + 43),
                                       int16_t(f.left + (j + 1) * pitch - 7)});
      item->SetValueMessage(kBLMsgGridItemChosen);
      item->AddListener(this);
      AddSubview(item);
      item->SetStroke(kRandomizerStroke);
      item->SetAmount(amount_);
      items_.push_back(item);
    }
  }
  while (items_.size() > 2 * wanted) {
    delete items_.back();
    items_.pop_back();
  }
}

void BLRandomizer::Regenerate() {
  FillItems(0);
}

void BLRandomizer::FillItems(size_t first) {
  if (first >= items_.size()) return;
  const RandomizeSettings settings(&base_, 0, 0.0f);
  brush_variant random;
  for (size_t i = first; i < items_.size(); ++i) {
    RandomizeVariant(settings, &random);
    items_[i]->SetVariants(base_, random);
  }
}

void BLRandomizer::SetAmount(float amount) {
  if (amount == amount_) return;
  amount_ = amount;
  for (GridItem* item : items_) item->SetAmount(amount);
}

void BLRandomizer::SaveSettings(BrushCreatorSettings& settings) const {
  settings.randomizer_amount = amount_;
}

void BLRandomizer::ApplySettings(const BrushCreatorSettings& settings) {
  const float stored = settings.randomizer_amount;
  if (amount_slider_ == nullptr || settings.version < 1) return;
  if (!(stored >= 0.0f && stored <= 1.0f)) return;
  amount_slider_->SetFloatValue(stored * 9.0f + 1.0f);
  SetAmount(stored);
}

void BLRandomizer::FormatAmount(int32_t value, unsigned char out[256], bool /*unit*/) {
  char text[16];
  const int written = std::snprintf(text, sizeof text, "%2d", int(value >> 16));
  const char* start = text;
  while (*start == ' ') ++start;
  const size_t n = written > 0 ? std::strlen(start) : 0;
  out[0] = uint8_t(n);
  std::memcpy(out + 1, start, n);
}

}  // namespace Quarn::Brushwerk::BrushCreator
