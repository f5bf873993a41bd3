// The paint bucket's options: what a click fills, with what, how close a
// colour must be to the clicked one, the lock-out colour, the mask threshold
// and the rectangle that limits the region. One state for the process,
// published to the numbered data sources and to the two named fill-source
// switches, changed by the controls, the options commands and their script
// records.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/tools/FillRegion.h"
#include "platform/os/seams.h"

namespace Quarn::Brushwerk::Tools {

// Numbered data sources of the paint bucket.
inline constexpr int32_t kSourceWhatToFill = 180;
inline constexpr int32_t kSourceFillWith = 181;
inline constexpr int32_t kSourceBucketTolerance = 93;
inline constexpr int32_t kSourceBucketFeather = 92;
inline constexpr int32_t kSourceBucketAntialias = 91;
inline constexpr int32_t kSourceMaskAntialias = 291;
inline constexpr int32_t kSourceFillPreview = 138;
inline constexpr int32_t kSourceFillSelector = 365;

// What a click fills (the what-to-fill mode), chosen from the document's
// state and the layer option; published to the data sources as a number.
enum FillMode : int16_t {
  kFillWholeCanvas = 0,        // only by the old options command
  kFillSelection = 1,          // the selection, or all outside it
  kFillRegion = 2,             // the connected region of matching colour
  kFillMaskThreshold = 3,      // the region whose mask byte passes the threshold
  kFillFloatingSelection = 4,  // the floating selection's bounds, or all outside them
  kFillMaskSelection = 5,      // as kFillSelection, into the mask channel
  kFillMaskFloating = 6,       // the floating selection's bounds, in the mask channel
};
// What the bucket fills with ("with"; data source 181).
enum FillSource : int16_t {
  kFillWithColour = 0,
  kFillWithGradient = 1,
  kFillWithCloneSource = 2,
  kFillWithWeave = 3,
};

struct PaintBucketState {
  int16_t what_to_fill = 2;  // the fill mode 0-6
  int16_t fill_source = 0;   // 0 colour, 1 gradient, 2 clone source, 3 weave
  int16_t layer_option = 0;  // 1: the mask-threshold mode
  int16_t tolerance = 32;
  int32_t tolerance_fixed = 32 << 16;
  int16_t feather = 0;
  int32_t feather_fixed = 0;
  int16_t antialias = 1;
  int16_t match_limit = 32;  // tolerance + feather
  int16_t match_kind = 1;
  int32_t mask_threshold = 0;  // 16.16, 0 .. 1.0
  int16_t mask_threshold_byte = 0;
  uint32_t lock_out_colour = 0;  // 24-bit
  bool lock_out = false;
  FillRect limit;  // in target coordinates
  bool limit_set_by_script = false;
  int32_t target_width = 0;  // the picture the bucket fills
  int32_t target_height = 0;
};
PaintBucketState& paint_bucket_state();

void set_fill_source(int16_t n);
int16_t get_fill_source();
void set_fill_layer_option(int16_t n);
int16_t get_fill_layer_option();
// 16.16 values, rounded to whole steps; the match limit follows.
void set_fill_tolerance(int32_t value);
void set_fill_feather(int32_t value);
void set_fill_antialias(uint8_t on);
void set_mask_antialias(uint8_t on);
void set_mask_threshold(int32_t value);
// Sends the options to their data sources as the options panel shows them:
// 92 the feather and 93 the tolerance as 16.16 values (which the fixed
// forms of the state take too), and the state of 91 the anti-alias switch
// (any value but 0 is on).
void fill_tool_publish_options();
// The old options command: what (0-4), with (1-3) and a gradient
// direction (0-7).
void apply_paint_bucket_options(int16_t what, int16_t with, int16_t direction);
// The three settings back to a region fill by exact colour, and the region
// to the whole picture, or to the rectangle a script stored.
void reset_fill_region();

// --- The click's limit rectangle ---

// While dragging: the rectangle symmetric about the click (cx, cy) through
// the dragged point, in target coordinates. False, `out` untouched, when it
// is empty.
bool fill_drag_limit(int32_t cx, int32_t cy, int32_t x, int32_t y, FillRect* out);
// On release: a frame under 16 view pixels both ways is a plain click (the
// whole target); otherwise the dragged rectangle, held to the target.
FillRect fill_release_limit(const FillRect& dragged, int32_t frame_view_width,
                            int32_t frame_view_height, int32_t target_width, int32_t target_height);
// A click on this pixel is refused: lock-out is on and its colour is the
// lock-out colour.
bool fill_locked_out(uint32_t pixel);

// --- Script records ---

// The declarations of the options, the limit and the clicks, whose lines, records
// and descriptions are their payload fields'.
std::span<const bw::scriptcore::ScriptCommandDecl> paint_bucket_field_commands();

LayerScriptError parse_paint_bucket_line(const std::string& line, std::vector<uint8_t>* record);
bool print_paint_bucket_record(const uint8_t* bytes, size_t size, std::string* line);
// Plays a record of the paint bucket: the options, the limit, the clicks
// (which fill), "seed_fill_data" (read, nothing changes) and the mask
// threshold. False for a malformed record or a click that cannot run.
bool play_paint_bucket_record(const uint8_t* bytes, size_t size);
// Describes each labelled field of a stored record (the script editor's
// operation 4) through the script services' describe_field. False for a
// record that is not the paint bucket's.
bool describe_paint_bucket_record(const uint8_t* bytes, size_t size, int32_t base_position);
// The record writers of the tool (into the running recording).
void record_paint_bucket_options_5();
void record_paint_bucket_limit_rect();
// A click: "paint_bucket_click_3" (type 117), and the old "paint_bucket_click"
// (type 52) its playback writes again; x then y.
void record_paint_bucket_click(int32_t x, int32_t y);
void record_paint_bucket_old_click(int32_t x, int32_t y);
// "mask_threshold_slider": parameter 50, the 16.16 threshold.
void record_mask_threshold(int32_t value);

void make_paint_bucket_sources();
void reset_paint_bucket_for_tests();

}  // namespace Quarn::Brushwerk::Tools
