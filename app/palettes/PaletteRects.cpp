#include "app/palettes/PaletteRects.h"

#include <algorithm>
#include <cstring>

#include "app/colour/MixerPalette.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LayerListClicks.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/palettes/PaletteRecordBytes.h"
#include "app/palettes/PanelHost.h"
#include "app/palettes/Shading.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace palettes {

namespace {

constexpr uint32_t kProgramWhite = 0xFFFFFF;
// The alert of a picture that cannot be had.
constexpr int16_t kNoPictureAlert = 11;
// Full strength for the mask shading: a mask byte of 0 makes black.
constexpr uint16_t kShadowStrength = 0xFFFF;

template <size_t N>
std::string rect_text(const uint8_t (&bytes)[N]) {
  return counted_text(bytes, N);
}

// A buffer part as the same part of an object's own picture.
QDRect object_picture_part(const QDRect& dst, const PaletteDrawTarget& t, const QDRect& bounds) {
  return {static_cast<int16_t>(dst.top + t.top - bounds.top),
          static_cast<int16_t>(dst.left + t.left - bounds.left),
          static_cast<int16_t>(dst.bottom + t.top - bounds.top),
          static_cast<int16_t>(dst.right + t.left - bounds.left)};
}
void paint_flat(PaletteDrawTarget& target, const QDRect& r, const QDRect& area, uint32_t rgb) {
  const QDRect dst = buffer_part(r, area, target);
  if (!rect_empty(dst)) fill_pixel_rect(shade_buffer_of(*target.buffer), dst, rgb & 0xFFFFFFu);
}

}  // namespace

// ---- rect_flat_color_object ------------------------------------------------

void rect_flat_color_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  color = bp::LoadBE32(p) & 0xFFFFFFu;
  on_color = bp::LoadBE32(p + 4) & 0xFFFFFFu;
  split = load_be16(p + 8);
  take_field(help_text, p + 10);
  take_field(text_b, p + 74);
}

void rect_flat_color_object::write_record(std::vector<uint8_t>& out) const {
  append_be32(out, color);
  append_be32(out, on_color);
  append_be16(out, split);
  append_field(out, help_text);
  append_field(out, text_b);
}

bool rect_flat_color_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !rects_meet(area, frame))
    return false;
  const bool on = (flags_ & kObjectPressed) != 0;
  if (!on) {
    paint_flat(target, bounds_, area, color);
  } else if (split == -1) {
    paint_flat(target, bounds_, area, on_color);
  } else {
    paint_flat(target, {bounds_.top, bounds_.left, bounds_.bottom, split}, area, on_color);
    paint_flat(target, {bounds_.top, split, bounds_.bottom, bounds_.right}, area, color);
  }
  return true;
}

// ---- shaped_shadow_object --------------------------------------------------

void shaped_shadow_object::read_record(std::span<const uint8_t> stored) {
  mask.fetch_mask(load_be16(stored.data()));
}

void shaped_shadow_object::write_record(std::vector<uint8_t>& out) const {
  append_be16(out, mask.store_mask(rect_text(name)));
}

bool shaped_shadow_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteShadowPhase || target.buffer == nullptr || !rects_meet(area, frame) ||
      !rects_meet(area, bounds_))
    return false;
  const PixelBlockRef bytes = mask.block(1);
  if (bytes.data == nullptr) return false;
  // The mask may be smaller than the rectangle: only what it covers darkens.
  const QDRect covered = rect_intersection(
      bounds_, {bounds_.top, bounds_.left, static_cast<int16_t>(bounds_.top + bytes.bounds.bottom),
                static_cast<int16_t>(bounds_.left + bytes.bounds.right)});
  const QDRect dst = buffer_part(covered, area, target);
  if (rect_empty(dst)) return false;
  shade_pixel_rect(bytes, object_picture_part(dst, target, bounds_),
                   shade_buffer_of(*target.buffer), dst, kShadowStrength);
  return true;
}

// ---- rect_program_object ---------------------------------------------------

rect_program_object::~rect_program_object() {
  set_listening(false);
}

void rect_program_object::make_picture() {
  picture.adopt(
      new_picture_handle(static_cast<int16_t>(bounds_.bottom - bounds_.top),
                         static_cast<int16_t>(bounds_.right - bounds_.left), 4, kProgramWhite),
      -1);
}

void rect_program_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  const int16_t picture_id = load_be16(p);
  handler_id = load_be16(p + 2);
  flag_a = p[4];
  flag_b = p[5];
  disabled = p[6] != 0;
  flag_d = p[7];
  take_field(help_text, p + 8);
  take_field(command_, p + 72);
  take_field(data_source, p + 136);
  take_field(draw_source, p + 200);
  named_picture = false;
  if (picture_id == -1) {
    make_picture();
  } else {
    picture.fetch_picture(picture_id);
    named_picture = bool(picture);
    if (!picture) {
      show_alert(kNoPictureAlert);
      return;
    }
  }
  set_listening(true);
}

