// The tone tables the tonal effects share: the master curve
// (tone_curve_table) and the three display tables, blue, green and red,
// which are the canvas display's own preview tables
// (app/document/render/ViewRows.h, view_row_settings().preview_*): there is
// one set, which the display draws the current document through while
// tone_tables_identity() is false (the composite's colour_table_preview_off
// is its inverse), so a tonal dialog previews on the document itself.
//
// The tables live in static storage: nothing is allocated at start-up, and
// start-up only puts them to the identity. Main thread only.
#pragma once

#include <cstdint>

namespace bw::effectsclassic {

// The master curve, 256 entries.
uint8_t* tone_curve_table();
// The display table of byte 0 (blue), 1 (green) or 2 (red) of a pixel.
uint8_t* display_tone_table(int lane);

// True while every table is the identity (the display draws unadjusted).
bool tone_tables_identity();
// Tells the display whether to draw through the tables; the tables are
// left as they stand.
void set_tone_tables_identity(bool identity);

// Every table to entry n = n, and the flag set.
void reset_tone_tables();
// The master curve into the three display tables (and the grey preview
// of a mask channel, which follows the blue table); clears the flag.
void copy_tone_curve_to_display_tables();

// The colour bytes 0..2 of each pixel through the blue, green and red
// tables; byte 3 (transparency or selection) kept.
void apply_display_tables_rgb(uint32_t* row, int32_t count);
// Byte 3 of each pixel through the master curve; the colour bytes kept.
void apply_tone_table_to_byte3(uint32_t* row, int32_t count);
// Byte lane 0 (a channel's samples) through the blue table; the other
// lanes kept.
void apply_blue_table_to_lane0(uint32_t* row, int32_t count);

// The row routine of the effects that work through the tables alone: the
// colour bytes, the transparency byte or a channel's lane, by the target's
// mode (app/effects/classic/EffectFrame.h).
enum class ChannelMode : uint8_t;
void apply_tone_tables_row(void* data, uint32_t* row, int32_t count, ChannelMode mode);

}  // namespace bw::effectsclassic
