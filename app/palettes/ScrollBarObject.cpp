#include "app/palettes/ScrollBarObject.h"

#include <algorithm>
#include <cstring>

#include "app/menus/PaletteProcedures.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/services/DataSourceBridge.h"
#include "platform/os/endian.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

void append16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(uint8_t(uint16_t(v) >> 8));
  out.push_back(uint8_t(v));
}

void set_counted(uint8_t (&field)[64], const std::string& text) {
  std::memset(field, 0, sizeof field);
  const size_t n = std::min<size_t>(text.size(), sizeof field - 1);
  field[0] = uint8_t(n);
  std::memcpy(field + 1, text.data(), n);
}

bool meets(const QDRect& a, const QDRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The bar being tracked and what each step does: the toolbox calls back
// with the control alone. One press is tracked at a time.
struct Tracking {
  scroll_bar_object* bar = nullptr;
  const scroll_bar_object::Step* step = nullptr;
};
Tracking& tracking() {
  static Tracking t;
  return t;
}

void tracking_action(pf::ControlRef /*control*/, int16_t part) {
  const Tracking& t = tracking();
  if (t.bar == nullptr) return;
  if (t.step != nullptr && *t.step) (*t.step)(*t.bar, part);
  t.bar->palette_obj_base::redraw(true);
}

}  // namespace

scroll_bar_object::scroll_bar_object(const QDRect& rect, const std::string& scrolled) {
  kind = kScrollBarKind;
  bounds_ = rect;
  frame = rect;
  flags_ = kObjectTakesClicks;
  set_counted(scrolled_source, scrolled);
}

scroll_bar_object::~scroll_bar_object() {
  listen(false);
  if (tracking().bar == this) tracking() = Tracking{};
  pf::DisposeControl(control);
}

void scroll_bar_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  handler_id = int16_t(pf::LoadBE16(p));
  std::memcpy(scrolled_source, p + 2, sizeof scrolled_source);
  std::memcpy(data_source, p + 66, sizeof data_source);
  word_d = int16_t(pf::LoadBE16(p + 130));
  listen(true);
}

void scroll_bar_object::write_record(std::vector<uint8_t>& out) const {
  append16(out, handler_id);
  out.insert(out.end(), scrolled_source, scrolled_source + sizeof scrolled_source);
  out.insert(out.end(), data_source, data_source + sizeof data_source);
  append16(out, word_d);
}

void scroll_bar_object::listen(bool on) {
  if (on == listening_ || (on && data_source[0] == 0)) return;
  register_listener_by_name(on, data_source, this);
  listening_ = on;
}

void scroll_bar_object::made_from_item() {
  handler_id = -1;
}

bool scroll_bar_object::on_shown_state() const {
  const int16_t shown = palette_ != nullptr && palette_->content != nullptr
                            ? palette_->content->header.current_section_id
                            : int16_t{0};
  return state_id == shown;
}

bool scroll_bar_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || control == nullptr || !meets(area, bounds_)) return false;
  const bool drawn = pf::draw_control_into(control, target.buffer, target.left, target.top);
  // Known only when the whole bar (what a redraw asks for) was drawn.
  if (drawn && area.top <= frame.top && area.left <= frame.left && area.bottom >= frame.bottom &&
      area.right >= frame.right && area.top <= control->bounds.top &&
      area.left <= control->bounds.left && area.bottom >= control->bounds.bottom &&
      area.right >= control->bounds.right)
    drawn_ = shown_now();
  else
    drawn_.reset();
  return drawn;
}

scroll_bar_object::Shown scroll_bar_object::shown_now() const {
  Shown s;
  s.top = frame.top;
  s.left = frame.left;
  s.bottom = frame.bottom;
  s.right = frame.right;
  if (control != nullptr) {
    s.visible = control->visible;
    s.enabled = control->enabled;
    s.value = control->value;
    s.minimum = control->minimum;
    s.maximum = control->maximum;
    s.hilite = control->hilite;
  }
  return s;
}

