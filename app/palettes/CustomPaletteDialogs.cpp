#include "app/palettes/CustomPaletteDialogs.h"

#include <algorithm>

#include "app/fileio/FileDialogRequests.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/palettes/PaletteObject.h"
#include "app/services/Alerts.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"

namespace menus = Quarn::Brushwerk::Menus;
namespace pf = bw::platform;

namespace custom_palette_dialogs_detail {

constexpr uint32_t kPaletteFileType = 0x50414C46;  // 'PALF'

// The outcome of a file dialog as the callers want it: a path, or false
// (cancelled, or no dialog in this process, which is said once here).
bool chosen_path(bw::platform::FileDialogOutcome outcome, const std::string& path,
                 std::string* out) {
  if (outcome == bw::platform::FileDialogOutcome::kUnavailable)
    ::log_alert_text("palette file dialogs not available");
  if (outcome != bw::platform::FileDialogOutcome::kChosen || path.empty()) return false;
  *out = path;
  return true;
}

// The name of a palette, edited in a one-field dialog; false when
// cancelled or when no dialog can be shown.
bool ask_palette_name(std::string* name) {
  pf::ModalDialog dialog;
  dialog.title = "Palette Name";
  pf::DialogItem field;
  field.number = 3;
  field.kind = pf::DialogItemKind::kEditText;
  field.text = *name;
  field.select_text = true;
  dialog.items.push_back(field);
  const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
  if (result == pf::ModalDialogResult::kUnavailable)
    ::log_alert_text("palette name dialog not available");
  if (result != pf::ModalDialogResult::kConfirmed) return false;
  *name = dialog.Find(3)->text;
  return true;
}

}  // namespace custom_palette_dialogs_detail

