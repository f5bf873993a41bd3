#include "app/effects/classic/ToneTables.h"

#include <cstring>

#include "app/document/render/CanvasComposite.h"
#include "app/document/render/ViewRows.h"
#include "app/effects/classic/EffectFrame.h"

namespace bw::effectsclassic {
namespace {

uint8_t g_tone_curve[256];

}  // namespace

uint8_t* tone_curve_table() {
  return g_tone_curve;
}

uint8_t* display_tone_table(int lane) {
  ViewRowSettings& s = view_row_settings();
  if (lane == 0) return s.preview_blue;
  if (lane == 1) return s.preview_green;
  return s.preview_red;
}

bool tone_tables_identity() {
  return composite_globals().colour_table_preview_off != 0;
}

void set_tone_tables_identity(bool identity) {
  composite_globals().colour_table_preview_off = identity ? 1 : 0;
}

void reset_tone_tables() {
  ViewRowSettings& s = view_row_settings();
  for (int n = 0; n < 256; ++n) {
    const auto v = uint8_t(n);
    g_tone_curve[n] = v;
    s.preview_blue[n] = s.preview_green[n] = s.preview_red[n] = s.preview_grey[n] = v;
  }
  set_tone_tables_identity(true);
}

void copy_tone_curve_to_display_tables() {
  ViewRowSettings& s = view_row_settings();
  std::memcpy(s.preview_blue, g_tone_curve, 256);
  std::memcpy(s.preview_green, g_tone_curve, 256);
  std::memcpy(s.preview_red, g_tone_curve, 256);
  std::memcpy(s.preview_grey, g_tone_curve, 256);
  set_tone_tables_identity(false);
}

void apply_display_tables_rgb(uint32_t* row, int32_t count) {
  const ViewRowSettings& s = view_row_settings();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = row[i];
    row[i] = (p & 0xFF000000u) | (uint32_t(s.preview_red[(p >> 16) & 0xFF]) << 16) |
             (uint32_t(s.preview_green[(p >> 8) & 0xFF]) << 8) | s.preview_blue[p & 0xFF];
  }
}

void apply_tone_table_to_byte3(uint32_t* row, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    row[i] = (row[i] & 0x00FFFFFFu) | (uint32_t(g_tone_curve[row[i] >> 24]) << 24);
}

void apply_blue_table_to_lane0(uint32_t* row, int32_t count) {
  const uint8_t* blue = view_row_settings().preview_blue;
  for (int32_t i = 0; i < count; ++i) row[i] = (row[i] & 0xFFFFFF00u) | blue[row[i] & 0xFF];
}

void apply_tone_tables_row(void*, uint32_t* row, int32_t count, ChannelMode mode) {
  switch (mode) {
    case ChannelMode::kColour:
      apply_display_tables_rgb(row, count);
      return;
    case ChannelMode::kTransparency:
      apply_tone_table_to_byte3(row, count);
      return;
    case ChannelMode::kChannel:
      apply_blue_table_to_lane0(row, count);
      return;
  }
}

}  // namespace bw::effectsclassic
