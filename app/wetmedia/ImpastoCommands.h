// The impasto commands: clear the depth, show or hide the impasto, and set
// the lighting, each recordable. Their script records (big-endian, as every
// stored record):
//
//   "clear_impasto"     299  header only
//   "impasto_toggle"    298  visible (int16)
//   "impasto_lighting"  297  amount, picture, shine, reflection (int16 each),
//                            exposure (float32), light count n (int16), then n
//                            lights of brightness (float32), concentration
//                            (int16), direction x, y, z and red, green, blue
//                            (float32 each): 22 + 30 n bytes with the header
//
// and their text forms:
//
//   clear_impasto
//   impasto_toggle visible 1
//   impasto_lighting amount 100 picture 0 shine 40 refl 0 exposure  1.000 nlights 1
//   light brightness  0.800 conc 4 dir_x  0.500 dir_y -0.500 dir_z  0.700 red  1.000 ...
//   end_impasto_lighting
//
// Reading clamps every value to its range (a light count to 1..20); playing
// a stored lighting record takes at most 20 lights and refuses a record
// whose length does not match its count, so a damaged script cannot write
// past the map's lights.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "rip/Renderer.h"

class canvas;

using bw::scriptcore::kRecordClearImpasto;
using bw::scriptcore::kRecordImpastoLighting;
using bw::scriptcore::kRecordImpastoToggle;

enum class ImpastoScriptError : int16_t {
  kNone = 0,
  kLineEndedEarly = 6,
  kNotANumber = 7,
  kTextLeft = 12,
  kScriptEnded = 19,  // the lighting's lines stop before its end line
  kWrongKeyword = 20,
};

// The lighting a record carries.
struct ImpastoLightingValues {
  int16_t amount = 100, picture = 0, shine = 0, reflection = 0;
  float exposure = 1.0f;
  int16_t light_count = 0;
  Renderer::emap_light lights[Renderer::kMaxEmapLights];
};

// The records. encode_* build whole records; decode_* check the type and the
// length (false for a damaged record).
std::vector<uint8_t> encode_impasto_toggle_record(int16_t visible);
std::vector<uint8_t> encode_impasto_lighting_record(const ImpastoLightingValues& values);
bool decode_impasto_lighting_record(const uint8_t* bytes, size_t size,
                                    ImpastoLightingValues* values);
ImpastoLightingValues impasto_lighting_of(const Renderer::CEmap& map);

// "impasto_toggle visible %d": the visible flag held to 0..1, labelled by
// entry 445; its line, record and description are this declaration's.
bw::scriptcore::ScriptCommandDecl impasto_toggle_decl();
// "impasto_lighting ..." and a "light ..." line per light it counts, then
// "end_impasto_lighting": its lines and record are this declaration's.
bw::scriptcore::ScriptCommandDecl impasto_lighting_decl();

// Operation 1: `line` begins one of the three commands; the lighting reads
// its further lines through `next_line` (false when the script ends).
ImpastoScriptError parse_impasto_script_line(const std::string& line,
                                             const std::function<bool(std::string*)>& next_line,
                                             std::vector<uint8_t>* record);
// Operation 2: the record's text, each line ending in "\n".
bool print_impasto_script_record(const uint8_t* bytes, size_t size, std::string* text);
// Operation 3: on the current document; false for a record that cannot be
// played (damaged, no document, no map could be made).
bool play_impasto_script_record(const uint8_t* bytes, size_t size);

// Appends the records to the script being recorded (nothing when none is).
void write_impasto_lighting_record(const Renderer::CEmap& map);
void write_impasto_toggle_record(int16_t visible);

// Flattens the depth of the current pixel layer (or of the canvas when no
// layer is current) under undo (operation 299), redraws it, marks the
// document changed and records "clear_impasto". False, changing nothing,
// for another kind of layer, a picture without depth or a failed undo save.
bool clear_impasto();
// Shows or hides the canvas's impasto; true when the flag changed (the
// whole canvas is then redrawn).
bool set_impasto_shown(canvas* document, bool visible);
// Redraws the canvas when it shows impasto that reflects the clone source.
void inval_impasto(canvas* document);
