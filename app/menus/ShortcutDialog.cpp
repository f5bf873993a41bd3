#include "app/menus/ShortcutDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/menus/CommandConditions.h"
#include "app/menus/MenuModel.h"
#include "app/menus/ShortcutEditor.h"
#include "app/menus/ShortcutSets.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"

namespace Quarn::Brushwerk::Menus {

namespace shortcut_dialog_detail {

namespace pf = bw::platform;

constexpr int16_t kDialogId = 228;
constexpr int16_t kBarPopup = 11;
constexpr int16_t kSetPopup = 14;
constexpr int16_t kRowList = 3;
constexpr int16_t kImportSet = 15;
constexpr int16_t kSaveAsSet = 16;
constexpr int16_t kExportSet = 17;
constexpr int16_t kExportHtml = 18;
constexpr int16_t kDeleteSet = 19;
constexpr int16_t kEditorTable = 298;
constexpr uint32_t kHtmlFileType = 0x48544D4C;  // 'HTML'
// The command list (item 3): rows of a fixed height, the bar's rows in id
// order (a submenu's rows follow its own, indented by level); a strip at
// the right end pages the list up (upper half) or down (lower half).
constexpr int32_t kRowHeight = 18;
constexpr int32_t kVisibleRows = 16;
constexpr int32_t kListWidth = 520;
constexpr int32_t kPageStrip = 16;
constexpr int32_t kIndent = 12;
constexpr int32_t kShortcutColumn = 150;

void show_state(const ShortcutEditor& e, pf::ModalDialog& d);

// One run of the dialog: the model and what the list shows.
struct Run {
  ShortcutEditor* editor = nullptr;
  int16_t bar = 0;        // the bar the list was last drawn for
  uint32_t top = 0;       // index of the first row shown
  uint32_t selected = 0;  // row id (0: none)
};

std::vector<uint32_t> row_ids(const ShortcutEditor& e) {
  std::vector<uint32_t> ids;
  for (const auto& [id, row] : e.Rows(e.BarShown())) ids.push_back(id);
  return ids;
}

// A bar switched under the list (the pop-up, or Assign and Show revealing
// the command that lost its key) starts it afresh, at that command's row
// when one was revealed.
void follow_bar(Run& run, uint32_t reveal) {
  const ShortcutEditor& e = *run.editor;
  if (run.bar == e.BarShown()) return;
  run.bar = e.BarShown();
  run.top = 0;
  run.selected = 0;
  const std::vector<uint32_t> ids = row_ids(e);
  const auto at = std::find(ids.begin(), ids.end(), reveal);
  if (reveal != 0 && at != ids.end()) run.top = uint32_t(at - ids.begin());
}

void draw_rows(void* data, pf::ModalDialog&, int16_t, pf::DialogCanvas& canvas) {
  const Run& run = *static_cast<const Run*>(data);
  const ShortcutEditor& e = *run.editor;
  const pf::RegionRect& r = canvas.bounds;
  pf::FillDialogRect(canvas, r, 0xFFFFFF);
  pf::FrameDialogRect(canvas, r, 0x8C8C8C);
  pf::FillDialogRect(canvas, {r.right - kPageStrip, r.top + 1, r.right - 1, r.bottom - 1},
                     0xE0E0E0);
  const std::vector<uint32_t> ids = row_ids(e);
  const RowTable& rows = e.Rows(e.BarShown());
  for (int32_t i = 0; i < kVisibleRows && run.top + uint32_t(i) < ids.size(); ++i) {
    const uint32_t id = ids[run.top + uint32_t(i)];
    const BrowserRow& row = rows.at(id);
    const int32_t top = r.top + 1 + i * kRowHeight;
    if (id == run.selected)
      pf::FillDialogRect(canvas, {r.left + 1, top, r.right - kPageStrip, top + kRowHeight},
                         0xB4D5FE);
    std::wstring text;
    get_menu_text(row.key, text);
    const uint32_t ink = row.read_only ? 0x9A9A9A : 0x000000;
    pf::DrawDialogText(canvas, WStringToUTF8(text), r.left + 4 + row.level * kIndent, top + 1, ink);
    pf::DrawDialogText(canvas, WStringToUTF8(e.ShortcutColumn(e.BarShown(), id)),
                       r.right - kPageStrip - kShortcutColumn, top + 1, ink);
  }
}

// A click on the list: the page strip scrolls, a row is selected (which
// starts capturing its key, when it takes one).
void click_rows(Run& run, const pf::ModalDialog& d) {
  ShortcutEditor& e = *run.editor;
  const pf::DialogItem* list = d.Find(kRowList);
  const pf::RegionRect& r = list->bounds;
  const std::vector<uint32_t> ids = row_ids(e);
  if (d.click_h >= r.right - kPageStrip) {
    const uint32_t page = kVisibleRows - 1;
    if (d.click_v < (r.top + r.bottom) / 2)
      run.top = run.top > page ? run.top - page : 0;
    else if (run.top + page < ids.size())
      run.top += page;
    return;
  }
  const int32_t index = (d.click_v - r.top - 1) / kRowHeight;
  if (index < 0 || index >= kVisibleRows || run.top + uint32_t(index) >= ids.size()) return;
  run.selected = ids[run.top + uint32_t(index)];
  e.SelectRow(run.selected);
}

// Keys: clicks, idle events, Return, Enter and Escape are the runner's (OK and Cancel); an
// auto-repeat is passed over; a key-down while a row captures is its new
// shortcut.
bool filter_keys(void* data, pf::ModalDialog& d, const pf::EventRecord& event, int16_t*) {
  if (event.what == pf::kMouseDownEvent || event.what == pf::kNullEvent) return false;
  const auto c = uint8_t(event.message & 0xFF);
  if (event.what == pf::kKeyDownEvent && (c == 13 || c == 3 || c == 27)) return false;
  if (event.what != pf::kKeyDownEvent) return true;
  Run& run = *static_cast<Run*>(data);
  if (run.editor->Capturing() &&
      run.editor->CaptureKey(uint8_t((event.message >> 8) & 0xFF), event.modifiers))
    show_state(*run.editor, d);
  return true;
}

std::string table_text(int16_t entry) {
  TVXStringUTF8 text;
  return localized_string(kEditorTable, entry, &text) ? std::string(text.UTF8CString())
                                                      : std::string();
}

// The path the user chose in a file dialog; empty when cancelled.
std::string ask_file(pf::FileDialogKind kind, int16_t title, int16_t name, uint32_t type) {
  pf::FileDialogRequest request;
  request.kind = kind;
  request.title = table_text(title);
  if (kind == pf::FileDialogKind::kSave) request.name = table_text(name);
  request.types = {type};
  request.selected_type = type;
  pf::FileDialogReply reply;
  if (pf::RunFileDialog(request, &reply) != pf::FileDialogOutcome::kChosen || reply.paths.empty())
    return {};
  return reply.paths.front();
}

// The set files and the HTML page (items 15 to 18); a cancelled dialog, or
// a file that cannot be read or written, changes nothing.
void set_file_command(ShortcutEditor& e, int16_t item) {
  using K = pf::FileDialogKind;
  switch (item) {
    case kImportSet:
      if (const std::string p = ask_file(K::kOpen, 2, 0, kShortcutFileType); !p.empty())
        e.ImportSet(p);
      break;
    case kSaveAsSet:
      if (const std::string p = ask_file(K::kSave, 38, 39, kShortcutFileType); !p.empty())
        e.SaveAsNewSet(p);
      break;
    case kExportSet:
      if (const std::string p = ask_file(K::kSave, 3, 40, kShortcutFileType); !p.empty())
        e.ExportSet(p);
      break;
    case kExportHtml:
      if (const std::string p = ask_file(K::kSave, 4, 4, kHtmlFileType); !p.empty())
        e.ExportHtml(p);
      break;
    default:
      break;
  }
}
constexpr int16_t kRevertCaution = 229;
constexpr int16_t kFactoryCaution = 230;
constexpr int16_t kFirstButton = 1;

void show_state(const ShortcutEditor& e, pf::ModalDialog& d) {
  for (int16_t item : {kShortcutRevert, kShortcutAssignAndShow, kShortcutAssign, kShortcutUndo})
    if (pf::DialogItem* i = d.Find(item)) i->enabled = e.Enabled(item);
  if (pf::DialogItem* text = d.Find(kShortcutConflictText))
    text->text = WStringToUTF8(e.ConflictText());
  if (pf::DialogChoice* bars = d.FindChoice(kBarPopup)) bars->chosen = e.BarShown() - 1;
  if (pf::DialogChoice* sets = d.FindChoice(kSetPopup)) {
    sets->texts.clear();
    for (const ShortcutSetEntry& s : e.Sets()) sets->texts.push_back(s.name);
    sets->chosen = e.CurrentItem() - 1;
  }
}

void item_hit(void* data, pf::ModalDialog& d, int16_t item) {
  Run& run = *static_cast<Run*>(data);
  ShortcutEditor* e = run.editor;
  switch (item) {
    case kRowList:
      click_rows(run, d);
      break;
    case kImportSet:
    case kSaveAsSet:
    case kExportSet:
    case kExportHtml:
      set_file_command(*e, item);
      break;
    case kShortcutRevert:
      if (run_caution_alert(kRevertCaution) == kFirstButton) e->Revert();
      break;
    case kShortcutFactory:
      if (run_caution_alert(kFactoryCaution) == kFirstButton) e->Factory();
      break;
    case kShortcutAssignAndShow:
      e->AssignAndShow();
      follow_bar(run, e->UndoRecord(1).row);
      break;
    case kShortcutAssign:
      e->Assign();
      break;
    case kShortcutUndo:
      e->Undo();
      break;
    case kBarPopup:
      if (const pf::DialogChoice* c = d.FindChoice(kBarPopup)) e->ShowBar(int16_t(c->chosen + 1));
      break;
    case kSetPopup:
      if (const pf::DialogChoice* c = d.FindChoice(kSetPopup)) e->ChooseSet(int16_t(c->chosen + 1));
      break;
    case kDeleteSet:
      e->DeleteCurrentSet();
      break;
    default:
      break;
  }
  follow_bar(run, 0);
  show_state(*e, d);
}

}  // namespace shortcut_dialog_detail

int16_t RunShortcutDialog(int16_t file) {
  namespace pf = bw::platform;
  using namespace shortcut_dialog_detail;
  ShortcutEditor editor(file);
  Run run;
  run.editor = &editor;
  run.bar = editor.BarShown();
  pf::ModalDialog dialog;
  dialog.resource_id = kDialogId;
  pf::DialogItem list;
  list.number = kRowList;
  list.kind = pf::DialogItemKind::kUserItem;
  list.bounds = {16, 16, 16 + kListWidth, 16 + 2 + kVisibleRows * kRowHeight};
  list.draw = &draw_rows;
  dialog.items.push_back(list);
  // The buttons' captions are the dialog resource's; this layer draws
  // these when it shows the dialog itself.
  const struct {
    int16_t number;
    const char* caption;
  } buttons[] = {{kShortcutRevert, "Revert"},
                 {kShortcutFactory, "Factory Settings"},
                 {kShortcutAssignAndShow, "Assign and Show"},
                 {kShortcutAssign, "Assign"},
                 {kShortcutUndo, "Undo"},
                 {kImportSet, "Import Set..."},
                 {kSaveAsSet, "Save Set As..."},
                 {kExportSet, "Export Set..."},
                 {kExportHtml, "Export HTML..."},
                 {kDeleteSet, "Delete Set"}};
  for (const auto& b : buttons)
    dialog.items.push_back(pf::make_dialog_item(b.number, pf::DialogItemKind::kButton, b.caption));
  pf::DialogItem text;
  text.number = kShortcutConflictText;
  dialog.items.push_back(text);
  pf::DialogChoice bars;
  bars.number = kBarPopup;
  for (int16_t b : {kMainBar, kPaletteBar, kToolboxBar, kOtherBar})
    bars.texts.push_back(shortcut_bar_name(b));
  dialog.choices.push_back(bars);
  pf::DialogChoice sets;
  sets.number = kSetPopup;
  dialog.choices.push_back(sets);
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &run;
  dialog.filter = &filter_keys;
  show_state(editor, dialog);

  disable_menus(true);
  const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
  int16_t answer = kShortcutEditorCancelled;
  if (result == pf::ModalDialogResult::kConfirmed)
    answer = editor.Ok();
  else if (result == pf::ModalDialogResult::kCancelled)
    editor.Cancel();  // a dialog never shown changed nothing
  disable_menus(false);
  return answer;
}

}  // namespace Quarn::Brushwerk::Menus
