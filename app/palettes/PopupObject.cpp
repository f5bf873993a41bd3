#include "app/palettes/PopupObject.h"

#include <algorithm>
#include <cstring>

#include "app/menus/CommandTable.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "app/views/DocWindowSeams.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"

namespace pf = bw::platform;

namespace popup_object_detail {

// The plain look of the pop-up button.
constexpr uint32_t kFace = 0xEEEEEE;
constexpr uint32_t kEdge = 0x555555;
constexpr uint32_t kInactiveFace = 0xE4E4E4;
constexpr uint32_t kInactiveEdge = 0xAAAAAA;
constexpr uint32_t kArrow = 0x000000;
constexpr uint32_t kInactiveArrow = 0x999999;
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kDimmedText = 0x999999;
// The arrow's part at the right of the button.
constexpr int32_t kArrowPart = 18;

int16_t load16(const uint8_t* p) {
  return static_cast<int16_t>(pf::LoadBE16(p));
}
QDRect load_rect(const uint8_t* p) {
  return {load16(p), load16(p + 2), load16(p + 4), load16(p + 6)};
}
void append16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void append_rect(std::vector<uint8_t>& out, const QDRect& r) {
  append16(out, r.top);
  append16(out, r.left);
  append16(out, r.bottom);
  append16(out, r.right);
}
void move(QDRect& r, int16_t dh, int16_t dv) {
  r.left = static_cast<int16_t>(r.left + dh);
  r.right = static_cast<int16_t>(r.right + dh);
  r.top = static_cast<int16_t>(r.top + dv);
  r.bottom = static_cast<int16_t>(r.bottom + dv);
}
bool meets(const QDRect& a, const QDRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::wstring wide_of(const std::string& system_bytes) {
  return CFStringToWString(pf::SystemToUnicodeLenient(system_bytes.data(), system_bytes.size()));
}

int32_t text_width(const std::wstring& text, int16_t size) {
  int32_t width = 0, height = 0;
  if (text.empty() || pf::GetThemeTextDimensions(text, size, &width, &height) != pf::kNoErr)
    return 0;
  return width;
}

// The text cut at its end with "..." to `width` pixels.
std::wstring fitted(std::wstring text, int32_t width, int16_t size) {
  if (text_width(text, size) <= width) return text;
  while (!text.empty()) {
    text.pop_back();
    if (text_width(text + L"...", size) <= width) return text + L"...";
  }
  return {};
}

// Draws `text` in `r` (buffer coordinates), centred vertically, flush left
// (justify 0) or right (-1).
void draw_text(pf::DialogCanvas& canvas, const std::wstring& text, const pf::RegionRect& r,
               int16_t justify, uint32_t rgb) {
  const int16_t size = palettes::theme_font_pixels(palettes::kThemeLabelFont);
  const std::wstring shown = fitted(text, r.right - r.left, size);
  if (shown.empty()) return;
  int32_t width = 0, height = 0;
  if (pf::GetThemeTextDimensions(shown, size, &width, &height) != pf::kNoErr) return;
  const int32_t left = justify == palettes::kJustifyRight ? r.right - width : r.left;
  const int32_t top = r.top + (r.bottom - r.top - height) / 2;
  pf::DialogCanvas clipped{canvas.surface, r};
  pf::DrawDialogText(clipped, pf::WideToUTF8(shown), left, top, rgb, size);
}

}  // namespace popup_object_detail

namespace d = popup_object_detail;

popup_object::popup_object() : value_cell(std::make_unique<int16_t>(1)) {
  dialog_popup.value = value_cell.get();
}

popup_object::~popup_object() {
  listen(false);
  if (own_menu_ != nullptr) pf::DisposeMenu(own_menu_);
}

void popup_object::listen(bool on) {
  if (on == listening_ || (on && data_source[0] == 0)) return;
  register_listener_by_name(on, data_source, this);
  listening_ = on;
}

void popup_object::set_up_menu(int16_t menu_id, pf::MenuRef menu) {
  const QDRect button = dialog_popup.box, title = dialog_popup.label_box;
  new_dialog_popup(&dialog_popup, CurResFile(), nullptr, -1, -1, menu_id, menu, value_cell.get(),
                   nullptr, false);
  // The rectangles read or copied survive the set-up.
  dialog_popup.box = button;
  dialog_popup.label_box = title;
  dialog_popup.host = palette_ != nullptr ? palette_->window : nullptr;
  ready = true;
  if (PopupMenuInstaller install =
          popup_menu_installer(counted_text(data_source, sizeof data_source));
      install != nullptr && handler_word == -1)
    install(&dialog_popup);
}

void popup_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  item_word = d::load16(p);
  title_item_word = d::load16(p + 2);
  dialog_popup.box = d::load_rect(p + 4);
  dialog_popup.label_box = d::load_rect(p + 12);
  stored_menu_id = d::load16(p + 20);
  const int16_t menu_id = Quarn::Brushwerk::Tools::remap_legacy_id(stored_menu_id);
  control_mode = p[23];
  handler_word = d::load16(p + 24);
  show_title = p[26] != 0;
  disabled = p[27] != 0;
  std::memcpy(help_text, p + 28, sizeof help_text);
  std::memcpy(command_, p + 92, sizeof command_);
  std::memcpy(data_source, p + 156, sizeof data_source);
  *value_cell = 1;
  set_up_menu(menu_id, menu_id >= 1 ? pf::GetMenuHandle(menu_id) : nullptr);
  if (show_title) {
    const palettes::TextExtent w = palettes::theme_text_width(name, palettes::kThemeLabelFont);
    QDRect& title = dialog_popup.label_box;
    title.left = static_cast<int16_t>(title.right - w.width - 2);
    frame.left = std::min(frame.left, title.left);
  }
  listen(true);
  flags_ |= kObjectListensToSource;
}

