#include "app/shell/PaletteMenuCommands.h"

#include <array>
#include <optional>
#include <string>

#include "app/databinding/FeatureSwitches.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteSections.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/shell/MenuBars.h"
#include "app/shell/PaletteVisibility.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Shell {
namespace palette_menu_commands_detail {

namespace menus = Quarn::Brushwerk::Menus;

constexpr PaletteMenuRow kRows[] = {
    {"MenuWindow|ShowHide_Colors", 1, 126, 126},
    {"MenuWindow|ShowHide_Mixer", 2, 127, 127},
    {"MenuWindow|ShowHide_Swatches", 9, 128, -1},
    {"MenuWindow|ShowHide_Color_Info", 8, 129, -1},
    {"MenuWindow|S_H_Color_Variability", 10, 147, -1},
    {"MenuWindow|ShowHide_Color_Expression", 11, 148, -1},
    {"MenuWindow|ShowHide_Tuftwise", 43, 149, -1},
    {"MenuWindow|ShowHide_Layers", 30, 150, 133},
    {"MenuWindow|ShowHide_Channels", 31, 151, -1},
    {"MenuWindow|ShowHide_Info", 36, 152, -1},
    {"MenuWindow|ShowHide_Tracker", 37, 153, -1},
    {"MenuWindow|ShowHide_Papers", 3, 154, -1},
    {"MenuWindow|ShowHide_Gradients", 4, 155, -1},
    {"MenuWindow|ShowHide_Patterns", 5, 156, -1},
    {"MenuWindow|ShowHide_Weaves", 6, 157, -1},
    {"MenuWindow|ShowHide_Image_Portfolio", 34, 158, -1},
    {"MenuWindow|S_H_Selection_Portfolio", 33, 159, -1},
    {"MenuWindow|ShowHide_Text", 35, 160, -1},
    {"MenuWindow|ShowHide_Scripts", 32, 161, -1},
    {"MenuWindow|ShowHide_Underpainting", 40, 162, -1},
    {"MenuWindow|ShowHide_Restoration", 41, 163, -1},
    {"MenuWindow|ShowHide_Auto-Painting", 42, 165, -1},
    {"MenuWindow|SHDivProp", 44, 166, -1},
    {"MenuWindow|SHLayout_Grid", 45, 167, -1},
    // The brush-control panels.
    {"MenuWindow|ShowHide_General", 24, 130, 130},
    {"MenuWindow|ShowHide_Size", 12, 131, -1},
    {"MenuWindow|ShowHide_Spacing", 13, 132, -1},
    {"MenuWindow|ShowHide_Angle", 25, 133, -1},
    {"MenuWindow|ShowHide_Bristle", 14, 134, -1},
    {"MenuWindow|ShowHide_Well", 19, 135, -1},
    {"MenuWindow|ShowHide_Rake", 18, 136, -1},
    {"MenuWindow|ShowHide_Random", 20, 137, -1},
    {"MenuWindow|ShowHide_Mouse", 17, 138, -1},
    {"MenuWindow|ShowHide_Cloning", 22, 139, -1},
    {"MenuWindow|ShowHide_Impasto", 26, 140, -1},
    {"MenuWindow|ShowHide_Image_Hose", 28, 141, -1},
    {"MenuWindow|ShowHide_Airbrush", 23, 142, -1},
    {"MenuWindow|ShowHide_Water", 21, 143, -1},
    {"MenuWindow|ShowHide_Liquid_Ink", 27, 144, -1},
    {"MenuWindow|S_H_Digital_Watercolor", 38, 145, -1},
    {"MenuWindow|ShowHide_Artists'_Oils", 39, 146, -1},
    {"MenuWindow|ShowHide_HardMedia", 46, 169, -1},
};

constexpr const char* kLayersKey = "MenuWindow|ShowHide_Layers";
constexpr int16_t kLayersFrameworkPalette = 133;
constexpr int16_t kSketchPadFrameworkPalette = 134;

constexpr std::string_view kFrameworkVisible = "framework_palette_visible";
constexpr std::string_view kToggleFramework = "toggle_framework_palette";
constexpr std::string_view kAnyFrameworkVisible = "any_framework_palette_visible";
constexpr std::string_view kToggleBrushDrawer = "toggle_brush_drawer";
constexpr std::string_view kEntryPoints[] = {kFrameworkVisible, kToggleFramework,
                                             kAnyFrameworkVisible, kToggleBrushDrawer};

bool simplified_interface() {
  return feature_switch_on("Scriblo-UI");
}

// The menu update asks these for every item: an unbound query answers "not
// visible" without a line in the log each time.
bool framework_palette_visible(int16_t id) {
  menus::EntryArguments arguments;
  arguments.numbers = {id};
  return menus::ask_named_entry_point(kFrameworkVisible, arguments, 0) != 0;
}

bool any_framework_palette_visible() {
  return menus::ask_named_entry_point(kAnyFrameworkVisible, {}, 0) != 0;
}

void toggle_framework_palette(int16_t id) {
  menus::run_named_entry_point(kToggleFramework, {id});
}

// The state table: the older palette number of each of the states 126 to
// 169, built from the rows (164 and 168 have none).
const std::array<int16_t, kLastPaletteState - kFirstPaletteState + 1>& state_table() {
  static const auto table = [] {
    std::array<int16_t, kLastPaletteState - kFirstPaletteState + 1> t{};
    t.fill(-1);
    for (const PaletteMenuRow& r : kRows) t[size_t(r.state - kFirstPaletteState)] = r.palette;
    return t;
  }();
  return table;
}

// Check marks and texts: under the modal lock too, and never on the
// enabling test's scratch item.
bw::platform::MenuRef item_menu(const menus::CommandEnableRecord& record) {
  if (!menus::enabler_may_act(record, true) || record.menu_id == 0 || record.item <= 0 ||
      record.menu_id == menus::kScratchMenuId)
    return nullptr;
  return bw::platform::GetMenuHandle(record.menu_id);
}

void set_check(const menus::CommandEnableRecord& record, bool on) {
  if (bw::platform::MenuRef menu = item_menu(record))
    bw::platform::CheckMenuItem(menu, uint16_t(record.item), on);
}

void set_text(const menus::CommandEnableRecord& record, const wchar_t* key) {
  if (item_menu(record) != nullptr) menus::set_record_item_text(record, menus::general_label(key));
}

// The toolbox and the two bars: the framework's palettes 131, 132 and 0
// under "Scriblo-UI", else the older records 1, 2 and 3. The toolbox and
// the brush selector tell the controls bound to their conditions (59, 60)
// whether their window is shown after a toggle.
struct BarItem {
  const char* key;
  int16_t record;
  // The shipped palette that stands for the bar when its own record is
  // not made (-1: none): the Brushes palette is record 7, and no side
  // bar (record 2) ships, so the item toggled nothing.
  int16_t shipped;
  int16_t framework;
  int16_t condition;  // published after a toggle; -1: none
  int16_t state;      // the command state that answers whether it is shown
  const wchar_t* hide;
  const wchar_t* show;
};
constexpr int16_t kBrushesPaletteRecord = 7;
constexpr BarItem kBarItems[] = {
    {"MenuWindow|ShowHide_Toolbox", kToolboxPaletteId, -1, 131, 59, 59, L"Hide Toolbox",
     L"Show Toolbox"},
    {"MenuWindow|ShowHide_Brush_Selector", kSideBarPaletteId, kBrushesPaletteRecord, 132, 60, 60,
     L"Hide Brush Selector Bar", L"Show Brush Selector Bar"},
    {"MenuWindow|ShowHide_Property_Bar", kPropertyBarPaletteId, -1, 0, -1, 61, L"Hide Property Bar",
     L"Show Property Bar"},
};

legacy_palette* bar_record(const BarItem& b) {
  legacy_palette* record = get_palette_record(b.record);
  if (record == nullptr && b.shipped >= 0) record = get_palette_record(b.shipped);
  return record;
}

// The command states of the framework's Layers and Sketch Pad palettes,
// asked without the feature test.
struct FrameworkLabel {
  int16_t state;
  int16_t palette;
  const wchar_t* hide;
  const wchar_t* show;
};
constexpr FrameworkLabel kFrameworkLabels[] = {
    {62, kLayersFrameworkPalette, L"Hide Layers", L"Show Layers"},
    {63, kSketchPadFrameworkPalette, L"Hide Sketch Pad", L"Show Sketch Pad"},
};

std::string general_label_text(const wchar_t* key) {
  return TVXStringUTF8(menus::general_label(key)).ToStdString();
}

// The colour-set palette is older palette 9; command state 67 says whether
// it is shown, and leaves its items alone while the palette is not made.
constexpr int16_t kColourSetState = 67;
constexpr int16_t kColourSetPalette = 9;

std::optional<bool> colour_set_palette_shown() {
  const score_card_object* section = get_palette_object_by_id(kColourSetPalette);
  legacy_palette* window = palette_number_window(kColourSetPalette);
  if (section == nullptr || window == nullptr) return std::nullopt;
  return !section->hidden && legacy_palette_visible(window);
}

void toggle_bar(const BarItem& b) {
  if (simplified_interface()) toggle_framework_palette(b.framework);
  legacy_palette* record = bar_record(b);
  toggle_legacy_palette(record);
  if (record != nullptr && b.condition >= 0)
    menus::UpdateCommandControls(b.condition, legacy_palette_visible(record) ? 1 : 0);
}

bool bar_shown(const BarItem& b) {
  if (simplified_interface()) return framework_palette_visible(b.framework);
  return legacy_palette_visible(bar_record(b));
}

// Without the simplified interface, a bar with no palette record keeps
// its label as it is.
bool bar_known(const BarItem& b) {
  return simplified_interface() || bar_record(b) != nullptr;
}

bool palettes_hidden_now() {
  if (simplified_interface()) return !any_framework_palette_visible();
  return menus::menu_flags().palettes_hidden;
}

}  // namespace palette_menu_commands_detail

