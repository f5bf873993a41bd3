#include "app/views/GridMenuCommands.h"

#include <cstring>
#include <string>

#include "app/document/model/Picture.h"
#include "app/document/view/GridSnapping.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/tools/GridControls.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/WindowRegistry.h"
#include "platform/toolbox/menus.h"

namespace menus = Quarn::Brushwerk::Menus;

namespace grid_menu_commands_detail {
namespace {

constexpr const char* kAnnotationsShown = "annotations_shown";
constexpr const char* kToggleAnnotations = "toggle_annotations";
constexpr const char* kRunAnnotate = "run_annotate";
constexpr const char* kGridOptionsDialog = "run_grid_options_dialog";

canvas* document() {
  return get_current_picture();
}

bool grid_shown_as(bool perspective) {
  const GridSettings& g = grid_settings();
  return g.shown != 0 && (g.perspective != 0) == perspective;
}

// Conditions the view aids answer: 93 a document is open and the grid is
// shown, 95 a document is open and snapping to the grid is on, 88 the
// document's rulers snap to their ticks.
constexpr int16_t kConditionGridShown = 93;
constexpr int16_t kConditionGridSnaps = 95;
constexpr int16_t kConditionRulerTicksSnap = 88;

int16_t answer(bool holds) {
  return holds ? menus::kConditionHolds : menus::kConditionFails;
}
bool holds(int16_t condition) {
  return menus::IsCommandAvailable(condition) != menus::kConditionFails;
}

// Shows the grid drawn one way, or hides it.
void show_grid(bool show, bool perspective) {
  GridSettings& g = grid_settings();
  g.shown = show ? 1 : 0;
  if (show) g.perspective = perspective ? 1 : 0;
  menus::UpdateCommandControls(kConditionGridShown, menus::IsCommandAvailable(kConditionGridShown));
  menus::UpdateCommandControls(menus::kConditionPerspectiveGridLabel, answer(grid_shown_as(true)));
  if (show && tracing_paper_shown()) toggle_tracing_paper(true);
  inval_all_document_views();
}

void set_check(const menus::CommandEnableRecord& record, bool checked) {
  if (record.menu_id == menus::kScratchMenuId || record.item <= 0) return;
  if (bw::platform::MenuRef menu = bw::platform::GetMenuHandle(record.menu_id))
    bw::platform::CheckMenuItem(menu, uint16_t(record.item), checked);
}

std::wstring widen(const char* text) {
  return std::wstring(text, text + std::strlen(text));
}

// An item enabled while `enabled` holds: the text swaps go on under the
// modal lock (the default enabler still leaves the item off then).
void enable_with_text(menus::CommandEnableRecord& record, bool enabled, const std::wstring& label) {
  if (!menus::enabler_may_act(record, true)) return;
  if (!enabled) record.enable = false;
  if (!label.empty()) menus::set_record_item_text(record, menus::general_label(label));
}
void enable_with_check(menus::CommandEnableRecord& record, bool enabled, bool checked) {
  if (!menus::enabler_may_act(record)) return;
  if (!enabled) record.enable = false;
  set_check(record, checked);
}

void enable_show_grid(menus::CommandEnableRecord& record) {
  std::wstring label;
  menus::grid_menu_label(label);
  if (!menus::enabler_may_act(record, true)) return;
  if (document() == nullptr) record.enable = false;
  menus::set_record_item_text(record, label);
}
void enable_show_perspective_grid(menus::CommandEnableRecord& record) {
  std::wstring label;
  menus::perspective_grid_menu_label(label);
  if (!menus::enabler_may_act(record, true)) return;
  if (document() == nullptr) record.enable = false;
  menus::set_record_item_text(record, label);
}
void enable_snap_to_grid(menus::CommandEnableRecord& record) {
  enable_with_check(record, holds(kConditionGridShown), holds(kConditionGridSnaps));
}
void enable_show_rulers(menus::CommandEnableRecord& record) {
  enable_with_text(record, document() != nullptr, widen(rulers_menu_label(document())));
}
void enable_snap_to_ruler_ticks(menus::CommandEnableRecord& record) {
  enable_with_check(record, holds(menus::kConditionPictureHasRulers),
                    holds(kConditionRulerTicksSnap));
}
void enable_show_guides(menus::CommandEnableRecord& record) {
  enable_with_text(record, holds(menus::kConditionPictureHasGuides),
                   widen(guides_menu_label(document())));
}
void enable_snap_to_guides(menus::CommandEnableRecord& record) {
  enable_with_check(record, holds(menus::kConditionPictureHasGuides),
                    holds(menus::kConditionGuidesSnap));
}
void enable_divine_proportion(menus::CommandEnableRecord& record) {
  const bool open = document() != nullptr;
  const bool shown = open && Quarn::Brushwerk::Tools::current_golden_grid().visible;
  enable_with_text(record, open, shown ? L"Hide Divine Proportion" : L"Show Divine Proportion");
}
void enable_layout_grid(menus::CommandEnableRecord& record) {
  const bool open = document() != nullptr;
  const bool shown = open && Quarn::Brushwerk::Tools::current_layout_grid().visible;
  enable_with_text(record, open, shown ? L"Hide Layout Grid" : L"Show Layout Grid");
}
void enable_show_annotations(menus::CommandEnableRecord& record) {
  if (!menus::enabler_may_act(record)) return;
  if (document() == nullptr) record.enable = false;
  // Without the annotations' owner the text stays as it is.
  if (const std::optional<int32_t> shown = menus::ask_named_entry_point(kAnnotationsShown))
    menus::set_record_item_text(
        record, menus::general_label(*shown != 0 ? L"Hide Annotations" : L"Show Annotations"));
}

struct GridItem {
  const char* key;
  int32_t command;
  void (*run)(const menus::CommandCall&);
  GridItemEnabler enabler;
};

void with_document(void (*toggle)(canvas*), const menus::CommandCall&) {
  if (canvas* d = document()) toggle(d);
}

const GridItem kItems[] = {
    {"MenuGrid|Show_Grid", 556, [](const menus::CommandCall&) { toggle_show_grid(); },
     &enable_show_grid},
    {"MenuGrid|Snap_to_Grid", 586, [](const menus::CommandCall&) { toggle_snap_to_grid(); },
     &enable_snap_to_grid},
    {"MenuGrid|Grid_Options", 149, [](const menus::CommandCall&) { run_grid_options_command(); },
     &menus::EnableWhenDocumentOpen},
    {"MenuPerspGrid|Show_Grid", 627, [](const menus::CommandCall&) { toggle_perspective_grid(); },
     &enable_show_perspective_grid},
    {"MenuRulers|Show_Rulers", kCommandShowRulers,
     [](const menus::CommandCall& c) { with_document(&toggle_rulers, c); }, &enable_show_rulers},
    {"MenuRulers|Snap_to_Ruler_Ticks", kCommandSnapToRulerTicks,
     [](const menus::CommandCall& c) { with_document(&toggle_snap_to_ticks, c); },
     &enable_snap_to_ruler_ticks},
    {"MenuRulers|Ruler_Options", kCommandRulerOptions,
     [](const menus::CommandCall& c) { with_document(&run_ruler_options_dialog, c); },
     &menus::EnableWhenDocumentOpen},
    {"MenuGuides|Show_Guides", kCommandShowGuides,
     [](const menus::CommandCall& c) { with_document(&toggle_guides, c); }, &enable_show_guides},
    {"MenuGuides|Snap_to_Guides", kCommandSnapToGuides,
     [](const menus::CommandCall& c) {
       if (c.valid != 0) with_document(&toggle_snap_to_guides, c);
     },
     &enable_snap_to_guides},
    // The composition grids' toggles are the grid controls' own records.
    {"MenuCompositionLayouts|SHDivProp", 742, nullptr, &enable_divine_proportion},
    {"MenuCompositionLayouts|SHLayout_Grid", 743, nullptr, &enable_layout_grid},
    {"MenuAnnotations|Show_Annotations", 519,
     [](const menus::CommandCall&) { menus::run_named_entry_point(kToggleAnnotations); },
     &enable_show_annotations},
    {"MenuAnnotations|Annotate", 16,
     [](const menus::CommandCall&) { menus::run_named_entry_point(kRunAnnotate); },
     &menus::EnableWhenDocumentOpen},
};

}  // namespace
}  // namespace grid_menu_commands_detail

