#include "app/palettes/BrushSelectors.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/menus/PaletteCommands.h"
#include "app/services/ResourceFileHelpers.h"

namespace bp = bw::platform;
namespace cmd = Quarn::Brushwerk::Commands;

namespace palettes {

namespace {

constexpr int16_t kIconSide = 30;

struct Selectors {
  std::unique_ptr<CBrushCategorySelector> categories;
  std::unique_ptr<CBrushVariantSelector> variants;
};

Selectors& selectors() {
  static Selectors s;
  return s;
}

std::unique_ptr<CDropDownListControl::CellInfo> make_cell(const std::string& name,
                                                          const std::string& label,
                                                          const std::vector<uint32_t>& icon) {
  auto cell = std::make_unique<CDropDownListControl::CellInfo>();
  cell->SetName(name);
  if (label != name) std_string_to_pstring(label, cell->label);
  cell->icon = pixel_handle_from_argb(icon, kIconSide, kIconSide);
  return cell;
}

}  // namespace

bp::Handle pixel_handle_from_argb(const std::vector<uint32_t>& argb, int16_t height,
                                  int16_t width) {
  if (height <= 0 || width <= 0 || argb.size() != size_t(height) * size_t(width)) return nullptr;
  bp::Handle h = bp::NewHandle(bp::Size(8 + argb.size() * 4));
  if (h == nullptr) return nullptr;
  const int16_t header[4] = {0, 0, height, width};
  std::memcpy(*h, header, 8);
  for (size_t i = 0; i < argb.size(); ++i) {
    // Alpha becomes its transparency: 255 - alpha.
    const uint32_t p = (argb[i] & 0xFFFFFFu) | ((255u - (argb[i] >> 24)) << 24);
    std::memcpy(*h + 8 + i * 4, &p, 4);
  }
  return h;
}

CBrushCategorySelector::CBrushCategorySelector() {
  set_state_resource(kStateResource);
  LoadSavedState();
}

const std::string& CBrushCategorySelector::GetContentKind() const {
  static const std::string kKind = "brushes";
  return kKind;
}

void CBrushCategorySelector::LoadItems() {
  const std::string& library = current_library_folder_name();
  std::vector<WorkspaceOrderEntry> order;
  const bool ordered = workspace_content_order(GetContentKind(), GetContentSubKey(), &order);
  const auto same_order = [&order, this] {
    return std::equal(order.begin(), order.end(), loaded_order_.begin(), loaded_order_.end(),
                      [](const WorkspaceOrderEntry& a, const WorkspaceOrderEntry& b) {
                        return a.name == b.name && a.label == b.label && a.visible == b.visible;
                      });
  };
  if (loaded_generation_ == 0 || loaded_generation_ != category_list_generation() ||
      loaded_library_ != library || loaded_ordered_ != ordered || !same_order() ||
      item_count_ != items_.size()) {
    items_.clear();
    for (const CategoryEntry& entry : load_category_list())
      items_.push_back(make_cell(entry.name, entry.label, entry.pixels));
    ReloadItems();
    // Taken after the load, which may have stored the list it read.
    loaded_generation_ = category_list_generation();
    loaded_library_ = library;
    loaded_ordered_ = ordered;
    loaded_order_ = std::move(order);
  }
  unsigned char name[256];
  std_string_to_pstring(current_brush_category_name(), name);
  const int32_t at = FindItemByName(name);
  SetSelection(at >= 0 ? uint32_t(at) : 0u);
}

void CBrushCategorySelector::OnItemChosen() {
  const std::string name = GetItemName(SelectedIndex());
  if (!name.empty()) select_category_by_name(name);
}

std::unique_ptr<cmd::CCommand> CBrushCategorySelector::MakeItemCommand(int32_t n) {
  const std::string name = GetItemName(n);
  if (name.empty()) return nullptr;
  return std::make_unique<cmd::CCmdSetBrush>(TVXStringUTF8(current_library_folder_name().c_str()),
                                             name, GetItemLabel(n), "");
}

CBrushVariantSelector::CBrushVariantSelector() : CDropDownListControl(kVisibleRows) {
  picture_cell_width_ = 175;
  picture_cell_height_ = 29;
  picture_rows_ = kVisibleRows;
  picture_columns_ = 1;
  set_state_resource(kStateResource);
  LoadSavedState();
}

void CBrushVariantSelector::LoadItems() {
  const CVariantSelector& variants = get_variant_selector();
  // A palette draws the selector at every update: cells made from the
  // items as they still are (same stamp, none dropped since) are kept.
  if (loaded_stamp_ == 0 || loaded_stamp_ != variants.items_stamp() ||
      items_.size() != variants.items().size() || item_count_ != items_.size()) {
    items_.clear();
    for (const CVariantSelector::CVariantCellInfo& item : variants.items())
      items_.push_back(make_cell(item.name, item.alternate_name, item.small_picture));
    item_count_ = uint32_t(items_.size());
    loaded_stamp_ = variants.items_stamp();
  }
  const int16_t selected = variants.selection();
  SetSelection(selected >= 0 ? uint32_t(selected) : 0u);
}

void CBrushVariantSelector::OnItemChosen() {
  CVariantSelector& variants = get_variant_selector();
  variants.select_item(int16_t(SelectedIndex()));
  variants.OnItemChosen();
}

std::unique_ptr<cmd::CCommand> CBrushVariantSelector::MakeItemCommand(int32_t n) {
  const std::string name = GetItemName(n);
  if (name.empty()) return nullptr;
  return std::make_unique<cmd::CCmdSetBrush>(TVXStringUTF8(current_library_folder_name().c_str()),
                                             get_variant_selector().category_name(),
                                             GetItemLabel(n), name);
}

CBrushCategorySelector& get_brush_category_selector() {
  Selectors& s = selectors();
  if (!s.categories) s.categories = std::make_unique<CBrushCategorySelector>();
  s.categories->LoadItems();
  return *s.categories;
}

CBrushVariantSelector& get_brush_variant_selector() {
  Selectors& s = selectors();
  if (!s.variants) s.variants = std::make_unique<CBrushVariantSelector>();
  s.variants->LoadItems();
  return *s.variants;
}

void dispose_brush_selectors() {
  selectors() = Selectors{};
}

void dispose_brush_category_selector() {
  selectors().categories.reset();
}

const bw::startup::Teardown kBrushCategorySelectorTeardown{"brush category selector",
                                                           &dispose_brush_category_selector};

void register_brush_selectors() {
  cmd::set_library_selector(cmd::LibraryKind::kBrushCategory,
                            [] { return &get_brush_category_selector(); });
  cmd::set_library_selector(cmd::LibraryKind::kBrushVariant,
                            [] { return &get_brush_variant_selector(); });
}

}  // namespace palettes
