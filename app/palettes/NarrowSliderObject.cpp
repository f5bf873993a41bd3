#include "app/palettes/NarrowSliderObject.h"

#include <algorithm>
#include <cstring>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/TypedDataSource.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteImages.h"
#include "app/palettes/PaletteRects.h"
#include "app/palettes/Shading.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;

namespace {

constexpr int16_t kNotchThumbSlop = 4;

const palette_image& notch_thumb() {
  return palette_images().bars[3];
}

void notch_load_counted(uint8_t (&field)[64], const uint8_t* stored) {
  std::memcpy(field, stored, sizeof field);
  if (field[0] > sizeof field - 1) field[0] = sizeof field - 1;
}

QDRect notch_union(const QDRect& a, const QDRect& b) {
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
          std::max(a.right, b.right)};
}

}  // namespace

bool press_objects_by_word(legacy_palette* palette, compiled_palette_state* state, int16_t word,
                           int16_t x, bool press, bool redraw) {
  if (word == -1) return false;
  std::vector<std::unique_ptr<palette_obj_base>>* objects = nullptr;
  if (state != nullptr)
    objects = &state->objects;
  else if (palette != nullptr && palette->content != nullptr)
    objects = &palette->content->objects;
  if (objects == nullptr) return false;
  bool matched = false;
  QDRect area{};
  for (const auto& object : *objects) {
    if (object->user_word != word) continue;
    const uint32_t flags = object->flags();
    object->set_flags(press ? flags | kObjectPressed : flags & ~kObjectPressed);
    // A flat colour area shows the marker where the press put it.
    if (auto* marker = dynamic_cast<palettes::rect_flat_color_object*>(object.get()))
      marker->split = press ? x : int16_t{-1};
    area = matched ? notch_union(area, object->frame) : object->frame;
    matched = true;
  }
  const bool shown = state == nullptr || (palette != nullptr && palette->content != nullptr &&
                                          palette->content->current_state == state);
  if (redraw && matched && shown && palette != nullptr) palette_object_draw_now(palette, area);
  return matched;
}

namespace DB = Quarn::Brushwerk::DataBinding;

void narrow_slider_object::SourceFollower::OnDataChanged(DB::IDataSource* /*source*/) {
  if (DB::TypedDataSource<int32_t>* s = owner_->followed())
    owner_->SetShortValue(owner_->notch_of(s->GetValue()), 1);
}

DB::TypedDataSource<int32_t>* narrow_slider_object::followed() const {
  return follower_ != nullptr
             ? dynamic_cast<DB::TypedDataSource<int32_t>*>(follower_->GetDataSource())
             : nullptr;
}

narrow_slider_object::~narrow_slider_object() {
  set_listening(false);
}

void narrow_slider_object::set_listening(bool listen) {
  if (listen == listening_ || (listen && data_source_name[0] == 0)) return;
  register_listener_by_name(listen, data_source_name, this);
  listening_ = listen;
  if (!listen) {
    if (follower_ != nullptr)
      DB::StopWaitingForDataSource(DB::ExistingDataSourceCollection(), follower_.get());
    follower_.reset();
    return;
  }
  const std::string name = counted_text(data_source_name, sizeof data_source_name);
  if (ds_name_to_id(name.c_str()) != -1) return;
  DB::DataSourceRegistry* registry = DB::GetDataSourceCollection();
  follower_ = std::make_unique<SourceFollower>(this);
  // The palettes may be read before the source's owner has made it.
  if (DB::INamedDataSource* source = registry->Find(name))
    source->AddListener(follower_.get(), true);
  else
    DB::WaitForDataSource(registry, name, follower_.get());
}

bool narrow_slider_object::follows_source() const {
  return followed() != nullptr;
}

int32_t narrow_slider_object::notch_value(int16_t n) const {
  const int32_t last = notches() - 1;
  const int32_t from_bottom = last - std::clamp<int32_t>(n, 0, last);
  return static_cast<int32_t>((int64_t{from_bottom} * 0x10000 + last / 2) / last);
}