bool toggle_show_grid() {
  using namespace grid_menu_commands_detail;
  show_grid(!grid_shown_as(false), false);
  return grid_settings().shown != 0;
}

bool toggle_perspective_grid() {
  using namespace grid_menu_commands_detail;
  show_grid(!grid_shown_as(true), true);
  if (grid_settings().shown == 0) return false;
  Quarn::Brushwerk::Tools::choose_tool(Quarn::Brushwerk::Tools::kPerspectiveGridTool);
  return true;
}

void toggle_snap_to_grid() {
  using namespace grid_menu_commands_detail;
  set_snap_to_grid(!snap_to_grid());
  menus::UpdateCommandControls(kConditionGridSnaps, menus::IsCommandAvailable(kConditionGridSnaps));
}

void run_grid_options_command() {
  using namespace grid_menu_commands_detail;
  BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea());
  if (area == nullptr) return;
  const std::optional<int32_t> confirmed = menus::run_named_entry_point(kGridOptionsDialog);
  if (confirmed && *confirmed != 0 && grid_settings().shown != 0) area->Invalidate();
}

namespace grid_menu_commands_detail {

void set_grid_colour(uint32_t GridSettings::*field, uint32_t rgb) {
  grid_settings().*field = rgb & 0x00FFFFFFu;
  if (BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea())) area->Invalidate();
}

}  // namespace grid_menu_commands_detail

uint32_t get_grid_vertical_color() {
  return grid_settings().colour;
}
void set_grid_vertical_color(uint32_t rgb) {
  grid_menu_commands_detail::set_grid_colour(&GridSettings::colour, rgb);
}
uint32_t get_grid_horizontal_color() {
  return grid_settings().horizontal_colour;
}
void set_grid_horizontal_color(uint32_t rgb) {
  grid_menu_commands_detail::set_grid_colour(&GridSettings::horizontal_colour, rgb);
}

GridItemEnabler grid_item_enabler(const char* key) {
  for (const auto& item : grid_menu_commands_detail::kItems)
    if (std::strcmp(item.key, key) == 0) return item.enabler;
  return nullptr;
}

void register_grid_menu_commands() {
  using namespace grid_menu_commands_detail;
  // A null handler keeps the one the record's owner registers.
  for (const GridItem& item : kItems)
    menus::register_command(item.key, item.command, item.run, item.enabler);
  menus::declare_named_entry_points({kToggleAnnotations, kRunAnnotate, kGridOptionsDialog});
  menus::set_condition_provider(kConditionGridShown, [] {
    return answer(document() != nullptr && grid_settings().shown != 0);
  });
  menus::set_condition_provider(kConditionGridSnaps,
                                [] { return answer(document() != nullptr && snap_to_grid()); });
  menus::set_condition_provider(kConditionRulerTicksSnap, [] {
    const canvas* d = document();
    return answer(d != nullptr && d->ruler_settings != nullptr && d->ruler_settings->flag != 0);
  });
}
