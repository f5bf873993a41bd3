// The Canvas menu: resizing and extending the canvas, turning and flipping
// it, mosaic and tessellation, surface lighting, the paper colour, colour
// management, proofing and tracing paper; and the legacy control action
// that asks for a clone source image.
//
// The operations belong to areas above the menus (the image effects, the
// effect dialogs, colour management): the records run their named entry
// points through the registry of EffectCommands.h, which logs "effect not
// available: <name>" until an owner binds one (canvas_entry_point_names()
// lists them). Each turn and flip has two keys that share one handler and
// one enabler; none of them, nor the colour-management records, has a
// command id. The half turn runs both flips silently (their undo entry is
// named after the turn and they record nothing) and then the entry point
// that records one rotation of 180 degrees, so a script holds one record
// instead of two flips. Quarter turns are counter-clockwise angles:
// clockwise is 270 degrees.
//
// The current colour and the proofing state of a document come from the
// colour areas above the menus (CanvasColourSeams.h). Without them Set
// Paper Color and the proofing toggle say they are not available and the
// proofing item carries no check mark.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptRecordTypes.h"

class canvas;

namespace Quarn::Brushwerk::Menus {

inline constexpr int16_t kConditionDepthPlane = 83;
// The legacy command id Select Source Image is bound to.
inline constexpr int32_t kSelectSourceImageCommand = 471;
// The script record of the paper colour: header {294, 0, 12}, then the
// packed RGB.
using bw::scriptcore::kRecordSetPaperColor;

// Whether painting from the clone source into the current document can
// work: a clone source exists and is not the current picture.
bool clone_source_usable_now();

// The action of the legacy control bound to command 471: with a document
// open and no clone source image (or one that is a clone-source layer,
// flag 0x4000) it runs Select Source Image and answers 1; otherwise 0.
int16_t select_source_image_action();

void EnableProofingItem(CommandEnableRecord& record);
void EnableTracingPaperItem(CommandEnableRecord& record);

std::span<const char* const> canvas_entry_point_names();
void register_canvas_commands();
void reset_canvas_commands_for_tests();

}  // namespace Quarn::Brushwerk::Menus