void popup_object::made_from_item() {
  dialog_popup.box = bounds_;
  handler_word = -1;
  disabled = false;
  *value_cell = 1;
  if (show_title) {
    const palettes::TextExtent w = palettes::theme_text_width(name, palettes::kThemeLabelFont);
    dialog_popup.label_box = {bounds_.top, bounds_.left, static_cast<int16_t>(bounds_.bottom - 2),
                              static_cast<int16_t>(bounds_.left + w.width + 2)};
    dialog_popup.box.left = static_cast<int16_t>(dialog_popup.label_box.right + 2);
  }
}

std::unique_ptr<popup_object> popup_object::copy_of(const popup_object& source,
                                                    legacy_palette* palette) {
  auto copy = std::make_unique<popup_object>();
  copy->id = source.id;
  copy->kind = source.kind;
  copy->user_word = source.user_word;
  copy->bounds_ = source.bounds_;
  copy->frame = source.frame;
  copy->label_rect = source.label_rect;
  copy->extra_rect = source.extra_rect;
  std::memcpy(copy->name, source.name, sizeof copy->name);
  copy->flags_ = source.flags_ & ~kObjectListensToSource;
  copy->palette_ = palette;
  copy->state_id = palette != nullptr && palette->content != nullptr
                       ? palette->content->header.current_section_id
                       : int16_t{0};
  copy->handler_word = source.handler_word;
  copy->show_title = source.show_title;
  copy->disabled = source.disabled;
  std::memcpy(copy->help_text, source.help_text, sizeof copy->help_text);
  std::memcpy(copy->command_, source.command_, sizeof copy->command_);
  std::memcpy(copy->data_source, source.data_source, sizeof copy->data_source);
  copy->dialog_popup.box = source.dialog_popup.box;
  copy->dialog_popup.label_box = source.dialog_popup.label_box;
  copy->set_up_menu(source.dialog_popup.menu_id, nullptr);
  copy->stored_menu_id = source.stored_menu_id;
  copy->dialog_popup.box = source.dialog_popup.box;
  copy->dialog_popup.box.right =
      static_cast<int16_t>(copy->dialog_popup.box.left + kCopiedButtonWidth);
  return copy;
}

