#include "BrushEngine/DeformableMedia/SpineDebugView.h"

#include <cmath>
#include <numbers>

#include "BrushEngine/DeformableMedia/CDeformableMedia.h"
#include "BrushEngine/DeformableMedia/SpineGeometry.h"

namespace {

SpineDebugSink* g_sink = nullptr;

struct ViewMap {
  double sx, sy, zoom;
  // Media (x, y up) to view pixels relative to the screen position (y down).
  SpineDebugPoint operator()(const double* p) const {
    return {(p[0] - sx) * zoom, -(p[1] - sy) * zoom};
  }
  SpineDebugPoint Moved(const double* p, double dx, double dy) const {
    return {(p[0] + dx - sx) * zoom, -(p[1] + dy - sy) * zoom};
  }
};

// A polyline drawn twice: a wide under-stroke and a narrow stroke over it.
void Twice(SpineDebugSink* sink, const std::vector<SpineDebugPoint>& line,
           const SpineDebugColour& under, double under_width, const SpineDebugColour& over,
           double over_width) {
  sink->Polyline(line, under, under_width);
  sink->Polyline(line, over, over_width);
}

std::vector<SpineDebugPoint> SpineLine(const CSpine& spine, const ViewMap& map, double dx = 0,
                                       double dy = 0) {
  std::vector<SpineDebugPoint> line{map.Moved(spine.root_joint().position, dx, dy)};
  for (int32_t i = 0; i < spine.joint_count(); ++i)
    line.push_back(map.Moved(spine.joint(i).position, dx, dy));
  return line;
}

}  // namespace

SpineDebugSink* spine_debug_sink() {
  return g_sink;
}

void set_spine_debug_sink(SpineDebugSink* sink) {
  g_sink = sink;
}

int32_t spine_debug_view_size(const CDeformableMedia& media) {
  return int32_t(2.0 * media.bristle_length() + media.spread_radius());
}

void draw_spine_debug(const CDeformableMedia& media, double screen_x, double screen_y, double zoom,
                      SpineDebugSink* sink) {
  if (sink == nullptr) return;
  const ViewMap map{screen_x, screen_y, zoom};
  const bool knife = is_knife_kind(media.kind());
  const std::vector<CSpine>& control = media.control_spines();
  const double* root = media.brush_joint().position;
  const double* tip = media.tip_axis();
  const double a = media.spread_radius(), length = media.bristle_length();

  // 1. The bristle spines, or the single control spine around the brush.
  const SpineDebugColour& under = knife ? kSpineLightGrey : kSpineLightTan;
  const SpineDebugColour& over = knife ? kSpineGrey : kSpineDarkBrown;
  if (control.size() > 1) {
    if (const CInterpolatedSpineTips* tips = media.bristle_set()) {
      for (const CInterpolatedSpine& b : tips->bristles) {
        std::vector<SpineDebugPoint> line{map(b.position)};
        for (const CJoint& j : b.joints) line.push_back(map(j.position));
        Twice(sink, line, under, 2.0, over, 1.0);
      }
    }
  } else if (control.size() == 1) {
    const double r = a / std::numbers::sqrt2;
    for (int k = 0; k < 64; ++k) {
      const double t = k * std::numbers::pi / 32.0;
      Twice(sink, SpineLine(control[0], map, r * std::cos(t), r * std::sin(t)), kSpineLightTan, 2.0,
            kSpineDarkBrown, 1.0);
    }
  }

  // 2. The footprint.
  if (!knife) {
    double height = zoom * a * (length > 0 ? (tip[2] - root[2]) / (2.0 * length) : 0.0);
    const bool flat = is_flat_kind(media.kind());
    if (!flat) height *= media.roundness();
    double angle = 0;
    if (flat) {
      angle = 2.0 * std::numbers::pi * media.brush_joint().c;
    } else if (tip[0] != root[0] || tip[1] != root[1]) {
      angle = std::atan2(tip[1] - root[1], tip[0] - root[0]) + std::numbers::pi / 2.0;
    }
    sink->Ellipse(map(root), zoom * a, height, angle, kSpineGrey);
  }

  // 3. The handle axis.
  std::vector<SpineDebugPoint> axis;
  if (knife) {
    axis = {map(root), map(media.mid_axis()), map(tip)};
  } else {
    const double from[4] = {root[0] + (tip[0] - root[0]) / 10.0,
                            root[1] + (tip[1] - root[1]) / 10.0, 0, 1};
    axis = {map(from), map(tip)};
  }
  Twice(sink, axis, kSpineLightTan, 5.0, kSpineDarkBrown, 3.0);

  // 4. The control spines.
  for (const CSpine& spine : control) sink->Polyline(SpineLine(spine, map), kSpineRed, 1.0);
}

void draw_spine_debug_frame(const CDeformableMedia& media, double screen_x, double screen_y,
                            double zoom, bool drawn) {
  if (g_sink == nullptr || !media.debug()) return;
  g_sink->BeginFrame();
  if (drawn) draw_spine_debug(media, screen_x, screen_y, zoom, g_sink);
  const double length = media.bristle_length();
  g_sink->EndFrame(int32_t(screen_x - length), int32_t(-screen_y - length));
}

void reset_spine_debug_for_tests() {
  g_sink = nullptr;
}
