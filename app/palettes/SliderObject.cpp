#include "app/palettes/SliderObject.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "app/controls/LegacySlider.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteNumbers.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DialogFields.h"
#include "app/services/LegacyPort.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

constexpr uint16_t kSliderUpArrowKey = 0x7E1E;
constexpr uint16_t kSliderDownArrowKey = 0x7D1F;
constexpr uint32_t kSliderFieldWhite = 0xFFFFFF;
constexpr uint32_t kSliderFieldFrame = 0x808080;
constexpr uint32_t kSliderTextBlack = 0x000000;
// The palettes' grey text colour, for a disabled slider's number and name.
constexpr uint32_t kSliderTextGrey = 0x808080;
// The rings and thumb of the legacy slider reach this far outside its
// frame.
constexpr int16_t kSliderDrawnOutset = 3;

struct SliderDrawing {
  // The slider being dragged (its change callback has no argument).
  slider_object* moving = nullptr;
  // Where the name goes while the window draws a slider; null otherwise.
  PaletteDrawTarget* target = nullptr;
  QDRect area{};
};

SliderDrawing& drawing() {
  static SliderDrawing d;
  return d;
}

int16_t slider_load16(const uint8_t* p) {
  return static_cast<int16_t>(pf::LoadBE16(p));
}
int32_t slider_load32(const uint8_t* p) {
  return static_cast<int32_t>(pf::LoadBE32(p));
}

void slider_load_counted(uint8_t (&field)[64], const uint8_t* stored) {
  std::memcpy(field, stored, sizeof field);
  if (field[0] > sizeof field - 1) field[0] = sizeof field - 1;
}

QDRect slider_inset(const QDRect& r, int16_t by) {
  return {static_cast<int16_t>(r.top + by), static_cast<int16_t>(r.left + by),
          static_cast<int16_t>(r.bottom - by), static_cast<int16_t>(r.right - by)};
}

QDRect slider_union(const QDRect& a, const QDRect& b) {
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
          std::max(a.right, b.right)};
}

QDRect slider_meet(const QDRect& a, const QDRect& b) {
  return {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
          std::min(a.right, b.right)};
}

void slider_move_rect(QDRect& r, int16_t dh, int16_t dv) {
  r = {static_cast<int16_t>(r.top + dv), static_cast<int16_t>(r.left + dh),
       static_cast<int16_t>(r.bottom + dv), static_cast<int16_t>(r.right + dh)};
}

// The edges of `r` that follow a growing palette, by the anchor flags.
void slider_grow_rect(QDRect& r, uint32_t flags, int16_t dh, int16_t dv) {
  if ((flags & kObjectRightFollows) != 0) r.right = static_cast<int16_t>(r.right + dh);
  if ((flags & kObjectLeftFixed) == 0) r.left = static_cast<int16_t>(r.left + dh);
  if ((flags & kObjectBottomFollows) != 0) r.bottom = static_cast<int16_t>(r.bottom + dv);
  if ((flags & kObjectTopFixed) == 0) r.top = static_cast<int16_t>(r.top + dv);
}

void slider_centre_line(PaletteTextEdit& te) {
  const int16_t height = static_cast<int16_t>(te.view.bottom - te.view.top);
  const int16_t line = PaletteTextEdit::line_height();
  if (line < height) te.offset(0, static_cast<int16_t>((height - line) / 2));
}

// The label procedure: the name's width in the label font, and, while a
// palette window draws the slider, the name itself left of the track.
int32_t slider_label_proc(void* user_data, const QDRect* area, int16_t /*mode*/, int16_t x,
                          int16_t /*y*/, const unsigned char* text, uint32_t /*colour*/) {
  const int16_t width = palettes::theme_text_width(text, palettes::kThemeLabelFont).width;
  auto* object = static_cast<slider_object*>(user_data);
  SliderDrawing& d = drawing();
  if (area == nullptr || object == nullptr || d.target == nullptr || d.target->buffer == nullptr)
    return width;
  const QDRect box{object->frame.top, x, object->frame.bottom, static_cast<int16_t>(x + width)};
  if (!pf::qd_rects_meet(box, d.area)) return 0;
  palettes::draw_theme_text_centered(d.target->buffer, d.target->left, d.target->top, text, box,
                                     palettes::kThemeLabelFont, palettes::kJustifyLeft,
                                     object->disabled ? kSliderTextGrey : kSliderTextBlack);
  return 1;
}

}  // namespace

