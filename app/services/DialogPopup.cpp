#include "app/services/DialogPopup.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>

#include "app/services/InterfaceState.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace {

constexpr int16_t kLargeBoxHeight = 15;
constexpr uint32_t kInk = 0x000000u;
constexpr InterfaceFont kSystemFont{0, 12};

class CurrentResFile {
 public:
  explicit CurrentResFile(ResFileRefNum file) : previous_(CurResFile()) {
    if (file > 0) UseResFile(file);
  }
  ~CurrentResFile() { UseResFile(previous_); }
  CurrentResFile(const CurrentResFile&) = delete;
  CurrentResFile& operator=(const CurrentResFile&) = delete;

 private:
  ResFileRefNum previous_;
};

bool valid_window(bp::WindowRef window) {
  if (window == nullptr) return false;
  const auto& order = bp::WindowOrder();
  return std::find(order.begin(), order.end(), window) != order.end();
}

DialogPopup* chain_head(const LegacyDialog* dialog) {
  if (dialog == nullptr || !valid_window(dialog->window)) return nullptr;
  return reinterpret_cast<DialogPopup*>(bp::GetWRefCon(dialog->window));
}

// The item as a control, or null when it cannot be had as one.
LegacyDialogItem* control_item(const DialogPopup* p) {
  if (p->window == nullptr) return nullptr;
  LegacyDialogItem* item = find_dialog_item(*p->window, p->item);
  return item != nullptr && item->kind == LegacyItemKind::kOwnControl ? item : nullptr;
}

bool is_control(const DialogPopup* p) {
  return (p->flags & kPopupIsControl) != 0;
}

LegacyPort* port_of(const DialogPopup* p) {
  return p->window != nullptr ? p->window->port : nullptr;
}

void invalidate_box(const DialogPopup* p) {
  if (LegacyPort* port = port_of(p)) port_invalidate(*port, p->box);
}

int16_t box_height(const QDRect& r) {
  return int16_t(r.bottom - r.top);
}

int16_t box_width(const QDRect& r) {
  return int16_t(r.right - r.left);
}

bool is_narrow(const QDRect& r) {
  return box_height(r) * 3 / 2 >= box_width(r);
}

// The 50 % grey pattern, aligned to the port's pixels as the pattern is.
void frame_grey(LegacyPort& port, const QDRect& r) {
  auto dot = [&port](int32_t x, int32_t y) {
    if (((x + y) & 1) == 0)
      port_paint_rect(port, QDRect{int16_t(y), int16_t(x), int16_t(y + 1), int16_t(x + 1)}, kInk);
  };
  for (int32_t x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    dot(x, r.bottom - 1);
  }
  for (int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    dot(r.right - 1, y);
  }
}

// A downward triangle whose top edge runs from x0 to x1 (exclusive) on row
// y, each row below one pixel narrower at both ends.
void paint_triangle(LegacyPort& port, int32_t x0, int32_t x1, int32_t y) {
  for (; x0 < x1; ++x0, --x1, ++y)
    port_paint_rect(port, QDRect{int16_t(y), int16_t(x0), int16_t(y + 1), int16_t(x1)}, kInk);
}

void chosen_text(const DialogPopup* p, unsigned char out[256]) {
  out[0] = 0;
  if (p->menu == nullptr || p->value == nullptr || *p->value < 1) return;
  const std::string text = bp::GetMenuItemText(p->menu, uint16_t(*p->value));
  const size_t length = std::min<size_t>(text.size(), 255);
  out[0] = uint8_t(length);
  std::copy_n(text.begin(), length, out + 1);
}

void draw_text(const DialogPopup* p, LegacyPort& port, const QDRect& drawn) {
  const QDRect& b = p->box;
  const int16_t width = box_width(b);
  unsigned char text[256];
  chosen_text(p, text);
  const bool large = box_height(b) > kLargeBoxHeight;
  const InterfaceFont saved = current_text_font();
  if (large)
    set_current_text_font(kSystemFont);
  else
    use_dialog_font();
  const InterfaceFont font = current_text_font();
  const int32_t text_width = pstring_width_in_font(text, font.font, font.size);
  int32_t x = b.left + 5;
  if (text_width < width - 22)
    x = (b.left + b.right - 14 - text_width) / 2;
  else
    fit_pstring_to_width(text, int16_t(width - 22));
  const bool was_clipped = port.clipped;
  const QDRect old_clip = port.clip;
  port_set_clip(port, drawn);
  port_draw_text(port, int16_t(x), int16_t(b.bottom - (large ? 6 : 4)), text, kInk);
  if (was_clipped)
    port_set_clip(port, old_clip);
  else
    port_clear_clip(port);
  set_current_text_font(large ? saved : kSystemFont);
}

}  // namespace

