#include "app/effects/classic/ShiftPattern.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "app/tools/DocEventContext.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"

namespace bw::effectsclassic {
namespace shift_pattern_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;

constexpr int16_t kNoMemoryAlert = 11;
constexpr int16_t kDxLabel = 106;
constexpr int16_t kDyLabel = 107;

// Content moves by s towards higher indices: new[(i + s) mod n] = old[i].
void rotate_line(const uint32_t* in, uint32_t* out, int32_t n, int32_t s) {
  s %= n;
  if (s < 0) s += n;
  std::copy(in, in + (n - s), out + s);
  std::copy(in + (n - s), in + n, out);
}

int32_t normalise_half(int32_t d, int32_t n) {
  // The remainder first: a drag's total may be many turns.
  d %= n;
  while (d > n / 2) d -= n;
  while (d < -(n / 2)) d += n;
  return d;
}

struct Lines {
  std::vector<uint32_t> in, out;
};

void shift_columns(TilePicture* plane, Lines& l, int32_t w, int32_t h, auto shift_of) {
  for (int32_t x = 0; x < w; ++x) {
    const int32_t s = shift_of(x);
    if (s % h == 0) continue;
    ReadPictureColumn(plane, 0, int16_t(x), int16_t(h), l.in.data());
    rotate_line(l.in.data(), l.out.data(), h, s);
    WritePictureColumn(plane, 0, int16_t(x), int16_t(h), l.out.data());
  }
}

void shift_rows(TilePicture* plane, Lines& l, int32_t w, int32_t h, auto shift_of) {
  for (int32_t y = 0; y < h; ++y) {
    const int32_t s = shift_of(y);
    if (s % w == 0) continue;
    ReadPictureRow(plane, y, 0, w, l.in.data());
    rotate_line(l.in.data(), l.out.data(), w, s);
    WritePictureRow(plane, y, 0, w, l.out.data());
  }
}

int16_t to_int16(int32_t v) {
  return int16_t(std::clamp(v, -32767, 32767));
}

// After the image moved: the outlines no longer fit it, and the marquee's
// bounds come from the moved mask again.
void after_shift(canvas* document, const QDRect& whole) {
  if (!list_is_empty(&document->friskets)) clear_document_shapes(document);
  update_marquee_bounds(document, nullptr);
  QDRect& m = document->marquee_rect;
  m.top = std::max<int16_t>(m.top, 0);
  m.left = std::max<int16_t>(m.left, 0);
  m.bottom = std::min(m.bottom, whole.bottom);
  m.right = std::min(m.right, whole.right);
  reset_draw_mode_if_no_selection(true);
  MarkDocumentChanged(document, true);
}

Status shift_document(canvas* document, int32_t dx, int32_t dy) {
  Status done = shift_plane_wrapped(document, kShiftColourPlane, dx, dy);
  if (done.ok()) done = shift_plane_wrapped(document, kShiftDepthPlane, dx, dy);
  return done;
}

bool play_shift_pattern(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 12) return false;
  const Status done =
      replay_shift_pattern(int16_t(bp::LoadBE16(bytes + 8)), int16_t(bp::LoadBE16(bytes + 10)));
  if (done.ok()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptField kFields[] = {
    {.name = "dx",
     .type = ScriptFieldType::kInt16,
     .minimum = -32767,
     .maximum = 32767,
     .label = kDxLabel,
     .shown = ScriptFieldShown::kUnranged},
    {.name = "dy",
     .type = ScriptFieldType::kInt16,
     .minimum = -32767,
     .maximum = 32767,
     .label = kDyLabel,
     .shown = ScriptFieldShown::kUnranged},
};

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordShiftPattern, kFields, {.play = &play_shift_pattern});

}  // namespace shift_pattern_detail

namespace spd = shift_pattern_detail;

