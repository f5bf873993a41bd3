#include "app/tools/StrokePlayback.h"

#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeChecks.h"
#include "app/tools/StrokeInput.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/ToolAlerts.h"
#include "app/tools/VariantSwap.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Tools {

void end_open_stroke(StrokePlaybackContext* context) {
  if (context == nullptr || !context->stroke_open) return;
  context->stroke_open = false;
  if (!context->skip) finish_paint_stroke();
  restore_swapped_variant();
}

bool play_stroke_record(const uint8_t* bytes, size_t size, StrokePlaybackContext* context) {
  if (bytes == nullptr || size < 8 || context == nullptr) return false;
  const auto type = static_cast<int16_t>(bw::platform::LoadBE16(bytes));
  if (is_stroke_mode_record(type)) return play_stroke_mode_record(bytes, size);
  if (type == kRecordStrokePlayback) {
    // The captured stroke replayed at the recorded point, and recorded
    // again; a cancel stops the script.
    StrokePlaybackCommand command;
    if (!decode_stroke_playback(bytes, size, &command)) return false;
    playback_transform_point(&command.x, &command.y);
    record_stroke_playback(command);
    SelectDabMethod();
    replay_stroke_at(LongPoint{command.x, command.y}, command.centered != 0, true, 1, 0);
    return !paint_stroke_state().aborted;
  }
  if (type == kRecordStrokeStart || type == kRecordStrokeEnd) {
    if (size != 8 || bw::platform::LoadBE32(bytes + 4) != 8) return false;
    if (type == kRecordStrokeEnd) {
      end_open_stroke(context);
      return true;
    }
    // A substituted tool's variant paints the stroke, as it did when it was
    // recorded.
    if (!begin_variant_swap(get_variant_swap())) {
      show_document_alert(kAlertVariantSwapOutOfMemory);
      return false;
    }
    const StrokeStart start = run_stroke_start_checks();
    if (start == StrokeStart::kStop) {
      restore_swapped_variant();
      return false;
    }
    context->stroke_open = true;
    context->first_point_pending = true;
    context->skip = start == StrokeStart::kSkip;
    return true;
  }
  std::vector<stroke_point> points;
  if (!decode_stroke_points(bytes, size, &points)) return false;
  // Recorded points follow the playback's mapping onto the selection first.
  for (stroke_point& p : points) playback_transform_point(&p.x, &p.y);
  if (context->skip || !context->stroke_open) return true;
  const PaintStrokeState& s = paint_stroke_state();
  int32_t h = 0, v = 0;
  if (s.target != nullptr && s.target != s.stroke_picture) {
    h = s.target->origin_h;
    v = s.target->origin_v;
  }
  for (stroke_point p : points) {
    p.x = static_cast<int32_t>(uint32_t(p.x) + uint32_t(h) * 65536u);
    p.y = static_cast<int32_t>(uint32_t(p.y) + uint32_t(v) * 65536u);
    if (context->first_point_pending) {
      if (!ensure_engine_buffers()) {
        show_document_alert(kAlertOutOfMemory);
        return false;
      }
      if (!play_first_point(p)) return false;
      context->first_point_pending = false;
    } else {
      play_next_point(p);
    }
  }
  return true;
}

}  // namespace Quarn::Brushwerk::Tools
