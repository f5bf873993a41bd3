// The toolbox peer of the brush-category tabs: a user pane in the parent's
// window whose strip is drawn with the 2-D layer (y up from the window's
// bottom, as the drawing below is laid out), a click on a tab that makes
// its category current through the selector, and a help tag with the
// category's name over each tab.
//
// Metrics: tabs 36 wide and 36 apart, the first 10 in from the left edge,
// in the top 41 pixels of the pane; unselected tabs 39 high, the selected
// one 41; corners of radius 3. The tab count is fixed when the pane is
// made. Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/mac/MacObject.h"
#include "app/windows/BrushCategoryTabs.h"
#include "platform/toolbox/cg/context.h"

namespace Quarn::Brushwerk::Commands {
class CDropDownListControl;
}

namespace Quarn::Brushwerk::Framework::Mac {

class Tabs : public Framework::Tabs, public EventHandler {
 public:
  static constexpr int32_t kTabWidth = 36;
  static constexpr int32_t kFirstTabOffset = 10;
  static constexpr int32_t kRowHeight = 41;
  // The hit-test answers: the pane took the click, or it lies below the row.
  static constexpr int16_t kPartTaken = 129;
  static constexpr int16_t kPartNone = 0;

  explicit Tabs(IFrameworkObject* parent) : Framework::Tabs(parent) {}
  ~Tabs() override;

  void Create() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  Point GetClientOrigin() override;
  void Relayout() override;
  void SetSelectedIndex(int16_t index) override { selectedIndex_ = index; }
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;
  // A click on the pane goes through HitTest: taken (noErr) or handed on.
  OSStatus HandleControlEvent(EventHandlerCallRef call, EventRef event) override;
  OSStatus Draw(CGContextRef context) override;

  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }

  // Draws the strip into `context`, the parent window's content (y down
  // there; laid out from its bottom). The number of unselected tabs drawn.
  int32_t DrawTabs(bw::platform::cg::Context& context);
  // A click at the window point {v, h}: below the row kPartNone, else the
  // tab under it is selected and kPartTaken.
  int16_t HitTest(int16_t v, int16_t h);
  // The pointer moved to the window point {v, h}: the help tag follows.
  void PointerMoved(int16_t v, int16_t h);

  int32_t GetTabCount() const { return tabCount_; }
  int32_t GetSelectedIndex() const { return selectedIndex_; }
  bool IsTagShown() const { return tagShown_; }

 private:
  void SelectTabAt(int16_t h);
  QDRect PaneBounds() const;
  Commands::CDropDownListControl* Selector() const;

  int32_t tabCount_ = 0;
  int32_t selectedIndex_ = 0;
  ControlRef control_ = nullptr;
  bool tagShown_ = false;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
