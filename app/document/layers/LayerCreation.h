// Making new layers (plain or watercolour) at a position or over the
// selection with their default names, recorded for undo and scripts;
// turning the selected floaters of other kinds into pixel layers ("convert
// to floater"); QuickDraw pictures into layers and back; and the script
// records of the two commands.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextErrors.h"

// The default name of a new layer of the floater's kind (pixel, watercolour
// or liquid ink), numbered past the names already in the picture; other
// kinds keep their name.
void set_default_layer_name(cruiser* floater, cruiser* document);

// New Layer: over the selection when there is a floating selection or a
// current layer, else over the whole canvas. Null without a document, or
// on failure (kAlertNewLayerFailed).
layer* new_floater_command(bool watercolour, bool above_current, uint32_t fill);
// Creates and links a layer for the rectangle (x, y, width, height); null
// when it cannot be made (nothing linked, no undo prepared).
layer* new_floater_at(canvas* document, int16_t x, int16_t y, int16_t width, int16_t height,
                      bool watercolour, bool above_current, uint32_t fill, bool select, bool record,
                      bool name);
// The container that directly holds the floater (a group, a pixel layer
// with children, or the picture itself); null when it is not in the picture.
cruiser* find_layer_parent(cruiser* document, const cruiser* floater);

// Converts one floater into a pixel layer by its kind; the first conversion
// of a command prepares the undo entry. False when the conversion failed
// (kAlertConversionFailed for shapes, plug-in and wet layers).
bool convert_floater_to_pixels(cruiser* floater);
// One layer that draws itself (a shape, plug-in, wet or text layer, or a
// placed picture) turned into pixels for a command that needs them, in an
// undo entry of its own and without a word to the user: the command says
// why it cannot go on. A plain pixel layer is left as it is (true); a group
// is refused (false). False when the conversion failed.
bool commit_floater_to_pixels(cruiser* floater);
// "convert_to_floater" on the current document's selected floaters.
void commit_selected_shapes();
// Whether the command under way has prepared its undo entry.
bool conversion_undo_prepared();

// A new, unlinked layer holding a QuickDraw picture drawn at its frame; null
// when the picture is too small (a side of 1 pixel or less), too large
// (more than 16,000,000 pixels), unreadable, or memory is short.
layer* layer_from_pict(const std::vector<uint8_t>& picture);
// The layer drawn over the paper colour as a QuickDraw picture; empty when
// it cannot be made.
std::vector<uint8_t> layer_to_pict(layer* l);

// --- Script records ---
struct CreateFloaterRecord {
  bool watercolour = false;
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
};
// The stored record: {kRecordCreateFloater, flags (bit 0 watercolour), length 16} and
// x, y, width, height, all big-endian.
constexpr size_t kCreateFloaterRecordBytes = 16;
void encode_create_floater(const CreateFloaterRecord& r, uint8_t out[kCreateFloaterRecordBytes]);
// False for a record of another type or size.
bool decode_create_floater(const uint8_t* bytes, size_t size, CreateFloaterRecord* out);

// Script errors of a text line.
using ScriptLineError = bw::scriptcore::ScriptTextError;
// The command's declaration: "create_floater x %d y %d width %d height %d"
// (or "create_water_color ..."), x and y within -32,767..32,767, width and
// height within 1..32,767, nothing after the four pairs; a rectangle that
// with the layer margin and the canvas origin spans more than kMaxLayerSide
// on either axis is kOutOfRange. Playback refuses a rectangle that does not
// fit with the canvas it is played on (nothing is made).
bw::scriptcore::ScriptCommandDecl create_floater_decl();
// A line read and a record printed by that declaration (the printed line
// ends in a line feed).
ScriptLineError parse_create_floater_line(const std::string& line, CreateFloaterRecord* out);
std::string print_create_floater(const CreateFloaterRecord& r);
// Plays the record back: a layer over the recorded rectangle.
bool play_create_floater(const CreateFloaterRecord& r);
// "convert_to_floater": the record is its header alone.
ScriptLineError parse_convert_to_floater_line(const std::string& line);
std::string print_convert_to_floater();
bool play_convert_to_floater();

// The command state (tests).
void reset_layer_creation_for_tests();
