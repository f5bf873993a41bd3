#include "app/menus/EditMenu.h"

#include "app/document/model/CurrentFloater.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuModel.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

namespace pm = bw::platform;

constexpr int16_t kBlendBackCondition = 102;
constexpr int16_t kTextLayerKind = 6;
constexpr int16_t kTextToolId = 15;

// The entry Undo or Redo acts on: the first of the list, the newest member
// of a group; null at the end of the list.
const undo_stack_entry* top_entry_of(ListLinks* list) {
  if (list == nullptr || list_is_empty(list)) return nullptr;
  auto* entry = static_cast<base_undo_stack_entry*>(queue_of(list->next));
  if (auto* group = dynamic_cast<group_undo_stack_entry*>(entry)) {
    if (list_is_empty(&group->members)) return nullptr;
    entry = static_cast<base_undo_stack_entry*>(queue_of(group->members.next));
  }
  return dynamic_cast<const undo_stack_entry*>(entry);
}

std::wstring menu_text(const std::string& key) {
  std::wstring text;
  get_menu_text(key, text);
  return text;
}

void set_item_enabled(pm::MenuRef menu, uint16_t item, bool enabled) {
  if (enabled)
    pm::EnableMenuItem(menu, item);
  else
    pm::DisableMenuItem(menu, item);
}

// The undo entry's flag bytes in record order: layer entry, forced tiles,
// selection (mask mode), then the two label flags.
//
// Whether the last change can be blended back: a pixel entry not
// covering the selection, not on a plug-in, watercolour or liquid-ink layer,
// and either not a layer entry, one with forced tiles, or one whose picture
// kept its size.
bool can_blend_back(const undo_stack_entry& e, canvas* document) {
  if (e.kind != kUndoPixels || e.mask_mode != 0) return false;
  if (const cruiser* layer = document->current_floater) {
    if (layer->kind == kFloaterPlugin || layer->kind == kFloaterWaterColour ||
        layer->kind == kFloaterLiquidInk)
      return false;
  }
  return e.layer_entry == 0 || e.force_tiles != 0 ||
         (e.target != nullptr && e.saved_height == e.target->height &&
          e.saved_width == e.target->width);
}

void update_paste_items(canvas* document) {
  const EditClipboard& clipboard = get_clipboard();
  const int32_t pasteable = count_pasteable_items();
  const cruiser* layer = document != nullptr ? document->current_floater : nullptr;
  if (layer != nullptr && layer->kind == kTextLayerKind && layer->selected != 0 &&
      get_current_tool_id() == kTextToolId) {
    set_menu_item_enabled_by_text("Paste In New Image", false);
    set_menu_item_enabled_by_text("Paste Normal", pasteable > 0);
    return;
  }
  if (clipboard.content == nullptr && pasteable == 0) {
    set_menu_item_enabled_by_text("Paste In New Image", false);
    set_menu_item_enabled_by_text("Paste Normal", false);
    return;
  }
  bool new_image = false;
  if (pasteable == 0 && clipboard.content != nullptr) {
    const int16_t kind = clipboard.content->kind;
    new_image = kind == kFloaterPixel || kind == kFloaterWaterColour || kind == kFloaterLiquidInk;
  }
  set_menu_item_enabled_by_text("Paste In New Image", new_image);
  if (document != nullptr) set_menu_item_enabled_by_text("Paste Normal", true);
}

}  // namespace

std::wstring undo_operation_name(const undo_stack_entry& entry) {
  if (entry.label != nullptr) return std::wstring(entry.label->begin(), entry.label->end());
  // A named group gives its members a description; that comes next.
  if (!entry.label_text.empty())
    return std::wstring(entry.label_text.begin(), entry.label_text.end());
  int32_t n = entry.command_id;
  // The second label flag renumbers a few operations unless the first says
  // not to.
  if (entry.label_flags[1] != 0 && entry.label_flags[0] == 0) {
    // By command id, the number of the operation's name.
    static constexpr struct {
      int32_t command, label;
    } kRenamed[] = {{64, 8}, {93, 6}, {94, 4}, {95, 3}, {99, 5}, {31, 7}};
    for (const auto& r : kRenamed)
      if (r.command == n) {
        n = r.label;
        break;
      }
  }
  // A painted or played stroke is recorded as its script's first record,
  // whose name ("Stroke start") means nothing to a painter in the menu.
  if (n == bw::scriptcore::kRecordStrokeStart) {
    std::wstring text;
    if (get_menu_text("UndoPaste|Brush_Stroke", text)) return text;
  }
  return menu_text("ScriptExtName|" + std::to_string(n));
}

void update_edit_menu() {
  canvas* document = get_current_picture();
  update_paste_items(document);

  const MenuEntry* edit = find_menu_for_key(kEditMenuKey);
  pm::MenuRef menu = edit != nullptr ? edit->menu : nullptr;
  if (menu == nullptr) return;

  const undo_stack_entry* undo = document != nullptr ? top_entry_of(&document->undo_list) : nullptr;
  if (undo == nullptr) {
    // "Can't Undo" left enabled would answer a choice with nothing.
    set_item_enabled(menu, 1, false);
    set_menu_item_wide_text(menu, 1, menu_text("UndoPaste|Cannot_Undo"));
  } else {
    pm::EnableMenuItem(menu, 1);
    set_menu_item_wide_text(menu, 1,
                            menu_text("UndoPaste|Undo_") + L" " + undo_operation_name(*undo));
    UpdateCommandControls(kBlendBackCondition, can_blend_back(*undo, document) ? 1 : 0);
  }

  const undo_stack_entry* redo = document != nullptr ? top_entry_of(&document->redo_list) : nullptr;
  if (redo == nullptr) {
    set_item_enabled(menu, 2, false);
    set_menu_item_wide_text(menu, 2, menu_text("UndoPaste|Cannot_Redo"));
  } else {
    pm::EnableMenuItem(menu, 2);
    set_menu_item_wide_text(menu, 2,
                            menu_text("UndoPaste|Redo_") + L" " + undo_operation_name(*redo));
  }
}

}  // namespace Quarn::Brushwerk::Menus