namespace custom_palette_dialogs_detail {
namespace {

constexpr int16_t kApplicationMenuId = 1;
constexpr int16_t kFirstLegacyPaletteMenu = 60;
// The builder's menus start here; below it the legacy palettes' own.
constexpr int16_t kFirstBuiltMenu = 100;
constexpr char kNewPaletteText[] = "New Palette";
// The pop-up's value of the first custom palette.
constexpr int32_t kFirstPaletteValue = 3;

struct AddCommandState {
  pf::ModalDialog* dialog = nullptr;
  int32_t picked = 0;
  // Every menu the dialog disabled as a whole, to enable again however it
  // ends, and the items it disabled.
  std::vector<pf::MenuRef> disabled_menus;
  std::vector<std::pair<pf::MenuRef, uint16_t>> disabled_items;
};

struct State {
  AddCommandState add;
  palette_list* list = nullptr;
};

State& state() {
  static State s;
  return s;
}

int16_t application_menu_id() {
  const menus::MenuEntry* app = menus::find_menu_for_key(menus::kApplicationMenuKey);
  return app != nullptr && app->id != 0 ? app->id : kApplicationMenuId;
}

pf::MenuRef application_menu() {
  const menus::MenuEntry* app = menus::find_menu_for_key(menus::kApplicationMenuKey);
  return app != nullptr && app->menu != nullptr ? app->menu : pf::GetMenuHandle(kApplicationMenuId);
}

std::string item_text(int32_t picked) {
  pf::MenuRef menu = pf::GetMenuHandle(int16_t(uint32_t(picked) >> 16));
  return menu != nullptr ? pf::GetMenuItemText(menu, uint16_t(picked & 0xFFFF)) : std::string();
}

void show_pick(pf::ModalDialog& dialog, int32_t picked) {
  if (pf::DialogItem* ok = dialog.Find(kAddCommandOk)) ok->enabled = picked != 0;
  if (pf::DialogItem* text = dialog.Find(kAddCommandPicked)) text->text = item_text(picked);
}

// The capture of the menus while the dialog is up.
void capture_pick(int16_t menu_id, int16_t item) {
  AddCommandState& add = state().add;
  add.picked =
      menu_id == kNoPickMenu ? 0 : int32_t(uint32_t(uint16_t(menu_id)) << 16 | uint16_t(item));
  if (add.dialog != nullptr) show_pick(*add.dialog, add.picked);
}

// The dialog's runner takes only clicks on the dialog, so the picks are
// made here: a press in the menu bar tracks the menus and whatever they
// answer becomes the pick (nothing chosen clears it); a click in another
// window goes to the application's routing, where a palette control that
// stands for a command reports it through the capture. Either way item 5
// counts as hit, so OK and the pick's text follow.
bool filter_pick_event(void*, pf::ModalDialog&, const pf::EventRecord& event, int16_t* item) {
  if (event.what != pf::kMouseDownEvent) return false;
  pf::WindowRef window = nullptr;
  const pf::WindowPart part = pf::FindWindow(event.h, event.v, &window);
  if (part == pf::kInMenuBar) {
    const int32_t choice = pf::MenuSelect(event.h, event.v);
    capture_pick(int16_t(uint32_t(choice) >> 16), int16_t(choice & 0xFFFF));
    pf::HiliteMenu(0);
    *item = kAddCommandPicked;
    return true;
  }
  pf::WindowRef dialog_window = pf::FrontWindow();
  if (part != pf::kInContent || window == nullptr || window == dialog_window) return false;
  pf::RouteModalOtherEvent(event, dialog_window);
  *item = kAddCommandPicked;
  return true;
}

void disable_whole(pf::MenuRef menu) {
  if (menu == nullptr || !pf::IsMenuItemEnabled(menu, 0)) return;
  pf::DisableMenuItem(menu, 0);
  state().add.disabled_menus.push_back(menu);
}

void prepare_menus_for_picking() {
  AddCommandState& add = state().add;
  for (pf::MenuRef menu : pf::MenuBarMenus()) pf::EnableMenuItem(menu, 0);
  if (pf::MenuRef app = application_menu()) {
    pf::EnableMenuItem(app, 0);
    if (pf::IsMenuItemEnabled(app, 1)) {
      pf::DisableMenuItem(app, 1);
      add.disabled_items.emplace_back(app, 1);
    }
    pf::EnableMenuItem(app, 3);
  }
  disable_whole(pf::HelpMenu());
  menus::set_menu_item_enabled_by_text("Toggle Custom Palette", false);
  menus::set_menu_item_enabled_by_text("Clean Up Palettes", false);
  if (const menus::MenuEntry* clone = menus::find_menu_for_key("MenuFile|Clone_Source"))
    disable_whole(clone->menu);
  for (int16_t id = kFirstLegacyPaletteMenu; id < kFirstBuiltMenu; ++id)
    disable_whole(pf::GetMenuHandle(id));
}

void restore_menus() {
  AddCommandState& add = state().add;
  for (pf::MenuRef menu : add.disabled_menus) pf::EnableMenuItem(menu, 0);
  for (const auto& [menu, item] : add.disabled_items) pf::EnableMenuItem(menu, item);
  add.disabled_menus.clear();
  add.disabled_items.clear();
  menus::set_menu_item_enabled_by_text("Toggle Custom Palette", true);
  menus::set_menu_item_enabled_by_text("Clean Up Palettes", true);
}

void update_organizer_buttons(pf::ModalDialog& dialog, const palette_list& list) {
  const int32_t selected = GetSelectedPalettes(list, nullptr, 0);
  if (pf::DialogItem* rename = dialog.Find(kOrganizerRename)) rename->enabled = selected == 1;
  for (int16_t item : {kOrganizerDelete, kOrganizerExport})
    if (pf::DialogItem* button = dialog.Find(item)) button->enabled = selected >= 1;
}

void fill_palette_list(palette_list& list) {
  LNew(list);
  int32_t row = 0;
  for (const score_card_object* p : custom_palettes()) LSetCell(list, row++, p->title);
}

void organizer_hit(void* data, pf::ModalDialog& dialog, int16_t item) {
  auto& list = *static_cast<palette_list*>(data);
  std::vector<score_card_object*> chosen;
  switch (item) {
    case kOrganizerRename: {
      if (GetSelectedPalettes(list, &chosen, 1) != 1) break;
      std::string name = chosen[0]->title;
      if (!ask_palette_name(&name) || name.empty()) break;
      chosen[0]->title = name.substr(0, kCustomNameMost);
      const size_t n = std::min<size_t>(chosen[0]->title.size(), sizeof chosen[0]->name - 1);
      chosen[0]->name[0] = uint8_t(n);
      std::copy_n(chosen[0]->title.begin(), n, chosen[0]->name + 1);
      if (legacy_palette* record = chosen[0]->palette();
          record != nullptr && record->window != nullptr)
        record->window->title = chosen[0]->title;
      chosen[0]->redraw(false);
      fill_palette_list(list);
      RebuildCustomPaletteMenu();
      break;
    }
    case kOrganizerDelete:
      if (GetSelectedPalettes(list, &chosen, kOrganizerMostSelected) == 0) break;
      DeletePalettes(chosen);
      fill_palette_list(list);
      RebuildCustomPaletteMenu();
      break;
    case kOrganizerImport: {
      std::string path;
      if (!ChoosePaletteImportFile(&path)) break;
      LoadCustomPalettes(path);
      fill_palette_list(list);
      RebuildCustomPaletteMenu();
      break;
    }
    case kOrganizerExport: {
      std::string path;
      if (GetSelectedPalettes(list, &chosen, kOrganizerMostSelected) == 0) break;
      if (ChoosePaletteExportFile(&path)) ExportPalettes(path, chosen);
      break;
    }
    default:
      break;
  }
  if (pf::DialogChoice* shown = dialog.FindChoice(kOrganizerList)) shown->texts = list.cells;
  update_organizer_buttons(dialog, list);
}

}  // namespace
}  // namespace custom_palette_dialogs_detail

