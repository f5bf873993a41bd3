#include "app/colour/ColourPaletteMenuCommands.h"

#include <string>
#include <utility>

#include "app/brushes/BrushControlMembers.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"

namespace colour_palette_menu_commands_detail {

namespace menus = Quarn::Brushwerk::Menus;
using menus::CommandCall;
using menus::CommandEnableRecord;

constexpr int16_t kConditionColourSetBlocked = 68;
constexpr int16_t kConditionCloneColour = 105;
constexpr uint8_t kPaletteSizeBits = 0x60;
constexpr uint8_t kSmallPaletteSize = 0x20;

constexpr const char* kToggleSquare = "toggle_hsv_rgb_square";
constexpr const char* kSquareMode = "color_square_mode";
constexpr const char* kSwatchSize = "set_color_set_swatch_size";
constexpr const char* kSwatchSizeDialog = "run_swatch_size_dialog";
constexpr const char* kSortEntries = "sort_color_set_entries";
constexpr const char* kInfoValueMode = "set_info_value_mode";
constexpr const char* kInfoPreviewMode = "set_info_preview_mode";

struct ColourMenuState {
  int16_t wheel_mode = kColourWheelShowsBoth;
  bool tooltips = true;
  int16_t sort_order = 0;
};

ColourMenuState& colour_menu_state() {
  static ColourMenuState s;
  return s;
}

struct SwatchSize {
  const char* key;
  int32_t command;
  int16_t width;
  int16_t height;
};
constexpr SwatchSize kSwatchSizes[] = {
    {"MenuColorSize|8_x_8_Pixels", 3, 8, 8},
    {"MenuColorSize|8_x_16_Pixels", 4, 8, 16},
    {"MenuColorSize|16_x_16_Pixels", 0, 16, 16},
    {"MenuColorSize|24_x_24_Pixels", 1, 24, 24},
};

struct SortItem {
  const char* key;
  int32_t command;
  int16_t order;
};
constexpr SortItem kSortItems[] = {
    {"MenuColorSort|Saved", 357, 0},
    {"MenuColorSort|HLS", 355, 1},
    {"MenuColorSort|LHS", 356, 2},
    {"MenuColorSort|SHL", 358, 3},
};

struct InfoItem {
  const char* key;
  int32_t command;
  const char* entry;
  int16_t mode;
  int16_t condition;
};
constexpr InfoItem kInfoItems[] = {
    {"MenuInfoRGB|Actual_Values", 670, kInfoValueMode, 0, 121},
    {"MenuInfoRGB|Percentage", 671, kInfoValueMode, 1, 122},
    {"MenuInfoRGB|Hexadecimal", 672, kInfoValueMode, 2, 123},
    {"MenuInfoPal|Canvas_Preview", 699, kInfoPreviewMode, 0, 124},
    {"MenuInfoPal|Page_Layout_Preview", 700, kInfoPreviewMode, 1, 125},
};

bw::platform::MenuRef menu_of(const CommandEnableRecord& record) {
  if (record.menu_id == 0 || record.item == 0) return nullptr;
  return bw::platform::GetMenuHandle(record.menu_id);
}

void check(const CommandEnableRecord& record, bool on) {
  if (bw::platform::MenuRef menu = menu_of(record))
    bw::platform::CheckMenuItem(menu, uint16_t(record.item), on);
}

// A check mark from a condition; a 2 leaves the mark as it is.
void check_from_condition(const CommandEnableRecord& record, int16_t condition) {
  const int16_t answer = menus::IsCommandAvailable(condition);
  if (answer != menus::kConditionLeave) check(record, answer == menus::kConditionHolds);
}

void set_text(const CommandEnableRecord& record, const wchar_t* section, const wchar_t* key) {
  menus::set_record_item_text(record, GetStringTables().Lookup(section, key));
}

uint8_t palette_size_bits() {
  return uint8_t(general_preferences().u8(gp::kOptions) & kPaletteSizeBits);
}

}  // namespace colour_palette_menu_commands_detail

using namespace colour_palette_menu_commands_detail;

int16_t color_wheel_mode() {
  return colour_menu_state().wheel_mode;
}

void set_color_wheel_mode(int16_t mode) {
  colour_menu_state().wheel_mode = mode;
}

bool color_wheel_tooltips() {
  return colour_menu_state().tooltips;
}

int16_t color_set_sort_order() {
  return colour_menu_state().sort_order;
}

void sort_color_set(int16_t order) {
  if (menus::IsCommandAvailable(kConditionColourSetBlocked) == menus::kConditionHolds) {
    set_data_source_value(kSourceColourSetSortType, colour_menu_state().sort_order, true);
    show_alert(kColourSetLockedAlert);
    return;
  }
  colour_menu_state().sort_order = order;
  set_data_source_value(kSourceColourSetSortType, order, true);
  menus::run_named_entry_point(kSortEntries, {order});
}