bp::MenuRef load_menu_resource(int16_t id) {
  bp::Handle h = GetResource(bp::FourCC("MENU"), id);
  if (h == nullptr) return nullptr;
  bp::MenuRef menu = nullptr;
  if (*h != nullptr) {
    const auto size = size_t(bp::GetHandleSize(h));
    menu = bp::ParseMenuResource(std::span(reinterpret_cast<const uint8_t*>(*h), size));
  }
  ReleaseResource(h);
  return menu;
}

void clear_dialog_refcon(LegacyDialog* dialog) {
  if (dialog != nullptr && dialog->window != nullptr) bp::SetWRefCon(dialog->window, 0);
}

void new_dialog_popup(DialogPopup* p, int16_t resource_file, LegacyDialog* dialog, int16_t item,
                      int16_t label_item, int16_t menu_id, bp::MenuRef menu, int16_t* value,
                      UserItemProc draw, bool draw_now) {
  // Outside a dialog only a pop-up that is no dialog item can be made.
  if (p == nullptr || (dialog == nullptr && item != -1)) return;
  const CurrentResFile current(resource_file);
  p->flags = 0;
  LegacyDialogItem* dialog_item = item != -1 ? find_dialog_item(*dialog, item) : nullptr;
  if (dialog_item != nullptr) {
    p->box = dialog_item->rect;
    if (dialog_item->kind == LegacyItemKind::kOwnControl) {
      p->flags |= kPopupIsControl;
      if (menu_id != -1 && menu != nullptr) p->flags |= kPopupControlHasMenu;
    }
  }
  if ((p->flags & kPopupControlHasMenu) != 0) {
    if (dialog_item->control_menu != menu) dialog_item->control_menu = menu;
    if (dialog_item->control_menu_id != menu_id) dialog_item->control_menu_id = menu_id;
    const auto count = int16_t(bp::CountMenuItems(menu));
    if (dialog_item->control_maximum != count) dialog_item->control_maximum = count;
  } else if ((p->flags & kPopupIsControl) == 0) {
    if (menu_id == -1) {
      if (menu != nullptr) bp::InsertMenu(menu, bp::kInsertHierarchicalMenu);
    } else {
      if (menu == nullptr) menu = load_menu_resource(menu_id);
      if (menu != nullptr) bp::InsertMenu(menu, bp::kInsertHierarchicalMenu);
    }
  }
  p->item = item;
  p->label_item = label_item;
  p->enabled = 1;
  p->menu_id = menu_id;
  p->value = value;
  p->draw_procedure = nullptr;
  p->menu = menu;
  p->window = dialog;
  if (item == -1) {
    p->next = nullptr;
  } else {
    p->next = chain_head(dialog);
    if (valid_window(dialog->window))
      bp::SetWRefCon(dialog->window, reinterpret_cast<uintptr_t>(p));
    if (dialog_item != nullptr && !is_control(p)) {
      p->draw_procedure = draw != nullptr ? draw : draw_dialog_popup_item;
      dialog_item->user_proc = p->draw_procedure;
    }
  }
  if (label_item != -1 && dialog != nullptr) {
    if (const LegacyDialogItem* label = find_dialog_item(*dialog, label_item))
      p->label_box = label->rect;
  }
  if (is_control(p)) {
    if (LegacyDialogItem* control = control_item(p))
      control->control_value = value != nullptr ? *value : 0;
  } else if (draw_now) {
    dialog_popup_update(p, false);
  }
}

void draw_dialog_popup(const DialogPopup* p) {
  if (p == nullptr || is_control(p)) return;
  LegacyPort* port = port_of(p);
  if (port == nullptr) return;
  const QDRect& b = p->box;
  const QDRect drawn{b.top, b.left, int16_t(b.bottom - 1), int16_t(b.right - 1)};
  port_erase_rect(*port, drawn);
  if (p->enabled != 0)
    port_frame_rect(*port, drawn, kInk);
  else
    frame_grey(*port, drawn);
  port_line(*port, b.left + 3, b.bottom - 1, b.right - 1, b.bottom - 1, kInk);
  port_line(*port, b.right - 1, b.bottom - 1, b.right - 1, b.top + 3, kInk);
  if (p->enabled == 0) return;
  if (box_height(b) > kLargeBoxHeight)
    paint_triangle(*port, b.right - 17, b.right - 5, b.top + 6);
  else
    paint_triangle(*port, b.right - 13, b.right - 5, b.top + 5);
  if (box_height(b) < box_width(b) - 5) draw_text(p, *port, drawn);
}

DialogPopup* find_dialog_popup(LegacyDialog* dialog, int16_t item) {
  for (DialogPopup* p = chain_head(dialog); p != nullptr; p = p->next)
    if (p->window == dialog && p->item == item) return p;
  return nullptr;
}

void draw_dialog_popup_item(LegacyDialog* dialog, int16_t item) {
  draw_dialog_popup(find_dialog_popup(dialog, item));
}