void rect_program_object::write_record(std::vector<uint8_t>& out) const {
  // A picture of the procedure's own is made anew on reading; one the
  // record named goes into the file being packed, under its id (kept as
  // read when no file is open to take it).
  int16_t picture_id = -1;
  if (named_picture) {
    picture_id = picture.id();
    if (ResourceMapOf(CurResFile()) != nullptr)
      picture_id = picture.store_picture(counted_text(name, sizeof name));
  }
  append_be16(out, picture_id);
  append_be16(out, handler_id);
  out.push_back(flag_a);
  out.push_back(flag_b);
  out.push_back(disabled ? 1 : 0);
  out.push_back(flag_d);
  append_field(out, help_text);
  append_field(out, command_);
  append_field(out, data_source);
  append_field(out, draw_source);
}

void rect_program_object::set_listening(bool listen) {
  if (listen == listening_ || data_source[0] == 0) return;
  register_listener_by_name(listen, data_source, this);
  listening_ = listen;
}

void rect_program_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  redraw(now);
}

bool rect_program_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (target.buffer == nullptr || phase == kPaletteShadowPhase || !rects_meet(area, frame))
    return false;
  const menus::RectDrawProc proc = menus::rect_program_draw_proc(rect_text(draw_source));
  if (phase == kPaletteDrawPhase) {
    if (proc != nullptr && !disabled && rects_meet(area, bounds_)) {
      bool dim = false;
      proc(this, bounds_, kPaletteDrawPhase, &dim);
    }
    return true;
  }
  if (!rects_meet(bounds_, area) || (flags_ & kObjectSkipsPixels) != 0) return true;
  const QDRect dst = buffer_part(bounds_, area, target);
  if (rect_empty(dst)) return true;
  const QDRect src = object_picture_part(dst, target, bounds_);
  const PixelBlockRef into = shade_buffer_of(*target.buffer);
  bool dim = disabled;
  if (handler_id == -1) {
    // Nothing to show yet: the well stays white rather than showing
    // whatever the picture held.
    if (proc == nullptr) {
      fill_pixel_rect(into, dst, kProgramWhite);
      return true;
    }
    if (!picture && picture.id() == -1) make_picture();
    proc(this, src, kPalettePixelPhase, &dim);
  } else {
    if (!picture) {
      fill_pixel_rect(into, dst, kProgramWhite);
      return true;
    }
    if (proc != nullptr) proc(this, dst, kPalettePixelPhase, &dim);
  }
  const PixelBlockRef from = picture.block(4);
  if (dim)
    blend_pixel_rect(from, src, into, dst, 0x8000);
  else
    copy_pixel_rect(from, src, into, dst);
  return true;
}

bool rect_program_object::click(const bp::EventRecord& event, int32_t h, int32_t v) {
  if (disabled) return false;
  const bool twice = menus::program_rect_double_click(event.when, h, v);
  if (handler_id != -1) return false;
  const std::string command = CommandName();
  if (!twice) {
    const menus::RectClickProc proc = menus::rect_program_click_proc(command);
    return proc != nullptr && proc(this, event);
  }
  if (const menus::RectDoubleClickProc proc = menus::rect_program_double_click_proc(command))
    proc();
  return false;
}

void rect_program_object::grow(int16_t dh, int16_t dv) {
  auto step = [&](uint32_t far, uint32_t near, int16_t d) -> int16_t {
    const bool follows = (flags_ & far) != 0, fixed = (flags_ & near) != 0;
    if (follows && fixed) return static_cast<int16_t>(d / 2);
    return follows ? d : int16_t{0};
  };
  const int16_t mh = step(kObjectRightFollows, kObjectLeftFixed, dh);
  const int16_t mv = step(kObjectBottomFollows, kObjectTopFixed, dv);
  bounds_ = {static_cast<int16_t>(bounds_.top + mv), static_cast<int16_t>(bounds_.left + mh),
             static_cast<int16_t>(bounds_.bottom + mv), static_cast<int16_t>(bounds_.right + mh)};
  frame = bounds_;
}

// ---- quickdraw_rect_object -------------------------------------------------

quickdraw_rect_object::~quickdraw_rect_object() {
  set_listening(false);
  panel_.reset();
}

void quickdraw_rect_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  handler_id = load_be16(p);
  take_field(help_text, p + 2);
  take_field(click_source, p + 66);
  take_field(data_source, p + 130);
  take_field(draw_source, p + 194);
  disabled = false;
  set_listening(true);
  item_.rect = bounds_;
  set_panel(create_palette_buddy(&item_, rect_text(data_source)));
}

void quickdraw_rect_object::write_record(std::vector<uint8_t>& out) const {
  append_be16(out, handler_id);
  append_field(out, help_text);
  append_field(out, click_source);
  append_field(out, data_source);
  append_field(out, draw_source);
}

