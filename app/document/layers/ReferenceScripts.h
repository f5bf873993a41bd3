// The script commands of reference layers: "free_transform" (184),
// "commit_transform" (185), "set_transform" (183), "place" (179) and
// "set_duplicate_transform" (228). Each has a binary record (stored
// big-endian), a text form, and a player that runs the operation.
//
// The program-wide duplicate transform lives here; the shape code and
// others read it through duplicate_transform().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/LayerTransform.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"

constexpr size_t kRecordHeaderBytes = 8;
constexpr size_t kSetTransformRecordBytes = 60;
// Header and payload; the length this record declares is written as 48,
// which is what it holds.
constexpr size_t kSetDuplicateTransformRecordBytes = 48;

struct SetTransformRecord {
  int16_t retain_mask = 0;
  int16_t interpolation = 0;
  layer_transform transform;
};

struct PlaceRecord {
  int16_t retain_mask = 0;
  int16_t pyramid = 0;
  layer_transform transform;
  std::string path;  // UTF-8, slashes as in the file system
};

struct DuplicateTransformRecord {
  double h_offset = 0;
  double v_offset = 0;
  int32_t h_scale = 0x10000;  // 16.16
  int32_t v_scale = 0x10000;
  double slant = 0;  // degrees
  double angle = 0;
};

// --- Records: header {type, flags 0, total length} then the payload, all
// big-endian. Decoders answer false for another type, a short record or a
// declared length that does not match what they read.
std::vector<uint8_t> encode_simple_reference_record(int16_t type);
std::vector<uint8_t> encode_set_transform(const SetTransformRecord& r);
bool decode_set_transform(const uint8_t* bytes, size_t size, SetTransformRecord* out);
// The path is stored with slashes as colons, length-prefixed (at most 255
// bytes), padded to an even count.
std::vector<uint8_t> encode_place(const PlaceRecord& r);
bool decode_place(const uint8_t* bytes, size_t size, PlaceRecord* out);
std::vector<uint8_t> encode_set_duplicate_transform(const DuplicateTransformRecord& r);
bool decode_set_duplicate_transform(const uint8_t* bytes, size_t size,
                                    DuplicateTransformRecord* out);

// --- Text forms ---
// "set_transform" is its fields, over three lines: its lines and record are
// the declaration's.
bw::scriptcore::ScriptCommandDecl set_transform_decl();
std::string print_set_transform(const SetTransformRecord& r);
// `lines` holds the three lines (without newlines).
ScriptLineError parse_set_transform(const std::vector<std::string>& lines, SetTransformRecord* out);
// "place" is its fields over three lines, the path written first and
// stored last (with its slashes as colons): its lines, record and (empty)
// description are the declaration's.
bw::scriptcore::ScriptCommandDecl place_decl();
std::string print_place(const PlaceRecord& r);
ScriptLineError parse_place(const std::vector<std::string>& lines, PlaceRecord* out);
// "set_duplicate_transform" is its fields: its line, record and description
// are the declaration's. The record prints only when its line reads back to
// it (the line clamps scales, slant and angle): empty for one that does not.
bw::scriptcore::ScriptCommandDecl set_duplicate_transform_decl();
std::string print_set_duplicate_transform(const DuplicateTransformRecord& r);
ScriptLineError parse_set_duplicate_transform(const std::string& line,
                                              DuplicateTransformRecord* out);
// "free_transform" / "commit_transform": nothing may follow the word.
ScriptLineError parse_simple_reference_line(const std::string& line, const char* word);

// --- Recording (appends to the current recording, when there is one) ---
void record_free_transform();
void record_commit_transform();
void record_set_transform(const layer_transform& t, bool retain_mask, int16_t interpolation);
void record_place(const PlaceRecord& r);
void record_set_duplicate_transform(const DuplicateTransformRecord& r);

// --- Playback ---
bool play_free_transform();
bool play_commit_transform();
// The source point becomes the current layer's source point, so that the
// transform applies to the layer as it is now.
bool play_set_transform(const SetTransformRecord& r);
// Opens the file as File Place does (DocumentFileServices), then places it.
bool play_place(const PlaceRecord& r);
bool play_set_duplicate_transform(const DuplicateTransformRecord& r);

// The program-wide duplicate transform: the identity with offsets
// (destination words) of 100 pixels at start.
layer_transform& duplicate_transform();
void reset_reference_scripts_for_tests();
