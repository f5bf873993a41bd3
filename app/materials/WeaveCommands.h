// What the user does with weaves beyond choosing one: the weave dialog
// (the four expressions and the tie-up), saving into the library, opening
// another library or the default one, the scale, thickness and fibre
// controls, exchanging colours with the colour set, and the ten recordable
// commands of all this.
//
// The scale (cell width and height in pixels) and the thickness (the share
// of a cell the thread takes) are 16.16 values kept here; every change of
// one gives the weave its thread and gap sizes again.
//
// Main thread only, between fills.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/materials/Weave.h"
#include "app/services/Status.h"

struct WeaveScales {
  int32_t h_scale = 3 << 16, v_scale = 3 << 16;        // 16.16 pixels, 1.0 to 20.0
  int32_t h_thickness = 0xAAAA, v_thickness = 0xAAAA;  // 16.16 shares, 0 to 1.0
};
WeaveScales& weave_scales();
// The scales from the current weave's threads and gaps.
void take_weave_scales();

void set_weave_scale_h(int32_t value);
void set_weave_scale_v(int32_t value);
void set_weave_thickness_h(int32_t value);
void set_weave_thickness_v(int32_t value);
// 0 flat, 1 shaded: recorded when it changes the weave.
void set_fiber_type(int16_t type);
// The colour set's colours into the weave's palette, by the first
// character of each colour's name as a colour key; and the keys the weave's
// colour texts use as a new colour set.
void put_colors_into_weave();
void get_colors_from_weave();

// The values of the weave palette published (repeat sizes, style, scales,
// thicknesses, the name) and its previews told.
void publish_weave();

// Writes "weave_body" (when item bodies are recorded) and "weaving" for
// weave `name` of the library at `library_path`; sets update flag 0x20.
void record_weave_selection(const std::string& library_path, const std::string& name);
// The library names of weave scripts: entries 34 to 37 of string table 3.
std::string canonical_weave_library_name(const std::string& file_name);
std::string local_weave_library_name(const std::string& recorded);
// The string-substitution table whose texts name weaves.
inline constexpr int16_t kWeaveNamesTable = 17504;
// The reference ("<str t=17504 i=NNN>") of a name that is a text of that
// table; false (and empty) when it is none or no substitution file is open.
bool weave_name_reference(const std::string& name, std::string* reference);
// True when the library `library_name` (a plain file name in the current
// library's folder) holds weave `name` (or, when it is a text of the weaves'
// table, the item stored under its reference); otherwise, unless `check_only`,
// `data` (a 'WEAV' block as stored) is added there under an id outside 0 to
// 1023, the file made when missing.
Result<bool> ensure_weave_in_library(bool check_only, const std::string& library_name,
                                     const std::string& name, const std::vector<uint8_t>* data);

// Stores the current weave as 'WEAV' `name` (after caution alert 190 when a
// weave of that name is there and `ask`); thumbnails and selector follow.
Status save_weave_as(const std::string& name, bool ask);
// The menu command: the name asked for in dialog 5.
Status save_weave_to_library();
Status choose_weave_library();
Status restore_default_weave_library();

// The four texts of the weaving_draft record and back.
struct WeaveDraft {
  std::string warp_threading, weft_treadling, warp_colours, weft_colours;
  std::array<std::array<uint8_t, kWeaveTieUpSize>, kWeaveTieUpSize> tie_up{};
};
std::vector<uint8_t> weaving_draft_record(const WeaveDraft& draft);
bool read_weaving_draft_record(const uint8_t* bytes, size_t size, WeaveDraft* out);
// The text lines of a draft: the tie-up printed to its last set treadle and
// shaft, never less than 8 x 8.
std::vector<std::string> weaving_draft_lines(const WeaveDraft& draft);
// The current weave takes the draft's texts and tie-up and is expanded; the
// weave stays as it was when they do not expand.
Status apply_weaving_draft(const WeaveDraft& draft);

// The texts as the dialog's OK takes them: the threading and treadling
// with the weave-code alphabet, the colours with the weave's colour keys;
// with `report`, a failure is shown under its context. False when any
// fails.
bool weave_texts_evaluate(const WeaveRecord& weave, const WeaveDraft& texts, bool report);
// The live length of one text ("!" when it does not evaluate).
std::string weave_text_length(const WeaveRecord& weave, const std::string& text, bool colours);
// The tie-up grid's drag: the first cell toggled, every cell entered after
// it given the same state.
struct TieUpDrag {
  bool active = false;
  uint8_t state = 0;
};
void tie_up_press(WeaveDraft& draft, TieUpDrag& drag, int32_t treadle, int32_t shaft);
void tie_up_enter(WeaveDraft& draft, const TieUpDrag& drag, int32_t treadle, int32_t shaft);

// Dialog 4 over the current weave: true when confirmed (the texts and the
// tie-up then stored in the weave and expanded).
bool edit_weave();
// edit_weave, then the drawdown rebuilt, the palette told and
// "weaving_draft" recorded.
Status apply_edited_weave();

void register_weave_script_commands();
void register_weave_entry_points();

void reset_weave_commands_for_tests();
