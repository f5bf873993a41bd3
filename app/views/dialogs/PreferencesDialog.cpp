#include "app/views/dialogs/PreferencesDialog.h"

#include <cstring>

#include "app/databinding/DataSource.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CanvasMargin.h"
#include "app/document/undo/UndoStack.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/ShortcutDialog.h"
#include "app/services/Alerts.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "app/views/dialogs/PrefsGeneralPanel.h"
#include "app/views/dialogs/PrefsPanels.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"

namespace bw::views {

namespace preferences_dialog_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr uint32_t kDialogTemplateType = 0x444C4F47;  // 'DLOG'

struct DialogState {
  DialogOrigin position;
  bool position_known = false;
};
DialogState& dialog_state() {
  static DialogState s;
  return s;
}

int16_t primary_file() {
  const ServicesShellServices& shell = services_shell_services();
  return shell.primary_resource_file != nullptr ? shell.primary_resource_file() : int16_t(-1);
}

// The first resource of `type` in the file's own map; null when none.
TVXResource* first_of_type(int16_t file, uint32_t type) {
  TVXResourceMap* map = file >= 0 ? ResourceMapOf(file) : nullptr;
  TVXResource* found = nullptr;
  if (map == nullptr || map->GetByIndex(type, 1, &found, true) != kVXNoErr) return nullptr;
  return found;
}

// The pop-up's text for a panel.
std::string panel_name(int16_t panel) {
  static const char* const kFallback[kPanelCount] = {
      "General", "Brush Tracking",  "Customize Keys",  "Undo",
      "Shapes",  "Palettes and UI", "Memory & Scratch"};
  TVXStringUTF8 text;
  const std::string key = "Panel " + std::to_string(panel);
  if (lookup_string("Preferences Dialog", key.c_str(), &text)) return text.UTF8String();
  return kFallback[panel - 1];
}

// A panel that another area owns, through its named entry point.
int16_t run_entry_panel(const char* entry) {
  if (!menus::named_entry_point_bound(entry)) return kPanelCancel;
  const std::optional<int32_t> answer = menus::run_named_entry_point(entry, {kPanelEntryRun});
  if (!answer || *answer < 1 || *answer > kPanelCancel) return kPanelCancel;
  return int16_t(*answer);
}

void take_entry_copy(const char* entry) {
  if (menus::named_entry_point_bound(entry)) menus::run_named_entry_point(entry, {kPanelEntryTake});
}

void apply_entry_copy(const char* entry) {
  if (menus::named_entry_point_bound(entry))
    menus::run_named_entry_point(entry, {kPanelEntryApply});
}

int16_t run_shortcut_panel() {
  const int16_t file = primary_file();
  if (file < 0) return kPanelCancel;
  return menus::RunShortcutDialog(file);
}

// The copies the dialog works on.
struct Records {
  int16_t undo_levels = 0;
  GeneralPanelRecord general;
  MemoryPanelRecord memory;
  PalettesAndUISettings palettes;
};

void apply_all(const Records& r) {
  apply_undo_levels_setting(r.undo_levels);
  apply_entry_copy(kBrushTrackingPanelEntry);
  // The function-key texts are no panel's: no copy of them changes.
  apply_entry_copy(kShapesPanelEntry);
  apply_memory_panel_record(&r.memory);
  apply_general_panel_record(&r.general);
  write_palettes_ui_settings(&r.palettes);
  // The settings may change how the canvases are drawn: each is shown
  // afresh, with its margin at the paper colour.
  for (int32_t i = 0; i < bw::views::open_document_count(); ++i) {
    canvas* document = bw::views::document_at(i);
    clear_canvas_to_paper_color(document);
    inval_picture_view(document);
  }
}

}  // namespace preferences_dialog_detail

using namespace preferences_dialog_detail;

void read_palettes_ui_settings(PalettesAndUISettings* record) {
  if (record == nullptr) return;
  *record = PalettesAndUISettings{};
  TVXResource* stored = first_of_type(primary_file(), kPalettesUISettingsType);
  if (stored == nullptr) return;
  if (stored->Data() != nullptr && stored->Size() >= kPalettesUISettingsSize) {
    const auto* b = static_cast<const uint8_t*>(stored->Data());
    for (size_t i = 0; i < 4; ++i) record->switches[i] = int16_t(bw::platform::LoadBE16(b + 2 * i));
    record->choice = int16_t(bw::platform::LoadBE16(b + 8));
    record->background = bw::platform::LoadBE32(b + 12);
  }
  stored->Release();
}

bool write_palettes_ui_settings(const PalettesAndUISettings* record) {
  if (record == nullptr) return false;
  const int16_t file = primary_file();
  uint8_t bytes[kPalettesUISettingsSize] = {};
  for (size_t i = 0; i < 4; ++i)
    bw::platform::StoreBE16(bytes + 2 * i, uint16_t(record->switches[i]));
  bw::platform::StoreBE16(bytes + 8, uint16_t(record->choice));
  bw::platform::StoreBE32(bytes + 12, record->background);
  // The stored record keeps its id; it is written over, never removed first.
  int16_t id = -1;
  if (TVXResource* stored = first_of_type(file, kPalettesUISettingsType)) {
    id = stored->Id();
    stored->Release();
  }
  const bool written =
      write_resource_bytes(file, kPalettesUISettingsSize, bytes, kPalettesUISettingsType, &id,
                           kPalettesUISettingsName, true);
  if (!written) log_alert_text("Preferences: the palettes and interface settings were not stored");
  return written;
}

