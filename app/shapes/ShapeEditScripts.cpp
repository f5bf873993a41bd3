#include "app/shapes/ShapeEditScripts.h"

#include "app/document/model/UpwardCalls.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeColours.h"
#include "app/shapes/ShapeDuplicate.h"

using namespace bw::scriptcore;

namespace shape_edit_scripts {
namespace {

constexpr int32_t kHeaderBytes = 8;

bool play_duplicate_shapes(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size < size_t(kHeaderBytes)) return false;
  duplicate_selected_shapes();
  return true;
}

bool play_shape_fill_color(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size < size_t(kHeaderBytes)) return false;
  set_selected_shapes_fill_to_default();
  return true;
}

bool play_shape_stroke_color(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size < size_t(kHeaderBytes)) return false;
  set_selected_shapes_stroke_to_default();
  return true;
}

void register_one(int16_t type, bool (*play)(const uint8_t*, size_t, const ScriptPlayback&)) {
  ScriptCommandDecl decl = script_command(type);
  decl.entries.play = play;
  register_script_command_decl(decl);
}

}  // namespace
}  // namespace shape_edit_scripts

void record_duplicate_shapes() {
  write_script_record_header(kRecordDuplicateShapes, 0, shape_edit_scripts::kHeaderBytes);
}

void record_shape_fill_color() {
  write_script_record_header(kRecordShapeFillColor, 0, shape_edit_scripts::kHeaderBytes);
}

void record_shape_stroke_color() {
  write_script_record_header(kRecordShapeStrokeColor, 0, shape_edit_scripts::kHeaderBytes);
}

void register_shape_edit_script_commands() {
  using namespace shape_edit_scripts;
  register_one(kRecordDuplicateShapes, &play_duplicate_shapes);
  register_one(kRecordShapeFillColor, &play_shape_fill_color);
  register_one(kRecordShapeStrokeColor, &play_shape_stroke_color);
}