bool scroll_bar_object::click(const pf::EventRecord& event, int32_t h, int32_t v) {
  bool handled = false;
  pf::EventRecord press = event;
  press.h = h;
  press.v = v;
  if (handler_id == -1)
    if (const menus::RectClickProc proc = menus::find_scroll_click_proc(scrolled_name()))
      handled = proc(this, press);
  commit_active_edit_field();
  return handled;
}

void scroll_bar_object::place_control(bool size) {
  if (control == nullptr) return;
  // Moved on the shown state, the bar is taken away first so that no
  // picture of it is left at its old place.
  const bool shown = on_shown_state() && control->visible;
  if (shown) pf::HideControl(control);
  pf::MoveControl(control, bounds_.left, bounds_.top);
  if (size)
    pf::SizeControl(control, int16_t(bounds_.right - bounds_.left),
                    int16_t(bounds_.bottom - bounds_.top));
  if (shown) pf::ShowControl(control);
}

void scroll_bar_object::offset(int16_t dh, int16_t dv) {
  palette_obj_base::offset(dh, dv);
  place_control(false);
}

void scroll_bar_object::grow(int16_t dh, int16_t dv) {
  palette_obj_base::grow(dh, dv);
  place_control(true);
}

bool scroll_bar_object::redraw(bool now) {
  int32_t minimum = 0, total = 0, value = 0, visible = 0;
  if (const menus::ScrollRangeProc proc = menus::find_scroll_range_proc(scrolled_name()))
    proc(this, &minimum, &total, &value, &visible);
  if (control != nullptr) {
    pf::SetControl32BitMinimum(control, minimum);
    // Compared as unsigned: a list owner's negative amount never opens a range.
    if (uint32_t(visible) < uint32_t(total)) {
      pf::SetControl32BitMaximum(control, total - visible);
      pf::HiliteControl(control, 0);
      pf::SetControl32BitValue(control, value);
    } else {
      pf::SetControl32BitMaximum(control, 0);
      pf::HiliteControl(control, pf::kControlInactivePart);
    }
  }
  if (drawn_.has_value() && *drawn_ == shown_now()) return false;
  return palette_obj_base::redraw(now);
}

void scroll_bar_object::attach(legacy_palette* palette) {
  palette_obj_base::attach(palette);
  int32_t minimum = 0, value = 0, maximum = 0;
  if (control != nullptr) {
    minimum = control->minimum;
    value = control->value;
    maximum = control->maximum;
    pf::DisposeControl(control);
    control = nullptr;
  }
  if (palette == nullptr || palette->window == nullptr) return;
  control =
      pf::NewControl(palette->window, &bounds_, nullptr, true, 0, 0, 0, pf::kScrollBarProc, 0);
  if (control == nullptr) return;
  // The settings go over whole: they are 32-bit, the making call's 16.
  pf::SetControl32BitMinimum(control, minimum);
  pf::SetControl32BitMaximum(control, maximum);
  pf::SetControl32BitValue(control, value);
  if (maximum == 0) pf::HiliteControl(control, pf::kControlInactivePart);
  // Hidden until its state shows (set_shown) or its window does.
  pf::HideControl(control);
}

void scroll_bar_object::palette_shown(bool shown) {
  if (!on_shown_state()) return;
  // The list may have changed while the window was hidden, or the bar may
  // never have asked yet: it shows the range as it is now.
  if (shown) redraw(false);
  set_shown(shown);
}

void scroll_bar_object::set_shown(bool shown) {
  if (control == nullptr) return;
  if (shown)
    pf::ShowControl(control);
  else
    pf::HideControl(control);
}

int16_t scroll_bar_object::track(const pf::EventRecord& event, const Step& step) {
  if (control == nullptr || palette_ == nullptr || palette_->window == nullptr)
    return pf::kControlNoPart;
  tracking() = Tracking{this, &step};
  const int16_t part = pf::TrackControl(
      control, QDPoint{pf::clamp_to_int16(event.v), pf::clamp_to_int16(event.h)}, tracking_action);
  // The bar may have gone with its palette during a step.
  if (tracking().bar == this) {
    tracking() = Tracking{};
    palette_obj_base::redraw(true);
  }
  return part;
}