Status shift_plane_wrapped(picture* p, int16_t plane, int32_t dx, int32_t dy) {
  if (p == nullptr) return Status::success();
  TilePictureRef& ref = plane == kShiftDepthPlane ? p->depth_plane : p->colour_plane;
  if (!ref.IsValid()) return Status::success();
  TilePicture* t = ref.GetPicture();
  const int32_t w = p->width, h = p->height;
  if (w <= 0 || h <= 0) return Status::success();
  dx = spd::normalise_half(dx, w);
  dy = spd::normalise_half(dy, h);
  if (dx == 0 && dy == 0) return Status::success();
  spd::Lines lines;
  try {
    lines.in.resize(size_t(std::max(w, h)));
    lines.out.resize(size_t(std::max(w, h)));
  } catch (const std::bad_alloc&) {
    return Status::alert(spd::kNoMemoryAlert, kVXErrNoMemory);
  }
  const int16_t kind = p->wrap_mode;
  const int32_t offset = p->wrap_shift;
  if (kind == kWrapBrickColumns) {
    // The columns about to cross the side seam carry the pattern's offset.
    spd::shift_columns(t, lines, w, h, [&](int32_t x) {
      int32_t s = dy;
      if (dx < 0 && x < -dx) {
        s = dy + offset;
        if (s >= h) s -= h;
      } else if (dx > 0 && x >= w - dx) {
        s = dy - offset;
        if (s < -h) s += h;
      }
      return s;
    });
  }
  if (dx != 0 || kind == kWrapBrickRows) {
    spd::shift_rows(t, lines, w, h, [&](int32_t y) {
      int32_t s = dx;
      if (kind != kWrapBrickRows) return s;
      if (dy < 0 && y < -dy) {
        s = dx + offset;
        if (s >= w) s -= w;
      } else if (dy > 0 && y >= h - dy) {
        s = dx - offset;
        if (s < -w) s += w;
      }
      return s;
    });
  }
  if (kind != kWrapBrickColumns && dy != 0)
    spd::shift_columns(t, lines, w, h, [&](int32_t) { return dy; });
  return Status::success();
}

bool track_shift_pattern(const DocEventContext* event) {
  if (event == nullptr) return false;
  canvas* document = event->document;
  if (document == nullptr || document->wrap_on == 0) return false;
  const int32_t w = document->width, h = document->height;
  const QDRect whole{0, 0, int16_t(h), int16_t(w)};
  clear_user_cancelled();
  save_rect_for_undo(document, whole, bw::scriptcore::kRecordShiftPattern);
  // The pointer comes in screen points; the event's view point tells where
  // the view lies. Picture points, not view steps, keep the image under
  // the pointer at every zoom and rotation, and their differences add up
  // to the whole drag without rounding drift.
  const int32_t dh = event->global_where.h - event->where.h;
  const int32_t dv = event->global_where.v - event->where.v;
  QDPoint previous =
      canvas_view_to_picture(document, QDPoint{int16_t(event->where.v), int16_t(event->where.h)});
  int32_t total_x = 0, total_y = 0;
  bool told = false;
  for (;;) {
    int32_t gh = 0, gv = 0;
    uint16_t modifiers = 0;
    const int16_t report = bw::platform::TrackMouseLocation(&gh, &gv, &modifiers);
    const QDPoint current =
        canvas_view_to_picture(document, QDPoint{int16_t(gv - dv), int16_t(gh - dh)});
    const int32_t sx = current.h - previous.h, sy = current.v - previous.v;
    if (sx != 0 || sy != 0) {
      const Status moved = spd::shift_document(document, sx, sy);
      if (moved.ok()) {
        total_x += sx;
        total_y += sy;
        picture_rect_updating(document, whole);
        merge_view_update_rect(document, &whole, nullptr);
      } else if (!told) {
        // Once a drag: the image stays where it is, the drag goes on.
        show_status(moved);
        told = true;
      }
      previous = current;
    }
    if (report == bw::platform::kMouseTrackReleased) break;
  }
  finish_undo_entry();
  if (w > 0 && h > 0)
    record_shift_pattern(spd::to_int16(spd::normalise_half(total_x, w)),
                         spd::to_int16(spd::normalise_half(total_y, h)));
  inval_picture_rect(document, whole);
  spd::after_shift(document, whole);
  return true;
}

Status replay_shift_pattern(int16_t dx, int16_t dy) {
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::alert(kAlertPlaybackNeedsDocument);
  const int32_t w = document->width, h = document->height;
  if (w <= 0 || h <= 0) return Status::success();
  int32_t x = dx % w, y = dy % h;
  if (x < 0) x += w;
  if (y < 0) y += h;
  const QDRect whole{0, 0, int16_t(h), int16_t(w)};
  if (!save_rect_for_undo(document, whole, bw::scriptcore::kRecordShiftPattern))
    return Status::alert(kAlertUndoFailed, kVXErrNoMemory);
  Status done = spd::shift_document(document, x, y);
  finish_undo_entry();
  if (!done.ok()) return done;
  inval_picture_rect(document, whole);
  spd::after_shift(document, whole);
  record_shift_pattern(int16_t(x), int16_t(y));
  return Status::success();
}

void record_shift_pattern(int16_t dx, int16_t dy) {
  uint8_t payload[4];
  bw::platform::StoreBE16(payload, uint16_t(dx));
  bw::platform::StoreBE16(payload + 2, uint16_t(dy));
  write_effect_record(bw::scriptcore::kRecordShiftPattern, payload, 4);
}

void register_shift_pattern() {
  bw::scriptcore::register_script_command_decl(spd::kCommand);
}

}  // namespace bw::effectsclassic