void quickdraw_rect_object::set_panel(std::unique_ptr<CPalettedBuddy> panel) {
  panel_ = std::move(panel);
  item_.buddy = panel_.get();
  item_.rect = bounds_;
}

void quickdraw_rect_object::attach(legacy_palette* palette) {
  palette_obj_base::attach(palette);
  item_.window = palette != nullptr ? palette->window : nullptr;
}

void quickdraw_rect_object::set_listening(bool listen) {
  if (listen == listening_ || data_source[0] == 0) return;
  register_listener_by_name(listen, data_source, this);
  listening_ = listen;
}

void quickdraw_rect_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  redraw(now);
}

bool quickdraw_rect_object::in_resize_strip(int32_t v) const {
  return panel_has_resize_strip(rect_text(data_source)) && v >= bounds_.bottom - 3;
}

bool quickdraw_rect_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  bp::WindowRef window = palette_ != nullptr ? palette_->window : nullptr;
  if (panel_ != nullptr)
    return panel_host_draw(panel_.get(), window, frame, bounds_, target, area, phase);
  if (phase != kPaletteDrawPhase || !rects_meet(area, frame)) return false;
  if (const menus::RectDrawProc proc = menus::quickdraw_rect_draw_proc(rect_text(draw_source))) {
    bp::Surface* surface = window != nullptr ? window->surface : nullptr;
    if (surface != nullptr) surface->SetClip(area.left, area.top, area.right, area.bottom);
    bool unused = false;
    proc(this, area, kPaletteDrawPhase, &unused);
    if (surface != nullptr) surface->ClearClip();
  }
  return true;
}

bool quickdraw_rect_object::click(const bp::EventRecord& event, int32_t h, int32_t v) {
  if (disabled) return false;
  if (in_resize_strip(v)) {
    palette_resize_from_object(palette_, h, v);
    return true;
  }
  if (panel_ != nullptr) {
    PanelHostPress press;
    press.data_source = {};
    return panel_host_click(panel_.get(), palette_ != nullptr ? palette_->window : nullptr, bounds_,
                            event, LongPoint{h, v}, press) != 0;
  }
  if (handler_id != -1) return false;
  const menus::RectClickProc proc = menus::quickdraw_rect_click_proc(rect_text(click_source));
  return proc != nullptr && proc(this, event);
}

bool quickdraw_rect_object::key_down(const bp::EventRecord& event) {
  return panel_host_key_down(panel_.get(), event);
}

void quickdraw_rect_object::grow(int16_t dh, int16_t dv) {
  palette_obj_base::grow(dh, dv);
  item_.rect = bounds_;
  if (panel_ != nullptr)
    panel_host_grow(panel_.get(), dh, dv);
  else if (const menus::RectResizeProc proc =
               menus::quickdraw_rect_resize_proc(rect_text(draw_source)))
    proc(dh, dv);
}

void quickdraw_rect_object::offset(int16_t dh, int16_t dv) {
  palette_obj_base::offset(dh, dv);
  item_.rect = bounds_;
}

int16_t quickdraw_rect_object::cursor_id(const bp::EventRecord& event) const {
  int32_t h = event.h, v = event.v;
  if (palette_ != nullptr && palette_->window != nullptr)
    bp::GlobalToLocal(palette_->window, &h, &v);
  if (hit_test(h, v) && in_resize_strip(v)) return kResizeStripCursor;
  const std::string source = rect_text(data_source);
  if (source == "Floater List") {
    // The cursor tells what a Command-click would do with the layer's
    // transparency: replace, add, subtract or intersect.
    const int16_t operation =
        transparency_click_operation(event.modifiers, nullptr, bounds_, LongPoint{h, v});
    return operation != 4 ? int16_t(kTransparencyCursor + operation) : int16_t{-1};
  }
  if (source == "Mixer Palette Update") return int16_t(mixer_adjust_cursor(event.modifiers, false));
  return -1;
}

bool quickdraw_rect_object::claims_option_click(const bp::EventRecord& /*event*/) const {
  const std::string source = rect_text(click_source);
  return source == "Floater List" || source == "Mixer Palette Click";
}

void quickdraw_rect_object::size_limits(int16_t* min_width, int16_t* min_height, int16_t* max_width,
                                        int16_t* max_height) const {
  if (panel_ != nullptr) panel_->GetSizeLimits(min_width, max_width, min_height, max_height);
}

void quickdraw_rect_object::constrain_size(const QDPoint& proposed, QDPoint* result) const {
  if (panel_ == nullptr || result == nullptr) return;
  int16_t width = proposed.h, height = proposed.v;
  panel_->ConstrainSize(&width, &height);
  *result = {height, width};
}

std::string quickdraw_rect_object::help_field() const {
  if (panel_ != nullptr) return rect_text(name);
  return rect_text(help_text);
}

}  // namespace palettes
