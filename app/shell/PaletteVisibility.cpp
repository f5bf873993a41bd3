#include "app/shell/PaletteVisibility.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/WindowList.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/MenuBars.h"
#include "app/shell/PaletteLayoutMenu.h"
#include "app/shell/PaletteLayouts.h"
#include "app/shell/PaletteMenuCommands.h"
#include "app/shell/PaletteTooltips.h"
#include "app/views/FrameworkPaletteStates.h"
#include "app/views/ScreenGeometry.h"
#include "app/workspace/ContentsManager.h"
#include "platform/os/forks.h"
#include "platform/toolbox/window_classes.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

// Conditions 59 to 61 drive only the Window menu's labels of palettes 1 to
// 3 (kPalettesShownCondition the "Toggle Palettes" label).
constexpr int16_t kPaletteLabelConditions[] = {59, 60, 61};

void refresh_palette_labels() {
  for (int16_t c : kPaletteLabelConditions) menus::UpdateCommandControls(c, 0);
}

bool& palettes_hidden() {
  return menus::menu_flags().palettes_hidden;
}

// Under the simplified interface a resume brings back only what its
// suspend hid: palettes that the hide-palettes command put away before the
// switch stay away, and the flag stays true to what is on screen.
bool& suspend_hid_framework_palettes() {
  static bool hid = false;
  return hid;
}

bool simplified_interface() {
  return feature_switch_on("Scriblo-UI");
}

void show_palette(legacy_palette* palette) {
  set_palette_record_visible(palette, true, true, false);
}

}  // namespace

legacy_palette* find_legacy_palette(int16_t id) {
  for (legacy_palette* p : legacy_palette_list())
    if (p->id == id) return p;
  return nullptr;
}

bool legacy_palette_visible(const legacy_palette* palette) {
  return palette != nullptr && palette->window != nullptr && pf::IsWindowVisible(palette->window);
}

window_object* palette_window_object(const legacy_palette* palette) {
  if (palette == nullptr || palette->window == nullptr) return nullptr;
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next)
    if (o->window == palette->window) return o;
  return nullptr;
}

void hide_floating_palettes(bool remember) {
  if (simplified_interface()) {
    namespace views = Quarn::Brushwerk::Views;
    if (!remember)
      suspend_hid_framework_palettes() = !views::GetFrameworkPaletteStates().HasRemembered() &&
                                         views::IsAnyFrameworkPaletteVisible();
    views::HideAllFrameworkPalettes();
    return;
  }
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next) {
    if (!window_has_flags(o, wk_palette)) continue;
    if (remember) o->open = o->shown;
    if (o->shown) {
      o->show_hide(o, false);
      if (remember) o->shown = false;
    }
  }
  dispose_tooltip_window();
}

void show_floating_palettes(bool restore) {
  if (simplified_interface()) {
    const bool suspended = std::exchange(suspend_hid_framework_palettes(), false);
    if (restore || suspended) Quarn::Brushwerk::Views::RestoreFrameworkPalettes();
    return;
  }
  // Backwards, so that the front-most palette is shown last.
  window_object* head = window_list();
  for (window_object* o = head->prev; o != head; o = o->prev) {
    if (!window_has_flags(o, wk_palette)) continue;
    if (restore) {
      if (o->open && o->reshow) {
        o->show_hide(o, true);
        o->shown = true;
      }
    } else if (o->shown) {
      o->show_hide(o, true);
    }
  }
}

void hide_palettes() {
  hide_floating_palettes(true);
  palettes_hidden() = true;
  update_all_palette_menu_checks();
  refresh_palette_labels();
}

void show_palettes() {
  relayout_compiled_palettes();
  show_floating_palettes(true);
  palettes_hidden() = false;
  update_all_palette_menu_checks();
  refresh_palette_labels();
}

void toggle_palettes() {
  if (simplified_interface()) {
    if (Quarn::Brushwerk::Views::IsAnyFrameworkPaletteVisible())
      hide_palettes();
    else
      show_palettes();
    menus::UpdateCommandControls(kPalettesShownCondition, palettes_hidden() ? 0 : 1);
    return;
  }
  if (palettes_hidden())
    show_palettes();
  else
    hide_palettes();
  menus::UpdateCommandControls(kPalettesShownCondition, palettes_hidden() ? 0 : 1);
  layout_legacy_palettes();
}

void toggle_legacy_palette(legacy_palette* palette) {
  if (palette == nullptr) return;
  if (window_object* o = get_window_object(palette->window)) {
    o->toggle_open(o);
    palette->visible = pf::IsWindowVisible(palette->window);
    update_subpalette_menu_checks(palette);
  }
  if (palette->id == kSideBarPaletteId || palette->id == kPropertyBarPaletteId)
    layout_legacy_palettes();
}

int32_t show_legacy_palette(int16_t number, bool show, bool bring_forward) {
  // The callers name palettes by number (3 papers ... 6 weaves, 9 the colour
  // set); read as record ids they showed the property bar and the colours.
  legacy_palette* palette = Quarn::Brushwerk::Shell::palette_number_window(number);
  if (palette == nullptr || palette->window == nullptr) return 0;
  // Toggling goes through the window object, which also leaves the
  // palettes-hidden state when one palette opens.
  if (legacy_palette_visible(palette) != show) toggle_legacy_palette(palette);
  if (show && bring_forward) bring_palette_forward(palette->window);
  return 1;
}

