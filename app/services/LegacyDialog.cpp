#include "app/services/LegacyDialog.h"

#include <algorithm>

#include "platform/toolbox/display.h"
#include "platform/toolbox/tablet.h"

namespace bp = bw::platform;

namespace {

constexpr uint8_t kReturnChar = 13;
constexpr uint8_t kEnterChar = 3;
constexpr uint8_t kEscapeChar = 27;
constexpr uint8_t kEscapeKeyCode = 0x35;
constexpr uint8_t kTabChar = 9;
constexpr uint8_t kBackspaceChar = 8;
// Items moved this far right are hidden, and take no focus.
constexpr int16_t kHiddenItemLeft = 8192;

bool is_control(LegacyItemKind kind) {
  return kind == LegacyItemKind::kPushButton || kind == LegacyItemKind::kCheckBox ||
         kind == LegacyItemKind::kRadioButton || kind == LegacyItemKind::kOwnControl;
}

bool can_focus(const LegacyDialogItem& item) {
  return item.kind == LegacyItemKind::kEditText && item.enabled && item.rect.left < kHiddenItemLeft;
}

bool take_button(LegacyDialog* dialog, int16_t number, int16_t* item_hit) {
  LegacyDialogItem* item = find_dialog_item(*dialog, number);
  if (item == nullptr || item->kind != LegacyItemKind::kPushButton ||
      item->hilite == kInactiveHilite)
    return false;
  if (item_hit != nullptr) *item_hit = number;
  return true;
}

void focus_item(LegacyDialog& dialog, int16_t number) {
  LegacyDialogItem* item = find_dialog_item(dialog, number);
  dialog.text_edit.item = number;
  dialog.text_edit.selection_start = 0;
  dialog.text_edit.selection_end = item != nullptr ? int32_t(item->text.size()) : 0;
}

bool move_focus_on(LegacyDialog& dialog) {
  const int16_t count = int16_t(dialog.items.size());
  const int16_t from = dialog.text_edit.item;
  for (int16_t step = 1; step <= count; ++step) {
    const int16_t n = int16_t((from - 1 + step) % count + 1);
    if (n != from && can_focus(dialog.items[size_t(n - 1)])) {
      focus_item(dialog, n);
      return true;
    }
  }
  focus_item(dialog, from);
  return true;
}

void edit_text(LegacyDialog& dialog, uint8_t character) {
  LegacyDialogItem* item = find_dialog_item(dialog, dialog.text_edit.item);
  if (item == nullptr) return;
  LegacyTextEdit& te = dialog.text_edit;
  const int32_t size = int32_t(item->text.size());
  int32_t start = std::clamp(std::min(te.selection_start, te.selection_end), 0, size);
  const int32_t end = std::clamp(std::max(te.selection_start, te.selection_end), 0, size);
  if (character == kBackspaceChar) {
    if (start == end && start > 0) --start;
    item->text.erase(size_t(start), size_t(end - start));
  } else {
    item->text.replace(size_t(start), size_t(end - start), 1, char(character));
    ++start;
  }
  te.selection_start = te.selection_end = start;
}

QDPoint local_point(const LegacyDialog& dialog, int32_t h, int32_t v) {
  if (dialog.window != nullptr) bp::GlobalToLocal(dialog.window, &h, &v);
  return QDPoint{bp::clamp_to_int16(v), bp::clamp_to_int16(h)};
}

// Follows the button until it comes up: whether it came up inside.
bool track_control(const LegacyDialog& dialog, const QDRect& rect) {
  for (;;) {
    int32_t h = 0, v = 0;
    if (bp::TrackMouseLocation(&h, &v, nullptr) != bp::kMouseTrackReleased) continue;
    const QDPoint p = local_point(dialog, h, v);
    return bp::qd_rect_contains(rect, p.h, p.v);
  }
}

bool mouse_down(LegacyDialog& dialog, const bp::EventRecord& event, int16_t* item_hit) {
  const QDPoint p = local_point(dialog, event.h, event.v);
  bool result = false;
  for (int16_t n = 1; n <= int16_t(dialog.items.size()); ++n) {
    const LegacyDialogItem& item = dialog.items[size_t(n - 1)];
    if (!bp::qd_rect_contains(item.rect, p.h, p.v)) continue;
    if (!item.enabled) return result;
    if (item_hit != nullptr) *item_hit = n;
    if (is_control(item.kind)) {
      if (item.hilite == kInactiveHilite) return result;
      return track_control(dialog, item.rect);
    }
    if (item.kind == LegacyItemKind::kEditText) {
      LegacyTextEdit& te = dialog.text_edit;
      if (te.item != n) focus_item(dialog, n);
      // The click puts the caret at the field's end; Shift keeps the
      // selection's start, extending it.
      const int32_t caret = int32_t(item.text.size());
      if ((event.modifiers & bp::kModifierShift) == 0) te.selection_start = caret;
      te.selection_end = caret;
    }
    result = true;
  }
  return result;
}

}  // namespace

