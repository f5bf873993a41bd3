#include "app/brushes/MethodPopups.h"

#include <memory>
#include <string>
#include <vector>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControlGroups.h"
#include "app/brushes/BrushControlPredicates.h"
#include "app/brushes/BrushMediaControls.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantScripts.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"

using namespace bw::scriptcore;

namespace {

// Pen-types by category (0..8) and index; 0 marks an empty cell.
constexpr int16_t kMethodTable[9][6] = {
    {3, 6, 21, 9, 10, 0},   {1, 2, 4, 5, 7, 8},    {15, 19, 20, 16, 34, 0},
    {17, 26, 25, 27, 0, 0}, {1, 2, 4, 5, 7, 8},    {13, 11, 14, 12, 18, 0},
    {22, 24, 23, 0, 0, 0},  {35, 37, 36, 0, 0, 0}, {38, 39, 0, 0, 0, 0},
};
// The masks, shown as entries of category 1.
struct MaskEntry {
  int16_t pen_type, category, index;
};
constexpr MaskEntry kMaskTable[] = {{29, 1, 0}, {28, 1, 1}, {30, 1, 5},
                                    {31, 1, 4}, {32, 1, 3}, {33, 1, 0}};

// Data sources of controls the method enables.
constexpr int16_t kSourceDirectionGrain = 35;
constexpr int16_t kSourceBrushGrain = 49;
constexpr int16_t kSourceBrushGrainRandom = 50;
constexpr int16_t kSourceExpressionGrain = 168;
constexpr int16_t kSourceExpressionGrainInvert = 169;
constexpr int8_t kGrainAnimatorPressure = 3;

struct PopupState {
  int16_t category = 1;
  int16_t subcategory = 0;
  bool enabled = true;
  bool submethod_bound = false;
  int16_t submethod_menu = kFirstSubmethodMenu + 1;
  // The menu the submethod pop-up shows; kPluginSubmethodMenu stands for
  // the plug-in host's methods menu.
  int16_t shown_submethod_menu = kFirstSubmethodMenu + 1;
  std::unique_ptr<MethodPopupSources> sources;
};
PopupState& state() {
  static PopupState s;
  return s;
}

void publish() {
  MethodPopupSources& s = method_popup_sources();
  s.category.SetValue(state().category);
  s.subcategory.SetValue(state().subcategory);
}

void write_counted_record(int16_t type, const std::string& text) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  std::vector<uint8_t> counted;
  append_record_counted(&counted, text.substr(0, 255));
  write_script_record_header(type, 0, int32_t(8 + counted.size()));
  write(counted.data(), int32_t(counted.size()), 0);
}

void record_pen_type(int16_t pen_type) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordParameter, kMethodParameterIndex, 10);
  write(&pen_type, 2, 1);
}

// The submethod menu a category shows in the pop-up.
int16_t submethod_menu_for(int16_t category) {
  return int16_t(kFirstSubmethodMenu + category);
}

void insert_menu(int16_t id) {
  if (auto insert = brush_menu_services().insert_hierarchical_menu) insert(id);
}
void remove_menu(int16_t id) {
  if (auto remove = brush_menu_services().remove_hierarchical_menu) remove(id);
}

// The submethod pop-up shows `menu` (a submethod menu, inserted into the
// menu list) or, for the plug-in category, the plug-in host's own menu.
void show_submethod_menu(int16_t category, int16_t menu) {
  if (category == kMethodCategoryPlugin) {
    state().shown_submethod_menu = kPluginSubmethodMenu;
    return;
  }
  state().shown_submethod_menu = menu;
  insert_menu(menu);
}

}  // namespace

MethodPopupSources::MethodPopupSources()
    : category("Brush Method", 1, false), subcategory("Brush Submethod", 0, false) {}

MethodPopupSources& method_popup_sources() {
  if (!state().sources) state().sources = std::make_unique<MethodPopupSources>();
  return *state().sources;
}

std::optional<int16_t> method_table_pen_type(int16_t category, int16_t index) {
  if (category < 0 || category > 8 || index < 0 || index >= 6) return std::nullopt;
  const int16_t p = kMethodTable[category][index];
  return p != 0 ? std::optional<int16_t>(p) : std::nullopt;
}

std::optional<std::pair<int16_t, int16_t>> method_popup_position(int16_t pen_type) {
  if (pen_type >= kFirstPluginPenType)
    return std::pair<int16_t, int16_t>(kMethodCategoryPlugin,
                                       int16_t(pen_type - kFirstPluginPenType));
  if (pen_type <= 0) return std::nullopt;
  auto search_row = [&](int16_t category) -> std::optional<std::pair<int16_t, int16_t>> {
    for (int16_t i = 0; i < 6; ++i)
      if (kMethodTable[category][i] == pen_type) return std::pair<int16_t, int16_t>(category, i);
    return std::nullopt;
  };
  for (int16_t c : {0, 1, 2, 3})
    if (auto found = search_row(c)) return found;
  for (const MaskEntry& m : kMaskTable)
    if (m.pen_type == pen_type) return std::pair<int16_t, int16_t>(m.category, m.index);
  for (int16_t c : {5, 6, 7, 8})
    if (auto found = search_row(c)) return found;
  return std::nullopt;
}

