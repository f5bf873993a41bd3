#include "app/document/seams/ScriptSeams.h"

namespace {

int& hold_depth() {
  static int depth = 0;
  return depth;
}

}  // namespace

const DocumentScriptServices& document_script_services() {
  const DocumentScriptServices& installed = bw::seams::current<DocumentScriptServices>();
  if (hold_depth() == 0) return installed;
  static DocumentScriptServices held;
  held = installed;
  held.write_script_field = nullptr;
  return held;
}

ScriptRecordingHold::ScriptRecordingHold() {
  ++hold_depth();
}

ScriptRecordingHold::~ScriptRecordingHold() {
  --hold_depth();
}
