#include "app/views/BrushDrawer.h"

#include <cstdlib>

#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/model/CurrentFloater.h"
#include "app/framework/widgets/Button.h"
#include "app/menus/BrushSizeCommands.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Views {
namespace brush_drawer_detail {

constexpr const char* kSketchPadCategory = "Sketch_Pad";
constexpr const char* kSketchPadVariants[] = {
    "Oil",         "Acrylic", "Watercolor", "Pencil", "Chalk",   "Pen",
    "Calligraphy", "Marker",  "Airbrush",   "Eraser", "Blender",
};

// Tells the drawer's buttons of a drawer opened or closed.
class DrawerButtonStateListener : public DataBinding::IDataListener {
 public:
  void OnDataChanged(DataBinding::IDataSource* /*source*/) override { UpdateDrawerButtons(); }
};

struct DrawerState {
  std::unique_ptr<BrushDrawerSources> sources;
  std::unique_ptr<DrawerButtonStateListener> buttons;
  std::unique_ptr<ClickBrushButton> brushClick;
  std::unique_ptr<ClickBrushSizeButton> sizeClick;
  std::unique_ptr<ClickBrushOpacityButton> opacityClick;
  BrushVariantChooser chooser;
};

DrawerState& state() {
  static DrawerState s;
  return s;
}

std::unique_ptr<DataSourceCurrentSketchPadBrush>& sketch_pad_brush() {
  static std::unique_ptr<DataSourceCurrentSketchPadBrush> source;
  return source;
}

// The clicked button's item key as a number; false for a sender that is no
// button or has no key.
bool clicked_number(DataBinding::IEventSender* sender, double* out) {
  auto* button = dynamic_cast<Framework::Button*>(sender);
  const std::wstring* key = button != nullptr ? button->GetCompareText() : nullptr;
  if (key == nullptr) return false;
  *out = std::strtod(WStringToUTF8(*key).c_str(), nullptr);
  return true;
}

}  // namespace brush_drawer_detail

namespace bdd = brush_drawer_detail;

void select_brush_variant(const std::string& category, const std::string& variant) {
  if (bdd::state().chooser) {
    bdd::state().chooser(category, variant);
    return;
  }
  // A library without the category keeps its brush: the drawer's and the
  // Sketch Pad's categories are content some libraries lack, and the
  // stored Sketch Pad choice is applied at every start.
  bool known = false;
  for (const CategoryEntry& entry : load_category_list())
    if (entry.name == category) known = true;
  if (!known) return;
  // The category first: a variant is looked for in the category shown.
  const Status category_found = select_category_by_name(category);
  const Status variant_found = select_variant_by_name(category, variant);
  report_failure(category_found.ok() ? variant_found : category_found);
}

void set_brush_variant_chooser_for_tests(BrushVariantChooser chooser) {
  bdd::state().chooser = std::move(chooser);
}

BrushDrawerSources& brush_drawer_sources() {
  std::unique_ptr<BrushDrawerSources>& sources = bdd::state().sources;
  if (!sources) sources = std::make_unique<BrushDrawerSources>();
  return *sources;
}

void UpdateDrawerButtons() {
  if (Tools::get_current_tool_object() == nullptr) return;
  BrushDrawerSources& s = brush_drawer_sources();
  const bool open = s.drawerState.GetValue();
  const bool brush = get_current_tool_id() == 1;
  s.openButtonVisible.SetValue(!open && !brush);
  s.activeButtonVisible.SetValue(!open && brush);
  s.closeButtonVisible.SetValue(open);
}

void ToggleBrushDrawer() {
  DataBinding::DataSource<bool>& open = brush_drawer_sources().drawerState;
  open.SetValue(!open.GetValue());
}

ClickBrushButton::ClickBrushButton() : EventResponder("brush-selector-click") {}

void ClickBrushButton::OnClick(DataBinding::IEventSender* sender,
                               DataBinding::IEventArguments* /*arguments*/) {
  auto* button = dynamic_cast<Framework::Button*>(sender);
  if (button == nullptr) return;
  const std::wstring* key = button->GetCompareText();
  if (key == nullptr) return;
  const std::wstring category = GetStringTables().Lookup(L"BrushDefaults", L"BrushCategory");
  select_brush_variant(WStringToUTF8(category), WStringToUTF8(*key));
}

