#include "app/palettes/RadioButtons.h"

#include <algorithm>
#include <cstring>

#include "app/menus/CommandTable.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteTextFont.h"
#include "app/services/DataSourceBridge.h"
#include "foundation/TextEncoding.h"
#include "platform/os/endian.h"
#include "platform/os/text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

// Also used outside the helpers below; declared here, not by a neighbour in
// a unity bundle.
namespace pf = bw::platform;

namespace radio_buttons_detail {
namespace {

namespace pf = bw::platform;

constexpr uint32_t kRing = 0x555555;
constexpr uint32_t kRingDisabled = 0xBBBBBB;
constexpr uint32_t kFace = 0xFFFFFF;
constexpr uint32_t kPressedFace = 0xBBBBBB;
constexpr uint32_t kDot = 0x000000;
constexpr uint32_t kDotDisabled = 0x999999;
constexpr uint32_t kCaption = 0x000000;
constexpr uint32_t kDimmedCaption = 0x999999;

bool meets(const QDRect& a, const QDRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool contains(const QDRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

int16_t load16(const uint8_t* p) {
  return static_cast<int16_t>(pf::LoadBE16(p));
}

void append16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(uint16_t(v) >> 8));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// A disc of the square's size, row by row: the ring is the disc less its
// inset copy.
bool in_disc(int32_t x, int32_t y, int32_t side, double inset) {
  const double r = side / 2.0 - inset;
  const double cx = x + 0.5 - side / 2.0, cy = y + 0.5 - side / 2.0;
  return cx * cx + cy * cy <= r * r;
}

void fill_disc(pf::DialogCanvas& canvas, int32_t left, int32_t top, int32_t side, double inset,
               uint32_t rgb) {
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      if (in_disc(x, y, side, inset))
        pf::FillDialogRect(canvas, {left + x, top + y, left + x + 1, top + y + 1}, rgb);
}

}  // namespace
}  // namespace radio_buttons_detail

namespace rb = radio_buttons_detail;

radio_btn_object::~radio_btn_object() {
  if (listening_) register_listener_by_name(false, data_source, this);
  if (group != nullptr) {
    auto& m = group->members;
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
    if (group->selected == this) group->selected = nullptr;
  }
}

void radio_btn_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  mark = p[0];
  is_on = p[1] != 0;
  disabled = p[2] != 0;
  pressed = p[3] != 0;
  group_index = rb::load16(p + 4);
  word_b = rb::load16(p + 6);
  word_c = rb::load16(p + 8);
  std::memcpy(help_text, p + 10, sizeof help_text);
  std::memcpy(data_source, p + 74, sizeof data_source);
  group = nullptr;
}

void radio_btn_object::write_record(std::vector<uint8_t>& out) const {
  out.push_back(mark);
  out.push_back(is_on ? 1 : 0);
  out.push_back(disabled ? 1 : 0);
  out.push_back(pressed ? 1 : 0);
  rb::append16(out, group_index);
  rb::append16(out, word_b);
  rb::append16(out, word_c);
  out.insert(out.end(), help_text, help_text + sizeof help_text);
  out.insert(out.end(), data_source, data_source + sizeof data_source);
}

std::string radio_btn_object::CommandName() const {
  return group != nullptr ? counted_text(group->command_name, sizeof group->command_name)
                          : std::string();
}

bool radio_btn_object::join_radio_group(std::vector<palette_radio_group>& groups) {
  for (palette_radio_group& g : groups) {
    if (g.first_id < 0 || id < g.first_id || id >= g.first_id + g.count) continue;
    group = &g;
    g.members.push_back(this);
    if (id == g.first_id) g.selected = this;
    if (data_source[0] != 0 && !listening_) {
      register_listener_by_name(true, data_source, this);
      listening_ = true;
      flags_ |= kObjectListensToSource;
    }
    return true;
  }
  return false;
}

void radio_btn_object::join_as_new_member(palette_radio_group& g) {
  is_on = disabled = pressed = false;
  if (g.first_id == -1) {
    g.first_id = id;
    g.group_flags = kRadioGroupButtons;
  }
  ++g.count;
  group_index = static_cast<int16_t>(id - g.first_id);
  word_b = -1;
  word_c = 9;
  help_text[0] = data_source[0] = 0;
  group = &g;
  g.members.push_back(this);
  unsigned char caption[256];
  caption[0] = name[0];
  std::memcpy(caption + 1, name + 1, name[0]);
  const auto least = static_cast<int16_t>(frame.left + 15 + palette_text_width(caption));
  frame.right = std::max(frame.right, least);
}

