// The simplified interface's brush drawer: the data sources its layout binds
// to, the drawer toggle of the Window menu, the click responders of its brush
// buttons, and the Sketch Pad's numbered brush choice.
//
// The drawer starts closed at every launch; the Sketch Pad brush number is
// kept in the preferences, and every change of it (the stored value loading
// included) selects the matching brush at once. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/databinding/DataListener.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"

namespace Quarn::Brushwerk::Views {

// Makes (category, variant) the current brush; nothing when the current
// library has no such category. A variant the category lacks is the brush
// library's to report.
void select_brush_variant(const std::string& category, const std::string& variant);
// Tests watch the choices instead (null puts the brush library back).
using BrushVariantChooser = std::function<void(const std::string&, const std::string&)>;
void set_brush_variant_chooser_for_tests(BrushVariantChooser chooser);

// The drawer's sources, made by the area's install function.
struct BrushDrawerSources {
  DataBinding::DataSource<int16_t> category{"category", 0, false};
  DataBinding::DataSource<bool> drawerState{"drawer-state", false, false};
  DataBinding::DataSource<bool> openButtonVisible{"drawer-open-button-visible", false, false};
  DataBinding::DataSource<bool> closeButtonVisible{"drawer-close-button-visible", false, false};
  DataBinding::DataSource<bool> activeButtonVisible{"drawer-active-button-visible", true, false};
};
BrushDrawerSources& brush_drawer_sources();

// The drawer's buttons follow the drawer and the current tool: closed, the
// open button shows for every tool but the brush (1), the active button for
// the brush; open, only the close button. Nothing changes without a tool.
void UpdateDrawerButtons();

// "MenuWindow|Toggle_Brush_Drawer": opens a closed drawer, closes an open one.
void ToggleBrushDrawer();

// "brush-selector-click": a framework button whose item key names a variant
// of the category the string tables give under "BrushDefaults" /
// "BrushCategory".
class ClickBrushButton : public DataBinding::EventResponder {
 public:
  ClickBrushButton();
  void OnClick(DataBinding::IEventSender* sender, DataBinding::IEventArguments* arguments) override;
};

// "brush-size-selector-click" and "brush-opacity-selector-click": the
// button's item key read as a decimal number (text that is none reads as 0)
// sets the brush size in pixels or the opacity in per cent.
class ClickBrushSizeButton : public DataBinding::EventResponder {
 public:
  ClickBrushSizeButton();
  void OnClick(DataBinding::IEventSender* sender, DataBinding::IEventArguments* arguments) override;
};
class ClickBrushOpacityButton : public DataBinding::EventResponder {
 public:
  ClickBrushOpacityButton();
  void OnClick(DataBinding::IEventSender* sender, DataBinding::IEventArguments* arguments) override;
};

// "current-brush": 0 to 10 pick the Sketch Pad's brushes (3, the pencil, at
// first); any other number picks nothing.
class DataSourceCurrentSketchPadBrush : public DataBinding::DataSource<int16_t>,
                                        public DataBinding::IDataListener {
 public:
  DataSourceCurrentSketchPadBrush();
  ~DataSourceCurrentSketchPadBrush() override;
  // Made on the first call, which selects the brush it holds.
  static DataSourceCurrentSketchPadBrush& Instance();
  void OnDataChanged(DataBinding::IDataSource* source) override;
};

// The Sketch Pad's variant for a brush number; null outside 0 to 10.
const char* sketch_pad_variant(int32_t number);

// Makes the drawer's sources and responders, and binds the menu's
// "toggle_brush_drawer".
void install_brush_drawer();
void reset_brush_drawer_for_tests();

}  // namespace Quarn::Brushwerk::Views