ClickBrushSizeButton::ClickBrushSizeButton() : EventResponder("brush-size-selector-click") {}

void ClickBrushSizeButton::OnClick(DataBinding::IEventSender* sender,
                                   DataBinding::IEventArguments* /*arguments*/) {
  double size = 0;
  if (bdd::clicked_number(sender, &size)) Menus::SetBrushSizeCommand(size);
}

ClickBrushOpacityButton::ClickBrushOpacityButton()
    : EventResponder("brush-opacity-selector-click") {}

void ClickBrushOpacityButton::OnClick(DataBinding::IEventSender* sender,
                                      DataBinding::IEventArguments* /*arguments*/) {
  double percent = 0;
  if (bdd::clicked_number(sender, &percent)) Menus::SetBrushOpacityCommand(percent);
}

const char* sketch_pad_variant(int32_t number) {
  if (number < 0 || number >= int32_t(std::size(bdd::kSketchPadVariants))) return nullptr;
  return bdd::kSketchPadVariants[number];
}

DataSourceCurrentSketchPadBrush::DataSourceCurrentSketchPadBrush()
    : DataSource<int16_t>("current-brush", 3, true) {}

DataSourceCurrentSketchPadBrush::~DataSourceCurrentSketchPadBrush() {
  RemoveListener(this);
}

DataSourceCurrentSketchPadBrush& DataSourceCurrentSketchPadBrush::Instance() {
  std::unique_ptr<DataSourceCurrentSketchPadBrush>& source = bdd::sketch_pad_brush();
  if (!source) {
    source = std::make_unique<DataSourceCurrentSketchPadBrush>();
    // Creation selects the brush the source holds; the stored number, when
    // it differs, selects its own.
    source->AddListener(source.get(), true);
    source->LoadPreference();
  }
  return *source;
}

void DataSourceCurrentSketchPadBrush::OnDataChanged(DataBinding::IDataSource* /*source*/) {
  if (const char* variant = sketch_pad_variant(GetValue()))
    select_brush_variant(bdd::kSketchPadCategory, variant);
}

void install_brush_drawer() {
  brush_drawer_sources();
  bdd::DrawerState& s = bdd::state();
  if (!s.buttons) {
    s.buttons = std::make_unique<bdd::DrawerButtonStateListener>();
    brush_drawer_sources().drawerState.AddListener(s.buttons.get(), false);
  }
  Tools::tool_chosen.connect(&UpdateDrawerButtons);
  if (!s.brushClick) s.brushClick = std::make_unique<ClickBrushButton>();
  if (!s.sizeClick) s.sizeClick = std::make_unique<ClickBrushSizeButton>();
  if (!s.opacityClick) s.opacityClick = std::make_unique<ClickBrushOpacityButton>();
  // The Brushes menu's Sketch Pad items set the number, which picks the
  // brush; a number outside 16 bits is none of them.
  Quarn::Brushwerk::Menus::register_named_entry_point(
      "set_current_sketch_pad_brush", [](const Quarn::Brushwerk::Menus::EntryArguments& a) {
        const int32_t n = a.number(0, -1);
        if (n >= 0 && n <= INT16_MAX)
          DataSourceCurrentSketchPadBrush::Instance().SetValue(int16_t(n));
        return 0;
      });
  Quarn::Brushwerk::Menus::register_named_entry_point(
      "toggle_brush_drawer", [](const Quarn::Brushwerk::Menus::EntryArguments&) {
        ToggleBrushDrawer();
        return 0;
      });
}

void reset_brush_drawer_for_tests() {
  bdd::sketch_pad_brush().reset();
  bdd::state().brushClick.reset();
  bdd::state().sizeClick.reset();
  bdd::state().opacityClick.reset();
  bdd::state().sources.reset();
  bdd::state().buttons.reset();
  bdd::state().chooser = nullptr;
}

}  // namespace Quarn::Brushwerk::Views
