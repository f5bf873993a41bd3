// The transposer: the Brush Creator page that shows a column of brush
// variants lying between the current variant and a second one the user
// picks in a selector pair at the bottom of the page. Each row is a grid
// cell (BLPreviewButton.h) with the two categories' icons beside it, the
// upper one paling down the column and the lower one gaining colour; a
// click on a row makes its variant the current brush at the current size.
//
// TransposeVariant is the blend itself, also used by the randomizer to fade
// its random variants in: a full copy of the first variant, then up to four
// passes over the 59 brush parameters (VariantEnumerator.h) that apply to
// the result as it stands, each set to a + (b - a) x t in its type (a
// choice takes b from t = 0.5 on, a before); a pass that changes nothing
// ends it. Parameters coming into play through an earlier change (a colour
// variability type switching on its jitters) are so picked up. Every field
// outside the 59, and every parameter that does not apply, stays the first
// variant's.
//
// Rebuilding with the current variant takes the blend's two ends: the
// current variant as it is (edits the user made to it included), and the
// lower pair's choice as the library holds it (its changed copy first),
// read without making it current. The current brush is never switched
// away and back, so an edited brush (one just taken from the randomizer)
// stays the brush and is not stored as a changed copy behind the user's
// back.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushcreator/BLCommonTab.h"
#include "app/brushcreator/BLMessages.h"
#include "app/brushcreator/BLView.h"
#include "app/brushcreator/BrushCreatorSettings.h"

namespace Quarn::Brushwerk::BrushCreator {

class BLGridItem;
class BLTransposerIcon;

struct VariantPair {
  const brush_variant* first = nullptr;
  const brush_variant* second = nullptr;
};

inline constexpr int32_t kTransposePasses = 4;
// Entries of table 800: the button's help, the lower pair's default
// category and variant.
inline constexpr int16_t kTransposeHelp = 35;
inline constexpr int16_t kTransposeDefaultCategory = 36;
inline constexpr int16_t kTransposeDefaultVariant = 37;
inline constexpr int16_t kTransposeIcon = 804;

// `result` is overwritten; a pair with a null end leaves it alone.
void TransposeVariant(const VariantPair& pair, float t, brush_variant* result);

// A row's frame behind the category icons: light grey, outlined darker.
class FrameView : public BLView {
 public:
  using BLView::BLView;
  void DrawSelf() override;
};

class BLTransposer : public BLCommonTab, public BLBroadcaster {
 public:
  struct Row {
    BLGridItem* item = nullptr;
    FrameView* frame = nullptr;
    BLTransposerIcon* upper_icon = nullptr;
    BLTransposerIcon* lower_icon = nullptr;
  };

  explicit BLTransposer(const QDRect& frame);
  ~BLTransposer() override;

  // The button, separators, both selector pairs and the rows, then a
  // rebuild with the current variant.
  void AttachedToSuperView() override;
  // The rows follow the page's height; their variants are blended again
  // from the stored ends.
  void ResizeBySelf(int16_t dw, int16_t dh) override;
  // 4 (a row chosen): its variant becomes current at the current size. 10
  // (the button): a rebuild with the current variant. Others are ignored.
  void ListenToMessage(int32_t message, void* parameter) override;

  // (h - 76) / 49 rows for a page of height h of 81 and more, none below.
  void LayoutRows();
  void Rebuild(bool take_current);

  // The lower pair's category and variant names into the record's name
  // fields; a field whose selector does not exist keeps what it held.
  void SaveSettings(BrushCreatorSettings& settings) const;
  // Selects the stored names in the lower pair (a name it lacks changes
  // nothing) and announces each choice; the rows stay as they are.
  void ApplySettings(const BrushCreatorSettings& settings);
  // Strings 36 and 37 of table 800 as the lower pair's choice.
  void ApplyDefaultSettings();

  const std::vector<Row>& Rows() const { return rows_; }
  const brush_variant& StartVariant() const { return start_; }
  const brush_variant& EndVariant() const { return end_; }
  BLBrushSelector* LowerCategorySelector() const { return lower_categories_; }
  BLVariantSelector* LowerVariantSelector() const { return lower_variants_; }

 private:
  void DeleteRow(Row& row);

  std::vector<Row> rows_;
  brush_variant start_;
  brush_variant end_;
  BLBrushSelector* lower_categories_ = nullptr;
  BLVariantSelector* lower_variants_ = nullptr;
};

// The rows' number for a page `height` pixels high.
int32_t transposer_row_count(int32_t height);

}  // namespace Quarn::Brushwerk::BrushCreator