// ---- The list --------------------------------------------------------------

namespace custom_palette_dialogs_detail {
namespace {
int32_t& last_clicked_row() {
  static int32_t row = -1;
  return row;
}
}  // namespace
}  // namespace custom_palette_dialogs_detail

void LNew(palette_list& list) {
  list.cells.clear();
  list.selected.clear();
  custom_palette_dialogs_detail::last_clicked_row() = -1;
}

void LSetCell(palette_list& list, int32_t row, const std::string& text) {
  if (row < 0) return;
  if (size_t(row) >= list.cells.size()) {
    list.cells.resize(size_t(row) + 1);
    list.selected.resize(size_t(row) + 1, false);
  }
  list.cells[size_t(row)] = text;
}

void LClick(palette_list& list, int32_t row, uint16_t modifiers) {
  int32_t& last = custom_palette_dialogs_detail::last_clicked_row();
  if (row < 0 || size_t(row) >= list.cells.size()) {
    if ((modifiers & (kListShiftKey | kListCommandKey)) == 0)
      std::fill(list.selected.begin(), list.selected.end(), false);
    return;
  }
  if ((modifiers & kListCommandKey) != 0) {
    list.selected[size_t(row)] = !list.selected[size_t(row)];
  } else if ((modifiers & kListShiftKey) != 0 && last >= 0) {
    const auto [from, to] = std::minmax(last, row);
    for (int32_t r = from; r <= to && size_t(r) < list.selected.size(); ++r)
      list.selected[size_t(r)] = true;
  } else {
    std::fill(list.selected.begin(), list.selected.end(), false);
    list.selected[size_t(row)] = true;
  }
  last = row;
}

int32_t GetSelectedPalettes(const palette_list& list, std::vector<score_card_object*>* out,
                            size_t capacity) {
  if (out == nullptr) capacity = 0;
  int32_t count = 0;
  size_t row = 0;
  for (score_card_object* p : custom_palettes()) {
    if (row < list.selected.size() && list.selected[row]) {
      ++count;
      if (out != nullptr && out->size() < capacity) out->push_back(p);
    }
    ++row;
  }
  return count;
}

// ---- Add Command -----------------------------------------------------------

int32_t add_command_picked_item() {
  return custom_palette_dialogs_detail::state().add.picked;
}

bool RunAddCommandDialog(int32_t preselect) {
  using namespace custom_palette_dialogs_detail;
  if (preselect != 0) {
    const auto menu_id = int16_t(uint32_t(preselect) >> 16);
    // Their commands cannot be put on palettes.
    if (menu_id == application_menu_id() || menu_id == pf::kHelpMenuId) return false;
  }
  menus::MenuFlags& flags = menus::menu_flags();
  flags.command_pick_mode = true;
  const menus::CommandCapture previous_capture = menus::command_capture();
  menus::set_command_capture(&capture_pick);
  AddCommandState& add = state().add;
  add.picked = preselect;

  pf::ModalDialog dialog;
  dialog.resource_id = kAddCommandDialog;
  dialog.items.push_back({kAddCommandOk, pf::DialogItemKind::kStaticText, {}});
  dialog.items.push_back({kAddCommandCancel, pf::DialogItemKind::kStaticText, {}});
  dialog.items.push_back({kAddCommandPicked, pf::DialogItemKind::kStaticText, {}});
  pf::DialogChoice target{kAddCommandTarget, {kNewPaletteText}, {}, 0};
  const std::vector<score_card_object*> palettes = custom_palettes();
  if (!palettes.empty()) {
    target.texts.emplace_back("-");
    for (const score_card_object* p : palettes) target.texts.push_back(p->title);
    target.enabled.assign(target.texts.size(), true);
    target.enabled[1] = false;
  }
  dialog.choices.push_back(target);
  show_pick(dialog, add.picked);
  add.dialog = &dialog;
  dialog.item_hit = [](void*, pf::ModalDialog& d, int16_t) { show_pick(d, state().add.picked); };
  dialog.filter = &filter_pick_event;

  prepare_menus_for_picking();
  const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
  restore_menus();
  add.dialog = nullptr;
  menus::set_command_capture(previous_capture);
  flags.command_pick_mode = false;
  const int32_t picked = add.picked;
  add.picked = 0;
  if (result != pf::ModalDialogResult::kConfirmed || picked == 0) {
    menus::update_all_command_states();
    return false;
  }
  menus::update_menus();
  const pf::DialogChoice* chosen = dialog.FindChoice(kAddCommandTarget);
  const int32_t value = chosen != nullptr ? chosen->chosen + 1 : 1;
  score_card_object* palette = nullptr;
  if (value != 1) {
    const int32_t position = value - kFirstPaletteValue;
    if (position < 0 || size_t(position) >= palettes.size()) return false;
    palette = palettes[size_t(position)];
  }
  return AddMenuCommandToPalette(picked, palette) != nullptr;
}

