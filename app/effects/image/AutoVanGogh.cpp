#include "app/effects/image/AutoVanGogh.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PaintContext.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/HlsShift.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/tools/PaintStroke.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace fximage {
namespace auto_vev_uver_detail {

using namespace bw::scriptcore;

constexpr int16_t kUndoAutoVevUver = 106;  // the record type, as the undo kind
constexpr int16_t kAlertWatercolourBrush = 215;
constexpr int16_t kAlertNoStrokeTarget = 606;
constexpr double kDensity = 2.0;
constexpr int32_t kSmoothingRadius = 4;

struct State {
  const std::vector<VevUverPoint>* test_points = nullptr;
  std::vector<VevUverDab>* dab_watch = nullptr;
};
State& state() {
  static State s;
  return s;
}

std::vector<VevUverPoint> point_set() {
  if (state().test_points != nullptr) return *state().test_points;
  std::vector<VevUverPoint> out;
  const BristlePattern& p = static_bristle_pattern();
  out.reserve(size_t(std::max(p.count, 0)));
  for (int32_t i = 0; i < p.count; ++i)
    out.push_back({p.entries[size_t(i)].x, p.entries[size_t(i)].y});
  return out;
}

QDRect unite(const QDRect& a, const QDRect& b, bool first) {
  if (first) return b;
  return QDRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

// Puts the canvas rows of `r` back to their saved top bytes, keeping their
// colour.
void restore_top_bytes(TilePicture* plane, const QDRect& r, const std::vector<uint8_t>& saved,
                       std::vector<uint32_t>* row) {
  const int32_t w = r.right - r.left;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    ReadPictureRow(plane, y, r.left, w, row->data());
    const uint8_t* top = saved.data() + size_t(y - r.top) * size_t(w);
    for (int32_t x = 0; x < w; ++x)
      (*row)[size_t(x)] = ((*row)[size_t(x)] & 0x00FFFFFFu) | uint32_t(top[x]) << 24;
    WritePictureRow(plane, y, r.left, w, row->data());
  }
}

// The painting over the prepared luminance; false on cancel.
bool paint_grid(const QDRect& r, const std::vector<uint8_t>& lum,
                const std::vector<VevUverPoint>& points, QDRect* changed, bool* painted) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const double area = double(w) * double(h);
  double a = double(variant_dab_area());
  // A brush of no area would make the grid infinitely fine.
  if (!(a > 0.0)) a = 1.0;
  const auto n = double(points.size());
  const double wg = std::sqrt(kDensity * area / a / n);
  const double step = 1.0 / wg;
  const auto cells = std::max<int64_t>(1, int64_t(std::ceil(wg)));
  const float progress_step = 1.0f / float(n * double(cells) * double(cells));
  float progress = 0;
  begin_progress(localized_string_or(1, 4, "Painting"));
  for (int64_t i = 0; i < cells; ++i) {
    const double y0 = double(i) * step;
    for (int64_t j = 0; j < cells; ++j) {
      const double x0 = double(j) * step;
      for (const VevUverPoint& p : points) {
        progress += progress_step;
        if (update_progress(progress, true) || user_cancelled()) {
          end_progress();
          return false;
        }
        const double x = p.x * step + x0, y = p.y * step + y0;
        if (x >= 1.0 || y >= 1.0) continue;
        plot_dab_values values;
        values.size = 0;
        values.angle = vev_uver_angle(lum, w, h, x, y);
        values.opacity = 0x10000;
        values.grain = 0x10000;
        values.rank[0] = random16();
        values.rank[1] = random16();
        values.rank[2] = random16();
        values.keep_angle = true;
        const int32_t dx = (int32_t(r.left) << 16) + int32_t(std::trunc(x * w * 65536.0 + 0.5));
        const int32_t dy = (int32_t(r.top) << 16) + int32_t(std::trunc(y * h * 65536.0 + 0.5));
        if (state().dab_watch != nullptr)
          state().dab_watch->push_back({dx, dy, uint16_t(values.angle)});
        QDRect bounds{};
        plot_dab(engine_paint_context(), dx, dy, &bounds, values, nullptr);
        *changed = unite(*changed, bounds, !*painted);
        *painted = true;
      }
    }
  }
  end_progress();
  return true;
}

Status vev_uver_paint(canvas* document, QDRect* changed, bool* painted) {
  *painted = false;
  if (!bw::effectsclassic::clone_source_available()) return Status::success();
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && needs_watercolor_layer(*v)) return Status::alert(kAlertWatercolourBrush);
  if (!Quarn::Brushwerk::Tools::resolve_stroke_target())
    return Status::alert(kAlertNoStrokeTarget, kVXErrGeneral);
  const std::vector<VevUverPoint> points = point_set();
  if (points.empty()) return Status::success();
  const QDRect whole{0, 0, document->height, document->width};
  // A document without a view (a script played headless) has no target
  // rectangle worked out; with no selection limiting it, it is all of it.
  const QDRect& target = document->target_rect;
  const QDRect& t = target.bottom > target.top && target.right > target.left ? target : whole;
  const QDRect r{std::max(t.top, whole.top), std::max(t.left, whole.left),
                 std::min(t.bottom, whole.bottom), std::min(t.right, whole.right)};
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return Status::success();
  TilePicture* plane = colour_plane_of(document);
  std::vector<uint32_t> row, source;
  std::vector<uint8_t> saved, lum;
  try {
    row.resize(size_t(w));
    source.resize(size_t(w));
    saved.resize(size_t(w) * size_t(h));
    lum.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  clear_user_cancelled();
  if (!save_rect_for_undo(document, r, kUndoAutoVevUver) && document->undo_disabled == 0)
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  // The selection mask as it was, kept before the first write: the run
  // borrows its byte for the luminance and must give it back exactly.
  for (int32_t y = r.top; y < r.bottom; ++y) {
    ReadPictureRow(plane, y, r.left, w, row.data());
    FetchCanvasSourceRow(int16_t(y), int16_t(r.left), int16_t(w), source.data());
    const size_t at = size_t(y - r.top) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t s = source[size_t(x)];
      saved[at + size_t(x)] = uint8_t(row[size_t(x)] >> 24);
      lum[at + size_t(x)] =
          uint8_t((30 * ((s >> 16) & 0xFF) + 59 * ((s >> 8) & 0xFF) + 11 * (s & 0xFF) + 50) / 100);
    }
  }
  smooth_luminance_disc(&lum, w, h, kSmoothingRadius);
  restore_top_bytes(plane, r, lum, &row);
  const bool done = paint_grid(r, lum, points, changed, painted);
  restore_top_bytes(plane, r, saved, &row);
  if (!done) {
    undo_command(true);
    *painted = false;
    return Status::from_code(kVXErrUserCancelled);
  }
  finish_undo_entry();
  return Status::success();
}

