#include "app/brushes/CaptureDab.h"

#include <new>
#include <vector>

#include "BrushEngine/host/DabTypes.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/selection/SelectionState.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "rip/PicDB.h"

namespace capture_dab_detail {

constexpr int32_t kSourceDabType = 155;
constexpr int32_t kSourceDabPreview = 23;

bool play_capture(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (bytes == nullptr || size < 8) return false;
  const Status done = capture_dab(get_current_picture());
  if (done.ok()) return true;
  report_failure(done);
  return false;
}

constexpr bw::scriptcore::ScriptCommandDecl kCommand = bw::scriptcore::script_command(
    bw::scriptcore::kRecordCaptureBrush, {}, {.play = &play_capture});

}  // namespace capture_dab_detail

Status capture_dab(canvas* document) {
  namespace d = capture_dab_detail;
  if (document == nullptr || !has_active_selection(document, nullptr) ||
      has_current_layer(document))
    return Status::success();
  TilePicture* plane = colour_plane_of(document);
  if (plane == nullptr) return Status::success();
  const QDRect r = document_selection_bounds(document);
  const int32_t height = r.bottom - r.top, width = r.right - r.left;
  if (height <= 0 || width <= 0) return Status::success();
  free_captured_dab();
  CapturedDabImage image;
  std::vector<uint32_t> row;
  try {
    image.pixels.resize(size_t(width) * size_t(height));
    row.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  image.width = int16_t(width);
  image.height = int16_t(height);
  for (int32_t i = 0; i < height; ++i) {
    if (!ReadPictureRow(plane, r.top + i, r.left, width, row.data()))
      return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    uint8_t* out = image.pixels.data() + size_t(i) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = row[size_t(x)];
      const uint32_t sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      out[x] = uint8_t(255 - sum / 3);
    }
  }
  if (!set_captured_dab_image(std::move(image)))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  brush_variant& v = current_brush_variant();
  v.dab_type = kDabCaptured;
  set_data_source_value(d::kSourceDabType, kDabCaptured, false);
  notify_data_source_flag(d::kSourceDabPreview, false);
  brush_ghost_outdated();
  forget_dab_build_snapshot();
  build_brush_if_needed(true);
  save_current_variant();
  record_simple_command(bw::scriptcore::kRecordCaptureBrush);
  return Status::success();
}

void register_capture_dab() {
  bw::scriptcore::register_script_command_decl(capture_dab_detail::kCommand);
}
