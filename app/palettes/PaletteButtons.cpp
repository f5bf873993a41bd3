#include "app/palettes/PaletteButtons.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/menus/CommandTable.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteRecordBytes.h"
#include "app/palettes/PaletteTextFont.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/palettes/Shading.h"
#include "app/services/DataSourceBridge.h"
#include "foundation/TextEncoding.h"
#include "platform/os/endian.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/theme_buttons.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace palettes {

namespace {

constexpr uint32_t kCheckBoxLabelColour = 0x000000;
constexpr uint32_t kCheckBoxDimmedLabel = 0x999999;
// A check box's box, beside its label.
constexpr int16_t kCheckBoxSide = 13;
constexpr uint32_t kButtonListensFlag = 0x10000;

bp::RegionRect button_buffer_rect(const QDRect& r, const PaletteDrawTarget& t) {
  return {r.left - t.left, r.top - t.top, r.right - t.left, r.bottom - t.top};
}

// The window rectangle the target's buffer covers: what the shading
// library calls its area (pixel (0, 0) at its top left).
QDRect button_buffer_area(const PaletteDrawTarget& t) {
  return {bp::clamp_to_int16(t.top), bp::clamp_to_int16(t.left),
          bp::clamp_to_int16(int64_t{t.top} + t.buffer->height()),
          bp::clamp_to_int16(int64_t{t.left} + t.buffer->width())};
}

}  // namespace

// ---- tracked_button_object -------------------------------------------------

tracked_button_object::~tracked_button_object() {
  if (listening_) register_listener_by_name(false, data_source, this);
}

void tracked_button_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  redraw(now);
}

void tracked_button_object::set_listening(bool listen) {
  if (listen == listening_ || data_source[0] == 0) return;
  register_listener_by_name(listen, data_source, this);
  listening_ = listen;
  if (listen) flags_ |= kButtonListensFlag;
}

template <class Crossed>
bool tracked_button_object::track(const bp::EventRecord& event, int32_t h, int32_t v,
                                  Crossed crossed) {
  pressed = true;
  crossed(true);
  redraw(true);
  bool inside = bw::platform::qd_rect_contains(bounds_, h, v);
  int32_t gh = event.h, gv = event.v;
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t answer = bp::TrackMouseLocation(&gh, &gv, &modifiers);
    int32_t lh = gh, lv = gv;
    if (palette_ != nullptr && palette_->window != nullptr)
      bp::GlobalToLocal(palette_->window, &lh, &lv);
    inside = bw::platform::qd_rect_contains(bounds_, lh, lv);
    if (inside != pressed) {
      pressed = inside;
      crossed(inside);
      redraw(true);
    }
    if (answer == bp::kMouseTrackReleased) break;
  }
  return inside;
}

void tracked_button_object::run_command(const bp::EventRecord& event) {
  Quarn::Brushwerk::Menus::execute_command_by_name(CommandName(), this, 0,
                                                   static_cast<int16_t>(event.modifiers));
}

// ---- check_box_object ------------------------------------------------------

void check_box_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  check_state = p[0] != 0;
  disabled = p[1] != 0;
  pressed = p[2] != 0;
  kept_byte = p[3];
  for (size_t i = 0; i < 3; ++i) kept_words[i] = load_be16(p + 4 + ptrdiff_t(2 * i));
  take_field(help_text, p + 10);
  take_field(command_, p + 74);
  take_field(data_source, p + 138);
  set_listening(true);
  // The label is part of the box: a press on it checks the box too.
  const int16_t wide = theme_text_width(name, kThemeLabelFont).width;
  frame.right = std::max<int16_t>(frame.right, bp::clamp_to_int16(bounds_.left + wide + 15));
  flags_ |= kButtonListensFlag;
}

