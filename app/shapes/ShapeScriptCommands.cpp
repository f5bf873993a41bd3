#include "app/shapes/ShapeScriptCommands.h"

#include "app/document/model/UpwardCalls.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapePaths.h"

using namespace bw::scriptcore;

namespace {

constexpr int32_t kHeaderBytes = 8;

bool play_quick_curve_close(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size < size_t(kHeaderBytes)) return false;
  close_selected_shapes();
  return true;
}

bool play_delete_back(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size < size_t(kHeaderBytes)) return false;
  delete_end_point(current_edit_area());
  return true;
}

}  // namespace

void record_quick_curve_close() {
  write_script_record_header(kRecordQuickCurveClose, 0, kHeaderBytes);
}

void record_delete_back() {
  write_script_record_header(kRecordDeleteBack, 0, kHeaderBytes);
}

void register_shape_script_commands() {
  ScriptCommandDecl close = script_command(kRecordQuickCurveClose);
  close.entries.play = &play_quick_curve_close;
  register_script_command_decl(close);
  ScriptCommandDecl back = script_command(kRecordDeleteBack);
  back.entries.play = &play_delete_back;
  register_script_command_decl(back);
}
