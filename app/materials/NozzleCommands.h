// Nozzles: the pictures the image hose paints with, a grid of equal items
// in one to three ranks. The grid is read from the picture's name ("image
// hose 12 items (height 40, width 30)", "... 3 by 4 items ...", "... 2 by 3
// by 4 items ..."), or from the 'SCDA' definition in the file's resource
// fork, or asked for in dialog 160; the current nozzle is the nozzle the
// strokes stamp from (the engine's nozzle_record with its row buffers and
// the positions along the ranks, over the nozzle's picture), loaded from a
// file or made current by the nozzle library.
//
// The grid itself (item size, ranks, counts, columns, rows) lives in
// NozzleState.h, below the library items that store it.
//
// A grid read from a definition or the dialog names the loaded picture,
// but the file is never written again: no format here keeps a picture's
// name, and writing would encode the file once more (a JPEG with loss)
// while taking away the definition it needs; the definition stays and is
// read again at the next load. Names are read with 64-bit arithmetic, so
// counts whose product passes 32 bits never pass as a fit.
//
// Main thread only. The strokes read the current nozzle while they paint:
// nothing here may run during one.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"

class canvas;
class cruiser;
class picture;
struct nozzle_record;
struct record_stream;

inline constexpr int16_t kNozzleDefinitionDialog = 160;
inline constexpr int16_t kNozzleDialogMissingMessage = 217;
inline constexpr int16_t kNozzleOpenTitle = 332;
inline constexpr int16_t kNozzleNotChosenMessage = 333;
inline constexpr int16_t kNotANozzleMessage = 334;
inline constexpr int16_t kNozzleGroupInGroupMessage = 352;
inline constexpr uint32_t kNozzleDefinitionType = 0x53434441;  // 'SCDA'
inline constexpr int16_t kNozzleParameterUseBrushGrid = 55;
inline constexpr int32_t kLargestDialogRankCount = 1000;

// True when `name` describes a nozzle that fits a picture of that size;
// sets the grid of the current nozzle (NozzleState.h) as it reads.
bool parse_nozzle_description(const std::string& name, int32_t picture_width,
                              int32_t picture_height);
bool parse_nozzle_description(const std::string& name, const picture* p);

// The grid the definition dialog accepts: every rule of its OK button.
struct NozzleGrid {
  int32_t item_width = 0, item_height = 0, ranks = 1;
  int32_t counts[3] = {1, 1, 1};
};
bool nozzle_grid_acceptable(const NozzleGrid& grid, int32_t picture_width, int32_t picture_height);

// The current nozzle: loaded (a picture to stamp from) or not.
bool nozzle_loaded();
// The engine's record of the current nozzle, in step with the grid; null
// without a nozzle.
nozzle_record* current_nozzle_record();
picture* current_nozzle_picture();
void release_current_nozzle();
// The nozzle library's item picture made the current nozzle (the library
// keeps it; releasing the nozzle leaves it alone).
Status use_library_nozzle(picture* p);
// The library lets go of its picture: the nozzle forgets it first.
void forget_library_nozzle(const cruiser* p);

// Load Nozzle: the open dialog, then the grid from the name, the file's
// definition or the dialog. A failure's status says why (cancelled when the
// user stopped).
Status load_nozzle_file();
// Playback's load: the file of that name in the "ImageHose" folder (the
// open dialog asks when it is not there); the name must describe the grid.
Status load_nozzle_by_file_name(const std::string& name);
// A nozzle document of the group's pixel layers, one to a cell; the new
// document (null when nothing was made; a group holding a group answers
// message 352).
Result<canvas*> make_nozzle_from_group(cruiser* group);
void set_nozzle_use_brush_grid(uint8_t flag);

void record_load_nozzle();
void record_load_nozzle_to_session(record_stream* stream);
// A recording's opening state of the nozzle: the current nozzle's record
// (none without one), then the "use_brush_grid" switch.
void write_nozzle_state_records(record_stream* stream);

void register_nozzle_commands();
void reset_current_nozzle_for_tests();
