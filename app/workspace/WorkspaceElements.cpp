#include "app/workspace/WorkspaceElements.h"

#include <memory>
#include <vector>

#include "app/brushes/BrushCategoryLookup.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/workspace/WorkspaceSeams.h"

namespace {

// The material groups and portfolios and the tag of their items.
struct ItemGroup {
  const char* group;
  const char* item;
};
constexpr ItemGroup kItemGroups[] = {
    {"papers", "paper"},         {"patterns", "pattern"},
    {"gradients", "gradient"},   {"weaves", "weave"},
    {"looks", "look"},           {"nozzles", "nozzle"},
    {"imageportfolio", "image"}, {"selectionportfolio", "selection"},
};

void build_brush_libraries(CWSMElement& group) {
  std::vector<std::string> libraries;
  (void)list_brush_libraries(&libraries);  // a location that cannot be listed gives fewer
  for (const std::string& name : libraries)
    group.AddChild(std::make_unique<CWSMBrushLibrary>(name));
}

void build_library_items(CWSMElement& group, const std::string& itemTag) {
  auto list = workspace_shell_services().list_library_items;
  std::vector<std::string> names;
  if (list == nullptr || !list(group.GetTag().c_str(), &names)) return;
  for (const std::string& name : names)
    group.AddChild(std::make_unique<CWSMListElement>(itemTag, name));
}

}  // namespace

// --- CWSMListElement -----------------------------------------------------------

CWSMListElement::CWSMListElement(std::string tag, std::string itemName)
    : tag_(std::move(tag)), itemName_(std::move(itemName)) {}

std::string CWSMListElement::GetName() const {
  CStringSubstitution* substitution = GetStringSubstitution();
  if (substitution == nullptr) return itemName_;
  std::string name;
  substitution->Resolve(itemName_, name);
  return name;
}

WorkspaceRowRect CWSMListElement::VisibilitySquare(const WorkspaceRowRect& row) const {
  WorkspaceRowRect square = row;
  square.left = row.right - GetRowHeight();
  return square;
}

bool CWSMListElement::HandleRowClick(int32_t h, int32_t v, const WorkspaceRowRect& row,
                                     WorkspaceRowRect* invalid) {
  const WorkspaceRowRect square = VisibilitySquare(row);
  if (h < square.left || h >= square.right || v < square.top || v >= square.bottom) return false;
  visible_ = !visible_;
  if (invalid != nullptr) *invalid = square;
  return true;
}

// --- Brushes ---------------------------------------------------------------------

CWSMBrushLibrary::CWSMBrushLibrary(std::string libraryName)
    : libraryName_(std::move(libraryName)) {}

const std::string& CWSMBrushLibrary::GetTag() const {
  static const std::string tag = "brushlibrary";
  return tag;
}

void CWSMBrushLibrary::BuildChildren() {
  // The user's categories first; one the application has too keeps the
  // user's place (AddChild puts it where it already stands).
  const std::string folder = brush_library_folder_name(libraryName_);
  std::vector<CategoryEntry> categories;
  icons_.clear();
  list_category_entries(kUserLocation, &categories, folder);
  list_category_entries(kApplicationLocation, &categories, folder);
  for (const CategoryEntry& category : categories) {
    icons_.try_emplace(category.name, category.pixels);
    AddChild(std::make_unique<CWSMBrushCategory>(category.name, this));
  }
}

const std::vector<uint32_t>* CWSMBrushLibrary::CategoryIcon(const std::string& category) const {
  const auto found = icons_.find(category);
  return found != icons_.end() ? &found->second : nullptr;
}

int32_t CWSMBrushCategory::ItemPicture(bw::platform::cg::ArgbImage* picture) const {
  if (library_ == nullptr) return kNoLibrarySelector;
  const std::vector<uint32_t>* icon = library_->CategoryIcon(ItemName());
  if (icon == nullptr) return kLibraryItemNotListed;
  if (picture != nullptr && icon->size() == size_t(kCategoryIconSize) * kCategoryIconSize) {
    // The icon's words keep the selectors' form: the top byte is the
    // transparency (0, opaque, as read from its file).
    *picture = bw::platform::cg::MakeArgbImage(kCategoryIconSize, kCategoryIconSize);
    for (size_t i = 0; i < icon->size(); ++i)
      picture->pixels[i] = (0xFF000000u - ((*icon)[i] & 0xFF000000u)) | ((*icon)[i] & 0xFFFFFFu);
  }
  return kLibraryItemPictured;
}

