// The randomizer: the Brush Creator page that offers a grid of random
// relatives of a base variant. Each cell keeps the base and one random
// variant made from it, and shows the blend between the two
// (TransposeVariant, BLTransposer.h) at the page's amount, which the
// slider under the grid sets: slider value v gives (v - 1) / 9, so 1 shows
// the base in every cell and 10 the pure random variants. A click on a
// cell makes the blend it shows the current brush at the current size; the
// button at the top re-rolls the grid around the brush current then. The
// page does not follow later changes of the current brush.
//
// RandomizeVariant moves a random handful of the 59 brush parameters
// (VariantEnumerator.h) to random values near their current ones. The
// parameters are drawn without repetition from a pool (the drawn slot
// takes the pool's last entry); a drawn parameter that applies to the
// result as it stands gets a value drawn in the window cur -/+ spread,
// spread = (max - min) x amount in the parameter's type, the window cut to
// the range (and to the range whole where the subtraction wrapped below
// the value or the addition above it), and the whole range when the window
// collapsed. Only parameters whose value really changed count towards the
// number asked for; when the pool is drained first the loop ends there.
//
// Every draw comes from the Brush Creator's own generator
// (brush_creator_random), a Park-Miller CRandom seeded from the tick count
// when the area is installed; tests fix its seed with CRandom::SetSeed.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushcreator/BLCommonTab.h"
#include "app/brushcreator/BLMessages.h"
#include "app/brushcreator/BLPreviewButton.h"
#include "app/brushcreator/BrushCreatorSettings.h"
#include "rip/Random.h"

namespace Quarn::Brushwerk::BrushCreator {

class BLSlider;
class EnumeratorValue;
class VariantEnumerator;

// Entries of table 800: the button's and the slider's help.
inline constexpr int16_t kRandomizeHelp = 27;
inline constexpr int16_t kRandomAmountHelp = 31;
inline constexpr int16_t kRandomizeIcon = 803;
inline constexpr int16_t kRandomAmountPicture = 802;
inline constexpr float kDefaultRandomAmount = 7.0f / 9.0f;

// The generator of RandomizeSettings and RandomizeVariant, and nothing else.
CRandom& brush_creator_random();
// A freshly seeded generator (tests).
void reset_brush_creator_random_for_tests();

struct RandomizeSettings {
  // A number of 0 becomes 5 to 16, an amount of exactly 0 becomes 0.1 to
  // 0.5, each from a draw of its own (the number first).
  RandomizeSettings(const brush_variant* source, int32_t number, float amount);

  const brush_variant* source = nullptr;  // not owned
  int32_t number = 0;                     // parameters to change; <= 0 changes none
  float amount = 0.0f;                    // a fraction of each parameter's range
};

// `result` becomes the source with up to `number` parameters changed; it
// may be the source itself. Without a source it is left alone.
void RandomizeVariant(const RandomizeSettings& settings, brush_variant* result);

// The window parameter `index` of the enumerated record takes its random
// value in at `amount`; false (both null) when it has no value or range.
bool random_window(const VariantEnumerator& variant, int32_t index, float amount,
                   std::unique_ptr<EnumeratorValue>* low, std::unique_ptr<EnumeratorValue>* high);

// Rows of two cells for a page `height` pixels high: (height - 65) / 50 from
// 72 pixels on, none below.
int32_t randomizer_row_count(int32_t height);

class BLRandomizer : public BLCommonTab, public BLBroadcaster {
 public:
  // A cell: the base and random variants it was given and the blend it
  // shows. A cell given an empty base or random variant keeps showing what
  // it showed.
  class GridItem : public BLGridItem {
   public:
    explicit GridItem(const QDRect& frame) : BLGridItem(frame) {}
    void SetVariants(const brush_variant& base, const brush_variant& random);
    void SetAmount(float amount);
    void Update();

    const brush_variant& Base() const { return base_; }
    const brush_variant& Random() const { return random_; }
    float Amount() const { return amount_; }

   private:
    brush_variant base_;
    brush_variant random_;
    float amount_ = 1.0f;
  };

  // The base is a copy of the current variant.
  explicit BLRandomizer(const QDRect& frame);
  ~BLRandomizer() override;

  // The button, the separator, the amount slider, the header row and the
  // grid, then a regeneration.
  void AttachedToSuperView() override;
  // The grid follows the page's height; only new cells get variants, from
  // a fresh number and amount.
  void ResizeBySelf(int16_t dw, int16_t dh) override;
  // 2 (the button): the current variant becomes the base and the grid is
  // regenerated. 4 (a cell): the blend it shows becomes the current brush
  // at the current size. 5 (the slider): the amount follows it. Others,
  // the current brush's changes (3) among them, are ignored.
  void ListenToMessage(int32_t message, void* parameter) override;

  void LayoutGrid();
  // One number and amount for all cells; a new random variant in each.
  void Regenerate();
  // Nothing when it equals the amount in use; else every cell re-blends.
  void SetAmount(float amount);

  void SaveSettings(BrushCreatorSettings& settings) const;
  // The stored amount moves the slider and the cells. A record below
  // version 1, or an amount that is not a number from 0 to 1 (a damaged
  // record: blends past either end would push parameters out of their
  // ranges), changes nothing.
  void ApplySettings(const BrushCreatorSettings& settings);

  // The slider's value label: the 16.16 value's integer part, no leading
  // blank, length-prefixed.
  static void FormatAmount(int32_t value, unsigned char out[256], bool unit);

  const std::vector<GridItem*>& Items() const { return items_; }
  BLSlider* AmountSlider() const { return amount_slider_; }
  float Amount() const { return amount_; }
  const brush_variant& BaseVariant() const { return base_; }

 private:
  void FillItems(size_t first);

  std::vector<GridItem*> items_;
  BLSlider* amount_slider_ = nullptr;
  float amount_ = kDefaultRandomAmount;
  brush_variant base_;
};

}  // namespace Quarn::Brushwerk::BrushCreator