void popup_object::write_record(std::vector<uint8_t>& out) const {
  d::append16(out, item_word);
  d::append16(out, title_item_word);
  d::append_rect(out, dialog_popup.box);
  d::append_rect(out, dialog_popup.label_box);
  d::append16(out, stored_menu_id);
  out.push_back(ready ? 1 : 0);
  out.push_back(control_mode);
  d::append16(out, handler_word);
  out.push_back(show_title ? 1 : 0);
  out.push_back(disabled ? 1 : 0);
  out.insert(out.end(), std::begin(help_text), std::end(help_text));
  out.insert(out.end(), std::begin(command_), std::end(command_));
  out.insert(out.end(), std::begin(data_source), std::end(data_source));
}

pf::RegionRect popup_object::drawn_part(const PaletteDrawTarget& target) const {
  const QDRect& b = dialog_popup.box;
  QDRect all = b;
  if (show_title) {
    const QDRect& t = dialog_popup.label_box;
    all = {std::min(b.top, t.top), std::min(b.left, t.left), std::max(b.bottom, t.bottom),
           std::max(b.right, t.right)};
  }
  const pf::RegionRect r{std::max(all.left - target.left, 0), std::max(all.top - target.top, 0),
                         std::min(all.right - target.left, target.buffer->width()),
                         std::min(all.bottom - target.top, target.buffer->height())};
  if (r.right <= r.left || r.bottom <= r.top) return {0, 0, 0, 0};
  return r;
}

bool popup_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !d::meets(area, frame))
    return false;
  const Shown now = shown_now();
  const pf::RegionRect part = drawn_part(target);
  const int32_t width = part.right - part.left;
  const int32_t stride = target.buffer->width();
  uint32_t* pixels = target.buffer->pixels();
  const auto same = [](const pf::RegionRect& a, const pf::RegionRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  const auto under_is = [&](const std::vector<uint32_t>& words) {
    for (int32_t y = part.top; y < part.bottom; ++y)
      if (std::memcmp(pixels + size_t(y) * size_t(stride) + size_t(part.left),
                      words.data() + size_t(y - part.top) * size_t(width), size_t(width) * 4) != 0)
        return false;
    return true;
  };
  const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) {
    return k.shown == now && same(k.part, part) && under_is(k.under);
  });
  if (width <= 0) {
    kept_.clear();
    draw_pixels(target);
  } else if (found != kept_.end()) {
    for (int32_t y = part.top; y < part.bottom; ++y)
      std::memcpy(pixels + size_t(y) * size_t(stride) + size_t(part.left),
                  found->out.data() + size_t(y - part.top) * size_t(width), size_t(width) * 4);
    std::rotate(kept_.begin(), found, found + 1);
  } else {
    // The oldest drawing's words are reused for this one.
    if (kept_.size() < kKeptDrawings) kept_.emplace_back(Kept{now, part, {}, {}});
    std::rotate(kept_.begin(), kept_.end() - 1, kept_.end());
    Kept& k = kept_.front();
    k.shown = now;
    k.part = part;
    const auto copy_out = [&](std::vector<uint32_t>* words) {
      words->resize(size_t(width) * size_t(part.bottom - part.top));
      for (int32_t y = part.top; y < part.bottom; ++y)
        std::memcpy(words->data() + size_t(y - part.top) * size_t(width),
                    pixels + size_t(y) * size_t(stride) + size_t(part.left), size_t(width) * 4);
    };
    copy_out(&k.under);
    draw_pixels(target);
    copy_out(&k.out);
  }
  // Known only when the whole pop-up (what a redraw asks for) was drawn.
  if (area.top <= frame.top && area.left <= frame.left && area.bottom >= frame.bottom &&
      area.right >= frame.right)
    drawn_ = now;
  else
    drawn_.reset();
  return true;
}

