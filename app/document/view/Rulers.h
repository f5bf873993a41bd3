// Rulers and guides of a document.
//
// The rulers measure in a unit (1 pixels, 2 inches, 3 centimetres, 4
// points, 5 picas) from a movable 16.16 origin; the major tick step grows
// with the zoom until it spans at least 24 view pixels, and its
// subdivisions follow the unit. Guides are vertical and horizontal lines at
// 16.16 canvas positions, each list kept in descending order of position,
// with a colour (0x00RRGGBB) and a lock. The settings travel with the
// document in the "RULR" and "GUID" chunk payloads.
//
// This file holds the model: settings, guide lists, chunk payloads, tick
// geometry, snapping, the ruler mouse logic over a replayable event source
// and the two dialogs as controllers over their item values. The drawing of
// the rulers and guides is RulerDrawing.h.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "rip/Lists.h"

enum RulerUnit : int16_t {
  kUnitPixels = 1,
  kUnitInches = 2,
  kUnitCentimetres = 3,
  kUnitPoints = 4,
  kUnitPicas = 5,
};
constexpr int16_t kRulerThickness = 15;
constexpr int32_t kGuideSnapDistance = 6;
constexpr size_t kRulerChunkBytes = 14;
constexpr size_t kGuideEntryBytes = 12;
// Menu command ids and the command states they broadcast.
constexpr int32_t kCommandShowRulers = 578;
constexpr int32_t kCommandShowGuides = 557;
constexpr int32_t kCommandSnapToGuides = 587;
constexpr int32_t kCommandSnapToRulerTicks = 588;
constexpr int32_t kCommandRulerOptions = 280;
// The command conditions these toggles announce: condition 87 asks whether
// a ruler record exists, 89 whether it is shown.
constexpr int32_t kStateRulersShown = 89;
constexpr int32_t kStateSnapToGuides = 91;
constexpr int32_t kStateGuidesShown = 92;

struct Guide {
  ListLinks link;        // first: the list links name the guide
  int32_t position = 0;  // 16.16 canvas pixels (x vertical, y horizontal)
  uint32_t colour = 0;   // 0x00RRGGBB
  uint8_t locked = 0;
};
inline Guide* guide_of(ListLinks* l) {
  return reinterpret_cast<Guide*>(l);
}

// Clears the hooks and the module state (last click, apply-to-all option).
void reset_rulers_for_tests();

// --- Guides ---
ListLinks* guide_list(GuideSettings* g, bool vertical);
// Links the guide in descending order (after the last node, from the end,
// whose position is greater; else at the front).
void insert_guide_sorted(GuideSettings* g, Guide* guide, bool vertical);
// A new unlocked black guide, inserted in order; null when memory is short.
Guide* add_guide(canvas* c, int32_t position, bool vertical);
void delete_guide(Guide* guide);
void free_guide_lists(GuideSettings* g);
void delete_all_guides(canvas* c);
void set_all_guide_colours(canvas* c, uint32_t colour);
int32_t guide_count(const canvas* c);

// --- Chunk payloads ---
// Empty when the canvas has no settings.
std::vector<uint8_t> ruler_chunk_data(const canvas* c);
// False (nothing changed) unless the block holds 14 bytes. Origins beyond
// +-kMaxPictureSide pixels are clamped to it (guide positions too).
bool read_ruler_chunk(canvas* c, const uint8_t* bytes, size_t size);
// The stored byte order: the first entry's two 32-bit fields swapped once
// per entry, every other entry little-endian (the files' own rule).
std::vector<uint8_t> guide_chunk_data(const canvas* c);
// Empties both lists first, then appends one guide per whole entry to its
// list; answers the number read.
int32_t read_guide_chunk(canvas* c, const uint8_t* bytes, size_t size);

// --- Ticks ---
struct MajorStep {
  double value = 0;          // units per major tick
  double canvas_pixels = 0;  // M
  double view_pixels = 0;    // S
};
// False when the unit gives no length (resolution 0, unknown unit): no
// ticks are drawn.
bool major_tick_step(int16_t unit, double resolution, int32_t zoom, MajorStep* out);
// The finest drawn subdivision step in canvas pixels.
double subdivision_step(int16_t unit, double major, int32_t zoom);
// A tick of one major interval, in view pixels from the major tick.
struct RulerTick {
  double offset;
  int16_t length;
};
std::vector<RulerTick> tick_subdivisions(int16_t unit, double interval);
// The major ticks of one ruler strip for its drawing: view positions along
// the ruler (from the origin outwards both ways, inside [first, last)) with
// their labels (distance from the origin in major values, no sign).
struct RulerMajorTick {
  double position;
  int32_t label;
};
std::vector<RulerMajorTick> ruler_major_ticks(const canvas* c, bool horizontal, double first,
                                              double last);
