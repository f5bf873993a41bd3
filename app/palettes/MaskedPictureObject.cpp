#include "app/palettes/MaskedPictureObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/menus/PaletteProcedures.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteBuilder.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/views/DocWindowSeams.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "platform/toolbox/theme.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace masked_picture_detail {

int16_t load16(const uint8_t* p) {
  return static_cast<int16_t>(pf::LoadBE16(p));
}
void append16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  out.push_back(static_cast<uint8_t>(v));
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
QDRect united(const QDRect& a, const QDRect& b) {
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
          std::max(a.right, b.right)};
}

// The 'Z7PC' of that id in the current file; empty, with the message shown,
// when it is missing or damaged.
masked_picture load_picture(int16_t id) {
  if (id == -1) return {};
  pf::Handle h = Get1Resource(kPalettePictureType, id);
  masked_picture picture;
  if (h != nullptr && *h != nullptr) {
    // The resource layer hands pictures over in native order; the picture
    // reader takes them as stored, so they go back to the file's order here.
    const auto* at = reinterpret_cast<const uint8_t*>(*h);
    std::vector<uint8_t> stored(at, at + pf::GetHandleSize(h));
    RunResourceFlipper(kPalettePictureType, id, stored.data(), uint32_t(stored.size()), true);
    picture = masked_picture_from_stored(stored);
  }
  if (h != nullptr) ReleaseResource(h);
  if (picture.empty()) {
    char message[64];
    std::snprintf(message, sizeof message, "Z7PC loaded failed, id = %d", int(id));
    show_message_text(message);
  }
  return picture;
}

// The part of the picture placed with its top-left at `at` (window
// coordinates) that `area` shows, drawn into the target.
void draw_picture(const masked_picture& picture, const QDRect& at, const QDRect& area,
                  PaletteDrawTarget& target, uint32_t opacity) {
  if (picture.empty()) return;
  const QDRect placed{at.top, at.left, static_cast<int16_t>(at.top + picture.height),
                      static_cast<int16_t>(at.left + picture.width)};
  const QDRect shown{std::max(placed.top, area.top), std::max(placed.left, area.left),
                     std::min(placed.bottom, area.bottom), std::min(placed.right, area.right)};
  if (shown.right <= shown.left || shown.bottom <= shown.top) return;
  const QDRect source{
      static_cast<int16_t>(shown.top - at.top), static_cast<int16_t>(shown.left - at.left),
      static_cast<int16_t>(shown.bottom - at.top), static_cast<int16_t>(shown.right - at.left)};
  blend_masked_picture(picture, source, *target.buffer, shown.left - target.left,
                       shown.top - target.top, opacity);
}

// The palette's face, behind a picture cleared before drawing.
uint32_t background_colour() {
  pf::RGBColor16 c{0xDCDC, 0xDCDC, 0xDCDC};
  pf::GetThemeBrushColour(pf::kThemeBrushPaletteBackground, &c);
  return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

}  // namespace masked_picture_detail

namespace md = masked_picture_detail;

masked_picture masked_picture_from_stored(std::span<const uint8_t> stored) {
  if (stored.size() < 8) return {};
  const int32_t height = md::load16(stored.data() + 4) - md::load16(stored.data());
  const int32_t width = md::load16(stored.data() + 6) - md::load16(stored.data() + 2);
  if (height <= 0 || width <= 0) return {};
  const size_t count = static_cast<size_t>(height) * static_cast<size_t>(width);
  // The header comes from a file: it must not claim more than the block.
  if ((stored.size() - 8) / 4 < count) return {};
  masked_picture picture;
  picture.height = static_cast<int16_t>(height);
  picture.width = static_cast<int16_t>(width);
  picture.pixels.resize(count);
  for (size_t i = 0; i < count; ++i) picture.pixels[i] = pf::LoadBE32(stored.data() + 8 + 4 * i);
  return picture;
}

std::vector<uint8_t> stored_masked_picture(const masked_picture& picture) {
  std::vector<uint8_t> out;
  if (picture.empty()) return out;
  out.reserve(8 + 4 * picture.pixels.size());
  md::append16(out, 0);
  md::append16(out, 0);
  md::append16(out, picture.height);
  md::append16(out, picture.width);
  for (const uint32_t px : picture.pixels)
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(px >> shift));
  return out;
}

