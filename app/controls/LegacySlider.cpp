#include "app/controls/LegacySlider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/PixelMaps.h"
#include "app/services/Primitives.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/theme.h"

using bw::platform::RGBColor16;

namespace {

struct SliderState {
  std::vector<LegacySlider*>* list = nullptr;
  bool pressed[2] = {false, false};
  RGBColor16 theme_dark{0x3333, 0x3333, 0x6666};
  RGBColor16 theme_light{0xCCCC, 0xCCCC, 0xFFFF};
};

SliderState& state() {
  static SliderState s;
  return s;
}

constexpr int16_t kThumbWidth = 11;
constexpr int16_t kThumbHeight = 13;

// The thumb's outline; the artwork is ours (a rounded lozenge, edged).
constexpr const char* kThumbMask[kThumbHeight] = {
    "..XXXXXXX..", ".XXXXXXXXX.", "XXXXXXXXXXX", "XXXXXXXXXXX", "XXXXXXXXXXX",
    "XXXXXXXXXXX", "XXXXXXXXXXX", "XXXXXXXXXXX", "XXXXXXXXXXX", "XXXXXXXXXXX",
    "XXXXXXXXXXX", ".XXXXXXXXX.", "..XXXXXXX..",
};

bool thumb_mask_at(int x, int y) {
  return x >= 0 && y >= 0 && x < kThumbWidth && y < kThumbHeight && kThumbMask[y][x] == 'X';
}

// The three looks' pixels: a dark edge where the outline ends, the body
// lighter towards the top.
void fill_thumb_image(uint32_t* pixels, uint32_t edge, uint32_t top, uint32_t bottom) {
  for (int y = 0; y < kThumbHeight; ++y) {
    for (int x = 0; x < kThumbWidth; ++x) {
      uint32_t p = 0;
      if (thumb_mask_at(x, y)) {
        const bool on_edge = !thumb_mask_at(x - 1, y) || !thumb_mask_at(x + 1, y) ||
                             !thumb_mask_at(x, y - 1) || !thumb_mask_at(x, y + 1);
        p = 0xFF000000u | (on_edge ? edge : (y < kThumbHeight / 2 ? top : bottom));
      }
      pixels[y * kThumbWidth + x] = p;
    }
  }
}

enum ThumbLook { kThumbAqua = 0, kThumbGraphite = 1, kThumbDimmed = 2 };

// The thumb images as pixel maps, made once.
PixMap* thumb_pixmap(ThumbLook look) {
  static PixMap* maps[3] = {nullptr, nullptr, nullptr};
  if (maps[look] != nullptr) return maps[look];
  auto* pixels = new (std::nothrow) uint32_t[size_t(kThumbWidth) * kThumbHeight];
  PixMap* map = new_argb_pixmap();
  if (pixels == nullptr || map == nullptr) {
    delete[] pixels;
    dispose_argb_pixmap(map);
    return nullptr;
  }
  switch (look) {
    case kThumbAqua:
      fill_thumb_image(pixels, 0x2A5C9A, 0xB8D4F2, 0x6F9FD8);
      break;
    case kThumbGraphite:
      fill_thumb_image(pixels, 0x4A5561, 0xC9D0D8, 0x8994A0);
      break;
    case kThumbDimmed:
      fill_thumb_image(pixels, 0x999999, 0xE8E8E8, 0xD0D0D0);
      break;
  }
  attach_pixmap_buffer(map, kThumbHeight, kThumbWidth, pixels);
  maps[look] = map;
  return map;
}

uint32_t rgb(SliderColour c) {
  return port_rgb(slider_colour(c));
}

uint32_t accent() {
  return rgb(is_graphite_appearance() ? SliderColour::kAccentGraphite : SliderColour::kAccentAqua);
}

int32_t clamp_value(const LegacySlider& s, int32_t v) {
  return std::clamp(v, std::min(s.minimum, s.maximum), std::max(s.minimum, s.maximum));
}

int16_t clamp_position(const LegacySlider& s, int32_t p) {
  return int16_t(std::clamp<int32_t>(p, 0, std::max<int16_t>(s.range, 0)));
}

void update_slider_thumb_rect(LegacySlider* s) {
  const int16_t x = slider_thumb_x(*s, s->position);
  s->thumb = QDRect{int16_t(s->track.bottom - 4), int16_t(x - 3), int16_t(s->track.bottom + 2),
                    int16_t(x + 4)};
}

// A dialog slider's texts (UTF-8) as draw_slider_on_dialog draws them:
// in the theme's face at the slider size.
int32_t dialog_text_width(const unsigned char* text) {
  const std::wstring line =
      UTF8ToWString(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
  int32_t width = 0, height = 0;
  if (bw::platform::GetThemeTextDimensions(line, slider_text_size(), &width, &height) !=
      bw::platform::kNoErr)
    return 0;
  return width;
}

// The width of a length-prefixed text as the slider draws it: through the
// owner's drawer, on a dialog in the dialog's text, else in the current
// font. A dialog slider must not take the port's current font, which the
// drawing of the title itself leaves at another face and size: measured
// wider than drawn, the title began left of its item and lost its first
// letters there.
int32_t text_width(const LegacySlider& s, const unsigned char* text) {
  if (s.text_drawer != nullptr) return s.text_drawer(nullptr, nullptr, 1, 0, 0, text, 0);
  if (s.on_dialog != 0) return dialog_text_width(text);
  const InterfaceFont font = current_text_font();
  return pstring_width_in_font(text, font.font, font.size);
}

// The slider font for the length of a scope, the port's font restored.
class SliderFontScope {
 public:
  SliderFontScope() : saved_(current_text_font()) { use_slider_font(); }
  ~SliderFontScope() { set_current_text_font(saved_); }
  SliderFontScope(const SliderFontScope&) = delete;
  SliderFontScope& operator=(const SliderFontScope&) = delete;

 private:
  InterfaceFont saved_;
};

void load_slider_theme_colors() {
  // A brush the theme does not hold keeps the colour it had (at first the
  // defaults).
  bw::platform::GetThemeBrushColour(bw::platform::kThemeBrushControlLight, &state().theme_light);
  bw::platform::GetThemeBrushColour(bw::platform::kThemeBrushControlDark, &state().theme_dark);
}

void draw_arrow_triangle(LegacyPort& port, const LegacySlider& s, SliderArrow side,
                         uint32_t colour) {
  const QDRect& f = s.frame;
  int32_t x = side == SliderArrow::kLeft ? s.track.left - 3 : s.track.right + 2;
  const int32_t dx = side == SliderArrow::kLeft ? -1 : 1;
  int32_t top = f.top + 1;
  int32_t bottom = f.bottom - 1;
  port_line(port, x, top, x, bottom, colour);
  for (;;) {
    ++top;
    --bottom;
    if (top > bottom) break;
    for (int pair = 0; pair < 2; ++pair) {
      x += dx;
      port_line(port, x, top, x, bottom, colour);
    }
  }
}

// Copies `map` through its alpha (the mask) into `dest`, nearest pixel.
void copy_thumb(LegacyPort& port, const PixMap* map, const QDRect& dest) {
  if (map == nullptr || map->base_address == nullptr) return;
  const int32_t dw = dest.right - dest.left;
  const int32_t dh = dest.bottom - dest.top;
  if (dw <= 0 || dh <= 0) return;
  const auto* pixels = static_cast<const uint32_t*>(map->base_address);
  const int32_t sw = map->bounds.right - map->bounds.left;
  const int32_t sh = map->bounds.bottom - map->bounds.top;
  const int32_t row = pixmap_row_bytes(*map) / 4;
  for (int32_t y = 0; y < dh; ++y) {
    for (int32_t x = 0; x < dw; ++x) {
      const uint32_t p = pixels[(y * sh / dh) * row + (x * sw / dw)];
      if ((p >> 24) == 0) continue;
      const int32_t px = dest.left + x;
      const int32_t py = dest.top + y;
      port_paint_rect(port, QDRect{int16_t(py), int16_t(px), int16_t(py + 1), int16_t(px + 1)},
                      p & 0xFFFFFFu);
    }
  }
}

void draw_arrows(LegacyPort& port, LegacySlider* s, const QDRect* span, bool modern) {
  const QDRect& f = s->frame;
  const bool dimmed = s->dimmed != 0;
  for (SliderArrow side : {SliderArrow::kLeft, SliderArrow::kRight}) {
    const bool left = side == SliderArrow::kLeft;
    if (span != nullptr) {
      const bool overlaps = left ? (span->left < s->track.left && f.left < span->right)
                                 : (span->left < f.right && s->track.right < span->right);
      if (!overlaps) continue;
    }
    state().pressed[int(side)] = false;
    if (modern) {
      const QDRect box = left ? QDRect{f.top, f.left, f.bottom, s->track.left}
                              : QDRect{f.top, s->track.right, f.bottom, f.right};
      if (!dimmed) port_paint_rect(port, box, rgb(SliderColour::kWhite));
      draw_arrow_triangle(port, *s, side,
                          dimmed ? rgb(SliderColour::kDimGrey) : rgb(SliderColour::kBlack));
      continue;
    }
    const QDRect box = slider_arrow_box(*s, side);
    if (!dimmed) {
      port_paint_rect(port, box, rgb(SliderColour::kTrackLight));
      port_line(port, box.left, box.top, box.right - 1, box.top, rgb(SliderColour::kWhite));
      port_line(port, box.left, box.top, box.left, box.bottom - 1, rgb(SliderColour::kWhite));
      port_line(port, box.right - 1, box.top, box.right - 1, box.bottom - 1,
                rgb(SliderColour::kDimGrey));
      port_line(port, box.left, box.bottom - 1, box.right - 1, box.bottom - 1,
                rgb(SliderColour::kDimGrey));
      draw_arrow_triangle(port, *s, side, rgb(SliderColour::kThemeDark));
      port_line(port, box.left, f.bottom, box.right - 1, f.bottom, rgb(SliderColour::kBlack));
    } else {
      draw_arrow_triangle(port, *s, side, rgb(SliderColour::kDimGrey));
    }
  }
}

namespace legacy_slider_detail {

// The owner's 'PICT' resource, from the current resource chain, over the
// track.
bool draw_track_picture(LegacyPort& port, const LegacySlider& s) {
  constexpr uint32_t kPictureType = 0x50494354;  // 'PICT'
  bw::platform::Handle picture = GetResource(kPictureType, s.picture_id);
  if (picture == nullptr) return false;
  const bool drawn = port_draw_picture(port, s.track, reinterpret_cast<const uint8_t*>(*picture),
                                       size_t(bw::platform::GetHandleSize(picture)));
  ReleaseResource(picture);
  return drawn;
}

}  // namespace legacy_slider_detail

void draw_slider_body(LegacySlider* s, const QDRect* span, int16_t position) {
  if (s->window == nullptr) return;
  LegacyPort& port = *s->window;
  load_slider_theme_colors();
  const QDRect& f = s->frame;
  const bool dimmed = s->dimmed != 0;
  const bool modern = modern_system();
  if (modern) {
    port_frame_rect(port, outset_rect(f, 3), rgb(SliderColour::kRingGrey));
    port_frame_rect(port, outset_rect(f, 2),
                    dimmed ? rgb(SliderColour::kRingGrey) : rgb(SliderColour::kWhite));
  } else {
    const QDRect b = outset_rect(f, 3);
    const uint32_t dark = dimmed ? rgb(SliderColour::kDimGrey) : rgb(SliderColour::kBevelDark);
    const uint32_t light = dimmed ? rgb(SliderColour::kTrackLight) : rgb(SliderColour::kBevelLight);
    port_line(port, b.left, b.top, b.right - 1, b.top, dark);
    port_line(port, b.left, b.top, b.left, b.bottom - 1, dark);
    port_line(port, b.left + 1, b.bottom - 1, b.right - 1, b.bottom - 1, light);
    port_line(port, b.right - 1, b.top + 1, b.right - 1, b.bottom - 1, light);
    port_frame_rect(port, outset_rect(f, 2),
                    dimmed ? rgb(SliderColour::kRingGrey) : rgb(SliderColour::kBevelDark));
  }
  const uint32_t fill = modern ? accent() : rgb(SliderColour::kOlderFill);
  if (dimmed) {
    port_paint_rect(port, outset_rect(f, 1), rgb(SliderColour::kRingGrey));
  } else {
    port_frame_rect(port, outset_rect(f, 1), modern ? accent() : rgb(SliderColour::kBlack));
    if (span == nullptr)
      port_paint_rect(port, f, rgb(SliderColour::kTrackLight));
    else
      port_paint_rect(port,
                      QDRect{f.top, int16_t(s->track.left + position), f.bottom, s->track.right},
                      rgb(SliderColour::kTrackLight));
    // A picture that cannot be drawn (no such resource, data we cannot
    // read) leaves the filled part in its place, so the value still shows.
    const bool pictured = s->has_picture != 0 && legacy_slider_detail::draw_track_picture(port, *s);
    if (!pictured && position > 0) {
      QDRect filled{s->track.top, s->track.left, s->track.bottom,
                    int16_t(s->track.left + position)};
      if (span != nullptr) {
        filled.left = std::max(filled.left, span->left);
        filled.right = std::min(filled.right, span->right);
      }
      if (filled.left < filled.right) port_paint_rect(port, filled, fill);
    }
  }
  draw_arrows(port, s, span, modern);
  if (modern) {
    const ThumbLook look =
        dimmed ? kThumbDimmed : (is_graphite_appearance() ? kThumbGraphite : kThumbAqua);
    copy_thumb(port, thumb_pixmap(look),
               QDRect{int16_t(s->track.top - 3), int16_t(s->track.left + position - 4),
                      int16_t(s->track.bottom + 3), int16_t(s->track.left + position + 6)});
  } else if (!dimmed) {
    // The older pointer: 7 wide, 6 high, its tip 5 above the track's bottom.
    const int32_t x = slider_thumb_x(*s, position);
    const int32_t base = s->track.bottom;
    for (int32_t row = 0; row < 6; ++row) {
      const int32_t y = base - 5 + row;
      const int32_t half = std::min<int32_t>(row, 3);
      port_line(port, x - half, y, x + half, y, rgb(SliderColour::kRingGrey));
      port_line(port, x - half, y, x - half, y, rgb(SliderColour::kWhite));
      if (half > 0 && row < 3)
        port_line(port, x - half + 1, y, x - half + 1, y, rgb(SliderColour::kThemeLight));
      if (row < 3) port_line(port, x + half, y, x + half, y, rgb(SliderColour::kThemeDark));
      port_line(port, x + 3, std::max(y, base - 2), x + 3, base, rgb(SliderColour::kBlack));
    }
    port_line(port, x - 3, base, x + 3, base, rgb(SliderColour::kBlack));
  }
}

void draw_slider_value_text(LegacySlider* s) {
  if (s->dimmed != 0 || s->show_value == 0 || s->value == nullptr || s->window == nullptr) return;
  s->last_drawn_value = *s->value;
  if (s->formatter == nullptr) return;
  unsigned char text[256] = {};
  s->formatter(*s->value, text, true);
  const QDRect& f = s->frame;
  const int16_t right = s->user_data != nullptr
                            ? int16_t(f.right + 35)
                            : int16_t(f.right + 10 + s->m_width * s->value_text_length);
  const QDRect area{int16_t(f.top - 3), int16_t(f.right + 5), int16_t(f.bottom + 3), right};
  if (s->text_drawer != nullptr) {
    s->text_drawer(s->user_data, &area, 1, int16_t(f.right + 7), f.bottom, text, 0);
  } else {
    LegacyPort& port = *s->window;
    port_erase_rect(port, area);
    const bool was_clipped = port.clipped;
    const QDRect old_clip = port.clip;
    if (s->user_data != nullptr) port_set_clip(port, area);
    port_draw_text(port, int16_t(f.right + 7), f.bottom, text, 0);
    port.clipped = was_clipped;
    port.clip = old_clip;
  }
  // One character keeps room for two, so "9" to "10" does not clip.
  s->value_text_length = text[0] == 1 ? 2 : int16_t(text[0]);
  set_fore_color_rgb(0);
}

void draw_slider_title(LegacySlider* s) {
  if (s->window == nullptr) return;
  const QDRect& f = s->frame;
  const int32_t w = text_width(*s, s->title);
  const QDRect area{int16_t(f.top - 3), int16_t(f.left - w - 7), int16_t(f.bottom + 3),
                    int16_t(f.left - 5)};
  const bool dimmed = s->dimmed != 0;
  if (s->text_drawer != nullptr) {
    s->text_drawer(s->user_data, &area, 1, int16_t(f.left - w - 5), f.bottom, s->title,
                   dimmed ? 0x777777u : 0u);
  } else {
    port_erase_rect(*s->window, area);
    port_draw_text(*s->window, int16_t(f.left - w - 5), f.bottom, s->title,
                   dimmed ? rgb(SliderColour::kDimGrey) : 0u);
  }
  draw_slider_value_text(s);
  set_current_text_font(InterfaceFont{0, 12});
}

void draw_slider(LegacySlider* s, const QDRect* span, int16_t position) {
  draw_slider_body(s, span, position);
  if (s->has_title != 0) {
    draw_slider_title(s);
  } else {
    // An untitled slider that shows its value (its title a label of the
    // owner's) showed it only after the first change.
    SliderFontScope font;
    draw_slider_value_text(s);
  }
  set_fore_color_rgb(0);
}

void slider_redraw_between(LegacySlider* s, int16_t new_position) {
  if (new_position == s->position) return;
  const int16_t a = slider_thumb_x(*s, s->position);
  const int16_t b = slider_thumb_x(*s, new_position);
  const QDRect span{s->track.top, int16_t(std::min(a, b) - 3), int16_t(s->track.bottom + 2),
                    int16_t(std::max(a, b) + 4)};
  draw_slider(s, &span, new_position);
}

void draw_value_text_if_changed(LegacySlider* s) {
  if (s->value == nullptr) return;
  SliderFontScope font;
  if (*s->value != s->last_drawn_value) draw_slider_value_text(s);
}

void slider_set_position(LegacySlider* s, int16_t p) {
  if (p == s->position) return;
  slider_redraw_between(s, p);
  s->position = p;
  update_slider_thumb_rect(s);
  const int32_t v = slider_position_to_value(*s, p);
  if (s->value != nullptr)
    *s->value = s->value_filter != nullptr ? s->value_filter(*s->value, v) : v;
  draw_value_text_if_changed(s);
  if (s->change != nullptr) s->change();
}

int32_t slider_step_value(const LegacySlider& s, SliderArrow side) {
  const int32_t current = s.value != nullptr ? *s.value : s.minimum;
  const int64_t next =
      side == SliderArrow::kLeft ? int64_t(current) - s.step : int64_t(current) + s.step;
  return int32_t(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
}

QDPoint local_mouse(const LegacySlider& s, int32_t h, int32_t v) {
  if (s.window != nullptr && s.window->window != nullptr)
    bw::platform::GlobalToLocal(s.window->window, &h, &v);
  return QDPoint{bw::platform::clamp_to_int16(v), bw::platform::clamp_to_int16(h)};
}

void step_once(LegacySlider* s, SliderArrow side) {
  slider_set_value(s, slider_step_value(*s, side), true);
  if (s->change != nullptr) s->change();
}

void slider_track_arrow(LegacySlider* s, SliderArrow side, QDPoint mouse) {
  const QDRect box = slider_arrow_box(*s, side);
  bool& pressed = state().pressed[int(side)];
  bool inverted = false;
  auto set_highlight = [&](bool on) {
    if (on == inverted || s->window == nullptr) return;
    port_invert_rect(*s->window, box);
    inverted = on;
  };
  set_highlight(true);
  pressed = true;
  step_once(s, side);
  // A redraw of the arrow repaints its box and clears the flag.
  if (!pressed) inverted = false;

  uint32_t timeout = 30;
  bool initial_delay = true;
  for (;;) {
    const uint32_t start = TickCount();
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    int16_t answer = bw::platform::TrackMouseLocationWithTimeout(&h, &v, &modifiers, timeout);
    const uint32_t elapsed = TickCount() - start;
    const uint32_t remaining = elapsed < timeout ? timeout - elapsed : 0;
    if (answer == bw::platform::kMouseTrackReleased) break;
    if (answer != bw::platform::kMouseTrackTimedOut && remaining == 0 &&
        answer != bw::platform::kMouseTrackPressed)
      answer = bw::platform::kMouseTrackTimedOut;
    if (answer == bw::platform::kMouseTrackTimedOut) {
      if (initial_delay) {
        initial_delay = false;
      } else if (bw::platform::qd_rect_contains(box, mouse.h, mouse.v)) {
        if (!pressed) {
          inverted = false;
          set_highlight(true);
          pressed = true;
        }
        step_once(s, side);
        if (!pressed) inverted = false;
      }
      timeout = 3;
      continue;
    }
    if (answer == bw::platform::kMouseTrackModifiersChanged) {
      timeout = remaining;
      continue;
    }
    mouse = local_mouse(*s, h, v);
    const bool inside = bw::platform::qd_rect_contains(box, mouse.h, mouse.v);
    if (inside != pressed) {
      if (inside) {
        inverted = false;
        set_highlight(true);
      } else {
        set_highlight(false);
      }
      pressed = inside;
      timeout = initial_delay ? remaining : 3;
    } else {
      timeout = remaining;
    }
  }
  if (pressed && inverted) set_highlight(false);
  pressed = false;
}

// Follows the mouse until release, the position from each location.
template <typename PositionOf>
void track_positions(LegacySlider* s, PositionOf position_of) {
  for (;;) {
    int32_t h = 0, v = 0;
    const int16_t answer = bw::platform::TrackMouseLocation(&h, &v, nullptr);
    const QDPoint mouse = local_mouse(*s, h, v);
    slider_set_position(s, clamp_position(*s, position_of(mouse)));
    if (answer == bw::platform::kMouseTrackReleased) break;
  }
}

}  // namespace

RGBColor16 slider_colour(SliderColour c) {
  switch (c) {
    case SliderColour::kAccentAqua:
      return {0x8787, 0xB9B9, 0xE7E7};
    case SliderColour::kAccentGraphite:
      return {0x6464, 0x7373, 0x8383};
    case SliderColour::kRingGrey:
      return {0xAAAA, 0xAAAA, 0xAAAA};
    case SliderColour::kBevelDark:
      return {0x5555, 0x5555, 0x5555};
    case SliderColour::kDimGrey:
      return {0x7777, 0x7777, 0x7777};
    case SliderColour::kBevelLight:
      return {0xE0E0, 0xE0E0, 0xE0E0};
    case SliderColour::kTrackLight:
      return {0xDDDD, 0xDDDD, 0xDDDD};
    case SliderColour::kWhite:
      return {0xFFFF, 0xFFFF, 0xFFFF};
    case SliderColour::kOlderFill:
      return {0x3A3A, 0x7272, 0x6060};
    case SliderColour::kThemeDark:
      return state().theme_dark;
    case SliderColour::kThemeLight:
      return state().theme_light;
    case SliderColour::kBlack:
      return {0, 0, 0};
  }
  return {0, 0, 0};
}

bool is_graphite_appearance() {
  return std::strstr(bw::platform::kThemeVariantName, "Graphite") != nullptr;
}

void ensure_slider_list() {
  if (state().list == nullptr) state().list = new std::vector<LegacySlider*>();
}

const std::vector<LegacySlider*>& slider_list() {
  ensure_slider_list();
  return *state().list;
}

int16_t slider_value_to_position(const LegacySlider& s, int32_t value) {
  if (s.span == 0 || s.range <= 0) return 0;
  const double ratio = std::trunc((double(value) - double(s.minimum)) / double(s.span) * 65536.0);
  const int64_t product = int64_t(std::trunc(double(s.range) * 65536.0 * ratio / 65536.0));
  return clamp_position(
      s, int32_t(std::clamp<int64_t>((product + 0x8000) >> 16, INT32_MIN, INT32_MAX)));
}

int32_t slider_position_to_value(const LegacySlider& s, int16_t position) {
  if (s.span == 0 || s.range <= 0) return s.minimum;
  const double fix_ratio = std::trunc(double(position) * 65536.0 / double(s.range));
  const double v = double(s.minimum) + std::trunc(double(s.span) * fix_ratio / 65536.0);
  return clamp_value(s, int32_t(std::clamp<double>(v, INT32_MIN, INT32_MAX)));
}

int16_t slider_thumb_x(const LegacySlider& s, int16_t position) {
  return int16_t(s.track.left + position - 1 + (position == 0 ? 1 : 0));
}

QDRect slider_arrow_box(const LegacySlider& s, SliderArrow side) {
  if (side == SliderArrow::kLeft)
    return QDRect{s.frame.top, s.frame.left, s.frame.bottom, int16_t(s.track.left - 1)};
  return QDRect{s.frame.top, int16_t(s.track.right + 1), s.frame.bottom, s.frame.right};
}

bool slider_arrow_pressed(SliderArrow side) {
  return state().pressed[int(side)];
}

namespace {

// The track and thumb of a bar over `frame`, the position from the bound
// value as it stands.
void lay_out_bar(LegacySlider* s, const QDRect& frame) {
  s->frame = frame;
  const int16_t h = int16_t(frame.bottom - frame.top);
  s->track = frame;
  s->track.left = int16_t(frame.left + h + 1);
  s->track.right = int16_t(frame.right - h - 1);
  s->range = int16_t(s->track.right - s->track.left);
  s->position = s->value != nullptr ? slider_value_to_position(*s, *s->value)
                                    : clamp_position(*s, (s->minimum + 0x8000) >> 16);
  update_slider_thumb_rect(s);
}

// A bar too short to drag: it keeps the whole item rather than shrink
// for its texts.
bool too_short_to_drag(int32_t left, int32_t right, int32_t item_height) {
  return right - left < 3 * item_height;
}

}  // namespace

LegacySlider* new_slider(const QDRect& rect, int32_t minimum, int32_t maximum, int32_t* value,
                         LegacyPort* window, SliderChangeProc change, const char* title,
                         SliderFormatter formatter, int32_t step, bool show_value) {
  detect_modern_system();
  auto* s = new (std::nothrow) LegacySlider();
  if (s == nullptr) return nullptr;
  ensure_slider_list();
  state().list->push_back(s);

  QDRect frame = outset_rect(rect, -1);
  frame.bottom = int16_t(frame.bottom - 3);
  s->minimum = minimum;
  s->maximum = maximum;
  s->span = int32_t(std::clamp<int64_t>(int64_t(maximum) - minimum, INT32_MIN, INT32_MAX));
  s->value = value;
  lay_out_bar(s, frame);
  s->window = window;
  s->change = change;
  s->step = step;
  if (title != nullptr) {
    const size_t length = std::min<size_t>(std::strlen(title), 31);
    s->title[0] = uint8_t(length);
    std::memcpy(s->title + 1, title, length);
    s->has_title = 1;
  }
  s->formatter = formatter;
  s->value_text_length = 4;
  s->show_value = show_value ? 1 : 0;
  {
    SliderFontScope font;
    static const unsigned char kM[] = {1, 'M'};
    s->m_width = text_width(*s, kM);
  }
  ensure_slider_list();
  if (value != nullptr) slider_sync_from_value(s);
  return s;
}

LegacySlider* new_dialog_slider(const QDRect& rect, int32_t minimum, int32_t maximum,
                                int32_t* value, LegacyPort* dialog, SliderChangeProc change,
                                const char* title, SliderFormatter formatter, int32_t step) {
  // A dialog shows a slider only inside its item: the bar makes room
  // there for the title at its left and the widest value at its right,
  // which beside a bar filling the item fell outside it and never showed.
  QDRect bar = rect;
  int32_t title_room = 0;
  if (title != nullptr && *title != 0) {
    unsigned char text[32] = {};
    text[0] = uint8_t(std::min<size_t>(std::strlen(title), 31));
    std::memcpy(text + 1, title, text[0]);
    title_room = dialog_text_width(text) + 8;
  }
  int32_t value_room = 0;
  if (formatter != nullptr) {
    for (const int32_t v : {minimum, maximum}) {
      unsigned char text[256] = {};
      formatter(v, text, true);
      value_room = std::max(value_room, dialog_text_width(text) + 10);
    }
  }
  if (!too_short_to_drag(rect.left + title_room, rect.right - value_room, rect.bottom - rect.top)) {
    bar.left = int16_t(rect.left + title_room);
    bar.right = int16_t(rect.right - value_room);
  }
  LegacySlider* s =
      new_slider(bar, minimum, maximum, value, dialog, change, title, formatter, step, true);
  if (s == nullptr) return nullptr;
  s->on_dialog = 1;
  static const unsigned char kM[] = {1, 'M'};
  s->m_width = dialog_text_width(kM);
  return s;
}

void align_dialog_slider_bars(std::initializer_list<LegacySlider*> sliders) {
  int16_t left = INT16_MIN;
  for (const LegacySlider* s : sliders)
    if (s != nullptr) left = std::max(left, s->frame.left);
  for (LegacySlider* s : sliders) {
    if (s == nullptr || s->frame.left == left) continue;
    // The item's height, as new_dialog_slider judged it.
    const int32_t item_height = s->frame.bottom - s->frame.top + 5;
    if (too_short_to_drag(left - 1, s->frame.right + 1, item_height)) continue;
    QDRect frame = s->frame;
    frame.left = left;
    lay_out_bar(s, frame);
  }
}

void dispose_slider(LegacySlider* slider) {
  if (slider == nullptr) return;
  ensure_slider_list();
  auto& list = *state().list;
  list.erase(std::remove(list.begin(), list.end(), slider), list.end());
  delete slider;
}

bool slider_hit_test(QDPoint point, const LegacySlider* s) {
  if (s == nullptr) return false;
  return bw::platform::qd_rect_contains(s->frame, point.h, point.v) ||
         bw::platform::qd_rect_contains(s->thumb, point.h, point.v);
}

void slider_track(LegacySlider* s, const QDPoint* point) {
  if (s == nullptr || point == nullptr) return;
  if (bw::platform::qd_rect_contains(s->thumb, point->h, point->v)) {
    set_arrow_cursor();
    const int16_t p0 = s->position;
    const int16_t m0 = point->h;
    track_positions(s, [&](QDPoint m) { return int32_t(p0) + (m.h - m0); });
    return;
  }
  if (bw::platform::qd_rect_contains(s->track, point->h, point->v)) {
    set_arrow_cursor();
    slider_set_position(s, clamp_position(*s, point->h - s->track.left));
    track_positions(s, [&](QDPoint m) { return int32_t(m.h) - s->track.left; });
    return;
  }
  if (!bw::platform::qd_rect_contains(s->frame, point->h, point->v)) return;
  if (point->h < s->track.left - 1)
    slider_track_arrow(s, SliderArrow::kLeft, *point);
  else if (point->h > s->track.right)
    slider_track_arrow(s, SliderArrow::kRight, *point);
}

void slider_set_value(LegacySlider* s, int32_t v, bool use_filter) {
  if (s == nullptr) return;
  v = clamp_value(*s, v);
  if (s->value_filter != nullptr && use_filter && s->value != nullptr)
    v = s->value_filter(*s->value, v);
  const int16_t p = slider_value_to_position(*s, v);
  slider_redraw_between(s, p);
  s->position = p;
  update_slider_thumb_rect(s);
  if (s->value != nullptr) *s->value = v;
  draw_value_text_if_changed(s);
}

void slider_set_value_quietly(LegacySlider* s, int32_t v) {
  if (s == nullptr) return;
  v = clamp_value(*s, v);
  s->position = slider_value_to_position(*s, v);
  update_slider_thumb_rect(s);
  if (s->value != nullptr) *s->value = v;
}

void slider_sync_from_value(LegacySlider* s) {
  if (s == nullptr) return;
  s->position = s->value != nullptr ? slider_value_to_position(*s, *s->value) : 0;
  update_slider_thumb_rect(s);
  draw_slider(s, nullptr, s->position);
}

void slider_set_title(LegacySlider* s, const unsigned char* title) {
  if (s == nullptr || title == nullptr || s->has_title == 0) return;
  SliderFontScope font;
  const int32_t old_width = text_width(*s, s->title);
  const uint8_t length = std::min<uint8_t>(title[0], 31);
  s->title[0] = length;
  std::memcpy(s->title + 1, title + 1, length);
  const int32_t new_width = text_width(*s, s->title);
  if (s->window == nullptr) return;
  const QDRect& f = s->frame;
  port_invalidate(*s->window,
                  QDRect{int16_t(f.top - 3), int16_t(f.left - std::max(old_width, new_width) - 7),
                         int16_t(f.bottom + 3), int16_t(f.left - 5)});
}

void invalidate_slider(LegacySlider* s) {
  if (s == nullptr || s->window == nullptr) return;
  const QDRect& f = s->frame;
  port_invalidate(*s->window, f);
  port_invalidate(*s->window, QDRect{int16_t(f.top - 1), int16_t(f.right + 5),
                                     int16_t(f.bottom + 1), int16_t(f.right + 5 + 5 * s->m_width)});
  port_invalidate(*s->window, QDRect{int16_t(f.top - 1), int16_t(f.left - s->m_width * s->title[0]),
                                     int16_t(f.bottom + 1), int16_t(f.left - 2)});
}

void slider_set_label_callback(LegacySlider* s, SliderTextDrawer drawer) {
  if (s != nullptr) s->text_drawer = drawer;
}

void slider_set_window(LegacySlider* s, LegacyPort* window) {
  if (s != nullptr) s->window = window;
}

void reset_sliders_for_tests() {
  ensure_slider_list();
  for (LegacySlider* s : *state().list) delete s;
  state().list->clear();
  state().pressed[0] = state().pressed[1] = false;
}

void draw_slider_on_dialog(LegacySlider* slider, LegacyPort& port,
                           bw::platform::DialogCanvas& canvas) {
  if (slider == nullptr || canvas.surface == nullptr) return;
  const bw::platform::RegionRect& b = canvas.bounds;
  port_erase_rect(port,
                  QDRect{int16_t(b.top), int16_t(b.left), int16_t(b.bottom), int16_t(b.right)});
  port.texts.clear();
  slider_sync_from_value(slider);
  bw::platform::Surface& surface = *canvas.surface;
  const int32_t right = std::min({b.right, port.width, surface.width()});
  const int32_t bottom = std::min({b.bottom, port.height, surface.height()});
  for (int32_t y = std::max(0, b.top); y < bottom; ++y)
    for (int32_t x = std::max(0, b.left); x < right; ++x)
      surface.pixels()[size_t(y) * size_t(surface.width()) + size_t(x)] =
          port.pixels[size_t(y) * size_t(port.width) + size_t(x)] & 0xFFFFFF;
  // The port keeps texts as records: drawn on the canvas by their baseline.
  const int16_t size = slider_text_size();
  for (const LegacyPort::DrawnText& text : port.texts)
    if (text.y > b.top && text.y <= b.bottom + size)
      bw::platform::DrawDialogText(canvas, text.text, text.x, text.y - size, text.rgb, size);
  port.texts.clear();
}
