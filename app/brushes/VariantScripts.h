// The script commands that choose the brush: "variant", "variant_body",
// "restore_current_variant", "method" and "plugin_method", their stored
// records and text lines, and the current brush written into a script.
//
// Stored records are big-endian: a header {type 16-bit, flags 16-bit, total
// length 32-bit including the header} and the payload; names are counted
// strings padded to an even size. In text lines a name stands between
// double quotes; inside it a quote is written twice, and a backslash, a line
// feed and a carriage return are written as \\, \n and \r (any other
// backslash is taken as it stands), so every name reads back as it was.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextErrors.h"

using bw::scriptcore::kRecordPluginMethod;
using bw::scriptcore::kRecordVariant;
using bw::scriptcore::kRecordVariantBody;
// "method" is parameter command 3 (a 16-bit pen-type).
inline constexpr int16_t kMethodParameterIndex = 3;
// The largest "variant_body" body a script may carry.
inline constexpr int32_t kMaxVariantBodyBytes = 1000000;

using VariantScriptError = bw::scriptcore::ScriptTextError;

// The declarations of "variant", "method", "variant_body", "plugin_method"
// and "restore_current_variant": each line read, each record printed and its
// fields described from its fields (a name between quotes as above;
// "variant_body" its names, "size" and the body's byte count, then the
// body's "hex_data" lines). Their records play through
// play_variant_script_record.
std::span<const bw::scriptcore::ScriptCommandDecl> variant_field_commands();

// A stored record taken apart; false when its lengths do not agree.
struct VariantScriptRecord {
  int16_t type = 0;
  int16_t flags = 0;
  std::string library, category, variant;  // "variant", "variant_body"
  std::string name;                        // "plugin_method"
  int16_t value = 0;                       // "method"
  std::vector<uint8_t> body;               // "variant_body"
};
bool decode_variant_script_record(const uint8_t* bytes, size_t size, VariantScriptRecord* out);
std::vector<uint8_t> encode_variant_script_record(const VariantScriptRecord& record);

// The playback context of a script.
struct VariantScriptPlayback {
  int32_t version = 0;
  // Set while the script plays into a scaled destination: a chosen
  // variant's size is multiplied by the scale factor.
  bool scale_sizes = false;
  int32_t scale_factor = 0x10000;  // 16.16
  bool aborted = false;            // set when playback must stop
};
bool play_variant_script_record(const uint8_t* bytes, size_t size, VariantScriptPlayback* state);

// Writes the variant of a library into the sessions being recorded, or
// into a stored record stream.
void record_variant_record(const std::string& library, const std::string& category,
                           const std::string& variant);
void write_variant_record(std::vector<uint8_t>* stream, const std::string& library,
                          const std::string& category, const std::string& variant);
// The current brush into a record stream (a recording starts) or into the
// sessions (a variant was made current): its "variant" record, then one
// parameter record for every setting in which the current variant differs
// from its file (16-bit and 32-bit parameter records, or a record of the
// parameter's own type holding a counted string).
void write_current_brush_to_stream(std::vector<uint8_t>* stream);
void record_current_brush();

// Installs a variant carried in a script as the variant's file of the user
// location, unless that variant exists (then true, nothing written). Every
// name must be a valid path component. False, writing nothing, when a name
// is refused or the body cannot be turned into a variant. The body is an
// older brush record as the script stores it (big-endian), read field by
// field by ConvertLegacyVariant.
bool install_embedded_variant(const std::string& library, const std::string& category,
                              const std::string& variant, const std::vector<uint8_t>& body);
