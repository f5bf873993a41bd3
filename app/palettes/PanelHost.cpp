#include "app/palettes/PanelHost.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/surface.h"
#include "platform/toolbox/theme.h"

namespace bp = bw::platform;

namespace palettes {

namespace {

// Pixel handles: the header {top, left, bottom, right} then the pixels.
bp::Handle new_panel_buffer(int16_t height, int16_t width, uint32_t fill) {
  const size_t count = size_t(height) * size_t(width);
  bp::Handle buffer = bp::NewHandle(bp::Size(8 + count * 4));
  if (buffer == nullptr) return nullptr;
  auto* block = reinterpret_cast<uint8_t*>(*buffer);
  const int16_t header[4] = {0, 0, height, width};
  std::memcpy(block, header, 8);
  for (size_t i = 0; i < count; ++i) std::memcpy(block + 8 + i * 4, &fill, 4);
  return buffer;
}

}  // namespace

uint32_t palette_background_color() {
  bp::RGBColor16 colour{0xFFFF, 0xFFFF, 0xFFFF};
  bp::GetThemeBrushColour(bp::kThemeBrushPaletteBackground, &colour);
  return (uint32_t(colour.red >> 8) << 16) | (uint32_t(colour.green >> 8) << 8) |
         uint32_t(colour.blue >> 8);
}

uint32_t composite_panel_pixel(uint32_t panel, uint32_t under) {
  const uint32_t t = panel >> 24;
  if (t == 0) return panel & 0xFFFFFFu;
  if (t == 255) return under & 0xFFFFFFu;
  // The opacity in 15-bit fixed point, rounded.
  const uint32_t a = ((255 - t) * 32768u + 127u) / 255u;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t s = (panel >> shift) & 0xFF, u = (under >> shift) & 0xFF;
    out |= ((s * a + u * (32768u - a) + 16384u) >> 15) << shift;
  }
  return out;
}

namespace {

bool meets(const QDRect& a, const QDRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

void draw_offscreen(CPalettedBuddy* panel, const QDRect& bounds, PaletteDrawTarget& target,
                    const QDRect& area) {
  if (!meets(bounds, area)) return;
  const QDRect visible{std::max(bounds.top, area.top), std::max(bounds.left, area.left),
                       std::min(bounds.bottom, area.bottom), std::min(bounds.right, area.right)};
  const auto height = int16_t(visible.bottom - visible.top);
  const auto width = int16_t(visible.right - visible.left);
  const uint32_t fill = panel->ClearsOffscreen() ? palette_background_color() : 0xFF000000u;
  bp::Handle buffer = new_panel_buffer(height, width, fill);
  if (buffer == nullptr) return;
  const QDRect part{int16_t(visible.top - bounds.top), int16_t(visible.left - bounds.left),
                    int16_t(visible.bottom - bounds.top), int16_t(visible.right - bounds.left)};
  panel->DrawOffscreen(buffer, part, bounds);
  if (bp::Surface* into = target.buffer; into != nullptr) {
    const auto* pixels = reinterpret_cast<const uint8_t*>(*buffer) + 8;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const int32_t bx = visible.left + x - target.left, by = visible.top + y - target.top;
        if (bx < 0 || by < 0 || bx >= into->width() || by >= into->height()) continue;
        uint32_t source = 0;
        std::memcpy(&source, pixels + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
        uint32_t& under = into->pixels()[size_t(by) * size_t(into->width()) + size_t(bx)];
        under = (under & 0xFF000000u) | composite_panel_pixel(source, under);
      }
  }
  bp::DisposeHandle(buffer);
}

}  // namespace

bool panel_host_draw(CPalettedBuddy* panel, bp::WindowRef window, const QDRect& frame,
                     const QDRect& bounds, PaletteDrawTarget& target, const QDRect& area,
                     int16_t phase) {
  if (panel == nullptr || !panel->DrawsInPhase(phase) || !meets(frame, area)) return false;
  if (phase == 2 && panel->DrawsOffscreen()) {
    draw_offscreen(panel, bounds, target, area);
    return true;
  }
  bp::Surface* surface = window != nullptr ? window->surface : nullptr;
  if (surface != nullptr) surface->SetClip(area.left, area.top, area.right, area.bottom);
  panel->Draw(window, bounds);
  if (surface != nullptr) surface->ClearClip();
  return true;
}

bool panel_has_resize_strip(std::string_view data_source) {
  return data_source == "Color Set List" || data_source == "Tracker" ||
         data_source == "Floater List" || data_source == "Mask List";
}

int32_t panel_host_click(CPalettedBuddy* panel, bp::WindowRef window, const QDRect& bounds,
                         const bp::EventRecord& event, LongPoint where,
                         const PanelHostPress& press) {
  if (panel == nullptr || !press.enabled) return 0;
  if (press.end_text_editing) press.end_text_editing();
  if (panel_has_resize_strip(press.data_source) && where.y >= bounds.bottom - 3) {
    if (press.start_resize) press.start_resize();
    return 0;
  }
  return panel->Click(window, bounds, where, event.when, event.modifiers);
}

bool panel_host_key_down(CPalettedBuddy* panel, const bp::EventRecord& event) {
  return panel != nullptr && panel->KeyDown(uint8_t(event.message & 0xFF), event.modifiers);
}

void panel_host_grow(CPalettedBuddy* panel, int16_t dh, int16_t dv) {
  if (panel != nullptr) panel->Resized(dh, dv);
}

std::string panel_host_help_text(CPalettedBuddy* panel, const std::string& host_name,
                                 LongPoint where) {
  if (panel == nullptr) return host_name;
  std::string text;
  const bool has_help = panel->GetHelpText(where, &text);
  if (has_help && text.empty()) return host_name;
  return text;
}

}  // namespace palettes