slider_object::slider_object() {
  kind = kSliderKind;
}

slider_object::~slider_object() {
  set_listening(false);
  if (drawing().moving == this) drawing().moving = nullptr;
  dispose_slider(slider_);
}

void slider_object::set_listening(bool listen) {
  if (listen == listening_ || (listen && data_source_name[0] == 0)) return;
  register_listener_by_name(listen, data_source_name, this);
  listening_ = listen;
}

void slider_object::read_record(std::span<const uint8_t> stored) {
  if (stored.size() < static_cast<size_t>(kRecordSize)) return;
  const uint8_t* p = stored.data();
  value = slider_load32(p);
  word_a = slider_load16(p + 4);
  byte_a = p[6];
  byte_b = p[7];
  disabled = p[8] != 0;
  minimum = slider_load32(p + 10);
  maximum = slider_load32(p + 14);
  step = slider_load32(p + 18);
  font_id = slider_load16(p + 22);
  font_size = slider_load16(p + 24);
  value_format = slider_load16(p + 26);
  word_d = slider_load16(p + 28);
  slider_load_counted(label, p + 30);
  slider_load_counted(command_name, p + 94);
  slider_load_counted(data_source_name, p + 158);
  make_slider();
  make_field();
  set_listening(true);
}

void slider_object::write_record(std::vector<uint8_t>& out) const {
  const size_t at = out.size();
  out.resize(at + kRecordSize);
  uint8_t* p = out.data() + at;
  pf::StoreBE32(p, static_cast<uint32_t>(value));
  pf::StoreBE16(p + 4, static_cast<uint16_t>(word_a));
  p[6] = byte_a;
  p[7] = byte_b;
  p[8] = disabled ? 1 : 0;
  p[9] = 0;
  pf::StoreBE32(p + 10, static_cast<uint32_t>(minimum));
  pf::StoreBE32(p + 14, static_cast<uint32_t>(maximum));
  pf::StoreBE32(p + 18, static_cast<uint32_t>(step));
  pf::StoreBE16(p + 22, static_cast<uint16_t>(font_id));
  pf::StoreBE16(p + 24, static_cast<uint16_t>(font_size));
  pf::StoreBE16(p + 26, static_cast<uint16_t>(value_format));
  pf::StoreBE16(p + 28, static_cast<uint16_t>(word_d));
  std::memcpy(p + 30, label, sizeof label);
  std::memcpy(p + 94, command_name, sizeof command_name);
  std::memcpy(p + 158, data_source_name, sizeof data_source_name);
}

void slider_object::ensure_port() {
  const int32_t width = std::max<int32_t>(frame.right, bounds_.right) + 2 * kSliderDrawnOutset;
  const int32_t height =
      std::max<int32_t>(frame.bottom, bounds_.bottom) + 3 + 2 * kSliderDrawnOutset;
  if (port_ == nullptr || port_->width < width || port_->height < height)
    port_ = std::make_unique<LegacyPort>(std::max(width, 1), std::max(height, 1));
  port_->window = palette_ != nullptr ? palette_->window : nullptr;
  if (slider_ != nullptr) slider_set_window(slider_, port_.get());
}

void slider_object::make_slider() {
  if (slider_ != nullptr) dispose_slider(slider_);
  slider_ = nullptr;
  ensure_port();
  const std::string title = counted_text(name, sizeof name);
  const QDRect over{bounds_.top, bounds_.left, static_cast<int16_t>(bounds_.bottom + 3),
                    bounds_.right};
  slider_ = new_slider(over, minimum, maximum, &value, port_.get(), &slider_object::slider_moved,
                       title.c_str(), nullptr, step, false);
  if (slider_ == nullptr) return;
  slider_->dimmed = disabled ? 1 : 0;
  slider_->user_data = this;
  slider_set_label_callback(slider_, &slider_label_proc);
  formatter_ = menus::slider_format_proc(value_format);
  change_ = menus::slider_change_proc(CommandName());
  if (menus::SliderAttachProc attach_proc = menus::slider_attach_proc(CommandName()))
    attach_proc(this);
}

