// The Brush Creator's header-row views: the brush-category and variant
// drop-down selectors of the brush library hosted as views, the two-line
// label naming what they chose, and the transposer's faded category icon.
//
// Choosing an entry reaches the rest of the Brush Creator as a message: 8
// (kBLMsgCategoryChosen) from the category selector, 9 (kBLMsgVariantChosen)
// from the variant selector, each with the selector as its parameter. With
// make current on (the default), a choice also becomes the application's
// current category or variant, and the controller's message 3 goes out
// before the selector's own. The variant selector listens to a category
// selector: message 8 reloads it with that category's variants without
// touching the current brush.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/brushcreator/BLMessages.h"
#include "app/brushcreator/BLView.h"
#include "app/palettes/BrushSelectors.h"
#include "app/palettes/SelectorDrawing.h"
#include "platform/os/memory.h"

namespace Quarn::Brushwerk::BrushCreator {

// A selector of the brush library hosted as a view: drawn as the closed
// control in the window it is attached to, opened under the view by a
// click, its bounds following the view's frame. With make current on (the
// default), a choice also becomes the application's.
template <class Selector>
class BLDropDownView : public BLView, public Selector, public BLBroadcaster {
 public:
  void SetMakeCurrent(bool on) { make_current_ = on; }
  bool MakeCurrent() const { return make_current_; }
  // The user picked an entry.
  virtual void SelectionChanged() = 0;

  void OnItemChosen() override { SelectionChanged(); }
  void DrawSelf() override;
  bool ClickSelf(const bw::platform::EventRecord& event) override;
  void MoveBySelf(int16_t dh, int16_t dv) override;
  void AttachedToSuperView() override;

 protected:
  // Choices go out as `value_message`.
  BLDropDownView(const QDRect& frame, int32_t value_message);

  bool make_current_ = true;
};
extern template class BLDropDownView<palettes::CBrushCategorySelector>;
extern template class BLDropDownView<palettes::CBrushVariantSelector>;

class BLBrushSelector : public BLDropDownView<palettes::CBrushCategorySelector> {
 public:
  // Loads the current library's categories.
  explicit BLBrushSelector(const QDRect& frame);

  void SelectionChanged() override;
  // Selects the current category (after reading the list again with
  // `reload`) and broadcasts message 8.
  void SyncFromCurrent(bool reload);
};

class BLVariantSelector : public BLDropDownView<palettes::CBrushVariantSelector>,
                          public BLListener {
 public:
  // Loads the current category's variants.
  explicit BLVariantSelector(const QDRect& frame);

  void SelectionChanged() override;
  // Selects the entry named like the current variant (none when no entry
  // has that name) and broadcasts message 9.
  void SyncFromCurrent();
  // Message 8: reloads with the variants of the category chosen in the
  // sending selector, then re-reads the current variant.
  void ListenToMessage(int32_t message, void* parameter) override;

 private:
  // The variants of `category` of the current library, by name.
  void LoadCategory(const std::string& category);
};

// The chosen category's name on the upper line, the variant's on the lower.
class BLVariantLabel : public BLView, public BLListener {
 public:
  explicit BLVariantLabel(const QDRect& frame);
  ~BLVariantLabel() override;

  void AttachedToSuperView() override;
  void DrawSelf() override;
  void ListenToMessage(int32_t message, void* parameter) override;
  // Null before attachment.
  const palettes::BrushNameLabel* Label() const { return label_.get(); }

 private:
  std::unique_ptr<palettes::BrushNameLabel> label_;
};

// The icon of a category selector's chosen category, faded towards white.
class BLTransposerIcon : public BLView {
 public:
  // The selector is not owned.
  BLTransposerIcon(const QDRect& frame, BLBrushSelector* selector);
  ~BLTransposerIcon() override;

  // 0 (the icon as it is) to 100 (13/16 of the way to white).
  void SetFade(int16_t fade) { fade_ = fade; }
  int16_t Fade() const { return fade_; }
  // Takes a faded copy of the chosen category's icon; without an icon the
  // previous copy stays.
  void Update();
  void DrawSelf() override;
  // The faded copy (a pixel handle), or null.
  bw::platform::Handle Icon() const { return icon_; }

 private:
  BLBrushSelector* selector_;
  int16_t fade_ = 0;
  bw::platform::Handle icon_ = nullptr;
};

}  // namespace Quarn::Brushwerk::BrushCreator
