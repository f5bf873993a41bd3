#include "app/palettes/EditTextObject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/controls/LegacySlider.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/DropDownSlider.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteNumbers.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/NumberFormat.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

constexpr uint16_t kFieldUpArrowKey = 0x7E1E;
constexpr uint16_t kFieldDownArrowKey = 0x7D1F;
constexpr int16_t kFieldArrowWidth = 10;
constexpr int16_t kFieldBoxHeight = 20;
constexpr uint32_t kFieldWhite = 0xFFFFFF;
constexpr uint32_t kFieldBlack = 0x000000;
constexpr uint32_t kFieldFrameActive = 0x808080;
constexpr uint32_t kFieldFrameUnavailable = 0xBBBBBB;
constexpr uint32_t kFieldBevelFace = 0xDDDDDD;
constexpr uint32_t kFieldBevelDisabledFace = 0xEEEEEE;
constexpr uint32_t kFieldBevelEdge = 0x555555;
constexpr int32_t kFieldOne = 65536;
// A press on the arrow opens the strip once the pointer has moved this far
// sideways, or the double-click time has passed, or the button is up.
constexpr int32_t kFieldArrowSlop = 3;

// The field whose drop-down slider is being moved.
edit_text_object*& changing_field() {
  static edit_text_object* field = nullptr;
  return field;
}

int16_t field_load16(const uint8_t* p) {
  return static_cast<int16_t>(pf::LoadBE16(p));
}
int32_t field_load32(const uint8_t* p) {
  return static_cast<int32_t>(pf::LoadBE32(p));
}

void field_load_counted(uint8_t (&field)[64], const uint8_t* stored) {
  std::memcpy(field, stored, sizeof field);
  if (field[0] > sizeof field - 1) field[0] = sizeof field - 1;
}

QDRect field_inset(const QDRect& r, int16_t by) {
  return {static_cast<int16_t>(r.top + by), static_cast<int16_t>(r.left + by),
          static_cast<int16_t>(r.bottom - by), static_cast<int16_t>(r.right - by)};
}

// Centres the line vertically when it is lower than the rectangles.
void field_centre_line(PaletteTextEdit& te) {
  const int16_t height = static_cast<int16_t>(te.view.bottom - te.view.top);
  const int16_t line = PaletteTextEdit::line_height();
  if (line < height) te.offset(0, static_cast<int16_t>((height - line) / 2));
}

std::string field_pascal_text(const unsigned char* counted) {
  return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

int32_t field_text_width(const std::string& text) {
  unsigned char counted[256] = {};
  counted[0] = static_cast<unsigned char>(std::min<size_t>(text.size(), 255));
  std::memcpy(counted + 1, text.data(), counted[0]);
  return palettes::theme_text_width(counted, palettes::kThemeLabelFont).width;
}

}  // namespace

edit_text_object::edit_text_object(bool slider_layout) : slider_layout_(slider_layout) {
  kind = kEditTextKind;
}

edit_text_object::~edit_text_object() {
  set_listening(false);
  // The strip goes before the slider record it shows.
  drop_down_.reset();
  dispose_slider(slider_);
  if (changing_field() == this) changing_field() = nullptr;
}

edit_text_object::SliderChanges::SliderChanges(edit_text_object* field) : saved_(changing_field()) {
  changing_field() = field;
}

edit_text_object::SliderChanges::~SliderChanges() {
  changing_field() = saved_;
}

void edit_text_object::slider_changed() {
  edit_text_object* field = changing_field();
  if (field == nullptr || field->slider_ == nullptr || field->slider_->value == nullptr) return;
  const int32_t value = *field->slider_->value;
  field->show_text(field->formatted(value), true);
  if (menus::SliderChangeProc change = menus::slider_change_proc(field->CommandName()))
    change(field, value);
}

void edit_text_object::bind_value(int32_t* value) {
  bound_value_ = value;
  if (slider_ != nullptr) slider_->value = value != nullptr ? value : &slider_value_;
}