// The stored rectangles are kept as read, so that packing writes them
// back unchanged; the field is drawn one pixel taller above and below, and
// the object reaches one more above and two more below that.
QDRect slider_object::field_rect() const {
  return {static_cast<int16_t>(label_rect.top - 1), label_rect.left,
          static_cast<int16_t>(label_rect.bottom + 1), label_rect.right};
}

QDRect slider_object::drawn_frame() const {
  const QDRect field = field_rect();
  QDRect drawn = slider_union(frame, field);
  if (slider_ != nullptr) drawn = slider_union(drawn, slider_area());
  drawn.top = static_cast<int16_t>(std::min(drawn.top, field.top) - 1);
  drawn.bottom = static_cast<int16_t>(std::max(drawn.bottom, field.bottom) + 2);
  return drawn;
}

void slider_object::make_field() {
  field_ = std::make_unique<PaletteTextEdit>();
  field_->dest = slider_inset(field_rect(), 2);
  field_->view = slider_inset(field_rect(), 1);
  slider_centre_line(*field_);
  field_->set_text(value_text());
}

int32_t* slider_object::bound_value() const {
  if (slider_ != nullptr && slider_->value != nullptr) return slider_->value;
  return const_cast<int32_t*>(&value);
}

void slider_object::bind_value(int32_t* target) {
  if (slider_ == nullptr) return;
  slider_->value = target != nullptr ? target : &value;
  slider_set_value_quietly(slider_, *slider_->value);
}

std::string slider_object::value_text() const {
  const int32_t shown = *bound_value();
  std::string text;
  if (formatter_ != nullptr) {
    unsigned char counted[256] = {};
    formatter_(shown, counted);
    text.assign(reinterpret_cast<const char*>(counted + 1), counted[0]);
  } else {
    text = std::to_string(shown);
  }
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                 : text.find_first_not_of(' '));
  return text;
}

void slider_object::show_value(bool select) {
  if (field_ == nullptr) return;
  field_->set_text(value_text());
  if (select) field_->select_all();
  edited_ = false;
}

bool slider_object::take_typed_text() {
  if (value_format == -1 || field_ == nullptr) return true;
  double typed = 0.0;
  // No range here: the conversion clamps to the slider's own.
  if (!parse_number_in_range(field_->text(), &typed, -DBL_MAX, DBL_MAX, true)) return false;
  const int32_t stored = slider_field_typed_value(typed, value_format, minimum, maximum);
  *bound_value() = stored;
  if (slider_ != nullptr) slider_set_value_quietly(slider_, stored);
  edited_ = false;
  return true;
}

QDRect slider_object::slider_area() const {
  if (slider_ == nullptr) return {};
  return outset_rect(slider_->frame, kSliderDrawnOutset);
}

QDRect slider_object::title_rect() const {
  if (slider_ == nullptr || slider_->has_title == 0) return {};
  const QDRect& f = slider_->frame;
  const int32_t w = palettes::theme_text_width(slider_->title, palettes::kThemeLabelFont).width;
  return {static_cast<int16_t>(f.top - 3), static_cast<int16_t>(f.left - w - 7),
          static_cast<int16_t>(f.bottom + 3), static_cast<int16_t>(f.left - 5)};
}

