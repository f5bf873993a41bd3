#include "app/wetmedia/WaterColorIdle.h"

#include "app/document/model/Picture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/wetmedia/WaterColorDisplay.h"
#include "app/wetmedia/WaterColorStep.h"
#include "platform/os/clock.h"

using namespace bw::scriptcore;

namespace {

// The undo operations of the painting that puts water down.
bool IsPaintOperation(int16_t operation) {
  return operation == kRecordStrokeStart || operation == kRecordAutoPlayback ||
         operation == kUndoStrokeSelection;
}

// Whether the newest undo entry is a single-layer entry of `l` made by
// painting.
bool NewestUndoIsPaintOn(canvas* document, const water_color_layer* l) {
  const undo_stack_entry* e = current_undo_entry(document);
  return e != nullptr && e->layer_entry != 0 && e->target == l && IsPaintOperation(e->command_id);
}

}  // namespace

bool run_pending_watercolor_step(canvas* document, QDRect* canvas_rect) {
  if (document == nullptr) return false;
  auto* l = dynamic_cast<water_color_layer*>(document->current_floater);
  if (l == nullptr || l->dry != 0) return false;
  if (watercolor_delays_diffusion(l) && TickCount() <= l->time_stamp + kDelayedDiffusionTicks)
    return false;
  if (!NewestUndoIsPaintOn(document, l)) return false;
  QDRect r{0, 0, 0, 0};
  if (watercolor_step(l, &r) == 0) return false;
  update_watercolor_rect(l, &r, true);
  if (canvas_rect != nullptr)
    *canvas_rect = {int16_t(r.top + l->origin_v), int16_t(r.left + l->origin_h),
                    int16_t(r.bottom + l->origin_v), int16_t(r.right + l->origin_h)};
  return true;
}