void blend_masked_picture(const masked_picture& picture, const QDRect& source, pf::Surface& dest,
                          int32_t h, int32_t v, uint32_t opacity) {
  const bool plain = opacity >= 0x10000;
  for (int32_t y = source.top; y < source.bottom; ++y) {
    const int32_t dy = v + (y - source.top);
    if (y < 0 || y >= picture.height || dy < 0 || dy >= dest.height()) continue;
    for (int32_t x = source.left; x < source.right; ++x) {
      const int32_t dx = h + (x - source.left);
      if (x < 0 || x >= picture.width || dx < 0 || dx >= dest.width()) continue;
      const uint32_t s = picture.pixels[static_cast<size_t>(y) * size_t(picture.width) + size_t(x)];
      uint32_t& d = dest.pixels()[static_cast<size_t>(dy) * size_t(dest.width()) + size_t(dx)];
      const uint32_t t = s >> 24;
      if (plain && t == 0) {
        d = (d & 0xFF000000u) | (s & 0x00FFFFFFu);
        continue;
      }
      if (t == 255) continue;
      int32_t u = 32767 - static_cast<int32_t>(((t * 257) & 0xFFFF) >> 1);
      if (!plain) u = static_cast<int32_t>((int64_t(u) * int64_t(opacity)) >> 16);
      uint32_t out = d & 0xFF000000u;
      for (int shift = 16; shift >= 0; shift -= 8) {
        const int32_t sc = int32_t((s >> shift) & 0xFF), dc = int32_t((d >> shift) & 0xFF);
        const int32_t c = dc + (((sc - dc) * u + 0x4000) >> 15);
        out |= uint32_t(std::clamp(c, 0, 255)) << shift;
      }
      d = out;
    }
  }
}

masked_24_bit_object::~masked_24_bit_object() {
  if (listening_) register_listener_by_name(false, data_source, this);
}

void masked_24_bit_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  picture_id = md::load16(p);
  second_picture_id = md::load16(p + 2);
  overlay_rect = {md::load16(p + 4), md::load16(p + 6), md::load16(p + 8), md::load16(p + 10)};
  overlay_picture_id = md::load16(p + 12);
  kept_word = md::load16(p + 14);
  dynamic = p[16] != 0;
  disabled = p[17] != 0;
  std::memcpy(help_text, p + 18, sizeof help_text);
  std::memcpy(command_, p + 82, sizeof command_);
  std::memcpy(data_source, p + 146, sizeof data_source);
  std::memcpy(rect_hook, p + 210, sizeof rect_hook);
  picture = md::load_picture(picture_id);
  second_picture = md::load_picture(second_picture_id);
  overlay_picture = md::load_picture(overlay_picture_id);
  if (data_source[0] != 0 && !listening_) {
    register_listener_by_name(true, data_source, this);
    listening_ = true;
  }
}

void masked_24_bit_object::write_record(std::vector<uint8_t>& out) const {
  const std::string object_name = counted_text(name, sizeof name);
  for (auto [pic, id] :
       {std::pair{&picture, &picture_id}, std::pair{&second_picture, &second_picture_id},
        std::pair{&overlay_picture, &overlay_picture_id}})
    if (!pic->empty()) {
      const int16_t stored =
          store_pixel_picture_resource(stored_masked_picture(*pic), *id, object_name);
      if (stored != -1) *id = stored;
    }
  md::append16(out, picture_id);
  md::append16(out, second_picture_id);
  for (const int16_t v :
       {overlay_rect.top, overlay_rect.left, overlay_rect.bottom, overlay_rect.right})
    md::append16(out, v);
  md::append16(out, overlay_picture_id);
  md::append16(out, kept_word);
  out.push_back(dynamic ? 1 : 0);
  out.push_back(disabled ? 1 : 0);
  for (const auto* text : {help_text, command_, data_source, rect_hook})
    out.insert(out.end(), text, text + 64);
}