bool slider_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr) return false;
  const QDRect title = title_rect();
  const QDRect whole = drawn_frame();
  if (!pf::qd_rects_meet(area, whole) && !pf::qd_rects_meet(area, title)) return false;
  const auto local = [&](const QDRect& r) {
    return pf::RegionRect{r.left - target.left, r.top - target.top, r.right - target.left,
                          r.bottom - target.top};
  };
  if (slider_ != nullptr) {
    ensure_port();
    const QDRect drawn = slider_area();
    port_erase_rect(*port_, drawn);
    slider_->dimmed = disabled ? 1 : 0;
    SliderDrawing& d = drawing();
    d.target = &target;
    d.area = area;
    slider_sync_from_value(slider_);
    d.target = nullptr;
    const QDRect copy = slider_meet(drawn, area);
    pf::Surface& buffer = *target.buffer;
    for (int32_t y = std::max<int32_t>(copy.top, 0); y < copy.bottom && y < port_->height; ++y) {
      const int32_t by = y - target.top;
      if (by < 0 || by >= buffer.height()) continue;
      for (int32_t x = std::max<int32_t>(copy.left, 0); x < copy.right && x < port_->width; ++x) {
        const int32_t bx = x - target.left;
        if (bx < 0 || bx >= buffer.width()) continue;
        buffer.pixels()[size_t(by) * size_t(buffer.width()) + size_t(bx)] =
            port_->pixel(x, y) & 0xFFFFFFu;
      }
    }
  }
  const QDRect clip = slider_meet(whole, area);
  pf::DialogCanvas canvas{target.buffer, local(clip)};
  pf::FillDialogRect(canvas, local(field_rect()), kSliderFieldWhite);
  pf::FrameDialogRect(canvas, local(field_rect()), kSliderFieldFrame);
  if (field_ != nullptr) {
    // Only a changed value replaces the text: the selection stays.
    if (!edited_ && field_->text() != value_text()) field_->set_text(value_text());
    field_->draw(target.buffer, target.left, target.top,
                 disabled ? kSliderTextGrey : kSliderTextBlack);
  }
  // Known only when the whole slider (the part a redraw asks for) was
  // drawn now.
  const QDRect asked = redraw_area();
  if (area.top <= asked.top && area.left <= asked.left && area.bottom >= asked.bottom &&
      area.right >= asked.right)
    drawn_ = shown_now();
  else
    drawn_.reset();
  return true;
}

void slider_object::redraw_field(bool now) {
  redraw_rect(now, field_rect());
}

QDRect slider_object::redraw_area() const {
  const QDRect whole = drawn_frame();
  const QDRect area{static_cast<int16_t>(whole.top - 1), whole.left,
                    static_cast<int16_t>(whole.bottom + 1), static_cast<int16_t>(whole.right + 1)};
  const QDRect title = title_rect();
  return title.right > title.left ? slider_union(area, title) : area;
}

bool slider_object::redraw(bool now) {
  return redraw_rect(now, redraw_area());
}

void slider_object::slider_moved() {
  slider_object* object = drawing().moving;
  if (object == nullptr) return;
  if (object->change_ != nullptr) object->change_(object, *object->bound_value());
  object->redraw(true);
}

bool slider_object::click(const pf::EventRecord& event, int32_t h, int32_t v) {
  if (disabled) return false;
  if (value_format != -1 && pf::qd_rect_contains(field_rect(), h, v)) {
    palette_obj_base* active = active_legacy_text_field();
    if (active != nullptr && active != this) commit_active_edit_field();
    if (field_ == nullptr) return false;
    if (active_legacy_text_field() != this || !field_->active()) {
      if (palette_ != nullptr && palette_->window != nullptr) pf::SelectWindow(palette_->window);
      activate_legacy_text_field(this);
      show_value(true);
      field_->set_active(true);
    } else {
      // The click that starts editing leaves the whole number selected, so
      // that typing replaces it; later clicks place the caret.
      field_->click(h);
    }
    redraw_field(true);
    return true;
  }
  commit_active_edit_field();
  if (slider_ != nullptr) {
    ensure_port();
    tracking = true;
    drawing().moving = this;
    const QDPoint point{pf::clamp_to_int16(v), pf::clamp_to_int16(h)};
    slider_track(slider_, &point);
    drawing().moving = nullptr;
    tracking = false;
  }
  // The field shows the new value. It does not take the keyboard: its
  // commit would run the command a second time for the same value.
  if (field_ != nullptr) {
    show_value(false);
    field_->select(0, 0);
  }
  redraw(true);
  const std::string command = CommandName();
  if (!command.empty())
    menus::execute_command_by_name(command, this, 0, static_cast<int16_t>(event.modifiers));
  return true;
}

