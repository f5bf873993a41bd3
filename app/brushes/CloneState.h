// The clone-source state the whole application shares: the clone type of
// the current variant, how many corner points it uses, and the source and
// destination corner points from which the brush engine derives its map
// from destination to source.
//
// The points live in the engine's host variables (EngineHost.h), each held
// twice: the 16-bit forms the engine and the brush tool read
// (clone_*_points_h/v) and the real forms (the clone quadrilaterals) that
// keep fractional moves. How far a cycle has got is kept there in the
// engine's terms: clone_active is the number of source points still to
// place, clone_alignment the number of destination points placed and
// clone_mode the number of points the type uses.
//
// The document's reading of the tools' modes (ToolModes.h) follows every
// change made here. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/signals.h"

class canvas;
class picture;

// The number of corner points (0 to 4) a clone type uses; a type above 8 is
// taken as 0.
int16_t clone_kind_of_type(uint8_t type);

// Makes a clone type current. With `force`, or when the type differs from
// the current variant's, the points follow it: a change of point count puts
// both sets back on the clone source's corners (destination equal to
// source), the offsets are cleared and the engine's map is made again. The
// type is recorded ("clone_type") when it changed or `quiet` is clear; its
// data sources are published either way.
void set_clone_type(uint8_t type, bool quiet, bool force);

// Puts both point sets on the corners of the clone source: point 0 at
// (0, 0), 1 at (w - 1, 0), 2 at (w - 1, h - 1), 3 at (0, h - 1). A full
// cycle counts as placed. Without a clone source the counts are cleared.
// For the current pattern the far corner is ((w - 1) / s - 1, (h - 1) / s -
// 1), w and h the pattern's own size and s the pattern scale.
void reset_clone_points();
// The current pattern's own size (before the pattern scale resampled it
// into the current pattern picture) and that scale (16.16, 0x10000 = 100 %),
// told by the art materials whenever either changes. The resampled
// picture's size would count the scale twice.
void set_pattern_clone_geometry(int32_t own_width, int32_t own_height, int32_t scale);

// No source point placed, every destination point pending, no offsets.
void clear_clone_point_counts();

// The number of source points placed in the current cycle and of
// destination points still pending.
int16_t clone_source_point_count();
int16_t clone_dest_points_pending();

// Places the next source point at (x, y): with type 0 the type becomes 1
// first; a count that has reached the type's point count starts a new cycle
// at point 0, and a cycle's first point from a document names that document
// in the recording ("set_clone_source"), so that a replay reads the same
// source. With type 1 the second source click leaves one destination point
// pending.
void add_clone_source_point(int16_t x, int16_t y);
// Places the next pending destination point (point 0 when none is
// pending). With type 0 no point is placed: the offsets and counts clear.
void add_clone_dest_point(int16_t x, int16_t y);

// The brush tool's set-source and set-destination clicks at a position in
// the document's picture coordinates. A source click also makes the
// document the clone source (unless `keep_source`: the rubber stamp reads
// its own); both switch the tracing paper off, announce the change and
// record "clone_src_add" or "clone_dest_add".
void clone_source_click(canvas* document, int16_t x, int16_t y, bool keep_source);
void clone_dest_click(canvas* document, int16_t x, int16_t y);

// Moves point `index` (0..3) of the source set or the destination set by
// (dx, dy): the integer form by the move truncated toward zero, the real
// form by the move itself. Recorded as "clone_move"; false for an index
// out of range.
bool move_clone_point(bool source, int16_t index, double dx, double dy);
// Records a move the brush tool's drag made itself.
void record_clone_point_move(bool source, int16_t index, double dx, double dy);

// The three clone options of the current variant (bits 1, 2 and 4 of its
// clone flags): each is recorded as its parameter command (79, 80, 81) and
// published to its data source.
void set_obey_source_selection(bool on);
void set_copy_source_selection(bool on);
void set_four_point_tiling(bool on);

// Announced after a clone click made a document the clone source (the
// points stay as placed): the Window menu marks the new source.
inline bw::signals::Signal<> clone_source_clicked{"clone_source_clicked"};
// A new cycle of source points starts while `source` is the clone source:
// when it is a document shown in a window, the Window menu records it by
// name ("set_clone_source"), so that a replay reads the same source.
inline bw::signals::Signal<picture*> clone_cycle_started{"clone_cycle_started"};

// A variant that becomes current brings its clone type (set_clone_type,
// quiet and forced: nothing is recorded, the variant's choice is), and
// every new clone source starts with the points on its corners. Called once
// from the brush library's install.
void follow_clone_changes();

// "clone_type N" (parameter command 78, a 16-bit type): played as a choice
// of the type, recorded again into a script being recorded; a type beyond
// 8 is taken as 0. The play procedure on its own: false for a record that
// is not a 16-bit parameter command.
//
// Also the options "obey_source_selection", "copy_source_selection" and
// "4_pt_tiling" (parameter commands 79-81, 0 or 1) and the point commands:
// "clone_src_add X x Y y" (277) and "clone_click X x Y y" (254, which
// first takes a transform type back to type 0) place a source point at x, y
// of the current document, which becomes the clone source;
// "clone_dest_add X x Y y" (278) places a destination point; "clone_move
// is_source s index i dx x dy y" (286, two 12-byte reals) moves a point.
// Each played record is recorded again into a script being recorded.
void register_clone_script_commands();
bool play_clone_type_record(const uint8_t* bytes, size_t size);

// The point sets and counts back at rest (tests).
void reset_clone_state_for_tests();
