// The native brush variant list ("brushlist"): a one-column list view
// (platform/toolbox/controls_databrowser.h) at the root of the parent's
// window, never embedded, whose rows 1 ... n are the variants of the
// variant selector, each cell-height high. The rows are custom cells: the
// selection picture behind the current variant's row (3 pixels left of the
// row), the thumbnail at the row's left edge 3 pixels down, and the label
// wrapped in the row from text-offset-y - 3 down, 12 pixels high, in
// kLabelFamily when it is installed, else in the theme's face. A list
// whose rows fill its height shows the vertical scroll bar.
//
// A press on a row is the list's own: released without moving more than
// kBrushListDragThreshold pixels it chooses the variant (BrushList::
// ChooseVariant); moved further it tells every framework object
// "drawer-drag" "start", drags the variant's brush transfer record with
// its thumbnail (zooming back when nobody takes it) and tells "drawer-drag"
// "end". A variant whose file does not read drags nothing, and its press
// still chooses it on release. The list view's own selection is not used.
//
// Without a native parent no control is made. Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/mac/BrushList.h"
#include "app/framework/mac/MacObject.h"
#include "platform/toolbox/controls_databrowser.h"

namespace Quarn::Brushwerk::Framework::Mac {

class BrushList : public Framework::BrushList, public EventHandler {
 public:
  // The column's property id and flags.
  static constexpr bw::platform::DataBrowserPropertyID kColumnProperty = 27763;
  static constexpr uint32_t kColumnFlags = 0x60000;
  // The label's size in pixels, and the family it is shown in when that
  // is installed (else the theme's).
  static constexpr int16_t kLabelSize = 12;
  static constexpr const char* kLabelFamily = "Balloon Lt BT Light";

  explicit BrushList(IFrameworkObject* parent) : Framework::BrushList(parent) {}
  ~BrushList() override;

  // The bounds from the layout, the list view, the data source bound.
  void Create() override;
  // The list moved and sized with the object; the scroll bar as the
  // variants need it.
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  // A change of a short-integer source rebuilds the rows; other sources
  // are not the list's.
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  void Refresh() override;

  // The object's place in the parent's window and its resolved size.
  Rect GetControlFrame();

  WindowRef GetWindow() override;
  ControlRef GetControl() override { return browser_; }
  bool EmbedsChildren() override { return false; }

  static void DrawItem(ControlRef browser, bw::platform::DataBrowserItemID item,
                       bw::platform::DataBrowserPropertyID property,
                       bw::platform::DataBrowserItemState state, const QDRect* rect,
                       bw::platform::cg::Context* context);
  static bw::platform::DataBrowserTrackingResult TrackItem(
      ControlRef browser, bw::platform::DataBrowserItemID item,
      bw::platform::DataBrowserPropertyID property, const QDRect* rect, QDPoint start,
      uint32_t modifiers);

 private:
  // Drags variant `n` (0-based) from the press at `start` (global); false
  // when its record cannot be made.
  bool DragVariant(int32_t n, QDPoint start, uint32_t modifiers);

  ControlRef browser_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
