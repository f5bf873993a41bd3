#include "app/effects/image/FocusTargets.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/image/StylisePasses.h"
#include "app/scriptcore/RecordStream.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "platform/os/threads.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"
#include "rip/TilePictureRef.h"

namespace fximage {
namespace focus_detail {

using bw::effectsclassic::ChannelMode;

int32_t wrap_index(int32_t v, int32_t n) {
  const int32_t r = v % n;
  return r < 0 ? r + n : r;
}

// Reads columns [from, to) of row y of the plane the mode reads (all
// inside the picture).
bool read_inside(const FocusTarget& f, int32_t y, int32_t from, int32_t to, uint32_t* out) {
  if (to <= from) return true;
  if (f.mode == FocusMode::kChannel)
    return ReadByteRowIntoChannel(f.t.channel_plane, int16_t(y - f.t.channel_v),
                                  int16_t(from - f.t.channel_h), int16_t(to - from), out, 0, false);
  return ReadPictureRow(colour_plane_of(f.t.target), y, from, to - from, out);
}

QDRect outset(const QDRect& q, int32_t top, int32_t left, int32_t bottom, int32_t right,
              const QDRect& clip) {
  return QDRect{int16_t(std::max<int32_t>(clip.top, q.top - top)),
                int16_t(std::max<int32_t>(clip.left, q.left - left)),
                int16_t(std::min<int32_t>(clip.bottom, q.bottom + bottom)),
                int16_t(std::min<int32_t>(clip.right, q.right + right))};
}

}  // namespace focus_detail

bool resolve_focus_target(bool ask, FocusTarget* out, Status* status) {
  using bw::effectsclassic::ChannelMode;
  *out = FocusTarget{};
  if (!bw::effectsclassic::resolve_effect_target(ask, &out->t, status)) return false;
  const bw::effectsclassic::EffectTarget& t = out->t;
  const SampleLayer source = sample_layer_of(t.target);
  out->opacity = source.inverted_transparency != 0;
  out->wraps = t.target->wrap_on != 0;
  out->width = t.target->width;
  out->height = t.target->height;
  if (t.mode == ChannelMode::kChannel) {
    out->mode = FocusMode::kChannel;
  } else if (t.mode == ChannelMode::kTransparency) {
    out->mode = FocusMode::kTransparency;
  } else if (t.as_layer != nullptr && source.carries_transparency != 0 &&
             layer_switches().preserve_transparency == 0) {
    out->mode = FocusMode::kWeighted;
  }
  // Spreading reads only the layer's own rectangle: it wraps no pattern.
  if (out->spreads()) out->wraps = false;
  out->base = t.rect;
  out->work = t.rect;
  return true;
}

bool read_focus_source_row(const FocusTarget& f, int32_t y, int32_t x0, int32_t count,
                           uint32_t* out) {
  using namespace focus_detail;
  if (count <= 0) return true;
  // The area the source comes from: the rectangle before growing when the
  // transparency spreads, else the whole picture.
  const QDRect a = f.spreads() ? f.base : QDRect{0, 0, int16_t(f.height), int16_t(f.width)};
  if (a.bottom <= a.top || a.right <= a.left) return false;
  const bool outside_rows = y < a.top || y >= a.bottom;
  const int32_t h = a.bottom - a.top, w = a.right - a.left;
  y = f.wraps ? a.top + wrap_index(y - a.top, h) : std::clamp<int32_t>(y, a.top, a.bottom - 1);
  bool ok = true;
  if (f.wraps) {
    std::vector<uint32_t> whole(static_cast<size_t>(w));
    ok = read_inside(f, y, a.left, a.right, whole.data());
    for (int32_t i = 0; i < count; ++i) out[i] = whole[size_t(wrap_index(x0 + i - a.left, w))];
    return ok;
  }
  const int32_t from = std::clamp<int32_t>(x0, a.left, a.right - 1);
  const int32_t to = std::clamp<int32_t>(x0 + count, a.left + 1, a.right);
  if (x0 + count <= a.left || x0 >= a.right) {
    // The span misses the area: its nearer edge pixel repeats.
    uint32_t px = 0;
    ok = read_inside(f, y, from, from + 1, &px);
    std::fill(out, out + count, px);
  } else {
    ok = read_inside(f, y, from, to, out + (from - x0));
    std::fill(out, out + (from - x0), out[from - x0]);
    std::fill(out + (to - x0), out + count, out[to - 1 - x0]);
  }
  if (f.spreads()) {
    const uint32_t empty = f.empty_top();
    for (int32_t i = 0; i < count; ++i) {
      const int32_t x = x0 + i;
      if (outside_rows || x < a.left || x >= a.right) out[i] = (out[i] & 0x00FFFFFFu) | empty;
    }
  }
  return ok;
}

int focus_team_size(int32_t rows, int32_t width) {
  if (omp_in_parallel()) return 1;
  const int threads = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  return std::max(1, std::min<int>(threads, std::min<int32_t>(rows, std::max(1, width / 16))));
}

Status run_focus_rows(const FocusTarget& f, int32_t band_rows, const char* message,
                      const FocusBandBody& body) {
  const QDRect& r = f.work;
  const int32_t n = r.right - r.left, rows = r.bottom - r.top;
  if (n <= 0 || rows <= 0) return Status::success();
  const bw::effectsclassic::EffectTarget& t = f.t;
  TilePicture* plane = colour_plane_of(t.target);
  TilePictureRef scratch;
  if (plane == nullptr || !scratch.Create(nullptr, int16_t(f.width), int16_t(f.height),
                                          int32_t(kTransparentFill), kPixelARGB, 0, 0.0, 0.0))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  band_rows = std::clamp(band_rows, 1, rows);
  std::vector<uint32_t> band, old;
  try {
    band.resize(size_t(band_rows) * size_t(n));
    if (!t.whole) old.resize(band.size());
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  const bool channel = f.mode == FocusMode::kChannel;
  const auto cx = int16_t(r.left - t.channel_h);
  begin_progress(message);
  bool cancelled = false, served = true;
  for (int32_t y0 = r.top; y0 < r.bottom && !cancelled && served; y0 += band_rows) {
    const int32_t y1 = std::min<int32_t>(r.bottom, y0 + band_rows);
    for (int32_t y = y0; y < y1 && served; ++y) {
      uint32_t* row = &band[size_t(y - y0) * size_t(n)];
      served = ReadPictureRow(plane, y, r.left, n, row);
      if (channel)
        served = served && ReadByteRowIntoChannel(t.channel_plane, int16_t(y - t.channel_v), cx,
                                                  int16_t(n), row, 0, false);
    }
    if (!served) break;
    if (!t.whole) std::copy(band.begin(), band.begin() + ptrdiff_t(y1 - y0) * n, old.begin());
    if (!body(y0, y1, band.data())) {
      served = false;
      break;
    }
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* row = &band[size_t(y - y0) * size_t(n)];
      if (!t.whole)
        blend_row_in_selection(t.target, int16_t(y), r.left, int16_t(n), row,
                               &old[size_t(y - y0) * size_t(n)], f.spreads());
      WritePictureRow(scratch.GetPicture(), y, r.left, n, row);
      if (update_progress_clamped(int32_t(int64_t(y - r.top) * 65536 / rows), true)) {
        cancelled = true;
        break;
      }
    }
  }
  end_progress();
  if (cancelled || user_cancelled()) return Status::from_code(kVXErrUserCancelled);
  if (!served) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  std::vector<uint32_t>& row = band;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    ReadPictureRow(scratch.GetPicture(), y, r.left, n, row.data());
    if (channel)
      WriteByteRowFromChannel(t.channel_plane, int16_t(y - t.channel_v), cx, int16_t(n), row.data(),
                              0, false);
    else
      WritePictureRow(plane, y, r.left, n, row.data());
  }
  return Status::success();
}