int16_t method_category() {
  return state().category;
}
int16_t method_subcategory() {
  return state().subcategory;
}
bool method_popups_enabled() {
  return state().enabled;
}

void set_method_category(int16_t category) {
  state().category = category;
  method_popup_sources().category.SetValue(category);
}

void set_method_subcategory(int16_t index) {
  state().subcategory = index;
  method_popup_sources().subcategory.SetValue(index);
}

void apply_method_choice() {
  brush_variant& v = current_brush_variant();
  const int16_t category = state().category;
  if (category >= 0 && category <= 8) {
    if (auto p = method_table_pen_type(category, state().subcategory)) v.pen_type = *p;
  } else if (category == kMethodCategoryPlugin) {
    v.pen_type = int16_t(state().subcategory + kFirstPluginPenType);
  }
  SelectDabMethod();
  record_method();
  update_impasto_draw_to_availability();
  enable_watercolor_controls(v.wet != 0 || is_watercolor_dab_type(v.dab_type), false);
  enable_clone_controls(category == kMethodCategoryClone || v.clone_sample != 0, false);
  const bool grain = variant_uses_grain(v);
  enable_data_source(grain, kSourceExpressionGrain, false);
  enable_data_source(grain, kSourceExpressionGrainInvert, false);
  enable_data_source(grain && v.grain_animator == kGrainAnimatorPressure, kSourceDirectionGrain,
                     false);
  enable_data_source(grain, kSourceBrushGrainRandom, false);
  enable_data_source(grain, kSourceBrushGrain, false);
  std::string name;
  sync_plugin_method_lock(&name);
  brush_caution_changed();
}

void fill_method_menu() {
  set_method_subcategory(0);
  if (!state().submethod_bound) return;
  const int16_t category = state().category;
  // The menu the pop-up showed leaves the list (for category 4 that is
  // 2151, not the remembered id); the plug-in host's menu is its own.
  if (state().shown_submethod_menu != kPluginSubmethodMenu)
    remove_menu(state().shown_submethod_menu);
  // Category 4 shows the submethods of category 1 and remembers its own id.
  show_submethod_menu(category,
                      category == 4 ? submethod_menu_for(1) : submethod_menu_for(category));
  state().submethod_menu = submethod_menu_for(category);
  method_popup_sources().category.SetValue(category);
  apply_method_choice();
}

bool set_method_popups_from_pen_type(int16_t pen_type) {
  if (auto position = method_popup_position(pen_type)) {
    set_method_category(position->first);
    set_method_subcategory(position->second);
  }
  return true;
}

void refresh_method_popups() {
  if (!state().submethod_bound) return;
  const brush_variant& v = current_brush_variant();
  if (state().shown_submethod_menu != kPluginSubmethodMenu)
    remove_menu(state().shown_submethod_menu);
  show_submethod_menu(state().category, submethod_menu_for(state().category));
  state().submethod_menu = submethod_menu_for(state().category);
  state().enabled = (is_classic_dab_type(v.dab_type) && v.stroke_type != 3) ||
                    (v.dab_type == kDabRendered && v.brush_source == 5);
  publish();
  apply_method_choice();
}

void sync_method_popups() {
  set_method_popups_from_pen_type(current_brush_variant().pen_type);
  refresh_method_popups();
}

void record_method() {
  const int16_t pen_type = current_brush_variant().pen_type;
  if (pen_type < kFirstPluginPenType) {
    record_pen_type(pen_type);
    return;
  }
  std::string name;
  if (sync_plugin_method_lock(&name))
    write_counted_record(kRecordPluginMethod, name);
  else
    record_pen_type(2);  // no plug-in behind the pen-type: plain opacity
}

int16_t current_brush_mode_code() {
  return state().category;
}

void bind_submethod_popup(bool bound) {
  state().submethod_bound = bound;
}
int16_t submethod_popup_menu_id() {
  return state().submethod_menu;
}
int16_t submethod_popup_shown_menu() {
  return state().shown_submethod_menu;
}

void method_popup_init(MethodPopupSetup* setup) {
  if (setup == nullptr) return;
  setup->menu_id = kMethodMenu;
  setup->checked_item = int16_t(state().category + 1);
  insert_menu(kMethodMenu);
}

void method_submenu_popup_init(MethodPopupSetup* setup) {
  if (setup == nullptr) return;
  setup->menu_id = submethod_menu_for(state().category);
  setup->checked_item = int16_t(state().subcategory + 1);
  state().submethod_menu = setup->menu_id;
  state().shown_submethod_menu = setup->menu_id;
  insert_menu(setup->menu_id);
}

void pick_brush_method(int16_t category) {
  set_method_category(category);
  fill_method_menu();
}

void pick_brush_submethod(int16_t index) {
  set_method_subcategory(index);
  apply_method_choice();
}

void reset_method_popups_for_tests() {
  state().sources.reset();
  state() = PopupState{};
}
