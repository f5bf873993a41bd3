#include "app/brushcreator/BLTransposer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLControls.h"
#include "app/brushcreator/BLPreviewButton.h"
#include "app/brushcreator/BLSelectors.h"
#include "app/brushcreator/StrokePreview.h"
#include "app/brushcreator/VariantEnumerator.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/VariantFiles.h"
#include "app/services/StringTables.h"

namespace Quarn::Brushwerk::BrushCreator {
namespace bl_transposer_detail {

constexpr uint32_t kFrameFill = 0xE5E5E5;
constexpr uint32_t kFrameOutline = 0x848484;
constexpr size_t kNameCharacters = kSettingsNameBytes - 1;

// One pass over the parameters; true when it changed one.
bool transpose_pass(VariantEnumerator& a, VariantEnumerator& b, VariantEnumerator& d, float t) {
  bool changed = false;
  for (int32_t i = 0; i < VariantEnumerator::kCount; ++i) {
    if (!d.IsApplicable(i)) continue;
    const std::unique_ptr<EnumeratorValue> va = a.GetValue(i);
    const std::unique_ptr<EnumeratorValue> vb = b.GetValue(i);
    const std::unique_ptr<EnumeratorValue> vd = d.GetValue(i);
    if (va == nullptr || vb == nullptr || vd == nullptr) continue;
    std::unique_ptr<EnumeratorValue> v;
    if (d.IsDiscrete(i)) {
      v = t >= 0.5f ? vb->Clone() : va->Clone();
    } else {
      v = vb->Clone();
      v->Subtract(*va);
      v->Scale(t);
      v->Add(*va);
    }
    if (enumerator_values_differ(*v, *vd)) {
      d.SetValue(i, v.get());
      changed = true;
    }
  }
  return changed;
}

// A selector's chosen name as the record keeps it: a length byte and up to
// 63 characters, the rest zero.
void store_name(const std::string& name, std::array<uint8_t, kSettingsNameBytes>& field) {
  field.fill(0);
  const size_t n = std::min(name.size(), kNameCharacters);
  field[0] = uint8_t(n);
  std::memcpy(field.data() + 1, name.data(), n);
}

// The name a record field holds; a length past the field is cut to it.
std::string stored_name(const std::array<uint8_t, kSettingsNameBytes>& field) {
  const size_t n = std::min<size_t>(field[0], kNameCharacters);
  return std::string(reinterpret_cast<const char*>(field.data() + 1), n);
}

void select_stored(BLBrushSelector* categories, BLVariantSelector* variants,
                   const BrushCreatorSettings& settings) {
  if (categories != nullptr) {
    categories->SelectByName(stored_name(settings.category));
    categories->Refresh();
    categories->BroadcastValueMessage(categories);
  }
  if (variants != nullptr) {
    variants->SelectByName(stored_name(settings.variant));
    variants->Refresh();
    variants->BroadcastValueMessage(variants);
  }
}

}  // namespace bl_transposer_detail

void TransposeVariant(const VariantPair& pair, float t, brush_variant* result) {
  namespace d = bl_transposer_detail;
  if (pair.first == nullptr || pair.second == nullptr || result == nullptr) return;
  // The ends are copied before the result is written: the result may be
  // one of them (a randomizer cell blending into its own shown variant).
  brush_variant a = *pair.first;
  brush_variant b = *pair.second;
  *result = a;
  VariantEnumerator ea(&a);
  VariantEnumerator eb(&b);
  VariantEnumerator ed(result);
  for (int32_t pass = 0; pass < kTransposePasses; ++pass)
    if (!d::transpose_pass(ea, eb, ed, t)) break;
}

int32_t transposer_row_count(int32_t height) {
  return height >= 81 ? (height - 76) / 49 : 0;
}

void FrameView::DrawSelf() {
  namespace d = bl_transposer_detail;
  BLPort* port = GetPort();
  if (port == nullptr) return;
  const QDRect& f = Frame();
  port->PaintRect(f, d::kFrameFill);
  port->Line(f.left, f.top, f.right - 1, f.top, d::kFrameOutline);
  port->Line(f.left, f.bottom - 1, f.right - 1, f.bottom - 1, d::kFrameOutline);
  port->Line(f.left, f.top, f.left, f.bottom - 1, d::kFrameOutline);
  port->Line(f.right - 1, f.top, f.right - 1, f.bottom - 1, d::kFrameOutline);
}

BLTransposer::BLTransposer(const QDRect& frame)
    : BLCommonTab(frame),
      start_(*BLBrushController::GetCurrentVariant()),
      end_(*BLBrushController::GetCurrentVariant()) {}

BLTransposer::~BLTransposer() {
  for (Row& row : rows_) DeleteRow(row);
  rows_.clear();
}

void BLTransposer::DeleteRow(Row& row) {
  // The icons go with their frame.
  delete row.item;
  delete row.frame;
  row = Row{};
}

void BLTransposer::AttachedToSuperView() {
  BLCommonTab::AttachedToSuperView();
  const QDRect f = Frame();
  AddHeaderButton(kTransposeIcon, kBLMsgTranspose, kTransposeHelp);
  auto* lower_line = new BLSeparator(QDRect{int16_t(f.bottom - 37), int16_t(f.left + 1),
                                            int16_t(f.bottom - 36), int16_t(f.right - 1)});
  lower_line->GetBindings()->bottom = true;
  AddSubview(lower_line);
  CreateSelectorRow(f.top, int16_t(f.left + 1), int16_t(f.top + 30), int16_t(f.right - 40),
                    &category_selector_, &variant_selector_, false);
  CreateSelectorRow(int16_t(f.bottom - 31), int16_t(f.left + 1), int16_t(f.bottom - 1),
                    int16_t(f.right - 1), &lower_categories_, &lower_variants_, true);
  // The lower pair only names the blend's second end.
  lower_categories_->SetMakeCurrent(false);
  lower_variants_->SetMakeCurrent(false);
  LayoutRows();
  Rebuild(true);
}

void BLTransposer::ResizeBySelf(int16_t dw, int16_t dh) {
  BLCommonTab::ResizeBySelf(dw, dh);
  LayoutRows();
  Rebuild(false);
}

void BLTransposer::ListenToMessage(int32_t message, void* parameter) {
  if (message == kBLMsgGridItemChosen && parameter != nullptr) {
    const auto* item = static_cast<BLGridItem*>(parameter);
    if (!item->IsBlank())
      BLBrushController::GetInstance().SetCurrentVariant(item->Variant(), true, 0.0f);
  } else if (message == kBLMsgTranspose) {
    Rebuild(true);
  }
}

void BLTransposer::LayoutRows() {
  const QDRect f = Frame();
  const auto wanted = size_t(transposer_row_count(int32_t(f.bottom) - f.top));
  while (rows_.size() < wanted) {
    const auto y = int16_t(f.top + 39 + 49 * int32_t(rows_.size()));
    const auto bottom = int16_t(y + 44);
    Row row;
    row.item = new BLGridItem(QDRect{y, int16_t(f.left + 86), bottom, f.right});
    row.item->SetValueMessage(kBLMsgGridItemChosen);
    row.item->AddListener(this);
    AddSubview(row.item);
    row.item->SetStroke(kTransposerStroke);
    row.frame = new FrameView(QDRect{y, int16_t(f.left + 1), bottom, int16_t(f.left + 82)});
    AddSubview(row.frame);
    row.upper_icon = new BLTransposerIcon(
        QDRect{int16_t(y + 7), int16_t(f.left + 8), int16_t(y + 37), int16_t(f.left + 38)},
        category_selector_);
    row.frame->AddSubview(row.upper_icon);
    row.lower_icon = new BLTransposerIcon(
        QDRect{int16_t(y + 7), int16_t(f.left + 44), int16_t(y + 37), int16_t(f.left + 74)},
        lower_categories_);
    row.frame->AddSubview(row.lower_icon);
    rows_.push_back(row);
  }
  while (rows_.size() > wanted) {
    DeleteRow(rows_.back());
    rows_.pop_back();
  }
  const auto n = double(rows_.size());
  for (size_t j = 0; j < rows_.size(); ++j) {
    const double x = double(j) / n;
    if (rows_[j].upper_icon != nullptr) rows_[j].upper_icon->SetFade(int16_t(40.0 * x));
    if (rows_[j].lower_icon != nullptr) rows_[j].lower_icon->SetFade(int16_t(100.0 - 40.0 * x));
  }
}

void BLTransposer::Rebuild(bool take_current) {
  namespace d = bl_transposer_detail;
  if (take_current) {
    start_ = *BLBrushController::GetCurrentVariant();
    // The lower pair's variant is read as the library holds it, without
    // making it current: a brief switch would store the user's edited
    // brush as its changed copy and move the lower category's current
    // variant, and switching back would replace the brush the user is
    // working with.
    end_ = start_;
    if (lower_categories_ != nullptr && lower_variants_ != nullptr) {
      const std::string category = lower_categories_->GetSelectedItemName();
      const std::string variant = lower_variants_->GetSelectedItemName();
      brush_variant read = start_;
      if (!category.empty() && !variant.empty() &&
          read_library_variant(current_library_folder_name(), category, variant, &read))
        end_ = read;
    }
  }
  const size_t n = rows_.size();
  const auto step = n < 2 ? 1.0f : float(1.0 / double(n - 1));
  float t = 0.0f;
  brush_variant blended;
  for (Row& row : rows_) {
    TransposeVariant(VariantPair{&start_, &end_}, t, &blended);
    if (row.item != nullptr) row.item->SetVariant(blended);
    if (row.upper_icon != nullptr) row.upper_icon->Update();
    if (row.lower_icon != nullptr) row.lower_icon->Update();
    t += step;
  }
}

void BLTransposer::SaveSettings(BrushCreatorSettings& settings) const {
  namespace d = bl_transposer_detail;
  if (lower_categories_ != nullptr)
    d::store_name(lower_categories_->GetSelectedItemName(), settings.category);
  if (lower_variants_ != nullptr)
    d::store_name(lower_variants_->GetSelectedItemName(), settings.variant);
}

void BLTransposer::ApplySettings(const BrushCreatorSettings& settings) {
  if (settings.version < 1) return;
  bl_transposer_detail::select_stored(lower_categories_, lower_variants_, settings);
}

void BLTransposer::ApplyDefaultSettings() {
  namespace d = bl_transposer_detail;
  BrushCreatorSettings defaults;
  defaults.version = 1;
  d::store_name(localized_system_string(kBrushCreatorStrings, kTransposeDefaultCategory),
                defaults.category);
  d::store_name(localized_system_string(kBrushCreatorStrings, kTransposeDefaultVariant),
                defaults.variant);
  ApplySettings(defaults);
}

}  // namespace Quarn::Brushwerk::BrushCreator