LegacyDialogItem* find_dialog_item(LegacyDialog& dialog, int16_t number) {
  if (number < 1 || size_t(number) > dialog.items.size()) return nullptr;
  return &dialog.items[size_t(number - 1)];
}

bool dialog_default_key_filter(const bp::EventRecord& event, LegacyDialog* dialog,
                               int16_t* item_hit) {
  if (dialog == nullptr || event.what != bp::kKeyDownEvent) return false;
  const uint8_t character = uint8_t(event.message & 0xFF);
  const uint8_t key_code = uint8_t((event.message >> 8) & 0xFF);
  if (character == kReturnChar ||
      (character == kEnterChar && (event.modifiers & bp::kModifierControl) == 0))
    return take_button(dialog, 1, item_hit);
  if (character == kEscapeChar && key_code == kEscapeKeyCode)
    return take_button(dialog, 2, item_hit);
  return false;
}

bool modeless_dialog_event(const bp::EventRecord& event, LegacyDialog* dialog, int16_t* item_hit) {
  if (dialog == nullptr) return false;
  LegacyTextEdit& te = dialog->text_edit;
  switch (event.what) {
    case bp::kActivateEvent:
      te.active = (event.modifiers & bp::kActiveFlag) != 0;
      return false;
    case bp::kUpdateEvent:
      if (dialog->window != nullptr) bp::BeginUpdate(dialog->window);
      draw_legacy_dialog(*dialog);
      if (dialog->window != nullptr) bp::EndUpdate(dialog->window);
      return false;
    case bp::kKeyDownEvent:
    case bp::kAutoKeyEvent: {
      if (find_dialog_item(*dialog, te.item) == nullptr) return false;
      const uint8_t character = uint8_t(event.message & 0xFF);
      if (character == kTabChar) return move_focus_on(*dialog);
      edit_text(*dialog, character);
      return true;
    }
    case bp::kMouseDownEvent:
      return mouse_down(*dialog, event, item_hit);
    default:
      if (te.item != 0) te.caret_shown = !te.caret_shown;
      return false;
  }
}

void move_dialog_on_screen(LegacyDialog* dialog, int16_t left, int16_t top) {
  if (dialog == nullptr || dialog->window == nullptr) return;
  bp::Window& w = *dialog->window;
  const int32_t width = w.bounds.right - w.bounds.left;
  const int32_t height = w.bounds.bottom - w.bounds.top;
  const bp::RegionRect screen = bp::Displays()[size_t(bp::MainDisplayIndex())].bounds;
  int32_t x = std::max<int32_t>(left, 0);
  int32_t y = std::max<int32_t>(top, bp::MenuBarHeight());
  x = std::min(x, screen.right - width);
  y = std::min(y, screen.bottom - height);
  w.bounds = bp::RegionRect{x, y, x + width, y + height};
  bp::SelectWindow(dialog->window);
}

void draw_legacy_dialog(LegacyDialog& dialog) {
  if (dialog.port == nullptr) return;
  LegacyPort& port = *dialog.port;
  for (size_t i = 0; i < dialog.items.size(); ++i) {
    const LegacyDialogItem& item = dialog.items[i];
    if (item.rect.left >= kHiddenItemLeft) continue;
    const uint32_t ink = item.enabled && item.hilite != kInactiveHilite ? 0x000000u : 0x777777u;
    if (item.kind == LegacyItemKind::kEditText || item.kind == LegacyItemKind::kPushButton) {
      port_erase_rect(port, item.rect);
      port_frame_rect(port, outset_rect(item.rect, item.kind == LegacyItemKind::kEditText ? 3 : 0),
                      ink);
    }
    if (item.kind == LegacyItemKind::kUserItem) {
      if (item.user_proc != nullptr) item.user_proc(&dialog, int16_t(i + 1));
      continue;
    }
    unsigned char text[256];
    const size_t length = std::min<size_t>(item.text.size(), 255);
    text[0] = uint8_t(length);
    std::copy_n(item.text.begin(), length, text + 1);
    port_draw_text(port, int16_t(item.rect.left + 2), int16_t(item.rect.bottom - 4), text, ink);
    if (int16_t(i + 1) == dialog.text_edit.item && dialog.text_edit.active &&
        dialog.text_edit.selection_start != dialog.text_edit.selection_end)
      port_invert_rect(port, item.rect);
  }
}

void get_global_mouse(int32_t* h, int32_t* v) {
  bp::LastMouseLocation(h, v);
}

int32_t seconds_to_ticks(double seconds) {
  return int32_t(seconds * 60.0 + 0.5);
}