namespace pmc = palette_menu_commands_detail;

std::span<const PaletteMenuRow> palette_menu_rows() {
  return pmc::kRows;
}

int16_t palette_number_for_state(int16_t state) {
  if (state < kFirstPaletteState || state > kLastPaletteState) return -1;
  return pmc::state_table()[size_t(state - kFirstPaletteState)];
}

namespace palette_menu_commands_detail {

// The shipped palettes that are windows of their own rather than cards of
// a drawer (the painter's Colors and Layers, the script list, the two
// portfolios, the papers, gradients, patterns and weaves, the auto-painting
// controls; see
// tools/make_app_resources.py): the palette number the menu knows them by
// and their record. While no card of that number exists, the menu shows
// and hides the window. A shipped palette missing here is one the menu
// cannot open, so the two lists change together.
struct StandalonePalette {
  int16_t number;
  int16_t record;
};
constexpr StandalonePalette kStandalonePalettes[] = {{1, 6},   {30, 9},  {32, 32}, {33, 33},
                                                     {34, 34}, {3, 35},  {4, 36},  {5, 37},
                                                     {6, 38},  {42, 39}, {36, 40}};

legacy_palette* standalone_palette(int16_t number) {
  if (get_palette_object_by_id(number) != nullptr) return nullptr;
  for (const StandalonePalette& s : kStandalonePalettes) {
    if (s.number != number) continue;
    legacy_palette* record = get_palette_record(s.record);
    return record != nullptr && record->window != nullptr && palette_cards(record).empty()
               ? record
               : nullptr;
  }
  return nullptr;
}

// An item whose palette is neither made nor the framework's would answer
// a choice with nothing: it is greyed instead (most of the older
// palettes and the brush-control panels ship no window).
bool palette_item_reaches_a_palette(const PaletteMenuRow& r) {
  if (simplified_interface() && r.framework >= 0) return true;
  // A card whose drawer went comes back in a drawer of its own.
  return palette_number_window(r.palette) != nullptr ||
         palette_card_is_held(get_palette_object_by_id(r.palette));
}

}  // namespace palette_menu_commands_detail

