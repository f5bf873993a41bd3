// Align to path: each sample of a brush stroke is moved onto the nearest
// point of the vector path under the stroke, so that the stroke follows it.
//
// The path is found once at the stroke's start (the shape layer under the
// point, or the path remembered from the last brush press when it is still
// in the document, was used no more than 300 ticks ago and the point hits
// it). During the stroke only the segment found last and its two
// neighbours are searched, so a stroke cannot jump to a far part of the
// path; on a closed path the neighbours wrap around the joint of the last
// and the first anchor, on an open path they stop at its ends.
//
// The paths, their anchors and the hit test are the shapes area's
// (ToolShapeSeams.h); without it no path is ever found and every point is
// refused. Process-wide state; main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/GeometryTypes.h"

// One anchor of a path (16.16 picture coordinates): the anchor and its
// incoming and outgoing control points.
struct PathAnchor {
  LongPoint point{0, 0};
  LongPoint in{0, 0};
  LongPoint out{0, 0};
};

// A path as the alignment sees it: its anchors and whether it is open (no
// segment from the last anchor back to the first).
struct AlignmentPath {
  std::vector<PathAnchor> anchors;
  bool open = false;
};

namespace Quarn::Brushwerk::Tools {

inline constexpr uint32_t kAlignmentCacheTicks = 300;

struct PathAlignmentState {
  const void* current = nullptr;  // the path points snap to
  const void* cached = nullptr;   // the path remembered for the next stroke
  uint32_t last_use = 0;          // tick count of the cached path's last use
  int32_t last_segment = -1;      // the segment found last, -1 none
};
PathAlignmentState& path_alignment_state();
void reset_path_alignment_for_tests();

// Each takes a picture point (16.16) and whether align-to-path is on, and
// answers whether the point may be used (moved onto the path when on).
bool begin_path_alignment(LongPoint* point, bool on);
bool align_point_to_path(LongPoint* point, bool on);
bool end_path_alignment(LongPoint* point, bool on);
// Remembers the path of a brush press on a shape layer.
void remember_alignment_path(const void* path);

// The segments searched after segment `last` (-1: all of them) of a path of
// `count` anchors: last - 1 .. last + 1, held to the path's ends when open,
// wrapped round when closed.
std::vector<int32_t> candidate_segments(int32_t last, int32_t count, bool open);
// The point of the cubic segment nearest `point`, the segment flattened to
// within a pixel; edges longer than `tolerance` (16.16) are also searched
// between their ends.
LongPoint nearest_point_on_path_segment(const PathAnchor& from, const PathAnchor& to,
                                        const LongPoint& point, int32_t tolerance);
// Snaps `point` to the path within `tolerance`, searching the candidate
// segments of `*last_segment`, which it updates. False (and -1) when no
// segment lies within the tolerance.
bool snap_point_to_alignment_path(const AlignmentPath& path, int32_t tolerance,
                                  int32_t* last_segment, LongPoint* point);

}  // namespace Quarn::Brushwerk::Tools