QDRect radio_btn_object::button_rect() const {
  const auto top =
      static_cast<int16_t>(bounds_.top + (bounds_.bottom - bounds_.top - kButtonSide) / 2);
  return QDRect{top, bounds_.left, static_cast<int16_t>(top + kButtonSide),
                static_cast<int16_t>(bounds_.left + kButtonSide)};
}

bool radio_btn_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !rb::meets(area, frame))
    return false;
  const pf::RegionRect whole{bounds_.left - target.left, bounds_.top - target.top,
                             bounds_.right - target.left, bounds_.bottom - target.top};
  if (whole.right <= whole.left || whole.bottom <= whole.top) return false;
  pf::DialogCanvas canvas{target.buffer, whole};
  const QDRect b = button_rect();
  const int32_t left = b.left - target.left, top = b.top - target.top;
  rb::fill_disc(canvas, left, top, kButtonSide, 0.0, disabled ? rb::kRingDisabled : rb::kRing);
  rb::fill_disc(canvas, left, top, kButtonSide, 1.0,
                pressed && !disabled ? rb::kPressedFace : rb::kFace);
  if (is_on)
    rb::fill_disc(canvas, left, top, kButtonSide, 3.5, disabled ? rb::kDotDisabled : rb::kDot);
  const std::string caption = counted_text(name, sizeof name);
  const std::wstring wide =
      CFStringToWString(pf::SystemToUnicodeLenient(caption.data(), caption.size()));
  int32_t width = 0, height = 0;
  if (!wide.empty() &&
      pf::GetThemeTextDimensions(wide, kPaletteFontSize, &width, &height) == pf::kNoErr) {
    const int32_t text_top = whole.top + (whole.bottom - whole.top - height) / 2;
    pf::DrawDialogText(canvas, pf::WideToUTF8(wide), whole.left + kCaptionInset, text_top,
                       disabled ? rb::kDimmedCaption : rb::kCaption, kPaletteFontSize);
  }
  return true;
}

bool radio_btn_object::click(const pf::EventRecord& event, int32_t h, int32_t v) {
  if (disabled) return false;
  // The choice a click makes is measured against the group's value as the
  // press began.
  const int16_t before = group != nullptr ? group->value : int16_t(-1);
  pressed = true;
  redraw(true);
  int32_t gh = event.h, gv = event.v;
  bool inside = rb::contains(bounds_, h, v);
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t answer = pf::TrackMouseLocation(&gh, &gv, &modifiers);
    int32_t lh = gh, lv = gv;
    if (palette_ != nullptr && palette_->window != nullptr)
      pf::GlobalToLocal(palette_->window, &lh, &lv);
    inside = rb::contains(bounds_, lh, lv);
    if (inside != pressed) {
      pressed = inside;
      redraw(true);
    }
    if (answer == pf::kMouseTrackReleased) break;
  }
  if (!inside) return false;
  is_on = true;
  pressed = false;
  redraw(true);
  if (group == nullptr || before == group_index) return true;
  if (group->selected != nullptr && group->selected != this) {
    if (auto* old = dynamic_cast<radio_btn_object*>(group->selected)) old->is_on = false;
    group->selected->redraw(true);
  }
  group->value = group_index;
  group->selected = this;
  Quarn::Brushwerk::Menus::execute_command_by_name(CommandName(), this, 0,
                                                   static_cast<int16_t>(event.modifiers));
  return true;
}

radio_btn_object* radio_btn_object::member_at(int16_t index) const {
  if (group == nullptr) return nullptr;
  for (palette_obj_base* m : group->members) {
    auto* r = dynamic_cast<radio_btn_object*>(m);
    if (r != nullptr && r->group_index == index) return r;
  }
  return nullptr;
}

void radio_btn_object::SetShortValue(int16_t n, int32_t redraw_now) {
  if (group == nullptr || n == group->value) return;
  radio_btn_object* chosen = member_at(n);
  if (chosen == nullptr) return;
  if (group->selected != nullptr) {
    if (auto* old = dynamic_cast<radio_btn_object*>(group->selected)) old->is_on = false;
    group->selected->redraw(redraw_now != 0);
  }
  chosen->is_on = true;
  chosen->redraw(redraw_now != 0);
  group->selected = chosen;
  group->value = n;
}

void radio_btn_object::SetEnabled(bool enabled, bool now) {
  if (group == nullptr) {
    if (disabled == !enabled) return;
    disabled = !enabled;
    redraw(now);
    return;
  }
  for (palette_obj_base* m : group->members) {
    auto* r = dynamic_cast<radio_btn_object*>(m);
    if (r == nullptr || r->disabled == !enabled) continue;
    r->disabled = !enabled;
    r->redraw(now);
  }
}
