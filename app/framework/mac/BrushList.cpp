#include "app/framework/mac/BrushList.h"

#include <algorithm>
#include <cstdlib>

#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/framework/KeyedValues.h"
#include "app/framework/ObjectFactory.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

BrushList::~BrushList() = default;

void BrushList::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  cellHeight_ = textOffsetX_ = textOffsetY_ = 0;
  ReadNumber(attributes["cell-height"], cellHeight_);
  ReadNumber(attributes["text-offset-x"], textOffsetX_);
  ReadNumber(attributes["text-offset-y"], textOffsetY_);
  const std::wstring path = GetFrameworkImagePath(L"selected-brush.png");
  selectionImage_.reset(path.empty() ? nullptr
                                     : Utility::LoadNativePicture(WStringToUTF8(path), 0, true));
}

void BrushList::Relayout() {
  Object::Relayout();
  SetBounds(X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve());
}

int32_t BrushList::VariantCount() {
  return int32_t(std::min<size_t>(get_variant_selector().items().size(), INT16_MAX));
}

bool BrushList::NeedsScrollBar(int32_t count) {
  return int64_t(count) * cellHeight_ >= Utility::ZeroWhenUnset(Height().Resolve());
}

bool BrushList::IsDrag(int32_t dx, int32_t dy) {
  return std::abs(int64_t(dx)) > kBrushListDragThreshold ||
         std::abs(int64_t(dy)) > kBrushListDragThreshold;
}

void BrushList::ChooseVariant(int32_t n) {
  if (n < 0 || n >= VariantCount()) return;
  select_variant_and_track(int16_t(n));
}

bool BrushList::IsCurrentVariant(int32_t n) {
  const CVariantSelector& selector = get_variant_selector();
  if (n < 0 || size_t(n) >= selector.items().size()) return false;
  return current_brush_category_name() == selector.category_name() &&
         selector.items()[size_t(n)].name == current_variant_name();
}

}  // namespace Quarn::Brushwerk::Framework
