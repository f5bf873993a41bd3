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
void reset_clone_points();

// No source point placed, every destination point pending, no offsets.
void clear_clone_point_counts();

// The number of source points placed in the current cycle and of
// destination points still pending.
int16_t clone_source_point_count();
int16_t clone_dest_points_pending();

// A variant that becomes current brings its clone type (set_clone_type,
// quiet and forced: nothing is recorded, the variant's choice is), and
// every new clone source starts with the points on its corners. Called once
// from the brush library's install.
void follow_clone_changes();

// "clone_type N" (parameter command 78, a 16-bit type): played as a choice
// of the type, recorded again into a script being recorded; a type beyond
// 8 is taken as 0. The play procedure on its own: false for a record that
// is not a 16-bit parameter command.
void register_clone_script_commands();
bool play_clone_type_record(const uint8_t* bytes, size_t size);

// The point sets and counts back at rest (tests).
void reset_clone_state_for_tests();