// ---- Organizer ---------------------------------------------------------------

palette_list* organizer_list() {
  return custom_palette_dialogs_detail::state().list;
}

void RunPaletteOrganizer() {
  using namespace custom_palette_dialogs_detail;
  palette_list list;
  fill_palette_list(list);
  pf::ModalDialog dialog;
  dialog.resource_id = kPaletteOrganizerDialog;
  dialog.items.push_back({kOrganizerDone, pf::DialogItemKind::kStaticText, {}});
  for (int16_t item : {kOrganizerRename, kOrganizerDelete, kOrganizerImport, kOrganizerExport})
    dialog.items.push_back({item, pf::DialogItemKind::kStaticText, {}});
  dialog.choices.push_back({kOrganizerList, list.cells, {}, -1});
  update_organizer_buttons(dialog, list);
  dialog.item_hit = &organizer_hit;
  dialog.item_hit_data = &list;
  state().list = &list;
  menus::disable_menus(true);
  pf::RunModalDialog(dialog);
  menus::disable_menus(false);
  state().list = nullptr;
}

bool ChoosePaletteImportFile(std::string* path) {
  if (path == nullptr) return false;
  bw::fileio::OpenDialogSetup setup;
  setup.title = "Import Custom Palettes";
  setup.types = {custom_palette_dialogs_detail::kPaletteFileType};
  std::vector<std::string> paths;
  const auto outcome = bw::fileio::run_open_dialog(setup, &paths);
  return custom_palette_dialogs_detail::chosen_path(outcome, paths.empty() ? "" : paths.front(),
                                                    path);
}

bool ChoosePaletteExportFile(std::string* path) {
  if (path == nullptr) return false;
  bw::fileio::SaveDialogSetup setup;
  setup.title = "Export Custom Palettes";
  setup.name = "Custom Palettes.pal";
  setup.types = {custom_palette_dialogs_detail::kPaletteFileType};
  setup.file_type = custom_palette_dialogs_detail::kPaletteFileType;
  bw::fileio::SaveDialogAnswer answer;
  const auto outcome = bw::fileio::run_save_dialog(setup, &answer);
  return custom_palette_dialogs_detail::chosen_path(outcome, answer.path, path);
}

// ---- Commands ----------------------------------------------------------------

namespace custom_palette_dialogs_detail {
// "Use Command": a palette button runs the command it carries.
void register_use_command_case() {
  menus::register_palette_control_case("Use Command", [](const menus::PaletteControlValue& value) {
    auto* object = dynamic_cast<palette_obj_base*>(value.control);
    if (object != nullptr && object->attached_command != nullptr)
      object->attached_command->Execute();
  });
}
}  // namespace custom_palette_dialogs_detail

void register_custom_palette_commands() {
  custom_palette_dialogs_detail::register_use_command_case();
  menus::register_command_record({"MenuWindow|Add_Command",
                                  517,
                                  [](const menus::CommandCall&) { RunAddCommandDialog(0); },
                                  {}});
  menus::register_command_record(
      {"MenuWindow|Organizer", 86, [](const menus::CommandCall&) { RunPaletteOrganizer(); }, {}});
  menus::register_command_record({"MenuWindow|ToggleCustomPalette",
                                  535,
                                  [](const menus::CommandCall& call) {
                                    toggle_custom_palette(custom_palette_for_menu_item(
                                        uint16_t(call.menu_selection & 0xFFFF)));
                                  },
                                  {}});
}

void reset_custom_palette_dialogs_for_tests() {
  custom_palette_dialogs_detail::state() = {};
  custom_palette_dialogs_detail::last_clicked_row() = -1;
}