int16_t narrow_slider_object::notch_of(int32_t value) const {
  const int32_t last = notches() - 1;
  const int64_t v = std::clamp<int32_t>(value, 0, 0x10000);
  return static_cast<int16_t>(last - (v * last + 0x8000) / 0x10000);
}

void narrow_slider_object::read_record(std::span<const uint8_t> stored) {
  if (stored.size() < static_cast<size_t>(kRecordSize)) return;
  const uint8_t* p = stored.data();
  const auto word = [&](size_t at) { return static_cast<int16_t>(pf::LoadBE16(p + at)); };
  kept_word = word(0);
  position = word(2);
  notch_count = word(4);
  drag_offset = word(6);
  tracked_position = word(8);
  group_word = word(10);
  notch_word_base = word(12);
  tracking = p[14] != 0;
  kept_byte = p[15];
  notch_load_counted(spare_text, p + 16);
  notch_load_counted(command_name, p + 80);
  notch_load_counted(data_source_name, p + 144);
  // Never read as dragging: no press is under way.
  tracking = false;
  set_listening(true);
}

void narrow_slider_object::write_record(std::vector<uint8_t>& out) const {
  const size_t at = out.size();
  out.resize(at + kRecordSize);
  uint8_t* p = out.data() + at;
  const auto put = [&](size_t offset, int16_t v) {
    pf::StoreBE16(p + offset, static_cast<uint16_t>(v));
  };
  put(0, kept_word);
  put(2, position);
  put(4, notch_count);
  put(6, drag_offset);
  put(8, tracked_position);
  put(10, group_word);
  put(12, notch_word_base);
  p[14] = tracking ? 1 : 0;
  p[15] = kept_byte;
  std::memcpy(p + 16, spare_text, sizeof spare_text);
  std::memcpy(p + 80, command_name, sizeof command_name);
  std::memcpy(p + 144, data_source_name, sizeof data_source_name);
}

int16_t narrow_slider_object::notches() const {
  return std::max<int16_t>(notch_count, 2);
}

int32_t narrow_slider_object::step() const {
  const int32_t track = bounds_.bottom - notch_thumb().height - bounds_.top;
  return std::max<int32_t>(track / (notches() - 1), 1);
}

QDRect narrow_slider_object::thumb_at(int32_t e) const {
  const palette_image& thumb = notch_thumb();
  return {static_cast<int16_t>(bounds_.top + e), bounds_.left,
          static_cast<int16_t>(bounds_.top + e + thumb.height),
          static_cast<int16_t>(bounds_.left + thumb.width)};
}

int32_t narrow_slider_object::current_offset() {
  const int32_t s = step();
  int32_t e = std::clamp<int32_t>(position, 0, notches() - 1) * s;
  if (tracking) {
    e = std::clamp<int32_t>(e + drag_offset, 0, s * (notches() - 1));
    tracked_position = static_cast<int16_t>((e + s / 2) / s);
  }
  return e;
}