legacy_palette* palette_number_window(int16_t number) {
  const score_card_object* section = get_palette_object_by_id(number);
  return section != nullptr ? get_palette_record(section->window_id)
                            : pmc::standalone_palette(number);
}

bool palette_shown_state(int16_t state) {
  if (state < kFirstPaletteState || state > kLastPaletteState) return false;
  if (pmc::simplified_interface()) return pmc::framework_palette_visible(state);
  const int16_t number = palette_number_for_state(state);
  if (number < 0) return false;
  const score_card_object* section = get_palette_object_by_id(number);
  if (section == nullptr) return legacy_palette_visible(pmc::standalone_palette(number));
  return !section->hidden && legacy_palette_visible(palette_number_window(number));
}

bool palette_menu_item_state(int16_t state, std::string* label) {
  if (state < kFirstPaletteState || state > kLastPaletteState) return false;
  if (!pmc::simplified_interface()) {
    const int16_t number = palette_number_for_state(state);
    if (number < 0 ||
        (get_palette_object_by_id(number) == nullptr && pmc::standalone_palette(number) == nullptr))
      return false;
  }
  const bool shown = palette_shown_state(state);
  const int16_t k = int16_t(state - kFirstPaletteState);
  TVXStringUTF8 text;
  if (label != nullptr &&
      localized_string(kPaletteLabelTable, int16_t(2 * k + (shown ? 2 : 1)), &text))
    *label = text.UTF8String();
  return shown;
}

void toggle_palette(int16_t number) {
  score_card_object* section = get_palette_object_by_id(number);
  legacy_palette* window = palette_number_window(number);
  if (section == nullptr && window != nullptr) {
    toggle_legacy_palette(window);
    update_palette_menu_check(window->id);
    return;
  }
  if (window == nullptr && palette_card_is_held(section)) {
    if (legacy_palette* drawer = show_held_card(section)) update_palette_menu_check(drawer->id);
    update_palette_menu_check(number);
    return;
  }
  if (section == nullptr || window == nullptr) return;
  const bool shown = !section->hidden && legacy_palette_visible(window);
  if (shown) {
    if (hide_card_in_shared_drawer(section)) return;
    toggle_legacy_palette(window);
    update_palette_menu_check(window->id);
    return;
  }
  reveal_card(window, section);
  // A window shown with its section hidden has only to show the section.
  if (!legacy_palette_visible(window)) toggle_legacy_palette(window);
  update_palette_menu_check(window->id);
  update_palette_menu_check(number);
}