bool play_auto_vev_uver(const uint8_t*, size_t, const ScriptPlayback&) {
  bool painted = false;
  return played_ok(do_auto_vev_uver(&painted));
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordAutoVevUver, {}, {.play = &play_auto_vev_uver});

}  // namespace auto_vev_uver_detail

namespace avd = auto_vev_uver_detail;

void smooth_luminance_disc(std::vector<uint8_t>* plane, int32_t w, int32_t h, int32_t radius) {
  if (w <= 0 || h <= 0) return;
  const int32_t r = radius;
  std::vector<int32_t> half(size_t(2 * r + 1));
  int32_t count = 0;
  for (int32_t i = 0; i <= 2 * r; ++i) {
    const int32_t d = i < r    ? int32_t(std::floor(std::sqrt(double(i) * double(2 * r - i))))
                      : i == r ? r
                               : int32_t(std::floor(std::sqrt(double(2 * r - i) * double(i))));
    half[size_t(i)] = d;
    count += 2 * d + 1;
  }
  std::vector<uint8_t> next(plane->size());
  for (int pass = 0; pass < 4; ++pass) {
    const std::vector<uint8_t>& in = *plane;
#pragma omp parallel for schedule(static)
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        int32_t sum = 0;
        for (int32_t i = 0; i <= 2 * r; ++i) {
          const int32_t yy = std::clamp(y - r + i, 0, h - 1);
          const uint8_t* line = in.data() + size_t(yy) * size_t(w);
          for (int32_t dx = -half[size_t(i)]; dx <= half[size_t(i)]; ++dx)
            sum += line[std::clamp(x + dx, 0, w - 1)];
        }
        next[size_t(y) * size_t(w) + size_t(x)] = uint8_t((sum + count / 2) / count);
      }
    }
    plane->swap(next);
  }
}

uint16_t vev_uver_angle(const std::vector<uint8_t>& plane, int32_t w, int32_t h, double x,
                        double y) {
  const int32_t row = std::clamp(int32_t(std::trunc(double(h) * y)), 0, h - 1);
  const int32_t column = std::clamp(int32_t(std::trunc(double(w) * x)), 0, w - 1);
  const auto at = [&](int32_t yy, int32_t xx) {
    return int32_t(plane[size_t(yy) * size_t(w) + size_t(xx)]);
  };
  const int32_t l = at(row, column);
  const int32_t limit = std::min(w / 2, 239);
  for (int32_t k = 2; k < limit; ++k) {
    const int32_t s = row - k >= 0 ? at(row - k, column) - l : 0;
    // Beyond the last column the last column's pixel stands in.
    const int32_t u = at(row, std::min(column + k, w - 1)) - l;
    if (std::abs(s) + std::abs(u) < 15) continue;
    const double theta = 0.5 - std::atan2(double(s), double(-u)) / M_PI;
    return uint16_t(uint32_t(int64_t(std::trunc(theta * 65536.0 + 0.5))) & 0xFFFFu);
  }
  return 0;
}

Status do_auto_vev_uver(bool* painted) {
  *painted = false;
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::success();
  const PaintTargetArea area = get_paint_target_area(document, false);
  // With a current layer the strokes go to it, not to the canvas.
  if (area.on_layer || document->current_floater != nullptr ||
      has_active_selection(document, nullptr))
    return Status::success();
  QDRect changed{0, 0, 0, 0};
  const bool recording = suspend_script_recording();
  Status done = avd::vev_uver_paint(document, &changed, painted);
  restore_script_recording(recording);
  if (user_cancelled()) clear_user_cancelled();
  if (!done.ok() || !*painted) return done;
  record_simple_command(bw::scriptcore::kRecordAutoVevUver);
  inval_picture_rect(document, changed);
  MarkDocumentChanged(document, true);
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void set_vev_uver_points_for_tests(const std::vector<VevUverPoint>* points) {
  avd::state().test_points = points;
}

void record_vev_uver_dabs(std::vector<VevUverDab>* into) {
  avd::state().dab_watch = into;
}

void register_auto_vev_uver() {
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  bw::scriptcore::register_script_command_decl(avd::kCommand);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "auto_vev_uver_command", [](const EffectArguments&) {
        bool painted = false;
        const Status done = do_auto_vev_uver(&painted);
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
}

void reset_auto_vev_uver_for_tests() {
  avd::state() = {};
}

}  // namespace fximage