void popup_object::draw_pixels(PaletteDrawTarget& target) {
  pf::DialogCanvas canvas{target.buffer, {0, 0, target.buffer->width(), target.buffer->height()}};
  const auto local = [&](const QDRect& r) {
    return pf::RegionRect{r.left - target.left, r.top - target.top, r.right - target.left,
                          r.bottom - target.top};
  };
  if (show_title)
    d::draw_text(canvas, d::wide_of(counted_text(name, sizeof name)), local(dialog_popup.label_box),
                 palettes::kJustifyRight, disabled ? d::kDimmedText : d::kText);
  const QDRect& b = dialog_popup.box;
  const bool active = ready && !disabled;
  // The button less its last row and column.
  const pf::RegionRect r =
      local({b.top, b.left, static_cast<int16_t>(b.bottom - 1), static_cast<int16_t>(b.right - 1)});
  if (r.right - r.left >= 2 && r.bottom - r.top >= 2) {
    pf::FillDialogRect(canvas, r, active ? d::kFace : d::kInactiveFace);
    pf::FrameDialogRect(canvas, r, active ? d::kEdge : d::kInactiveEdge);
    const int32_t part = std::min(d::kArrowPart, r.right - r.left - 2);
    const int32_t split = r.right - part;
    pf::FillDialogRect(canvas, {split, r.top + 3, split + 1, r.bottom - 3},
                       active ? d::kEdge : d::kInactiveEdge);
    // A down triangle of rows 7, 5, 3, 1 pixels wide in the arrow part.
    const int32_t cx = split + part / 2, cy = r.top + (r.bottom - r.top) / 2 - 2;
    for (int32_t row = 0; row < 4; ++row)
      pf::FillDialogRect(canvas, {cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1},
                         active ? d::kArrow : d::kInactiveArrow);
  }
  if (shows_item_text() && *value_cell >= 1 &&
      *value_cell <= pf::CountMenuItems(dialog_popup.menu)) {
    const std::string text =
        pf::GetMenuItemText(dialog_popup.menu, static_cast<uint16_t>(*value_cell));
    d::draw_text(canvas, d::wide_of(text),
                 local({static_cast<int16_t>(b.top + 2), static_cast<int16_t>(b.left + 6),
                        static_cast<int16_t>(b.bottom - 2), static_cast<int16_t>(b.right - 22)}),
                 palettes::kJustifyLeft, disabled ? d::kDimmedText : d::kText);
  }
}

bool popup_object::shows_item_text() const {
  const QDRect& b = dialog_popup.box;
  // A disabled pop-up still says what is chosen, greyed like its title.
  return dialog_popup.menu != nullptr && ready && b.bottom - b.top < b.right - b.left - 5;
}

bool popup_object::click(const pf::EventRecord& event, int32_t /*h*/, int32_t /*v*/) {
  const auto& menus = Quarn::Brushwerk::Menus::menu_flags();
  if (disabled || menus.command_pick_mode || menus.palette_menu_pick_mode) return false;
  if (const DocWindowShellServices& shell = doc_window_shell_services();
      shell.commit_palette_field != nullptr)
    shell.commit_palette_field();
  dialog_popup.host = palette_ != nullptr ? palette_->window : nullptr;
  if (dialog_popup_click(&dialog_popup))
    Quarn::Brushwerk::Menus::execute_command_by_name(CommandName(), this, 0,
                                                     static_cast<int16_t>(event.modifiers));
  dialog_popup_update(&dialog_popup, false);
  redraw(false);
  return true;
}

void popup_object::offset(int16_t dh, int16_t dv) {
  palette_obj_base::offset(dh, dv);
  d::move(dialog_popup.box, dh, dv);
  d::move(dialog_popup.label_box, dh, dv);
}

void popup_object::grow(int16_t dh, int16_t dv) {
  palette_obj_base::grow(dh, dv);
  QDRect& button = dialog_popup.box;
  QDRect& title = dialog_popup.label_box;
  const auto add = [](int16_t& v, int16_t by) { v = static_cast<int16_t>(v + by); };
  if ((flags_ & kObjectRightFollows) != 0) add(button.right, dh);
  if ((flags_ & kObjectLeftFixed) == 0) {
    add(button.left, dh);
    add(title.left, dh);
    add(title.right, dh);
  }
  if ((flags_ & kObjectBottomFollows) != 0) {
    add(button.bottom, dv);
    add(title.bottom, dv);
  }
  if ((flags_ & kObjectTopFixed) == 0) {
    add(button.top, dv);
    add(title.top, dv);
  }
}

