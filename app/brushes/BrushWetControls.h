// The wet-paint and paint-well controls beyond the plain sliders: the wet
// fringe and post-diffusion values of the digital watercolour and marker
// methods, the dryout taper, the two well switches, the wind direction
// (its own session record and its indicator) and the refresh of their cells
// from the current variant. The sliders and switches themselves are rows of
// the one brush-control command table (BrushControlMembers.cpp).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextErrors.h"

struct BrushControlCommand;

// Data sources of this group that other routines publish to.
inline constexpr int32_t kSourceWindDirection = 346;
inline constexpr int32_t kSourceWindDirectionText = 347;
inline constexpr int32_t kSourceMultiColorLoading = 394;
inline constexpr int32_t kSourceTwoDimensionalWell = 325;

// The dryout taper cell meaning "no taper": 10.0.
inline constexpr int32_t kDryoutOff = 0xA0000;

// Cells from the variant, called by load_engine_params_from_variant.
void refresh_watercolor_control_values();
// The wet fringe and post-diffusion cells follow the variant only for the
// digital watercolour and marker methods (35 to 39).
void refresh_wet_fringe_control_values();
// Resaturation, bleed and the dryout taper; a taper switch above 1 is first
// put back to 0 in the variant.
void refresh_well_control_values();

// The taper fields from a dryout cell: exactly 10.0 switches tapering off
// and keeps the distance; otherwise the distance is e^cell.
void apply_dryout_taper(int32_t cell);

// The wet fringe changed: the whole current document is drawn again.
void redraw_current_document();

void set_two_dimensional_well(bool on);
void set_multi_color_brush_loading(bool on);

// The Brush Creator's text of a dryout cell: e^cell as "%4.1f" with the
// system's decimal separator and no leading blanks, length-prefixed into
// `text` (256 bytes).
void format_resat_taper_distance(int32_t cell, unsigned char* text);

// --- Wind direction ---

inline constexpr int16_t kWindDirectionRecordType = 320;
inline constexpr int32_t kWindDirectionRecordSize = 12;
// 2 pi in single precision: the largest angle a line keeps.
inline constexpr float kWindDirectionMax = 6.2831855f;

// The angle as whole degrees 0..359 for the indicator's text.
int32_t wind_direction_degrees(float radians);
// Publishes the indicator's text (entry 106 of string list 400 with the
// degrees) on data source 347.
void publish_wind_direction_text(bool flag);
// Appends the type-320 record with the variant's angle.
void record_wind_direction();
// The same record written into a given record stream (a session's opening
// state).
void write_wind_direction_record(std::vector<uint8_t>* out);

// The session record's declaration (type 320, requirement flag 1), whose line,
// record and description are its one real field, and its operations: a line
// to a record, a record to its line, playback (stores the angle, appends
// nothing) and the script editor's description (a real range of 0 .. 2 pi).
// The readers refuse a record of another type or size.
std::span<const bw::scriptcore::ScriptCommandDecl> wind_direction_field_commands();
bw::scriptcore::ScriptTextError parse_wind_direction_line(const std::string& line,
                                                          std::vector<uint8_t>* record);
bool print_wind_direction_record(const uint8_t* bytes, size_t size, std::string* line);
bool play_wind_direction_record(const uint8_t* bytes, size_t size);
bool list_wind_direction_record(const uint8_t* bytes, size_t size, int32_t base_position);

// The indicator's picture: top, left, bottom, right, then rows of 32-bit
// pixels whose top byte is a mask byte.
struct WindIndicatorPicture {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<uint32_t> pixels;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};
// Decodes the big-endian picture resource; false when it is too short for
// its size or the size is not positive.
bool decode_wind_indicator_picture(const uint8_t* bytes, size_t size, WindIndicatorPicture* out);
// Greys the picture (mask bytes kept) and fills the arrow for the angle and
// the centre mark, in `arrow_colour` (low three bytes).
void render_wind_indicator(WindIndicatorPicture* picture, float angle, uint32_t arrow_colour);
// The seven arrow points in 16.16 picture pixels.
void wind_arrow_points(int32_t width, int32_t height, float angle, int32_t xs[7], int32_t ys[7]);

// A mouse-down on the indicator whose picture sits at (item_left, item_top):
// 0 when the point is outside the picture or on a masked-out pixel (mask
// byte 255); else follows the mouse until it is released, turning the angle
// (3 pixels around the centre do nothing), records the final angle and
// answers 1.
int16_t track_wind_direction_indicator(const WindIndicatorPicture& picture, int32_t item_left,
                                       int32_t item_top, int32_t mouse_x, int32_t mouse_y);
// One drag position relative to the picture's top-left corner: true when the
// angle changed.
bool drag_wind_direction(int32_t width, int32_t height, int32_t dx, int32_t dy);
