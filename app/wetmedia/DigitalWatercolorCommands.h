// The digital-watercolour commands: drying the wet paint of the current
// picture into its colour plane (by menu with undo, by script without), the
// wet-paint diffusion by menu and script, and the confirmation step other
// operations run before they need the paint dry.
//
// Digital-watercolour paint lies in the wet plane of an ordinary layer or of
// the canvas, tracked by the picture's wet-paint record; it stays wet until
// it is dried. The target of every command is the current picture's current
// layer, or the canvas when there is no current layer.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class canvas;
class picture;

inline constexpr int16_t kCommandDryDigitalWatercolor = 117;
inline constexpr int16_t kCommandDiffuseDigitalWatercolor = 719;
// The caution alert that asks before the wet paint is dried.
inline constexpr int16_t kAlertDryDigitalWatercolor = 146;

// The command target; `pixel_layers_only` passes a current layer of another
// kind than a pixel layer over for the canvas. Null without a current picture.
picture* digital_watercolor_target(canvas* document, bool pixel_layers_only);

// "Dry Digital Watercolor": saves the target for undo, dries its wet paint
// (when it has a wet-paint record) and closes the undo entry. The record
// stays with the picture. False without a picture or when the undo save
// failed (nothing is dried then).
bool dry_digital_watercolor();
// "Diffuse Digital WC": the wet-paint diffusion of the target; records
// nothing. False when the target has no wet paint.
bool diffuse_digital_watercolor();

// Before an operation that needs the paint dry: whether the caller may go
// on. With *ask set the caution alert asks first; a refusal answers false,
// leaves the paint wet and leaves *ask as it was (so the next operation asks
// again). When going on and the document has a wet-paint record: with
// `undoable` the paint is dried under undo; otherwise it is dried, the
// record destroyed and the picture's pointer to it cleared.
bool dry_wet_layer_ask(canvas* document, bool* ask, bool undoable);

// The document model's drying without asking (the record is destroyed).
void dry_wet_paint_without_asking(picture* p);

// The two script commands, "dry" (record 65) and "diffuse" (record 153):
// header-only records. Playing "dry" dries without undo.
bool play_dry_digital_watercolor_record();
bool play_diffuse_digital_watercolor_record();