void check_box_object::write_record(std::vector<uint8_t>& out) const {
  out.push_back(check_state ? 1 : 0);
  out.push_back(disabled ? 1 : 0);
  out.push_back(pressed ? 1 : 0);
  out.push_back(kept_byte);
  for (int16_t w : kept_words) append_be16(out, w);
  append_field(out, help_text);
  append_field(out, command_);
  append_field(out, data_source);
}

void check_box_object::SetBoolValue(bool value, int32_t now) {
  if (value == check_state) return;
  check_state = value;
  redraw(now != 0);
}

void check_box_object::layout() {
  const int16_t w = theme_text_width(name, kThemeLabelFont).width;
  if (w > 0) bounds_.right = bp::clamp_to_int16(bounds_.left + w + 20);
  bounds_.bottom = bp::clamp_to_int16(bounds_.top + 20);
  frame = bounds_;
}

bool check_box_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !rects_meet(area, frame))
    return false;
  const int16_t height = static_cast<int16_t>(bounds_.bottom - bounds_.top);
  const auto top = static_cast<int16_t>(bounds_.top + (height - kCheckBoxSide) / 2);
  const QDRect box{top, bounds_.left, static_cast<int16_t>(top + kCheckBoxSide),
                   static_cast<int16_t>(bounds_.left + kCheckBoxSide)};
  const bp::RegionRect clip = button_buffer_rect(area, target);
  const int16_t state = disabled  ? bp::kThemeStateInactive
                        : pressed ? bp::kThemeStateCheckBoxPressed
                                  : bp::kThemeStateCheckBoxRest;
  bp::DrawThemeButton(*target.buffer, button_buffer_rect(box, target), clip,
                      bp::kThemeSmallCheckBox, state,
                      check_state ? bp::kThemeButtonOn : bp::kThemeButtonOff, 1);
  const std::wstring label = counted_wide_text(name, sizeof name);
  int32_t w = 0, h = 0;
  const int16_t size = theme_font_pixels(kThemeLabelFont);
  if (!label.empty() && bp::GetThemeTextDimensions(label, size, &w, &h) == bp::kNoErr) {
    const QDRect room{bounds_.top, static_cast<int16_t>(box.right + 4), bounds_.bottom,
                      bounds_.right};
    const bp::RegionRect r = button_buffer_rect(room, target);
    bp::DialogCanvas canvas{target.buffer,
                            {std::max(r.left, clip.left), std::max(r.top, clip.top),
                             std::min(r.right, clip.right), std::min(r.bottom, clip.bottom)}};
    bp::DrawDialogText(canvas, bp::WideToUTF8(label), r.left, r.top + (r.bottom - r.top - h) / 2,
                       disabled ? kCheckBoxDimmedLabel : kCheckBoxLabelColour, size);
  }
  return true;
}

bool check_box_object::click(const bp::EventRecord& event, int32_t h, int32_t v) {
  if (disabled) return false;
  if (!track(event, h, v, [](bool) {})) return false;
  check_state = !check_state;
  pressed = false;
  redraw(true);
  run_command(event);
  return true;
}

// ---- button_2_state_object -------------------------------------------------

void button_2_state_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  for (size_t i = 0; i < kSlots; ++i) pictures[i].fetch_picture(load_be16(p + ptrdiff_t(2 * i)));
  on_state = p[12] != 0;
  off_lit = p[13] != 0;
  on_lit = p[14] != 0;
  disabled = p[15] != 0;
  pressed = p[16] != 0;
  kept_byte = p[17];
  kept_words[0] = load_be16(p + 18);
  kept_words[1] = load_be16(p + 20);
  take_field(help_text, p + 22);
  take_field(command_, p + 86);
  take_field(data_source, p + 150);
  set_listening(true);
}

void button_2_state_object::write_record(std::vector<uint8_t>& out) const {
  const std::string label = counted_text(name, sizeof name);
  for (PalettePicture& slot : pictures) append_be16(out, slot.store_picture(label));
  out.push_back(on_state ? 1 : 0);
  out.push_back(off_lit ? 1 : 0);
  out.push_back(on_lit ? 1 : 0);
  out.push_back(disabled ? 1 : 0);
  out.push_back(pressed ? 1 : 0);
  out.push_back(kept_byte);
  append_be16(out, kept_words[0]);
  append_be16(out, kept_words[1]);
  append_field(out, help_text);
  append_field(out, command_);
  append_field(out, data_source);
}