bool narrow_slider_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  const QDRect thumb_rect = thumb_at(current_offset());
  if (phase == kPaletteShadowPhase) {
    // No shadow while the thumb drags.
    if (tracking || target.buffer == nullptr) return true;
    const palettes::ShadowSettings& shadow = palettes::shadow_settings();
    const QDRect buffer_area{pf::clamp_to_int16(target.top), pf::clamp_to_int16(target.left),
                             pf::clamp_to_int16(int64_t{target.top} + target.buffer->height()),
                             pf::clamp_to_int16(int64_t{target.left} + target.buffer->width())};
    // Only inside the part being drawn again: elsewhere the shadow is on
    // the pixels already, and would darken them twice.
    palettes::shade_soft_rect(thumb_rect, shadow.dh, shadow.dv, shadow.size, 0x8000,
                              palettes::shade_buffer_of(*target.buffer), buffer_area, false, &area);
    return true;
  }
  if (phase != kPalettePixelPhase) return false;
  const palette_image& thumb = notch_thumb();
  if (target.buffer == nullptr || !thumb.loaded() || !pf::qd_rects_meet(thumb_rect, area))
    return true;
  const auto* pixels = reinterpret_cast<const uint32_t*>(thumb.data.data() + 8);
  const size_t available = (thumb.data.size() - 8) / 4;
  uint32_t* buffer = target.buffer->pixels();
  const int32_t top = std::max(thumb_rect.top, area.top);
  const int32_t bottom = std::min(thumb_rect.bottom, area.bottom);
  const int32_t left = std::max(thumb_rect.left, area.left);
  const int32_t right = std::min(thumb_rect.right, area.right);
  for (int32_t v = top; v < bottom; ++v) {
    const int32_t bv = v - target.top;
    if (bv < 0 || bv >= target.buffer->height()) continue;
    for (int32_t h = left; h < right; ++h) {
      const int32_t bh = h - target.left;
      if (bh < 0 || bh >= target.buffer->width()) continue;
      const size_t at = static_cast<size_t>(v - thumb_rect.top) * static_cast<size_t>(thumb.width) +
                        static_cast<size_t>(h - thumb_rect.left);
      if (at >= available) continue;
      const uint32_t source = pixels[at];
      // Bits 24-31 are the picture's transparency (255: none of it shows).
      const uint32_t t = source >> 24;
      uint32_t& out = buffer[static_cast<size_t>(bv) * static_cast<size_t>(target.buffer->width()) +
                             static_cast<size_t>(bh)];
      uint32_t blended = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFF, d = (out >> shift) & 0xFF;
        blended |= ((s * (255 - t) + d * t + 127) / 255) << shift;
      }
      out = blended;
    }
  }
  return true;
}

bool narrow_slider_object::click(const pf::EventRecord& event, int32_t h, int32_t v) {
  commit_active_edit_field();
  QDRect grab = thumb_at(current_offset());
  grab = {static_cast<int16_t>(grab.top - kNotchThumbSlop),
          static_cast<int16_t>(grab.left - kNotchThumbSlop),
          static_cast<int16_t>(grab.bottom + kNotchThumbSlop),
          static_cast<int16_t>(grab.right + kNotchThumbSlop)};
  if (!pf::qd_rect_contains(grab, h, v)) return false;
  const auto marker = static_cast<int16_t>(bounds_.left + notch_thumb().width / 2);
  press_objects_by_word(palette_, state, group_word, -1, true, true);
  int16_t shown = position;
  press_objects_by_word(palette_, state, static_cast<int16_t>(shown + notch_word_base), marker,
                        true, true);
  tracking = true;
  drag_offset = 0;
  current_offset();
  redraw_rect(true, frame);
  int32_t gh = event.h, gv = event.v;
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t answer = pf::TrackMouseLocation(&gh, &gv, &modifiers);
    int32_t lh = gh, lv = gv;
    if (palette_ != nullptr && palette_->window != nullptr)
      pf::GlobalToLocal(palette_->window, &lh, &lv);
    const auto d = static_cast<int16_t>(std::clamp<int32_t>(lv - v, INT16_MIN, INT16_MAX));
    if (d != drag_offset) {
      drag_offset = d;
      current_offset();
      redraw_rect(true, bounds_);
      if (tracked_position != shown) {
        press_objects_by_word(palette_, state, static_cast<int16_t>(shown + notch_word_base), -1,
                              false, true);
        press_objects_by_word(palette_, state,
                              static_cast<int16_t>(tracked_position + notch_word_base), marker,
                              true, true);
        shown = tracked_position;
      }
    }
    if (answer == pf::kMouseTrackReleased) break;
  }
  tracking = false;
  if (tracked_position != position) {
    position = tracked_position;
    if (follows_source()) followed()->SetValue(notch_value(position));
    Quarn::Brushwerk::Menus::execute_command_by_name(CommandName(), this, 0,
                                                     static_cast<int16_t>(event.modifiers));
  }
  press_objects_by_word(palette_, state, group_word, -1, false, true);
  press_objects_by_word(palette_, state, static_cast<int16_t>(shown + notch_word_base), -1, false,
                        true);
  redraw_rect(true, frame);
  return true;
}

void narrow_slider_object::SetShortValue(int16_t value, int32_t now) {
  if (value == position) return;
  position = value;
  redraw(now != 0);
}