std::string read_string_preference(const char* key) {
  return Quarn::Brushwerk::DataBinding::GetStringPreference(key).UTF8String();
}

void write_string_preference(const char* key, const std::string& value) {
  TVXStringUTF8 text;
  text.SetUTF8(value.c_str());
  Quarn::Brushwerk::DataBinding::SetStringPreference(key, text);
}

DialogOrigin saved_dialog_position() {
  return dialog_state().position;
}

void remember_dialog_position(int16_t h, int16_t v) {
  dialog_state().position = DialogOrigin{h, v};
  dialog_state().position_known = true;
}

void remember_dialog_position(const bp::ModalDialog* dialog, int16_t resource_id) {
  if (dialog != nullptr) {
    remember_dialog_position(dialog->left, dialog->top);
    return;
  }
  // The template's window rectangle (top, left, bottom, right), big-endian.
  bp::Handle h = GetResource(kDialogTemplateType, resource_id);
  if (h == nullptr) return;
  if (bp::GetHandleSize(h) >= 8 && *h != nullptr) {
    const auto* b = reinterpret_cast<const uint8_t*>(*h);
    remember_dialog_position(int16_t(bw::platform::LoadBE16(b + 2)),
                             int16_t(bw::platform::LoadBE16(b)));
  }
  ReleaseResource(h);
}

void move_dialog_to_saved_position(bp::ModalDialog* dialog) {
  if (dialog == nullptr || !dialog_state().position_known) return;
  dialog->left = dialog_state().position.h;
  dialog->top = dialog_state().position.v;
  dialog->positioned = true;
}

void get_undo_levels_setting(int16_t* count) {
  if (count != nullptr) *count = undo_levels();
}

void apply_undo_levels_setting(int16_t count) {
  if (count < 1 || count > kMostUndoLevels) return;
  set_undo_levels(count);
}

bp::DialogChoice panel_choice(int16_t item, int16_t own) {
  bp::DialogChoice choice;
  choice.number = item;
  for (int16_t p = 1; p <= kPanelCount; ++p) choice.texts.push_back(panel_name(p));
  choice.chosen = own - 1;
  return choice;
}

int16_t picked_panel(bp::ModalDialog& dialog, int16_t item, int16_t own) {
  const bp::DialogChoice* choice = dialog.FindChoice(item);
  if (choice == nullptr || choice->chosen < 0 || choice->chosen >= kPanelCount) return 0;
  const int16_t panel = int16_t(choice->chosen + 1);
  return panel == own ? int16_t(0) : panel;
}

void reset_panel_choice(bp::ModalDialog& dialog, int16_t item, int16_t own) {
  if (bp::DialogChoice* choice = dialog.FindChoice(item)) choice->chosen = own - 1;
}

bp::ModalDialogResult run_panel_modal(bp::ModalDialog& dialog) {
  move_dialog_to_saved_position(&dialog);
  dialog.end_item = 0;
  menus::disable_menus(true);
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  menus::disable_menus(false);
  if (result != bp::ModalDialogResult::kUnavailable) remember_dialog_position(&dialog);
  return result;
}

int16_t run_preferences_dialog(int16_t panel) {
  if (feature_switch_on("Scriblo-UI")) {
    menus::run_named_entry_point(kFrameworkPreferencesEntry, {panel});
    return kPanelCancel;
  }
  Records records;
  get_undo_levels_setting(&records.undo_levels);
  take_entry_copy(kBrushTrackingPanelEntry);
  load_general_panel_record(&records.general);
  load_memory_panel_record(&records.memory);
  take_entry_copy(kShapesPanelEntry);
  read_palettes_ui_settings(&records.palettes);
  remember_dialog_position(nullptr, kGeneralPanelDialog);

  int16_t current = panel;
  bool general_shown = false;
  for (;;) {
    int16_t result = kPanelCancel;
    switch (current) {
      case kPanelGeneral:
        general_shown = true;
        result = run_general_preferences_panel(&records.general);
        break;
      case kPanelBrushTracking:
        result = run_entry_panel(kBrushTrackingPanelEntry);
        break;
      case kPanelShortcuts:
        result = run_shortcut_panel();
        break;
      case kPanelUndo:
        result = run_undo_preferences_panel(&records.undo_levels);
        break;
      case kPanelShapes:
        result = run_entry_panel(kShapesPanelEntry);
        break;
      case kPanelPalettesUI:
        result = run_palettes_ui_preferences_panel(&records.palettes);
        break;
      case kPanelMemory:
        result = run_memory_preferences_panel(&records.memory);
        break;
      default:
        break;
    }
    if (result == kPanelOK) {
      apply_all(records);
      return kPanelOK;
    }
    if (result < 1 || result > kPanelCount) {
      // A kind chosen on an earlier visit of the general panel goes too:
      // the cursors follow the stored settings again.
      if (general_shown) apply_current_cursor_type();
      return kPanelCancel;
    }
    current = result;
  }
}

void register_preferences_dialog() {
  menus::declare_named_entry_points(
      {kBrushTrackingPanelEntry, kShapesPanelEntry, kFrameworkPreferencesEntry});
  menus::register_named_entry_point(
      "run_preferences_dialog", [](const menus::EntryArguments& arguments) {
        return int32_t(run_preferences_dialog(int16_t(arguments.number(0))));
      });
}

void reset_preferences_dialog_for_tests() {
  dialog_state() = DialogState{};
  set_scratch_volumes_for_tests(nullptr);
}

}  // namespace bw::views
