#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/text.h"
#include "platform/toolbox/clipboard.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/controls_data.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/theme.h"

namespace bw::platform {

namespace {

constexpr uint16_t kBackspace = 8, kLeftArrow = 28, kRightArrow = 29, kDelete = 127;

// Malformed bytes are skipped: a paste never inserts half a character.
std::wstring from_utf8(const std::vector<uint8_t>& bytes) {
  std::wstring out;
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = bytes[i];
    const size_t length = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
    if (length == 0 || i + length > bytes.size()) {
      ++i;
      continue;
    }
    uint32_t c = length == 1 ? b : b & (0x7F >> length);
    bool ok = true;
    for (size_t k = 1; k < length; ++k) {
      ok = ok && (bytes[i + k] & 0xC0) == 0x80;
      c = (c << 6) | (bytes[i + k] & 0x3F);
    }
    if (ok) out += static_cast<wchar_t>(c);
    i += ok ? length : 1;
  }
  return out;
}

bool is_edit(const Control* control) {
  return control != nullptr && control->kind == ControlKind::kEditText;
}

void text_changed(Control* control) {
  ++control->redraw_requests;
  EventRef event = nullptr;
  CreateEvent(kEventClassTextField, kEventTextDidChange, &event);
  SetEventParameter(event, kEventParamDirectObject, typeControlRef, control);
  SendEventToEventTarget(event, GetControlEventTarget(control));
  ReleaseEvent(event);
}

size_t selection_low(const Control* c) {
  return std::min(c->selection_start, c->selection_end);
}

size_t selection_high(const Control* c) {
  return std::max(c->selection_start, c->selection_end);
}

void set_caret(Control* c, size_t at) {
  c->selection_start = c->selection_end = std::min(at, c->title.size());
}

// The selection gives way to `text`; false (nothing changed) when locked.
bool replace_selection(Control* c, const std::wstring& text) {
  if (c->locked) return false;
  const size_t low = selection_low(c), high = selection_high(c);
  if (low == high && text.empty()) return false;
  c->title.replace(low, high - low, text);
  set_caret(c, low + text.size());
  text_changed(c);
  return true;
}

void copy_selection(const Control* c) {
  const size_t low = selection_low(c), high = selection_high(c);
  if (low == high) return;
  const std::string bytes = WideToUTF8(c->title.substr(low, high - low));
  ClearClipboard();
  PutClipboardFlavor(kFlavorUTF8Text, bytes.data(), bytes.size());
}

void send_focus_part(Control* control, int16_t part) {
  EventRef event = nullptr;
  CreateEvent(kEventClassControl, kEventControlSetFocusPart, &event);
  SetEventParameter(event, kEventParamDirectObject, typeControlRef, control);
  SetEventParameter(event, kEventParamControlPart, typeControlPartCode, part);
  SendEventToEventTarget(event, GetControlEventTarget(control));
  ReleaseEvent(event);
}

Control* find_focus(Control* control) {
  if (control->focus_part != kControlFocusNoPart) return control;
  for (Control* child : control->children)
    if (Control* found = find_focus(child)) return found;
  return nullptr;
}

}  // namespace

OSStatus CreateEditUnicodeTextControl(Window* window, const QDRect* bounds,
                                      const std::wstring* text, bool,
                                      const ControlFontStyleRec* style, Control** out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  const OSStatus status = CreatePushButtonControl(window, bounds, text, out);
  if (status != kNoErr) return status;
  Control* control = *out;
  control->kind = ControlKind::kEditText;
  set_caret(control, control->title.size());
  if (style != nullptr) control->font_style = *style;
  return kNoErr;
}

OSStatus set_edit_text_data(Control* control, uint32_t tag, size_t size, const void* data) {
  if (tag == kControlEditTextCFStringTag && size == kEditTextStringDataSize) {
    // Setting the text is no edit: nobody hears of it.
    control->title = *static_cast<const std::wstring*>(data);
    set_caret(control, control->title.size());
  } else if (tag == kControlEditTextKeyFilterTag && size == sizeof(ControlKeyFilterUPP)) {
    std::memcpy(&control->key_filter, data, size);
  } else if (tag == kControlEditTextLockedTag && size == 1) {
    control->locked = *static_cast<const uint8_t*>(data) != 0;
  } else {
    return kControlDataNotSupportedErr;
  }
  ++control->redraw_requests;
  return kNoErr;
}

OSStatus get_edit_text_data(Control* control, uint32_t tag, size_t size, void* out,
                            size_t* actual) {
  if (tag == kControlEditTextCFStringTag && size == kEditTextStringDataSize) {
    *static_cast<std::wstring*>(out) = control->title;
  } else if (tag == kControlEditTextLockedTag && size == 1) {
    *static_cast<uint8_t*>(out) = control->locked ? 1 : 0;
  } else {
    return kControlDataNotSupportedErr;
  }
  if (actual != nullptr) *actual = size;
  return kNoErr;
}

