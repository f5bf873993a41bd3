// Three Shapes menu commands over the point and layer selection, each one
// undo step and one script command:
// - Join Endpoints ("MenuShapes|Join_Endpoints", 176; "join", 201): the two
//   selected end points of one open path close it; of two open paths, the
//   second is appended to the first (reversed as needed) and its layer
//   goes.
// - Average Points ("MenuShapes|Average_Points", 28; "average_points",
//   206): the selected anchors move to their mean x, y or both, as chosen
//   in dialog 315; their handles stay where they are.
// - Make Compound ("MenuShapes|Make_Compound", 184; "make_compound_path",
//   173): of two selected closed shapes, the one smaller in both directions
//   becomes a compound member of the other.
// Each does nothing, silently, when its precondition fails. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapePoints.h"

class canvas;
struct EditArea;

using bw::scriptcore::kRecordAveragePoints;
using bw::scriptcore::kRecordJoin;
using bw::scriptcore::kRecordMakeCompoundPath;

inline constexpr int32_t kJoinEndpointsCommand = 176;
inline constexpr int32_t kAveragePointsCommand = 28;
inline constexpr int32_t kMakeCompoundCommand = 184;

// --- Join -------------------------------------------------------------------------
// A current document whose tally counts exactly two selected anchors, each
// the first or last of an open path.
bool can_join_endpoints();
void join_endpoints();
void record_join();

// --- Average ------------------------------------------------------------------------
inline constexpr int16_t kAveragePointsDialog = 315;
enum : int16_t {
  kAverageItemBoth = 3,
  kAverageItemY = 4,
  kAverageItemX = 5,
};

// The axes the next average moves (both at start).
struct AverageAxes {
  bool x = true;
  bool y = true;
};
AverageAxes average_axes();
void set_average_axes(AverageAxes axes);

// At least two selected anchors in the view's document (the current one
// without a view).
bool has_two_selected_points(const EditArea* view);
// Dialog 315, the menus off while it is up; true on OK, which stores the
// choice in the axes.
bool run_average_points_dialog();
// The command: the dialog, then the average, the layer selection put back
// to the current layer, the record.
void average_selected_points(EditArea* view);
// The average alone, with the axes as they are (playback).
void replay_average_points(EditArea* view);
void record_average_points(AverageAxes axes);

// routine(path, index) for each selected anchor of every shape below root
// (groups depth first, compound members after their shape); around(path,
// true) before a path's first and around(path, false) after its last,
// when given. Each path is walked under its update lock.
void for_each_selected_point(cruiser* root, const std::function<void(shape*, int16_t)>& routine,
                             const std::function<void(shape*, bool)>& around = {});

// --- Compound -------------------------------------------------------------------------
// A current document with exactly two selected layers, both closed shapes.
bool can_make_compound();
void make_compound_shape(EditArea* view);
void record_make_compound_path();

// The container's layers from its last to its first, each given its
// nesting depth; routine for each selected one; an open group that is not
// selected is entered.
void for_each_selected_layer_from_top(cruiser* container,
                                      const std::function<void(cruiser*)>& routine,
                                      int16_t depth = 0);
// The first and last selected shape that walk meets in the current
// document (null when none).
void first_and_last_selected_shapes(shape** first, shape** last);

// Registers the three script commands and menu commands.
void register_shape_join_commands();
void reset_shape_join_for_tests();