// The wheel and info items take their texts from section "Color Wheel" and
// consult only the valid flag, never the modal lock.
void EnableColourWheelItem(CommandEnableRecord& record) {
  if (record.valid == 0) return;
  switch (colour_menu_state().wheel_mode) {
    case kColourWheelInfoHidden:
      record.enable = false;
      set_text(record, L"Color Wheel", L"Hide Wheel");
      return;
    case kColourWheelHidden:
      set_text(record, L"Color Wheel", L"Show Wheel");
      return;
    default:
      set_text(record, L"Color Wheel", L"Hide Wheel");
      return;
  }
}

void EnableColourInfoItem(CommandEnableRecord& record) {
  if (record.valid == 0) return;
  switch (colour_menu_state().wheel_mode) {
    case kColourWheelInfoHidden:
      set_text(record, L"Color Wheel", L"Show Info");
      return;
    case kColourWheelHidden:
      record.enable = false;
      set_text(record, L"Color Wheel", L"Hide Info");
      return;
    default:
      set_text(record, L"Color Wheel", L"Hide Info");
      return;
  }
}

void register_colour_palette_menu_commands() {
  menus::declare_named_entry_points({kToggleSquare, kSquareMode, kSwatchSize, kSwatchSizeDialog,
                                     kSortEntries, kInfoValueMode, kInfoPreviewMode});
  menus::register_command(
      "MenuColorsPal|Use_Clone_Color", 596,
      [](const CommandCall& call) {
        if (call.valid != 0) toggle_use_clone_color();
      },
      [](CommandEnableRecord& record) {
        if (record.valid != 0) check_from_condition(record, kConditionCloneColour);
      });
  // The handlers are the palettes' section swap; a null handler keeps it.
  menus::register_command("MenuColorsPal|Standard_Colors", 511, {},
                          [](CommandEnableRecord& record) {
                            if (record.valid != 0) check(record, palette_size_bits() == 0);
                          });
  menus::register_command("MenuColorsPal|Small_Colors", 72, {}, [](CommandEnableRecord& record) {
    if (record.valid != 0) check(record, palette_size_bits() == kSmallPaletteSize);
  });
  menus::register_command(
      "MenuColorsPal|Display_as_HSV", 558,
      [](const CommandCall& call) { menus::run_named_entry_point(kToggleSquare, {call.value}); },
      [](CommandEnableRecord& record) {
        if (record.valid == 0 || !menus::named_entry_point_bound(kSquareMode)) return;
        const int32_t mode = menus::ask_named_entry_point(kSquareMode, {}, 0);
        set_text(record, L"General",
                 mode == 1 || mode == 2 ? L"Display as HSV" : L"Display as RGB");
      });
  menus::register_command(
      "MenuColorsPal|Show_Hide_Color_Wheel", 829,
      [](const CommandCall&) {
        set_color_wheel_mode(colour_menu_state().wheel_mode == kColourWheelShowsBoth
                                 ? kColourWheelHidden
                                 : kColourWheelShowsBoth);
      },
      &EnableColourWheelItem);
  menus::register_command(
      "MenuColorsPal|Show_Hide_Color_Info", 830,
      [](const CommandCall&) {
        set_color_wheel_mode(colour_menu_state().wheel_mode == kColourWheelShowsBoth
                                 ? kColourWheelInfoHidden
                                 : kColourWheelShowsBoth);
      },
      &EnableColourInfoItem);
  menus::register_command(
      "MenuColorsPal|Show_Hide_Color_TTip", 831,
      [](const CommandCall&) { colour_menu_state().tooltips = !colour_menu_state().tooltips; },
      [](CommandEnableRecord& record) {
        if (record.valid != 0)
          set_text(record, L"Color Wheel",
                   colour_menu_state().tooltips ? L"Hide Tooltip" : L"Show Tooltip");
      });
  for (const SwatchSize& s : kSwatchSizes)
    menus::register_command(s.key, s.command, [s](const CommandCall&) {
      menus::run_named_entry_point(kSwatchSize, {s.width, s.height});
    });
  menus::register_command("MenuColorSize|Customize", 88, [](const CommandCall&) {
    menus::run_named_entry_point(kSwatchSizeDialog);
  });
  for (const SortItem& s : kSortItems)
    menus::register_command(s.key, s.command,
                            [order = s.order](const CommandCall&) { sort_color_set(order); });
  for (const InfoItem& i : kInfoItems)
    menus::register_command(
        i.key, i.command,
        [i](const CommandCall&) { menus::run_named_entry_point(i.entry, {i.mode}); },
        [condition = i.condition](CommandEnableRecord& record) {
          if (record.valid != 0) check_from_condition(record, condition);
        });
}

void reset_colour_palette_menu_commands_for_tests() {
  colour_menu_state() = ColourMenuState{};
}
