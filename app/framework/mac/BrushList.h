// The brush variant list: one row per variant of the current category, each
// with the variant's thumbnail and name, the current variant marked by the
// selection picture ("selected-brush.png" of the framework images). A click
// makes the variant current and records it among the recent brushes; a
// press that moves more than kBrushListDragThreshold pixels across or down
// drags the variant out instead (onto the favourites, say) as a brush
// transfer record.
//
// This is the platform-neutral part: the layout's "cell-height",
// "text-offset-x" (read, not used in drawing) and "text-offset-y" (the
// name's offset within its row), the selection picture, and the rules the
// native list follows. The native list (BrushListPeer.h) rebuilds its rows
// whenever its short-integer data source changes. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/framework/NativePicture.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

// A press that moves this far or less stays a click.
inline constexpr int32_t kBrushListDragThreshold = 14;

class BrushList : public Object {
 public:
  explicit BrushList(IFrameworkObject* parent) : Object(parent) {}
  ~BrushList() override;

  // The base attributes, the three numbers (absent: 0), the selection
  // picture.
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // The base relayout, then the bounds applied.
  void Relayout() override;

  int32_t GetCellHeight() const { return cellHeight_; }
  int32_t GetTextOffsetX() const { return textOffsetX_; }
  int32_t GetTextOffsetY() const { return textOffsetY_; }
  // Null when the picture is missing.
  const Utility::NativePicture* GetSelectionImage() const { return selectionImage_.get(); }

  // The variants the list shows: the variant selector's.
  static int32_t VariantCount();
  // The rows need a scroll bar once they fill the list's height.
  bool NeedsScrollBar(int32_t count);
  // Whether a press at (0, 0) that moved by (dx, dy) becomes a drag.
  static bool IsDrag(int32_t dx, int32_t dy);
  // The release of a press that did not drag: variant `n` (0-based) becomes
  // current and joins the recent brushes.
  static void ChooseVariant(int32_t n);
  // Whether variant `n` is the one painting uses now.
  static bool IsCurrentVariant(int32_t n);

  // The rows are built again (the native list).
  virtual void Refresh() {}

 private:
  int32_t cellHeight_ = 0;
  int32_t textOffsetX_ = 0;
  int32_t textOffsetY_ = 0;
  std::unique_ptr<Utility::NativePicture> selectionImage_;
};

}  // namespace Quarn::Brushwerk::Framework