Status run_focus_command(FocusTarget& f, int16_t undo_kind, const int32_t margins[4],
                         const std::function<Status()>& pass, void (*record)()) {
  using namespace focus_detail;
  bw::effectsclassic::EffectTarget& t = f.t;
  clear_user_cancelled();
  const bool grows = f.spreads() && (margins[0] | margins[1] | margins[2] | margins[3]) != 0;
  if (grows && t.whole)
    f.work = outset(f.work, margins[0], margins[1], margins[2], margins[3],
                    QDRect{0, 0, int16_t(f.height), int16_t(f.width)});
  if (f.work.bottom <= f.work.top || f.work.right <= f.work.left) return Status::success();
  const bool channel = f.mode == FocusMode::kChannel;
  bw::effectsclassic::EffectUndoStep step;
  if (!step.open(t, f.work, channel, undo_kind))
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  if (grows && t.as_layer != nullptr) {
    layer* l = t.as_layer;
    // The old bounds are the entry's: Undo puts them back.
    l->bounds = outset(l->bounds, margins[0], margins[1], margins[2], margins[3],
                       QDRect{int16_t(l->origin_v), int16_t(l->origin_h),
                              int16_t(l->origin_v + l->height), int16_t(l->origin_h + l->width)});
  }
  t.canvas_rect = QDRect{int16_t(f.work.top + t.canvas_rect.top - t.rect.top),
                         int16_t(f.work.left + t.canvas_rect.left - t.rect.left),
                         int16_t(f.work.bottom + t.canvas_rect.top - t.rect.top),
                         int16_t(f.work.right + t.canvas_rect.left - t.rect.left)};
  const bool recording = suspend_script_recording();
  Status done = pass();
  restore_script_recording(recording);
  const bool cancelled = done.cancelled() || user_cancelled();
  clear_user_cancelled();
  if (!done.ok() || cancelled) {
    step.undo();
    inval_picture_rect(t.document, t.canvas_rect);
    return cancelled ? Status::from_code(kVXErrUserCancelled) : done;
  }
  step.finish();
  record();
  target_changed(t);
  return done;
}

}  // namespace fximage
