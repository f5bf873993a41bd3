// What a recording's opening state needs of the art-material libraries
// above the scripts (owner: materials): the records of their current
// choices, each group written where its place in the opening state is. A
// member left null: its records are left out and the rest of the opening
// state is written as without them. Main thread only.
#pragma once

#include "platform/os/seams.h"

struct record_stream;

struct ScriptSnapshotMaterialServices {
  // Before the selection library: the paper with its adjustments, the
  // image portfolio, the gradient, the weave and the pattern.
  void (*write_materials)(record_stream* stream) = nullptr;
  // Before the tool: the nozzle and the brush grid switch.
  void (*write_nozzle)(record_stream* stream) = nullptr;
  // After the tool: the gradient's and the pattern's options.
  void (*write_options)(record_stream* stream) = nullptr;
};
BW_SEAM_TABLE(ScriptSnapshotMaterialServices, write_materials, write_nozzle, write_options)
inline const ScriptSnapshotMaterialServices& script_snapshot_material_services() {
  return bw::seams::current<ScriptSnapshotMaterialServices>();
}