void show_legacy_palettes(int16_t n, const pf::RegionRect* given) {
  if (simplified_interface()) return;
  if (n > 0) {
    apply_named_palette_layout_in(GetContentsManager().GetPrimaryResourceFile().GetRefNum(), n);
    update_all_palette_menu_checks();
    return;
  }
  show_palettes_from_layout();
  const pf::RegionRect area = given != nullptr ? *given : main_display_rect();
  legacy_palette* bar = get_palette_record(kPropertyBarPaletteId);
  if (bar != nullptr && bar->window != nullptr) {
    move_window_structure(bar->window, area.left, area.top);
    show_palette(bar);
  }
  legacy_palette* side = get_palette_record(kSideBarPaletteId);
  if (side != nullptr && side->window != nullptr) {
    const pf::RegionRect s = window_structure_bounds(side->window);
    move_window_structure(side->window, area.right - (s.right - s.left), area.top);
    show_palette(side);
  }
  layout_legacy_palettes();
  pf::RegionRect band{area.left, area.top, area.right, area.top + kDefaultBandHeight};
  if (bar != nullptr && bar->window != nullptr) {
    band = window_structure_bounds(bar->window);
    band.right = area.right;
  }
  legacy_palette* toolbox = get_palette_record(kToolboxPaletteId);
  if (toolbox != nullptr && toolbox->window != nullptr) {
    move_window_structure(toolbox->window, area.left, band.bottom + 1);
    show_palette(toolbox);
  }
  for (int16_t object : kHiddenByDefaultObjects)
    set_palette_record_visible(palette_holding_object(object), false, true, true);
  // Columns from the right edge inwards: a palette that would run past the
  // display's bottom starts the next column to the left of the widest one
  // so far, so every palette shipped stays on the display.
  const int32_t column_top = band.bottom + 1;
  int32_t x = area.right, y = column_top, w = 0;
  for (int16_t id = kFirstColumnPaletteId; id < legacy_palette_table_size(); ++id) {
    legacy_palette* p = get_palette_record(id);
    if (p == nullptr || p->window == nullptr) continue;
    const pf::RegionRect s = window_structure_bounds(p->window);
    const int32_t width = s.right - s.left, height = s.bottom - s.top;
    if (y + height > area.bottom && y > column_top) {
      x = x - w + 1;
      y = column_top;
      w = 0;
    }
    move_window_structure(p->window, x - width - 1, y);
    y += height + 1;
    w = std::max(w, width);
  }
  update_all_palette_menu_checks();
  refresh_palettes_hidden();
}

pf::RegionRect palette_arrangement_area() {
  pf::RegionRect area = main_display_rect();
  area.top += pf::kMenuBarHeight;
  return area;
}

void show_palette_group() {
  if (simplified_interface()) return;
  for (legacy_palette* p : legacy_palette_list())
    if (p->window != nullptr) show_palette(p);
  const pf::RegionRect area = palette_arrangement_area();
  show_legacy_palettes(0, &area);
}

void follow_palette_record_shown(legacy_palette* palette, bool shown) {
  window_object* o = palette != nullptr ? get_window_object(palette->window) : nullptr;
  if (o == nullptr) return;
  o->open = o->shown;
  o->shown = shown;
}

int16_t layout_item_number(int32_t menu_selection) {
  const auto& g = Quarn::Brushwerk::Shell::menu_bar_globals();
  if (g.arrange_palettes_menu == nullptr || menu_selection == 0) return 0;
  if ((menu_selection >> 16) != pf::GetMenuID(g.arrange_palettes_menu)) return 0;
  const int32_t item = menu_selection & 0xFFFF;
  return item >= g.arrange_palettes_first_item ? int16_t(item - g.arrange_palettes_first_item + 1)
                                               : 0;
}

void register_palette_commands() {
  namespace m = Quarn::Brushwerk::Menus;
  m::register_command_record(
      {"MenuWindow|Hide_Palettes", 0, [](const m::CommandCall&) { toggle_palettes(); }, {}});
  // The library commands' Launch items: (palette id, show, bring forward).
  m::register_named_entry_point("show_legacy_palette", [](const m::EntryArguments& a) {
    return show_legacy_palette(int16_t(a.number(0)), a.number(1, 1) != 0, a.number(2, 1) != 0);
  });
  // The Arrange Palettes menu's layout items run this command too: their
  // number chooses the layout.
  m::register_command_record({"MenuWindow|Default",
                              0,
                              [](const m::CommandCall& call) {
                                const pf::RegionRect area = palette_arrangement_area();
                                show_legacy_palettes(layout_item_number(call.menu_selection),
                                                     &area);
                              },
                              {}});
}

void reset_palette_visibility_for_tests() {
  suspend_hid_framework_palettes() = false;
}

void move_palettes_onscreen() {
  namespace bp = bw::platform;
  ScreenGeometry& screens = GetScreenGeometry();
  // A copy: moving a window may reorder the list.
  std::vector<bp::WindowRef> windows = bp::WindowOrder();
  for (bp::WindowRef window : windows) {
    // The brush ghost's overlay floats too, but follows the pointer.
    if (window == nullptr || bp::window_layer(window) != bp::kFloatingLayer ||
        (bp::GetWindowAttributes(window) & bp::kWindowIgnoreClicksAttribute) != 0)
      continue;
    QDRect frame{};
    QDRect content{};
    if (bp::GetWindowBounds(window, bp::kWindowStructureRgn, &frame) != 0 ||
        bp::GetWindowBounds(window, bp::kWindowContentRgn, &content) != 0)
      continue;
    QDShortRect fitted{frame.top, frame.left, frame.bottom, frame.right};
    if (!screens.FitRectToDesktop(&fitted, false)) continue;
    bp::MoveWindow(window, int16_t(content.left + (fitted.left - frame.left)),
                   int16_t(content.top + (fitted.top - frame.top)), false);
  }
}