// Snaps a 16.16 canvas point to the ruler ticks (x) and whole pixels from
// the origin (y), when the rulers are shown and snap-to-ticks is on.
void snap_to_ruler_ticks(const canvas* c, LongPoint* p);

// --- Snapping to guides ---
// A view point snapped to the guides within 6 view pixels (the first guide
// in list order wins on each axis); false when nothing snapped.
bool hit_test_guides(const canvas* c, QDPoint* view_point);
// A 16.16 picture point snapped the same way, its distance to a guide
// measured in the canvas's view; nothing unless the guides are shown with
// snapping on. False when nothing snapped.
bool snap_point_to_guides(const canvas* c, LongPoint* p);
// A point a tool tracks or places: onto the display grid while the grid
// snaps (GridSnapping.h), otherwise onto the guides as above.
void snap_tracked_point(const canvas* c, LongPoint* p);
// A dragged rectangle: mouse m in canvas pixels, (dh, dv) from the mouse to
// its left/top edge, its size; edges, then the point, then the far edges.
bool snap_rect_to_guides(const canvas* c, QDPoint* mouse, int16_t dh, int16_t dv, int16_t width,
                         int16_t height);

// --- Ruler mouse logic ---
// The double-click rule: within the double-click time of the previous
// ruler click and at most 2 pixels from it on both axes. Remembers the click.
bool ruler_click_is_double(uint32_t ticks, QDPoint where);

// One recorded mouse sample of a drag.
struct MouseSample {
  QDPoint where;     // view pixels
  uint32_t ticks;    // 1/60 s
  bool button_down;  // false: the mouse-up
};
// A source of mouse samples (the window system, or a recording in tests).
class MouseEventSource {
 public:
  virtual ~MouseEventSource() = default;
  // False when there is nothing more (taken as a mouse-up).
  virtual bool next(MouseSample* out) = 0;
};
// Ends a guide drag: a guide outside the picture is deleted (true), any
// other moves to its sorted place (false).
bool finish_guide_drag(canvas* c, Guide* guide, bool vertical);

// --- Menu commands ---
void toggle_rulers(canvas* c);
void toggle_guides(canvas* c);
void toggle_snap_to_guides(canvas* c);
void toggle_snap_to_ticks(canvas* c);
// "Hide Rulers" / "Show Rulers" and "Hide Guides" / "Show Guides".
const char* rulers_menu_label(const canvas* c);
const char* guides_menu_label(const canvas* c);

// --- Dialogs, as controllers over their items ---
// Ruler options: choosing a unit applies it at once; cancel restores it.
class RulerOptionsDialog {
 public:
  explicit RulerOptionsDialog(canvas* c);
  void choose_unit(int16_t unit);
  void ok();
  void cancel();

 private:
  canvas* canvas_;
  int16_t original_unit_;
};

// Dialog 149 through the modal dialog runner: item 3 holds the unit
// number (1..5). Confirmed: the unit is applied and the document marked
// changed; otherwise nothing changes.
void run_ruler_options_dialog(canvas* c);
// Dialog 142 through the modal dialog runner: item 4 the position in ruler
// units, item 7 locked, item 8 apply the colour to all guides. A position
// outside the picture leaves the guide unchanged.
void run_guide_dialog(canvas* c, Guide* guide, bool vertical);

// The guide dialog: position in ruler units, colour, lock, apply-to-all.
class GuideDialog {
 public:
  GuideDialog(canvas* c, Guide* guide, bool vertical);
  // Item 4's text; false when not a number within the picture.
  bool set_position_text(const std::string& text);
  double position_units() const { return position_units_; }
  void choose_colour();  // item 6: the colour picker
  void set_colour(uint32_t colour) { colour_ = colour; }
  void set_locked(bool locked) { locked_ = locked; }
  void set_apply_to_all(bool on) { apply_all_ = on; }
  bool apply_to_all() const { return apply_all_; }
  // OK: false (the dialog stays open) when the position is not valid.
  bool ok();
  // Item 9: after confirmation deletes every guide (the dialog closes,
  // the guide is gone); false when not confirmed.
  bool delete_all();

 private:
  canvas* canvas_;
  Guide* guide_;
  bool vertical_;
  double position_units_ = 0;
  bool position_valid_ = true;
  uint32_t colour_;
  bool locked_;
  bool apply_all_;
};