void CWSMBrushLibrary::Activate() {
  clear_variant_list_cache();
  report_failure(open_brush_library_by_name(libraryName_, true));
}

CWSMBrushCategory::CWSMBrushCategory(std::string category, CWSMBrushLibrary* library)
    : CWSMListElement("brushcategory", std::move(category)), library_(library) {}

CWSMBrushCategory::~CWSMBrushCategory() = default;

int32_t CWSMBrushCategory::VariantPicture(const std::string& variant,
                                          bw::platform::cg::ArgbImage* picture) const {
  if (library_ == nullptr) return kNoLibrarySelector;
  if (!variants_) {
    // Unregistered: a category change elsewhere does not reload it, and
    // loading it chooses nothing.
    variants_ = std::make_unique<CVariantSelector>(true);
    (void)load_variant_cells(*variants_, brush_library_folder_name(library_->GetKey()), ItemName());
  }
  for (const CVariantSelector::CVariantCellInfo& cell : variants_->items()) {
    if (cell.name != variant) continue;
    if (picture == nullptr) return kLibraryItemPictured;
    *picture = {};
    if (cell.small_picture.size() == size_t(kNibPreviewSize) * kNibPreviewSize) {
      *picture = bw::platform::cg::MakeArgbImage(kNibPreviewSize, kNibPreviewSize);
      picture->pixels = opaque_preview_pixels(cell.small_picture);
    }
    return kLibraryItemPictured;
  }
  return kLibraryItemNotListed;
}

std::string CWSMBrushCategory::GetName() const {
  std::string name;
  BrushCategoryLookup::GetInstance().GetDisplayName(ItemName(), &name);
  return name;
}

void CWSMBrushCategory::SetName(const std::string& name) {
  BrushCategoryLookup::GetInstance().SetOverride(ItemName(), name);
}

bool CWSMBrushCategory::IsMatch(const std::string& tag, const std::string& key) const {
  if (tag != GetTag() || key.find(kCategoryKeySeparator) == std::string::npos) return false;
  std::string library;
  std::string category;
  split_category_key(key, &library, &category);
  return category == ItemName() && library_ != nullptr && library == library_->GetKey();
}

void CWSMBrushCategory::BuildChildren() {
  if (library_ == nullptr) return;
  VariantList variants;
  collect_category_variants(brush_library_folder_name(library_->GetKey()), ItemName(), &variants);
  for (const auto& [name, entry] : variants)
    AddChild(std::make_unique<CWSMVariant>(name, entry.substitution_table, entry.substitution_index,
                                           this));
}

void CWSMBrushCategory::Activate() {
  if (library_ != nullptr) library_->Activate();
  report_failure(select_category_by_name(ItemName()));
}

CWSMVariant::CWSMVariant(std::string name, int16_t table, int16_t index,
                         const CWSMBrushCategory* category)
    : CWSMListElement("variant", std::move(name)),
      table_(table),
      index_(index),
      category_(category) {}

int32_t CWSMVariant::ItemPicture(bw::platform::cg::ArgbImage* picture) const {
  return category_ != nullptr ? category_->VariantPicture(ItemName(), picture) : kNoLibrarySelector;
}

std::string CWSMVariant::GetName() const {
  std::string name;
  if (CStringSubstitution* substitution = GetStringSubstitution();
      substitution != nullptr && substitution->GetIndexedString(table_, index_, ItemName(), name) &&
      !name.empty())
    return name;
  return ItemName();
}

// --- Groups ------------------------------------------------------------------------

std::string WorkspaceItemTag(const std::string& groupTag) {
  for (const ItemGroup& g : kItemGroups)
    if (groupTag == g.group) return g.item;
  return {};
}

void BuildWorkspaceGroupContent(CWSMElement& group) {
  if (group.GetTag() == "brushes") {
    build_brush_libraries(group);
    return;
  }
  const std::string item = WorkspaceItemTag(group.GetTag());
  if (!item.empty()) build_library_items(group, item);
}
