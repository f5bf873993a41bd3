// Selection paths: printable texts that name layers, shape points and
// compound members of the current document by their places in its layer
// tree, so that a script states a selection without pointers.
//
// Every finished text ends in one "~" when its length before it is odd and
// in two when it is even, so its length is always even; "~~" alone is the
// empty selection. The four forms share one grammar with the layer paths of
// app/document/layers/LayerPaths.h:
//   layer reference  "^", "@", or a tree "(" n ["*" tree] ... ")" naming one
//                    layer ("*" marks an ancestor on the way)
//   full path        a tree whose entries are an index, "*" when the layer
//                    is not itself selected, then a container's own tree or a
//                    shape's point list "{" ("all+" | one digit 0-3 a point:
//                    bit 1 selected, bit 2 handles shown) "}" and member list
//                    "[" entries "]"
//   item path        entries an index, "*" when not selected, "#" for the
//                    current layer, then an open group's or a pixel-layer
//                    container's own tree; plug-in layers are never printed
//                    but keep their places
//   point reference  "/"n steps down the layer tree, ":"m steps into compound
//                    members, then ";"a"."b
// Parsers accept one blank after a comma. A text that cannot be read shows
// kAlertUnreadableLayerPath (551), one that names nothing there
// kAlertNoSuchLayer (552) (app/document/model/DocumentAlerts.h); what the
// parse already selected stays selected.
//
// Records 217 ("full_selection_path") and 218 ("item_selection_path", header
// bit 0 all_cpts) hold an int32 size and the text, written in pieces of at
// most 32,000 bytes; their text form is the size line and "string_data" lines
// of 64 characters.
//
// The builders and parsers keep their work in locals; they run on the main
// thread, outside any walk that holds a shape's points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"

class canvas;
class cruiser;
class shape;

using bw::scriptcore::kRecordFullSelectionPath;
using bw::scriptcore::kRecordItemSelectionPath;
// The depth of the layer tree and compound members a point reference can
// name; a deeper shape gets no reference.
inline constexpr int kPointReferenceLevels = 256;

// Each builder answers the finished text, or an empty string for nothing.

// "^" for the document, "@" for its list head (`list_head`), else the tree.
std::string build_layer_reference(const cruiser* place, bool list_head = false);
// Null with alert 551 or 552 shown; *list_head set for "@".
cruiser* resolve_layer_reference(std::string_view text, bool* list_head);

std::string build_full_selection_path();
// Deselects every shape point and layer, then selects what the text names.
bool apply_full_selection_path(std::string_view text);

// Nothing without a document.
std::string build_item_selection_path();
// No layer current and no layer selected (and, with all_cpts, no point
// selected), then what the text names; with all_cpts every point of a shape
// selected directly (not reached through "*") is selected too. The first
// layer selected becomes current unless "#" names one.
bool apply_item_selection_path(std::string_view text, bool all_cpts);

// Nothing when the shape is not in the document or lies deeper than
// kPointReferenceLevels.
std::string build_point_reference(const shape* target, int16_t a, int16_t b);
// False, *target null and both numbers -1, with alert 551 or 552 shown.
bool resolve_point_reference(std::string_view text, shape** target, int16_t* a, int16_t* b);

// The record: appended to `out` in stored (big-endian) form, or without
// `out` written into the recording sessions.
void write_selection_path_record(std::vector<uint8_t>* out, std::string_view text, int16_t type,
                                 bool flag);
// The current full path as record 217 / the item path as record 218 (flag
// 0), when there is one.
void record_full_selection_path();
void record_shape_selection_path();

// Registers "full_selection_path" and "item_selection_path".
void register_selection_path_commands();