void edit_text_best_rect(Control* control, QDRect* best) {
  int32_t height = 0;
  GetThemeMetric(kThemeMetricEditTextHeight, &height);
  const QDRect& r = control->bounds;
  *best = qd_rect(r.left, r.top, int64_t(r.right) - r.left, height);
}

int16_t HandleControlKey(Control* control, int16_t key_code, uint16_t char_code,
                         uint32_t modifiers) {
  if (!is_edit(control)) return 0;
  if (control->key_filter != nullptr &&
      control->key_filter(control, &key_code, &char_code, &modifiers) == kControlKeyFilterBlockKey)
    return 0;
  const bool shift = (modifiers & kModifierShift) != 0;
  if ((modifiers & kModifierCommand) != 0) {
    switch (char_code) {
      case 'a':
        control->selection_start = 0;
        control->selection_end = control->title.size();
        break;
      case 'c':
        copy_selection(control);
        break;
      case 'x':
        if (!control->locked) copy_selection(control);
        replace_selection(control, L"");
        break;
      case 'v': {
        std::vector<uint8_t> bytes;
        if (GetClipboardFlavor(kFlavorUTF8Text, bytes)) {
          std::wstring text = from_utf8(bytes);
          // One line: a pasted line break ends the text.
          text = text.substr(0, text.find_first_of(L"\r\n"));
          replace_selection(control, text);
        }
        break;
      }
      default:
        break;
    }
    return kControlEditTextPart;
  }
  const size_t low = selection_low(control), high = selection_high(control);
  switch (char_code) {
    case kBackspace:
    case kDelete:
      if (low == high && !control->locked) {
        if (char_code == kBackspace && low > 0) control->selection_start = low - 1;
        if (char_code == kDelete && high < control->title.size()) control->selection_end = high + 1;
      }
      replace_selection(control, L"");
      break;
    case kLeftArrow:
    case kRightArrow: {
      const bool left = char_code == kLeftArrow;
      if (shift) {
        size_t& end = control->selection_end;
        end = left ? (end > 0 ? end - 1 : 0) : std::min(end + 1, control->title.size());
      } else if (low != high) {
        set_caret(control, left ? low : high);
      } else {
        set_caret(control, left ? (low > 0 ? low - 1 : 0) : low + 1);
      }
      ++control->redraw_requests;
      break;
    }
    default:
      if (char_code >= 32) replace_selection(control, std::wstring(1, wchar_t(char_code)));
      break;
  }
  return kControlEditTextPart;
}

OSStatus GetKeyboardFocus(Window* window, Control** out) {
  if (out == nullptr) return kParamErr;
  *out = nullptr;
  ControlRef root = nullptr;
  if (GetRootControl(window, &root) != kNoErr) return kParamErr;
  *out = find_focus(root);
  return kNoErr;
}

OSStatus SetKeyboardFocus(Window* window, Control* control, int16_t part) {
  Control* current = nullptr;
  if (GetKeyboardFocus(window, &current) != kNoErr) return kParamErr;
  if (control != nullptr && GetControlOwner(control) != window) return kParamErr;
  if (current != nullptr && (current != control || part == kControlFocusNoPart)) {
    current->focus_part = kControlFocusNoPart;
    send_focus_part(current, kControlFocusNoPart);
  }
  if (control == nullptr || part == kControlFocusNoPart || current == control) return kNoErr;
  control->focus_part = kControlEditTextPart;
  send_focus_part(control, part);
  return kNoErr;
}

OSStatus ClearKeyboardFocus(Window* window) {
  return SetKeyboardFocus(window, nullptr, kControlFocusNoPart);
}

void click_edit_text(Window* window, Control* control) {
  if (!is_edit(control)) return;
  Control* current = nullptr;
  GetKeyboardFocus(window, &current);
  if (current == control) return;
  // Without this no click ever gave a field the keys: a field of a palette
  // or a layout dialog took typing only when it was focused from code. The
  // focusing click selects the whole value, so typing replaces it.
  SetKeyboardFocus(window, control, kControlEditTextPart);
  control->selection_start = 0;
  control->selection_end = control->title.size();
  ++control->redraw_requests;
}

int16_t handle_keyboard_focus_key(Window* window, int16_t key_code, uint16_t char_code,
                                  uint32_t modifiers) {
  Control* focus = nullptr;
  GetKeyboardFocus(window, &focus);
  return focus != nullptr ? HandleControlKey(focus, key_code, char_code, modifiers) : 0;
}

}  // namespace bw::platform