void edit_text_object::make_drop_down_slider() {
  if (slider_ != nullptr) return;
  slider_ = new_slider(QDRect{1, 0, 13, 100}, min_value, max_value, &slider_value_, nullptr,
                       &edit_text_object::slider_changed, nullptr, nullptr, step, false);
  if (slider_ == nullptr) return;
  if (bound_value_ != nullptr) slider_->value = bound_value_;
  drop_down_ = std::make_unique<palettes::CDropDownSliderControl>(slider_, this);
}

bool edit_text_object::click_arrow(const pf::EventRecord& event) {
  commit_active_edit_field();
  int32_t left = bounds_.left, top = bounds_.bottom + 4;
  if (palette_ != nullptr && palette_->window != nullptr)
    pf::LocalToGlobal(palette_->window, &left, &top);
  // The strip starts from the number the field shows.
  if (slider_->value == &slider_value_) slider_value_ = GetFixedValue();
  const uint32_t start = TickCount();
  const uint32_t wait = pf::GetDblTime();
  const int32_t pressed_h = event.h;
  for (;;) {
    const uint32_t waited = TickCount() - start;
    if (waited >= wait) break;
    int32_t mh = 0, mv = 0;
    uint16_t modifiers = 0;
    const int16_t answer = pf::TrackMouseLocationWithTimeout(&mh, &mv, &modifiers, wait - waited);
    if (answer == pf::kMouseTrackReleased || answer == pf::kMouseTrackTimedOut) break;
    if (answer == pf::kMouseTrackDragged && std::abs(mh - pressed_h) > kFieldArrowSlop) break;
  }
  drop_down_->Open(top, left);
  return true;
}

void edit_text_object::set_listening(bool listen) {
  if (listen == listening_ || (listen && data_source_name[0] == 0)) return;
  register_listener_by_name(listen, data_source_name, this);
  listening_ = listen;
}

void edit_text_object::read_record(std::span<const uint8_t> stored) {
  if (stored.size() < static_cast<size_t>(record_size())) return;
  const uint8_t* p = stored.data();
  if (slider_layout_) {
    value_format = field_load16(p + 26);
    min_value = field_load32(p + 10);
    max_value = field_load32(p + 14);
    step = field_load32(p + 18);
    font_id = field_load16(p + 22);
    font_size = field_load16(p + 24);
    field_load_counted(spare_text, p + 30);
    field_load_counted(command_name, p + 94);
    field_load_counted(data_source_name, p + 158);
    // Written back as the edit field it now is.
    kind = kEditTextKind;
    slider_layout_ = false;
    has_slider_ = true;
    flags_ |= kObjectEditForm;
    label_rect = {bounds_.top, static_cast<int16_t>(bounds_.right - kFieldArrowWidth),
                  bounds_.bottom, bounds_.right};
    bounds_.right = static_cast<int16_t>(bounds_.right - kFieldArrowWidth);
    frame = {std::min(bounds_.top, label_rect.top), std::min(bounds_.left, label_rect.left),
             std::max(bounds_.bottom, label_rect.bottom),
             std::max(bounds_.right, label_rect.right)};
  } else {
    font_id = field_load16(p);
    font_size = field_load16(p + 2);
    min_value = field_load16(p + 4) * kFieldOne;
    max_value = field_load16(p + 6) * kFieldOne;
    field_load_counted(spare_text, p + 8);
    field_load_counted(command_name, p + 72);
    field_load_counted(data_source_name, p + 136);
    value_format = -1;
    step = 0;
  }
  build();
}

void edit_text_object::build() {
  if (has_slider_) {
    formatter_ = menus::slider_format_proc(value_format);
    make_drop_down_slider();
    // The command's bind procedure may point the field at its value.
    if (menus::SliderAttachProc attach = menus::slider_attach_proc(CommandName())) attach(this);
  }
  if (te_ == nullptr) te_ = std::make_unique<PaletteTextEdit>();
  te_->dest = te_->view = field_inset(bounds_, 2);
  field_centre_line(*te_);
  te_->select(0, 0);
  set_listening(true);
}