void popup_object::fit_to_label() {
  const palettes::TextExtent w = palettes::theme_text_width(name, palettes::kThemeLabelFont);
  if (w.width > 0) bounds_.right = static_cast<int16_t>(bounds_.left + w.width + 24);
  bounds_.bottom = static_cast<int16_t>(bounds_.top + 20);
  frame = bounds_;
  dialog_popup.box = bounds_;
}

void popup_object::attach(legacy_palette* palette) {
  palette_obj_base::attach(palette);
  dialog_popup.host = palette != nullptr ? palette->window : nullptr;
}

void popup_object::GetStringValue(unsigned char* out) {
  if (out == nullptr) return;
  out[0] = 0;
  if (*value_cell < 1 || dialog_popup.menu == nullptr) return;
  const auto item = static_cast<uint16_t>(*value_cell);
  const std::wstring wide = pf::GetMenuItemTextWide(dialog_popup.menu, item);
  if (!wide.empty()) {
    wide_to_pascal_string(out, wide);
    return;
  }
  const std::string text = pf::GetMenuItemText(dialog_popup.menu, item);
  const size_t length = std::min<size_t>(text.size(), 255);
  out[0] = static_cast<uint8_t>(length);
  std::memcpy(out + 1, text.data(), length);
}

void popup_object::SetShortValue(int16_t item, int32_t redraw_now) {
  const bool changed = item + 1 != *value_cell;
  if (changed) *value_cell = static_cast<int16_t>(item + 1);
  dialog_popup_update(&dialog_popup, false);
  if (!changed && drawn_.has_value() && *drawn_ == shown_now()) return;
  redraw(changed && redraw_now != 0);
}

bool popup_object::Shown::operator==(const Shown& o) const {
  const auto same = [](const QDRect& a, const QDRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
  };
  return value == o.value && text_size == o.text_size && disabled == o.disabled &&
         ready == o.ready && show_title == o.show_title && item_text == o.item_text &&
         text == o.text && title == o.title && same(frame, o.frame) && same(box, o.box) &&
         same(label_box, o.label_box);
}

popup_object::Shown popup_object::shown_now() const {
  Shown s;
  s.value = *value_cell;
  s.text_size = palettes::theme_font_pixels(palettes::kThemeLabelFont);
  s.disabled = disabled;
  s.ready = ready;
  s.show_title = show_title;
  s.item_text = shows_item_text();
  if (s.item_text && *value_cell >= 1 && *value_cell <= pf::CountMenuItems(dialog_popup.menu))
    s.text = pf::GetMenuItemText(dialog_popup.menu, static_cast<uint16_t>(*value_cell));
  s.title = counted_text(name, sizeof name);
  s.frame = frame;
  s.box = dialog_popup.box;
  s.label_box = dialog_popup.label_box;
  return s;
}

void popup_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  redraw(now);
}

void popup_object::SetMenuItems(const std::vector<std::string>& items) {
  if (dialog_popup.menu == nullptr) {
    own_menu_ = pf::NewMenu(dialog_popup.menu_id, "");
    dialog_popup.menu = own_menu_;
  }
  pf::MenuRef menu = dialog_popup.menu;
  while (pf::CountMenuItems(menu) > 0) pf::DeleteMenuItem(menu, pf::CountMenuItems(menu));
  for (const std::string& item : items) {
    // The items are UTF-8; the menu keeps them in the system encoding.
    // Appended as a placeholder first: the text itself is never parsed
    // for item metacharacters.
    pf::AppendMenuItemText(menu, "x");
    pf::SetMenuItemText(menu, pf::CountMenuItems(menu), WStringToSystemString(UTF8ToWString(item)));
  }
  dialog_popup_update(&dialog_popup, false);
  redraw(false);
}