bool slider_object::key_down(const pf::EventRecord& event) {
  const auto message = static_cast<uint16_t>(event.message & 0xFFFF);
  if (message == kSliderUpArrowKey || message == kSliderDownArrowKey) {
    const int64_t current = *bound_value();
    const int64_t next = message == kSliderUpArrowKey ? std::min<int64_t>(maximum, current + step)
                                                      : std::max<int64_t>(minimum, current - step);
    *bound_value() = static_cast<int32_t>(next);
    if (slider_ != nullptr) slider_set_value_quietly(slider_, static_cast<int32_t>(next));
    show_value(true);
    redraw(true);
    return true;
  }
  if (field_ != nullptr && value_format != -1) {
    field_->key(static_cast<uint8_t>(message & 0xFF));
    edited_ = true;
    redraw_field(true);
  }
  return true;
}

void slider_object::end_text_editing(bool commit) {
  if (commit && edited_) take_typed_text();
  edited_ = false;
  if (field_ != nullptr) {
    field_->set_active(false);
    field_->set_text(value_text());
  }
}

int32_t slider_object::GetFixedValue() {
  if (edited_) take_typed_text();
  return *bound_value();
}

void slider_object::SetFixedValue(int32_t new_value, int32_t now) {
  // A slider an attach procedure pointed at the application's value shows
  // it as it stands; its own value takes the one told.
  if (bound_value() == &value) value = new_value;
  if (slider_ != nullptr) slider_set_value_quietly(slider_, *bound_value());
  if (!edited_) show_value(false);
  if (drawn_.has_value() && *drawn_ == shown_now()) return;
  redraw(now != 0);
}

slider_object::Shown slider_object::shown_now() const {
  Shown s;
  s.value = *bound_value();
  s.minimum = minimum;
  s.maximum = maximum;
  s.disabled = disabled;
  s.edited = edited_;
  if (field_ != nullptr) {
    s.active = field_->active();
    s.selection_start = field_->selection_start();
    s.selection_end = field_->selection_end();
    s.text = field_->text();
  }
  if (slider_ != nullptr) s.title = counted_text(slider_->title, sizeof slider_->title);
  const QDRect whole = drawn_frame();
  s.top = whole.top;
  s.left = whole.left;
  s.bottom = whole.bottom;
  s.right = whole.right;
  return s;
}

void slider_object::SetShortValue(int16_t new_value, int32_t now) {
  SetFixedValue(value_format == -1 ? int32_t{new_value} : int32_t{new_value} * 65536, now);
}

void slider_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  if (slider_ != nullptr) slider_->dimmed = disabled ? 1 : 0;
  redraw(now);
}

void slider_object::set_slider_label(const unsigned char* text) {
  if (slider_ == nullptr || text == nullptr) return;
  const QDRect before = title_rect();
  const uint8_t length = std::min<uint8_t>(text[0], 31);
  slider_->title[0] = length;
  std::memcpy(slider_->title + 1, text + 1, length);
  slider_->has_title = 1;
  const QDRect after = title_rect();
  redraw_rect(false, slider_union(before, after));
}

void slider_object::attach(legacy_palette* palette) {
  palette_obj_base::attach(palette);
  if (port_ != nullptr) port_->window = palette != nullptr ? palette->window : nullptr;
}

void slider_object::offset(int16_t dh, int16_t dv) {
  palette_obj_base::offset(dh, dv);
  if (slider_ != nullptr)
    for (QDRect* r : {&slider_->frame, &slider_->track, &slider_->thumb})
      slider_move_rect(*r, dh, dv);
  if (field_ != nullptr) field_->offset(dh, dv);
}

void slider_object::grow(int16_t dh, int16_t dv) {
  palette_obj_base::grow(dh, dv);
  if (slider_ != nullptr) {
    slider_grow_rect(slider_->frame, flags_, dh, dv);
    slider_grow_rect(slider_->track, flags_, dh, dv);
    slider_->range = static_cast<int16_t>(std::max(0, slider_->track.right - slider_->track.left));
    slider_set_value_quietly(slider_, *bound_value());
  }
  if (field_ != nullptr) {
    slider_grow_rect(field_->dest, flags_, dh, dv);
    slider_grow_rect(field_->view, flags_, dh, dv);
  }
}

bool slider_object::hit_test(int32_t h, int32_t v) const {
  return palette_obj_base::hit_test(h, v) || pf::qd_rect_contains(field_rect(), h, v) ||
         (slider_ != nullptr && pf::qd_rect_contains(slider_area(), h, v));
}
