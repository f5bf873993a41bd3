#include "app/menus/ShortcutDialog.h"

#include <string>

#include "app/menus/CommandConditions.h"
#include "app/menus/ShortcutEditor.h"
#include "app/services/Alerts.h"
#include "foundation/TextEncoding.h"
#include "platform/modal_dialog.h"

namespace Quarn::Brushwerk::Menus {

namespace shortcut_dialog_detail {

namespace pf = bw::platform;

constexpr int16_t kDialogId = 228;
constexpr int16_t kBarPopup = 11;
constexpr int16_t kSetPopup = 14;
constexpr int16_t kDeleteSet = 19;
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
  auto* e = static_cast<ShortcutEditor*>(data);
  switch (item) {
    case kShortcutRevert:
      if (run_caution_alert(kRevertCaution) == kFirstButton) e->Revert();
      break;
    case kShortcutFactory:
      if (run_caution_alert(kFactoryCaution) == kFirstButton) e->Factory();
      break;
    case kShortcutAssignAndShow:
      e->AssignAndShow();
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
  show_state(*e, d);
}

}  // namespace shortcut_dialog_detail

int16_t RunShortcutDialog(int16_t file) {
  namespace pf = bw::platform;
  using namespace shortcut_dialog_detail;
  ShortcutEditor editor(file);
  pf::ModalDialog dialog;
  dialog.resource_id = kDialogId;
  const int16_t buttons[] = {kShortcutRevert, kShortcutFactory, kShortcutAssignAndShow,
                             kShortcutAssign, kShortcutUndo,    kDeleteSet};
  for (int16_t n : buttons) {
    pf::DialogItem button;
    button.number = n;
    dialog.items.push_back(button);
  }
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
  dialog.item_hit_data = &editor;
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
