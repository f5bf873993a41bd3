// The kinds of the workspace element tree that stand for live content: the
// brush libraries with their categories and variants, and the items of the
// art-material libraries and portfolios (WorkspaceTree.h holds the base,
// the fixed groups, the root and the placeholders).
//
// Every item that stands for one named piece of content is a
// CWSMListElement: its key is the item's stored name, its display name the
// user's rename when one is recorded (the string substitution), it can be
// hidden, renamed and reordered, and a click in the square at the right end
// of its row toggles its visibility. A category's display name and renames
// go through the brush category lookup instead, and a category is found
// only by its composite key (library, separator, category), since a plain
// name could be a category of any library. A variant's display name is its
// string-table reference's text.
//
// The groups build their children from the content when first asked
// (CWSMGroupElement::BuildChildren calls BuildWorkspaceGroupContent): the
// brush libraries of both brush folders; a library's categories, the user
// location's first, each category once at its first place; a category's
// variants; a material library's items as the workspace's library
// selectors list them (WorkspaceShellServices::list_library_items).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/workspace/WorkspaceTree.h"

class CVariantSelector;

class CWSMListElement : public CWSMElement {
 public:
  CWSMListElement(std::string tag, std::string itemName);
  std::string GetName() const override;
  bool IsRenamable() const override { return true; }
  bool IsVisible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  std::string GetKey() const override { return itemName_; }
  bool IsContainer() const override { return false; }
  const std::string& GetTag() const override { return tag_; }
  bool IsReorderable() const override { return true; }

  // The item's cell as its library selector draws it (the picture, then
  // the name, which stops GetRowHeight + 15 pixels before the row's end),
  // or, for a portfolio's image or selection, its list's row (the name
  // stops GetRowHeight pixels before the end); no cell when the selector or
  // list does not hold the item; the base row for a kind none draws. Then
  // the visibility icon centred in the square at the row's right end:
  // picture 128 while shown, 129 while hidden.
  void DrawRow(bw::platform::cg::Context& context, const WorkspaceRowRect& row,
               bool highlight) override;
  // The selector's picture of the item in the element's view mode (0
  // fitted to the area, 1 at its own size centred, 2 repeated over it); a
  // portfolio list's picture as the list shows a named row's icon (0 at its
  // own size, 1 doubled, 2 stretched to the area; centred, and filling an
  // area of its own size in every mode); nothing when the selector or list
  // does not hold the item; the base row without highlight for a kind none
  // draws.
  void DrawPreview(bw::platform::cg::Context& context, const WorkspaceRowRect& area) override;

  // The picture of the item in its selector's cells: kLibraryItemPictured
  // with *picture set, kLibraryItemNotListed when the selector does not
  // list it, kNoLibrarySelector when no selector draws the kind
  // (WorkspaceShellServices::library_item_picture, by tag and item name).
  virtual int32_t ItemPicture(bw::platform::cg::ArgbImage* picture) const;

  // The visibility square at the right end of a row: as wide as the row
  // height, the row's full height.
  WorkspaceRowRect VisibilitySquare(const WorkspaceRowRect& row) const;
  // A click inside the square toggles the visibility and gives the square
  // to redraw (true); anywhere else in the row nothing changes (false).
  bool HandleRowClick(int32_t h, int32_t v, const WorkspaceRowRect& row, WorkspaceRowRect* invalid);

 protected:
  const std::string& ItemName() const { return itemName_; }

 private:
  std::string tag_;
  std::string itemName_;
  bool visible_ = true;
};

// A brush library: keyed and shown by its folder name, always visible, its
// categories built when first asked.
class CWSMBrushLibrary : public CWSMElement {
 public:
  explicit CWSMBrushLibrary(std::string libraryName);
  std::string GetName() const override { return libraryName_; }
  // Only the library's own name changes: no rename is recorded.
  void SetName(const std::string& name) override { libraryName_ = name; }
  bool IsVisible() const override { return true; }
  std::string GetKey() const override { return libraryName_; }
  bool IsContainer() const override { return true; }
  const std::string& GetTag() const override;
  void BuildChildren() override;
  // Makes the library current, its variant lists read afresh.
  void Activate() override;
  // The 30 x 30 icon a category of this library showed when the categories
  // were built; null for a category it does not have.
  const std::vector<uint32_t>* CategoryIcon(const std::string& category) const;

 private:
  std::string libraryName_;
  std::map<std::string, std::vector<uint32_t>> icons_;
};

class CWSMBrushCategory : public CWSMListElement {
 public:
  CWSMBrushCategory(std::string category, CWSMBrushLibrary* library);
  ~CWSMBrushCategory() override;
  std::string GetName() const override;
  // Always recorded, even when the name is the one shown.
  void SetName(const std::string& name) override;
  bool IsMatch(const std::string& tag, const std::string& key) const override;
  void BuildChildren() override;
  // Makes its library current, then the category, without naming a variant.
  void Activate() override;
  // Its icon in the library's category selector.
  int32_t ItemPicture(bw::platform::cg::ArgbImage* picture) const override;
  CWSMBrushLibrary* GetLibraryElement() const { return library_; }
  // The nib picture of a variant of this category as the category's
  // variant list shows it (the list loaded on first ask, no variant made
  // current): kLibraryItemPictured with the picture (empty when the
  // variant has none), kLibraryItemNotListed for a variant it lacks.
  int32_t VariantPicture(const std::string& variant, bw::platform::cg::ArgbImage* picture) const;

 private:
  CWSMBrushLibrary* library_;
  mutable std::unique_ptr<CVariantSelector> variants_;
};

class CWSMVariant : public CWSMListElement {
 public:
  // `category` is the category whose variant list draws the variant; null
  // draws the plain row.
  CWSMVariant(std::string name, int16_t table, int16_t index,
              const CWSMBrushCategory* category = nullptr);
  std::string GetName() const override;
  int16_t GetSubstitutionTable() const override { return table_; }
  int16_t GetSubstitutionIndex() const override { return index_; }
  // Its nib picture in its category's variant list.
  int32_t ItemPicture(bw::platform::cg::ArgbImage* picture) const override;

 private:
  int16_t table_;
  int16_t index_;
  const CWSMBrushCategory* category_;
};

// The item tag of a material library group or portfolio ("papers" ->
// "paper", "imageportfolio" -> "image"); empty for any other tag.
std::string WorkspaceItemTag(const std::string& groupTag);

// Adds the live children of a fixed group (the brushes group, a material
// library, a portfolio); nothing for the groups that hold groups.
void BuildWorkspaceGroupContent(CWSMElement& group);