void edit_text_object::write_record(std::vector<uint8_t>& out) const {
  const size_t at = out.size();
  out.resize(at + kRecordSize);
  uint8_t* p = out.data() + at;
  pf::StoreBE16(p, static_cast<uint16_t>(font_id));
  pf::StoreBE16(p + 2, static_cast<uint16_t>(font_size));
  pf::StoreBE16(p + 4, static_cast<uint16_t>(min_value >> 16));
  pf::StoreBE16(p + 6, static_cast<uint16_t>(max_value >> 16));
  std::memcpy(p + 8, spare_text, sizeof spare_text);
  std::memcpy(p + 72, command_name, sizeof command_name);
  std::memcpy(p + 136, data_source_name, sizeof data_source_name);
}

bool edit_text_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !pf::qd_rects_meet(area, frame))
    return false;
  const auto local = [&](const QDRect& r) {
    return pf::RegionRect{r.left - target.left, r.top - target.top, r.right - target.left,
                          r.bottom - target.top};
  };
  const QDRect clip{std::max(frame.top, area.top), std::max(frame.left, area.left),
                    std::min(frame.bottom, area.bottom), std::min(frame.right, area.right)};
  pf::DialogCanvas canvas{target.buffer, local(clip)};
  pf::FillDialogRect(canvas, local(bounds_), kFieldWhite);
  if (te_ != nullptr) te_->draw(target.buffer, target.left, target.top, kFieldBlack);
  if ((flags_ & kObjectEditForm) != 0) {
    const QDRect field{bounds_.top, static_cast<int16_t>(bounds_.left + 1), bounds_.bottom,
                       bounds_.right};
    pf::FrameDialogRect(canvas, local(field),
                        disabled ? kFieldFrameUnavailable : kFieldFrameActive);
    const pf::RegionRect button = local(label_rect);
    pf::FillDialogRect(canvas, button, disabled ? kFieldBevelDisabledFace : kFieldBevelFace);
    pf::FrameDialogRect(canvas, button, disabled ? kFieldFrameUnavailable : kFieldBevelEdge);
    // The down-pointing triangle, one row narrower on each side per pixel.
    for (int32_t top = button.bottom - 5, left = button.left + 2, right = button.right - 2;
         left < right; ++top, ++left, --right)
      pf::FillDialogRect(canvas, {left, top, right, top + 1}, kFieldBlack);
  } else {
    pf::FrameDialogRect(canvas, local(field_inset(bounds_, 1)), kFieldFrameActive);
  }
  return true;
}

bool edit_text_object::click(const pf::EventRecord& event, int32_t h, int32_t v) {
  if (disabled) return false;
  if (drop_down_ != nullptr && (flags_ & kObjectEditForm) != 0 &&
      pf::qd_rect_contains(label_rect, h, v))
    return click_arrow(event);
  palette_obj_base* active = active_legacy_text_field();
  if (active != nullptr && active != this) commit_active_edit_field();
  if (active != this) activate_legacy_text_field(this);
  if (te_ == nullptr) return true;
  if (!te_->active()) {
    if (palette_ != nullptr && palette_->window != nullptr) pf::SelectWindow(palette_->window);
    te_->set_active(true);
  }
  te_->click(h);
  redraw_text(true);
  return true;
}

bool edit_text_object::key_down(const pf::EventRecord& event) {
  const auto message = static_cast<uint16_t>(event.message & 0xFFFF);
  if (has_slider_ && (message == kFieldUpArrowKey || message == kFieldDownArrowKey)) {
    const int64_t current = GetFixedValue();
    const int64_t next = message == kFieldUpArrowKey ? std::min<int64_t>(max_value, current + step)
                                                     : std::max<int64_t>(min_value, current - step);
    SetFixedValue(static_cast<int32_t>(next), 0);
    return true;
  }
  if (te_ != nullptr) {
    te_->key(static_cast<uint8_t>(message & 0xFF));
    redraw_text(true);
  }
  return true;
}

void edit_text_object::end_text_editing(bool commit_text) {
  if (te_ != nullptr) te_->set_active(false);
  if (commit_text) commit();
}

void edit_text_object::commit() {
  const std::string command = CommandName();
  if (!command.empty()) menus::execute_command_by_name(command, this, 0, command_flags);
}

int32_t edit_text_object::GetFixedValue() {
  const std::string text = te_ != nullptr ? te_->text() : std::string{};
  return edit_field_typed_value(text, value_format, min_value, max_value);
}

