// Convert To Selection: the selected closed shapes become friskets of the
// document's selection ("MenuShapes|Convert_To_Selection", command 79;
// "convert_to_selection", record 175, header only).
//
// The old selection is dropped; every selected closed shape (groups entered)
// becomes an active frisket appended to the document's list and leaves the
// layer tree through the undo entry; open shapes, and shapes whose outline
// cannot be made, stay shape layers and alert 541 says so after the rest
// was converted (kAlertShapesLeftAsShapes, app/document/model/DocumentAlerts.h).
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"

using bw::scriptcore::kRecordConvertToSelection;
inline constexpr int32_t kConvertToSelectionCommand = 79;

// The conversion alone, with a current edit area; nothing is recorded.
void convert_shapes_to_selection_body();
// Nothing without a current document; else the conversion, then its record.
void convert_shapes_to_selection();
void record_convert_to_selection();
// The enabler: a current document with a current layer, and some selected
// layer (groups entered) a closed shape.
bool count_selected_shape_layers();

// Registers the script command and the menu command with its enabler.
void register_convert_to_selection_commands();