void button_2_state_object::SetBoolValue(bool value, int32_t now) {
  if (value == on_state) return;
  on_state = value;
  off_lit = !value;
  on_lit = value;
  redraw(now != 0);
}

bool button_2_state_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !rects_meet(area, frame))
    return false;
  bp::DrawThemeButton(*target.buffer, button_buffer_rect(bounds_, target),
                      button_buffer_rect(area, target), bp::kThemeSmallBevelButton,
                      bp::kThemeStateActive, pressed ? bp::kThemeButtonOn : bp::kThemeButtonOff, 0);
  const QDRect clip{std::max(area.top, bounds_.top), std::max(area.left, bounds_.left),
                    std::min(area.bottom, bounds_.bottom), std::min(area.right, bounds_.right)};
  draw_picture(pictures[on_state ? 3 : 2], {bounds_.top, bounds_.left}, target, clip,
               PictureBlend::kByAlpha);
  return true;
}

bool button_2_state_object::click(const bp::EventRecord& event, int32_t h, int32_t v) {
  if (disabled) return true;
  // Without a sixth picture the off state is lit while the press is away
  // from the button: the user sees which state a release would leave.
  const bool follows = !pictures[5] && !on_state;
  const bool inside = track(event, h, v, [&](bool in) {
    if (follows) off_lit = !in;
  });
  if (!inside) return true;
  on_state = !on_state;
  if (!pictures[5]) {
    on_lit = on_state;
    off_lit = !on_state;
  }
  pressed = false;
  redraw(true);
  run_command(event);
  return true;
}

// ---- mini_btn_object -------------------------------------------------------

void mini_btn_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  picture.fetch_picture(load_be16(p));
  disabled = p[2] != 0;
  pressed = p[3] != 0;
  source_word = load_be16(p + 4);
  take_field(help_text, p + 6);
  take_field(command_, p + 70);
  take_field(data_source, p + 134);
  if (source_word == -1) set_listening(true);
}

void mini_btn_object::write_record(std::vector<uint8_t>& out) const {
  append_be16(out, picture.store_picture(counted_text(name, sizeof name)));
  out.push_back(disabled ? 1 : 0);
  out.push_back(pressed ? 1 : 0);
  append_be16(out, source_word);
  append_field(out, help_text);
  append_field(out, command_);
  append_field(out, data_source);
}

bool mini_btn_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPalettePixelPhase || target.buffer == nullptr || !rects_meet(area, frame))
    return false;
  if (!rects_meet(bounds_, area)) return true;
  if (!picture) return false;
  const QDRect clip{std::max(area.top, bounds_.top), std::max(area.left, bounds_.left),
                    std::min(area.bottom, bounds_.bottom), std::min(area.right, bounds_.right)};
  draw_picture(picture, {bounds_.top, bounds_.left}, target, clip,
               disabled ? PictureBlend::kHalf : PictureBlend::kCopy);
  if (pressed)
    shade_edge_bands(bounds_, shadow_settings().size, 0x8000, shade_buffer_of(*target.buffer),
                     button_buffer_area(target), false, &clip);
  return true;
}

bool mini_btn_object::click(const bp::EventRecord& event, int32_t h, int32_t v) {
  if (disabled) return false;
  if (!track(event, h, v, [](bool) {})) return true;
  // Pressed while its command runs (an auto-painting run plays inside it),
  // up again once it returns, unless the command disposed of the button.
  const std::shared_ptr<const bool> alive = alive_token();
  run_command(event);
  if (!*alive) return true;
  pressed = false;
  redraw(true);
  return true;
}

}  // namespace palettes