bool masked_24_bit_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPalettePixelPhase || target.buffer == nullptr || !md::meets(area, frame))
    return false;
  const uint32_t fade = disabled ? 0x8000u : 0x10000u;
  if (md::meets(bounds_, area) && !picture.empty()) {
    if ((flags_ & kMaskedClearsPicture) != 0) {
      // The picture's own pixels from (bounds.left, bounds.top) on, in its
      // coordinates, take the palette's face.
      const uint32_t face = md::background_colour();
      for (int32_t y = std::max<int32_t>(bounds_.top, 0); y < picture.height; ++y)
        for (int32_t x = std::max<int32_t>(bounds_.left, 0); x < picture.width; ++x)
          picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] = face;
    }
    if (dynamic) {
      menus::RectDrawProc hook = menus::masked_24_bit_draw_proc(CommandName());
      if (hook == nullptr) hook = menus::masked_24_bit_draw_proc(counted_text(data_source, 64));
      if (hook != nullptr) hook(this, bounds_, phase, nullptr);
    }
    md::draw_picture(picture, bounds_, area, target, fade);
  }
  if ((flags_ & kMaskedDrawsSecond) != 0 && md::meets(extra_rect, area))
    md::draw_picture(second_picture, extra_rect, area, target, fade);
  if (!overlay_picture.empty() && md::meets(overlay_rect, area))
    md::draw_picture(overlay_picture, overlay_rect, area, target, kOverlayOpacity);
  return true;
}

bool masked_24_bit_object::click(const pf::EventRecord& event, int32_t /*h*/, int32_t /*v*/) {
  if (disabled) return false;
  if (const DocWindowShellServices& shell = doc_window_shell_services();
      shell.commit_palette_field != nullptr)
    shell.commit_palette_field();
  menus::RectClickProc handler = menus::masked_24_bit_click_proc(CommandName());
  if (handler == nullptr) handler = menus::masked_24_bit_click_proc(counted_text(data_source, 64));
  return handler != nullptr && handler(this, event);
}

void masked_24_bit_object::offset(int16_t dh, int16_t dv) {
  palette_obj_base::offset(dh, dv);
  md::move(overlay_rect, dh, dv);
}

void masked_24_bit_object::grow(int16_t dh, int16_t dv) {
  const auto share = [&](uint32_t near, uint32_t far, int16_t by) -> int16_t {
    const bool n = (flags_ & near) != 0, f = (flags_ & far) != 0;
    if (n && f) return static_cast<int16_t>(by / 2);
    return n ? by : int16_t{0};
  };
  const int16_t h = share(kObjectRightFollows, kObjectLeftFixed, dh);
  const int16_t v = share(kObjectBottomFollows, kObjectTopFixed, dv);
  for (QDRect* r : {&bounds_, &frame, &extra_rect, &overlay_rect}) md::move(*r, h, v);
}

bool masked_24_bit_object::redraw(bool now) {
  const menus::RefreshProc hook = menus::masked_24_bit_refresh_proc(counted_text(rect_hook, 64));
  const QDRect before = extra_rect;
  if (hook != nullptr) hook(this);
  bool drew = false;
  if (palette_ != nullptr && !palette_->collapsed) {
    if (dynamic) drew = redraw_rect(now, bounds_) || drew;
    if (hook != nullptr) {
      drew = redraw_rect(now, before) || drew;
      drew = redraw_rect(now, extra_rect) || drew;
    }
  }
  frame = hook != nullptr ? md::united(bounds_, extra_rect) : bounds_;
  return drew;
}

bool masked_24_bit_object::claims_option_click(const pf::EventRecord& /*event*/) const {
  return menus::masked_24_bit_is_mixer_click(counted_text(data_source, 64)) ||
         menus::masked_24_bit_is_mixer_click(CommandName());
}

void masked_24_bit_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  redraw(now);
}

PixelBlockRef masked_24_bit_object::picker_item_picture() {
  if (picture.empty()) return {};
  return {{0, 0, picture.height, picture.width}, reinterpret_cast<uint8_t*>(picture.pixels.data())};
}
