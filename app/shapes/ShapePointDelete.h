// Deleting anchors from shape paths: every selected anchor of the document
// at once, either severing the paths there (the unselected runs left
// between them become separate open paths, each but the last a new layer
// after the shape) or dissolving them (their neighbours joined, the path
// keeping its class, open or closed); and the remove-point tool, which
// dissolves the one anchor clicked.
//
// Each deletion is one undo step (197 for the selected points, 199 for the
// tool): every changed path is saved before it changes, new layers are
// entered as added, emptied shapes and groups removed undoably, so undo
// puts the document back exactly. A shape left without points gives its
// compound members to the list it stood in before it goes, so that deleting
// an outer path never takes its holes with it.
//
// Every walk over a point block holds the path's update lock. Main thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

class canvas;
struct DocEventContext;
struct EditArea;

using bw::scriptcore::kRecordControlPointSub;
using bw::scriptcore::kRecordDeleteControlPoints;
// The undo ids equal the record types.
inline constexpr int16_t kUndoDeletePoints = kRecordDeleteControlPoints;
inline constexpr int16_t kUndoRemovePoint = kRecordControlPointSub;

// The selected anchors of every shape of the current document deleted in
// one undo entry (197), the layer selection refreshed and
// "delete_control_points" recorded with `sever`.
void delete_selected_points(bool sever);
// The layers of `container` (a document or a group) and, `depth` deep,
// their groups: true when anything changed. Hidden and locked shapes are
// included. The caller has prepared the undo entry.
bool delete_selected_points_in_tree(cruiser* container, int32_t depth, bool sever);

// Each unselected run of the path as an open path: all but the last become
// new layers right after the shape, the last replaces its points. A shape
// with no selected anchor of its own has its compound members severed
// instead (a new run of a member becomes a member after it). True when
// anything changed; a shape whose every anchor was selected is left with
// no points for the caller to remove.
bool sever_selected_points(shape* s);
// The selected anchors taken out of the path, each joined segment starting
// with the handle that left the anchor before it and ending with the one
// that led into the anchor after it; then the compound members the same
// way. True when anything changed.
bool dissolve_selected_points(shape* s);

// The anchor within 5 view pixels of the picture point dissolved (undo
// 199) and "control_point_sub" recorded; a beep and nothing else when no
// anchor is there.
void remove_point_at(EditArea* view, LongPoint point);
// The remove-point tool's press: with command, the point selection's click;
// otherwise remove_point_at the pointer.
void remove_point_click(const DocEventContext* event);

// A new unlinked open shape with the attributes of `like`, no members and
// the `count` records (a closing copy added): null when memory runs out.
shape* make_open_path_like(const shape* like, const ShapeOutlinePoint* records, int16_t count);

void record_delete_control_points(bool sever);

// Registers "delete_control_points" and "control_point_sub".
void register_point_delete_commands();
