// The method pop-ups: the current variant's pen-type shown and chosen as a
// method category ("Brush Method", 0..9) and a submethod inside it ("Brush
// Submethod"), the tables between the two and the pen-type, and what a
// change of method brings along: the dab method installed again, the
// method recorded, and the water, clone and grain controls enabled to
// match.
//
// Main thread only; the engine reads the category through
// current_brush_mode_code.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "app/brushes/VariantValueNames.h"
#include "app/databinding/DataSource.h"

// Method categories with a meaning of their own for callers.
inline constexpr int16_t kMethodCategoryEraser = 2;
inline constexpr int16_t kMethodCategoryClone = 5;
inline constexpr int16_t kMethodCategoryPlugin = 9;
// The menus of the pop-ups: categories, and the submethods of category n
// (2150 + n; category 9 shows the plug-in methods menu under 2159).
inline constexpr int16_t kMethodMenu = 192;
inline constexpr int16_t kFirstSubmethodMenu = 2150;
inline constexpr int16_t kPluginSubmethodMenu = 2159;

// The pen-type of (category, index) for categories 0..8 (4 reads the row of
// 1); nullopt for an empty cell or another category.
std::optional<int16_t> method_table_pen_type(int16_t category, int16_t index);
// The (category, index) that shows a pen-type; nullopt for one no table
// holds (0, 40..99, negative).
std::optional<std::pair<int16_t, int16_t>> method_popup_position(int16_t pen_type);

struct MethodPopupSources {
  template <class T>
  using Source = Quarn::Brushwerk::DataBinding::DataSource<T>;
  Source<int32_t> category;     // "Brush Method"
  Source<int32_t> subcategory;  // "Brush Submethod"
  MethodPopupSources();
};
MethodPopupSources& method_popup_sources();

int16_t method_category();
int16_t method_subcategory();
// Whether the two pop-ups were last published enabled.
bool method_popups_enabled();

void set_method_category(int16_t category);
void set_method_subcategory(int16_t index);
// The two numbers turned into the current variant's pen-type, and what
// depends on the method brought along.
void apply_method_choice();
// After a new category was picked: submethod 0, the submethod pop-up's menu
// for the category, the choice applied.
void fill_method_menu();
// Stores the position that shows the pen-type; always true (a pen-type no
// table holds leaves the numbers as they were).
bool set_method_popups_from_pen_type(int16_t pen_type);
// The pop-ups set from the current variant and brought in step.
void sync_method_popups();
void refresh_method_popups();
// Records the current pen-type ("method", or "plugin_method" with the
// current plug-in method's name) into the recording sessions.
void record_method();
// The current method category (the engine's host callback 48).
int16_t current_brush_mode_code();

// The submethod pop-up as the dialog layer binds it: whether one is bound
// and the id of the menu it shows.
void bind_submethod_popup(bool bound);
int16_t submethod_popup_menu_id();
// The menu the submethod pop-up shows: 2150 + category, 2151 for category
// 4 after a pick (it shares category 1's submethods), or
// kPluginSubmethodMenu for the plug-in host's methods menu. The menus are
// inserted into and taken out of the menu list through BrushMenuServices.
int16_t submethod_popup_shown_menu();
// The set-up of a pop-up: its menu id and the checked item (1-based).
struct MethodPopupSetup {
  int16_t menu_id = 0;
  int16_t checked_item = 0;
};
void method_popup_init(MethodPopupSetup* setup);
void method_submenu_popup_init(MethodPopupSetup* setup);
// The pop-ups picked by the user.
void pick_brush_method(int16_t category);
void pick_brush_submethod(int16_t index);

void reset_method_popups_for_tests();