int16_t edit_text_object::GetShortValue() {
  return static_cast<int16_t>((static_cast<int64_t>(GetFixedValue()) + 0x8000) >> 16);
}

void edit_text_object::GetStringValue(unsigned char* out) {
  if (out == nullptr) return;
  const std::string text = te_ != nullptr ? te_->text() : std::string{};
  out[0] = static_cast<unsigned char>(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

std::string edit_text_object::formatted(int32_t value) const {
  if (formatter_ != nullptr) {
    unsigned char counted[256] = {};
    formatter_(value, counted);
    return field_pascal_text(counted);
  }
  char buffer[64] = {};
  std::snprintf(buffer, sizeof buffer, "%4.3f", static_cast<double>(value) / kFieldOne);
  localize_decimal_point(buffer);
  trim_leading_spaces(buffer);
  return buffer;
}

void edit_text_object::SetBoolValue(bool value, int32_t now) {
  SetShortValue(value ? 1 : 0, now);
}

void edit_text_object::SetShortValue(int16_t value, int32_t now) {
  if (formatter_ != nullptr) {
    show_text(formatted(value * kFieldOne), now != 0);
    return;
  }
  show_text(std::to_string(value), now != 0);
}

void edit_text_object::SetFixedValue(int32_t value, int32_t now) {
  show_text(formatted(bound_value_ != nullptr ? *bound_value_ : value), now != 0);
}

void edit_text_object::SetStringValue(const unsigned char* text, int32_t now) {
  show_text(text != nullptr ? field_pascal_text(text) : std::string{}, now != 0);
}

void edit_text_object::show_text(const std::string& text, bool now) {
  if (te_ == nullptr) te_ = std::make_unique<PaletteTextEdit>();
  te_->set_text(text);
  redraw_text(now);
}

void edit_text_object::redraw_text(bool now) {
  if ((flags_ & kObjectEditForm) == 0) {
    redraw(now);
    return;
  }
  redraw_rect(now, field_inset(bounds_, 1));
}

void edit_text_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  redraw(now);
}

void edit_text_object::layout() {
  if (te_ == nullptr) return;
  int32_t width = field_text_width("99.999");
  if (formatter_ != nullptr) {
    std::string widest = formatted(max_value);
    for (char& c : widest)
      if (c >= '0' && c <= '8') c = '9';
    width = std::max(width, field_text_width(widest));
  }
  bounds_ = frame = {frame.top, frame.left, static_cast<int16_t>(frame.top + kFieldBoxHeight),
                     static_cast<int16_t>(frame.left + width + 4)};
  te_->dest = te_->view = field_inset(bounds_, 2);
  field_centre_line(*te_);
  if ((flags_ & kObjectEditForm) != 0) {
    label_rect = {static_cast<int16_t>(frame.top - 1), frame.right,
                  static_cast<int16_t>(frame.bottom + 1),
                  static_cast<int16_t>(frame.right + kFieldArrowWidth)};
    frame = {static_cast<int16_t>(frame.top - 1), frame.left,
             static_cast<int16_t>(frame.bottom + 1),
             static_cast<int16_t>(frame.right + kFieldArrowWidth)};
  }
}

void edit_text_object::grow(int16_t dh, int16_t dv) {
  palette_obj_base::grow(dh, dv);
  if (te_ == nullptr) return;
  for (QDRect* r : {&te_->dest, &te_->view}) {
    if ((flags_ & kObjectRightFollows) != 0) r->right = static_cast<int16_t>(r->right + dh);
    if ((flags_ & kObjectLeftFixed) == 0) r->left = static_cast<int16_t>(r->left + dh);
    if ((flags_ & kObjectBottomFollows) != 0) r->bottom = static_cast<int16_t>(r->bottom + dv);
    if ((flags_ & kObjectTopFixed) == 0) r->top = static_cast<int16_t>(r->top + dv);
  }
}

void edit_text_object::offset(int16_t dh, int16_t dv) {
  palette_obj_base::offset(dh, dv);
  if (te_ != nullptr) te_->offset(dh, dv);
}