void register_palette_menu_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::declare_named_entry_points(pmc::kEntryPoints);
  for (const PaletteMenuRow& r : pmc::kRows) {
    menus::CommandRecord record;
    record.key = r.key;
    record.handler = [r](const menus::CommandCall&) {
      // Without the simplified interface there are no framework palettes.
      if (r.framework >= 0 && pmc::simplified_interface())
        pmc::toggle_framework_palette(r.framework);
      toggle_palette(r.palette);
    };
    if (std::string_view(r.key) == pmc::kLayersKey) {
      record.enabler = [r](menus::CommandEnableRecord& e) {
        e.enable = pmc::palette_item_reaches_a_palette(r);
        if (pmc::simplified_interface())
          pmc::set_text(e, pmc::framework_palette_visible(pmc::kLayersFrameworkPalette)
                               ? L"Hide Layers"
                               : L"Show Layers");
        else
          pmc::set_check(e, palette_shown_state(150));
      };
    } else {
      // The item keeps its own text (the palette's name) and shows by its
      // check mark whether the palette is shown, as the bars' items do.
      record.enabler = [r](menus::CommandEnableRecord& e) {
        e.enable = pmc::palette_item_reaches_a_palette(r);
        pmc::set_check(e, palette_shown_state(r.state));
      };
    }
    menus::register_command_record(std::move(record));
  }
  for (const pmc::BarItem& b : pmc::kBarItems) {
    menus::register_command_record(
        {b.key, 0, [b](const menus::CommandCall&) { pmc::toggle_bar(b); },
         [b](menus::CommandEnableRecord& e) { pmc::set_check(e, pmc::bar_shown(b)); }});
  }
  for (const pmc::BarItem& b : pmc::kBarItems) {
    menus::set_condition_provider(b.state, [b] {
      return pmc::bar_shown(b) ? menus::kConditionHolds : menus::kConditionFails;
    });
    menus::set_label_provider(b.state, [b](int16_t value) {
      if (!pmc::bar_known(b)) return std::string();
      return pmc::general_label_text(value == menus::kConditionFails ? b.show : b.hide);
    });
  }
  for (const pmc::FrameworkLabel& f : pmc::kFrameworkLabels) {
    menus::set_condition_provider(f.state, [f] {
      return pmc::framework_palette_visible(f.palette) ? menus::kConditionHolds
                                                       : menus::kConditionFails;
    });
    menus::set_label_provider(f.state, [f](int16_t value) {
      return pmc::general_label_text(value == menus::kConditionFails ? f.show : f.hide);
    });
  }
  menus::set_condition_provider(pmc::kColourSetState, [] {
    const std::optional<bool> shown = pmc::colour_set_palette_shown();
    if (!shown) return menus::kConditionLeave;
    return *shown ? menus::kConditionHolds : menus::kConditionFails;
  });
  menus::set_label_provider(pmc::kColourSetState, [](int16_t) {
    const std::optional<bool> shown = pmc::colour_set_palette_shown();
    if (!shown) return std::string();
    return pmc::general_label_text(*shown ? L"Hide Color Set" : L"Show Color Set");
  });
  menus::register_command_record(
      {"MenuWindow|Hide_Palettes", 0, {}, [](menus::CommandEnableRecord& e) {
         pmc::set_text(e, pmc::palettes_hidden_now() ? L"Show Palettes" : L"Hide Palettes");
       }});
  menus::register_command_record(
      {"MenuWindow|ShowHide_Sketch_Pad", 0,
       [](const menus::CommandCall&) {
         pmc::toggle_framework_palette(pmc::kSketchPadFrameworkPalette);
       },
       [](menus::CommandEnableRecord& e) {
         pmc::set_text(e, pmc::framework_palette_visible(pmc::kSketchPadFrameworkPalette)
                              ? L"Hide Sketch Pad"
                              : L"Show Sketch Pad");
       }});
  // The custom palettes' own items (the toggle, the Organizer, Add Command)
  // are the palettes'.
  struct Named {
    const char* key;
    std::string_view entry;
  };
  static constexpr Named kNamed[] = {{"MenuWindow|Toggle_Brush_Drawer", pmc::kToggleBrushDrawer}};
  for (const Named& n : kNamed) {
    menus::register_command_record(
        {n.key,
         0,
         [entry = n.entry](const menus::CommandCall&) { menus::run_named_entry_point(entry); },
         {}});
  }
}

}  // namespace Quarn::Brushwerk::Shell