bool dialog_popup_click(DialogPopup* p) {
  if (p == nullptr || p->enabled == 0 || p->value == nullptr) return false;
  if (is_control(p)) {
    const LegacyDialogItem* control = control_item(p);
    const int16_t chosen = control != nullptr ? control->control_value : 0;
    if (chosen == *p->value) return false;
    *p->value = chosen;
    return true;
  }
  if (p->menu == nullptr) return false;
  const bool narrow = is_narrow(p->box);
  int32_t left = narrow ? p->box.right + 1 : p->box.left;
  int32_t top = p->box.top;
  if (p->window != nullptr && p->window->window != nullptr)
    bp::LocalToGlobal(p->window->window, &left, &top);
  else if (p->window == nullptr && p->host != nullptr)
    bp::LocalToGlobal(p->host, &left, &top);
  LegacyPort* port = port_of(p);
  const bool has_label = p->label_item != -1 && port != nullptr;
  if (has_label) port_invert_rect(*port, p->label_box);
  const int32_t choice = bp::PopUpMenuSelect(p->menu, top, left, *p->value);
  if (has_label) port_invert_rect(*port, p->label_box);
  const auto chosen = int16_t(choice & 0xFFFF);
  if ((choice >> 16) == 0 || chosen == 0 || chosen == *p->value) return false;
  if (!narrow) {
    bp::CheckMenuItem(p->menu, uint16_t(*p->value), false);
    bp::CheckMenuItem(p->menu, uint16_t(chosen), true);
  }
  *p->value = chosen;
  invalidate_box(p);
  return true;
}

void dialog_popup_update(DialogPopup* p, bool invalidate) {
  if (p == nullptr) return;
  const int16_t value = p->value != nullptr ? *p->value : 0;
  if (is_control(p)) {
    if (LegacyDialogItem* control = control_item(p)) control->control_value = value;
    return;
  }
  if (p->menu != nullptr) {
    const uint16_t count = bp::CountMenuItems(p->menu);
    for (uint16_t i = 1; i <= count; ++i) bp::CheckMenuItem(p->menu, i, i == value);
  }
  if (invalidate) invalidate_box(p);
}

namespace {

void set_enabled(DialogPopup* p, uint8_t enabled) {
  if (p == nullptr || p->enabled == enabled) return;
  if (is_control(p)) {
    if (LegacyDialogItem* control = control_item(p))
      control->hilite = enabled != 0 ? 0 : kInactiveHilite;
  }
  p->enabled = enabled;
  invalidate_box(p);
}

}  // namespace

void dialog_popup_enable(DialogPopup* p) {
  set_enabled(p, 1);
}

void dialog_popup_disable(DialogPopup* p) {
  set_enabled(p, 0);
}

void dialog_popup_refresh(DialogPopup* p) {
  if (p == nullptr) return;
  if (!is_control(p)) {
    invalidate_box(p);
    return;
  }
  if ((p->flags & kPopupControlHasMenu) == 0) return;
  if (LegacyDialogItem* control = control_item(p)) {
    control->control_maximum = int16_t(bp::CountMenuItems(p->menu));
    ++control->control_draw_count;
  }
}

void dialog_popup_item_text(const DialogPopup* p, TVXStringUTF8& text) {
  unsigned char chosen[256] = {0};
  if (p != nullptr) chosen_text(p, chosen);
  text = TVXStringUTF8(chosen);
}

void dialog_popup_release_menu(DialogPopup* p) {
  if (p == nullptr) return;
  if (p->menu_id != -1) {
    if ((p->flags & kPopupControlHasMenu) != 0) return;
    bp::DeleteMenu(p->menu_id);
    if (p->menu != nullptr) bp::DisposeMenu(p->menu);
    p->menu = nullptr;
    p->menu_id = -1;
  }
  p->draw_procedure = nullptr;
}

void dispose_dialog_popups(LegacyDialog* dialog) {
  if (dialog == nullptr || dialog->window == nullptr) return;
  for (DialogPopup* p = chain_head(dialog); p != nullptr; p = p->next) {
    if (p->window != dialog || !valid_window(p->window->window)) break;
    dialog_popup_release_menu(p);
  }
  if (valid_window(dialog->window)) bp::SetWRefCon(dialog->window, 0);
}

namespace {

std::map<std::string, PopupMenuInstaller>& installers() {
  static std::map<std::string, PopupMenuInstaller> table;
  return table;
}

}  // namespace

void register_popup_menu_installer(const std::string& command_name, PopupMenuInstaller installer) {
  if (command_name.empty()) return;
  installers()[command_name] = installer;
}

PopupMenuInstaller popup_menu_installer(const std::string& command_name) {
  const auto found = installers().find(command_name);
  return found != installers().end() ? found->second : nullptr;
}

void reset_popup_menu_installers_for_tests() {
  installers().clear();
}
