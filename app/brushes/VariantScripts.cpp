#include "app/brushes/VariantScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/MethodPopups.h"
#include "app/brushes/VariantComparison.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/formats/LibraryItemDialog.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "foundation/FixedPoint.h"
#include "platform/os/endian.h"
#include "rip/FixedMath.h"

using namespace bw::scriptcore;

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;
using Error = VariantScriptError;

constexpr int16_t kMissingLibrary = 11;
constexpr int16_t kMissingVariant = 12;
// Labels of the described fields (string table 24).
constexpr int16_t kLabelLibrary = 36;
constexpr int16_t kLabelCategory = 37;
constexpr int16_t kLabelVariant = 38;
constexpr int16_t kLabelMethod = 250;
constexpr int16_t kLabelPluginMethod = 425;
constexpr ScriptKeyword kEscaped = ScriptKeyword::kEscapedStrings;

// The names of "variant" and "variant_body"; "variant_body" gives their
// length first, and its body after them.
constexpr ScriptField kVariantNameFields[] = {
    {.type = ScriptFieldType::kString, .label = kLabelLibrary, .keyword = kEscaped},
    {.type = ScriptFieldType::kString, .label = kLabelCategory, .keyword = kEscaped},
    {.type = ScriptFieldType::kString, .label = kLabelVariant, .keyword = kEscaped},
};
constexpr ScriptField kVariantBodyFields[] = {
    {.type = ScriptFieldType::kSpanLength, .shown = ScriptFieldShown::kHidden, .group_size = 3},
    kVariantNameFields[0],
    kVariantNameFields[1],
    kVariantNameFields[2],
    {.name = "size",
     .type = ScriptFieldType::kHexLines,
     .minimum = 0,
     .maximum = kMaxVariantBodyBytes,
     .shown = ScriptFieldShown::kHidden,
     .keyword = kEscaped},
};
constexpr ScriptField kPluginMethodFields[] = {
    {.type = ScriptFieldType::kString, .label = kLabelPluginMethod, .keyword = kEscaped},
};
constexpr ScriptField kMethodFields[] = {
    {.type = ScriptFieldType::kInt16, .label = kLabelMethod, .keyword = kEscaped},
};
constexpr ScriptCommandDecl kVariantCommands[] = {
    script_command(kRecordVariant, kVariantNameFields),
    parameter_command(kMethodParameterIndex, kMethodFields),
    script_command(kRecordVariantBody, kVariantBodyFields),
    script_command(kRecordPluginMethod, kPluginMethodFields),
    script_command(kRecordRestoreCurrentVariant),
};

// The libraries older scripts (before version 7) name their variants from.
constexpr const char* kOldLibraries[] = {"Ver 6", "Ver 5", "Ver 4", "Old"};

// --- Stored records ---

void append16(std::vector<uint8_t>* out, int16_t v) {
  uint8_t b[2];
  StoreBE16(b, uint16_t(v));
  out->insert(out->end(), b, b + 2);
}

// A counted string padded to an even size; at most 255 bytes are kept.
void append_counted(std::vector<uint8_t>* out, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out->push_back(uint8_t(n));
  out->insert(out->end(), text.begin(), text.begin() + std::ptrdiff_t(n));
  if ((n + 1) % 2 != 0) out->push_back(0);
}

size_t padded_length(size_t n) {
  return (n + 2) & ~size_t(1);
}

// Reads a counted string at `*at`, never past `end`.
bool read_counted(const uint8_t* bytes, size_t* at, size_t end, std::string* out) {
  if (*at >= end) return false;
  const size_t n = bytes[*at];
  if (*at + padded_length(n) > end) return false;
  out->assign(reinterpret_cast<const char*>(bytes + *at + 1), n);
  *at += padded_length(n);
  return true;
}

std::vector<uint8_t> with_header(int16_t type, int16_t flags, const std::vector<uint8_t>& payload) {
  // Sized once and filled: growing an 8-byte vector by insert makes g++ 12
  // warn (-Warray-bounds) about the grow path it cannot rule out.
  std::vector<uint8_t> out(8 + payload.size());
  StoreBE16(out.data(), uint16_t(type));
  StoreBE16(out.data() + 2, uint16_t(flags));
  StoreBE32(out.data() + 4, uint32_t(out.size()));
  std::copy(payload.begin(), payload.end(), out.begin() + 8);
  return out;
}

std::string hyphenated(std::string name) {
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

void record_to_sessions(const std::vector<uint8_t>& stored) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr || stored.size() < 8) return;
  write_script_record_header(int16_t(LoadBE16(stored.data())), int16_t(LoadBE16(stored.data() + 2)),
                             int32_t(stored.size()));
  // The payload's fields in their own form: counted strings as they are.
  write(stored.data() + 8, int32_t(stored.size() - 8), 0);
}

bool play_variant(const VariantScriptRecord& r, VariantScriptPlayback* state) {
  std::string lib = brush_library_folder_name(r.library);
  std::string category = hyphenated(r.category), variant = hyphenated(r.variant);
  // Looking for the variant and choosing it ask for the brushes folders
  // many times; the dialogs of a missing one come after.
  std::optional<BrushFoldersHeld> folders(std::in_place);
  bool found = false;
  if (state->version < 7)
    for (const char* old : kOldLibraries)
      if (listed_variant_file_exists(old, category, variant)) {
        lib = old;
        found = true;
        break;
      }
  if (!found) {
    found = listed_variant_file_exists(lib, category, variant);
    if (!found) found = find_variant_by_display_name(std::string(lib), &category, &variant);
  }
  if (found) {
    const Status chosen = set_current_brush(lib, category, variant);
    if (!chosen.ok()) {
      report_failure(chosen);
      state->aborted = true;
      return false;
    }
    // A script played into a scaled destination scales the brush with it:
    // the size is a logarithm, so the scale adds. The logarithm is taken of
    // the chosen variant's own radius, so the result does not depend on
    // whether the size control has caught up with the new variant yet. A
    // scale that is not positive has no logarithm and leaves the size alone.
    const float radius = current_brush_variant().radius;
    if (state->scale_sizes && state->scale_factor > 0 && radius > 0.0f) {
      const int64_t size = int64_t(fixed_log(truncating_float_to_fixed(double(radius)))) +
                           int64_t(fixed_log(state->scale_factor));
      set_brush_size(int32_t(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX)), false);
      build_brush_dab(true);
    }
  } else {
    folders.reset();
    const bool current = lib == current_library_folder_name();
    const bool go_on =
        current ? confirm_library_item_dialog(kMissingVariant, category + "/" + variant, 0)
                : confirm_library_item_dialog(kMissingLibrary, r.library, 0);
    if (!go_on) {
      // The playback's reason: what the script asked for is not there.
      report_failure(current ? Status::keyed("Error Messages", "No Brush Variant", kVXErrGeneral,
                                             "\"" + category + "/" + variant + "\"")
                             : Status::keyed("Error Messages", "No Brush Library", kVXErrGeneral,
                                             "\"" + r.library + "\""));
      state->aborted = true;
      return false;
    }
  }
  const brush_variant& v = current_brush_variant();
  current_clone_type_changed(v.clone_type, true, true);
  if (method_category() == kMethodCategoryClone || v.clone_sample != 0) {
    if (static_cast<picture*>(picture_globals().clone_source) == nullptr) {
      report_failure(Status::alert_with(kAlertVariantNeedsCloneSource));
      state->aborted = true;
      return false;
    }
  }
  return true;
}

// --- The current brush's differences from its file ---

// Where the difference records go: a stored record stream, or (null) the
// recording sessions.
void emit_record(std::vector<uint8_t>* stream, const std::vector<uint8_t>& stored) {
  if (stream != nullptr)
    stream->insert(stream->end(), stored.begin(), stored.end());
  else
    record_to_sessions(stored);
}

// The three sinks: 16-bit and 32-bit parameter records of the parameter
// command `id`, and a record of type `id` holding the text as a counted
// string.
void int16_sink(void* stream, int16_t id, int16_t value) {
  std::vector<uint8_t> payload;
  append16(&payload, value);
  emit_record(static_cast<std::vector<uint8_t>*>(stream),
              with_header(kRecordParameter, id, payload));
}
void int32_sink(void* stream, int16_t id, int32_t value) {
  std::vector<uint8_t> payload(4);
  StoreBE32(payload.data(), uint32_t(value));
  emit_record(static_cast<std::vector<uint8_t>*>(stream),
              with_header(kRecordParameter32, id, payload));
}
void text_sink(void* stream, int16_t id, std::string_view text) {
  std::vector<uint8_t> payload;
  append_counted(&payload, std::string(text));
  emit_record(static_cast<std::vector<uint8_t>*>(stream), with_header(id, 0, payload));
}

// The "variant" record of the current brush, then one record for every
// setting in which the current variant differs from its file.
void write_current_brush(std::vector<uint8_t>* stream) {
  std::vector<uint8_t> stored;
  write_variant_record(&stored, current_library_folder_name(), current_brush_category_name(),
                       current_variant_name());
  emit_record(stream, stored);
  // The names follow the selector's current item (numbered from 1).
  const CVariantSelector& selector = get_variant_selector();
  if (selector.items().empty()) return;
  const int16_t number =
      int16_t(std::clamp<int32_t>(current_variant_number(), 1, int32_t(selector.items().size())));
  set_current_variant_number(number);
  const auto& cell = selector.items()[size_t(number - 1)];
  set_current_variant(cell.name, cell.alternate_name);
  brush_variant saved;
  if (!open_and_parse_variant(cell.name, &saved)) return;
  VariantDiffReports reports;
  reports.report_int = &int16_sink;
  reports.report_fixed = &int32_sink;
  reports.report_text = &text_sink;
  DiffVariantParameters(current_brush_variant(), stream, saved, reports);
}

void method_chosen(int16_t pen_type) {
  set_method_popups_from_pen_type(pen_type);
  SelectDabMethod();
  refresh_method_popups();
  record_method();
}

}  // namespace

std::span<const ScriptCommandDecl> variant_field_commands() {
  return kVariantCommands;
}

bool decode_variant_script_record(const uint8_t* bytes, size_t size, VariantScriptRecord* out) {
  if (bytes == nullptr || size < 8 || out == nullptr) return false;
  VariantScriptRecord r;
  r.type = int16_t(LoadBE16(bytes));
  r.flags = int16_t(LoadBE16(bytes + 2));
  const uint32_t total = LoadBE32(bytes + 4);
  if (total != size) return false;
  size_t at = 8;
  switch (r.type) {
    case kRecordRestoreCurrentVariant:
      break;
    case kRecordVariant:
      if (!read_counted(bytes, &at, size, &r.library) ||
          !read_counted(bytes, &at, size, &r.category) ||
          !read_counted(bytes, &at, size, &r.variant))
        return false;
      break;
    case kRecordVariantBody: {
      if (size < 10) return false;
      const int32_t names = int16_t(LoadBE16(bytes + 8));
      // The names take exactly N bytes, and the body the rest, bounded by
      // the record's own size.
      if (names < 0 || size_t(names) > size - 10) return false;
      at = 10;
      const size_t names_end = 10 + size_t(names);
      if (!read_counted(bytes, &at, names_end, &r.library) ||
          !read_counted(bytes, &at, names_end, &r.category) ||
          !read_counted(bytes, &at, names_end, &r.variant) || at != names_end)
        return false;
      if (size - at > size_t(kMaxVariantBodyBytes)) return false;
      r.body.assign(bytes + at, bytes + size);
      at = size;
      break;
    }
    case kRecordPluginMethod:
      if (!read_counted(bytes, &at, size, &r.name)) return false;
      break;
    case kRecordParameter:
      if (r.flags != kMethodParameterIndex || size != 10) return false;
      r.value = int16_t(LoadBE16(bytes + 8));
      at = 10;
      break;
    default:
      return false;
  }
  if (at != size) return false;
  *out = std::move(r);
  return true;
}

std::vector<uint8_t> encode_variant_script_record(const VariantScriptRecord& r) {
  std::vector<uint8_t> payload;
  switch (r.type) {
    case kRecordVariant:
      append_counted(&payload, r.library);
      append_counted(&payload, r.category);
      append_counted(&payload, r.variant);
      break;
    case kRecordVariantBody: {
      std::vector<uint8_t> names;
      append_counted(&names, r.library);
      append_counted(&names, r.category);
      append_counted(&names, r.variant);
      append16(&payload, int16_t(names.size()));
      payload.insert(payload.end(), names.begin(), names.end());
      payload.insert(payload.end(), r.body.begin(), r.body.end());
      break;
    }
    case kRecordPluginMethod:
      append_counted(&payload, r.name);
      break;
    case kRecordParameter:
      append16(&payload, r.value);
      break;
    default:
      break;
  }
  return with_header(r.type, r.type == kRecordParameter ? kMethodParameterIndex : 0, payload);
}

bool play_variant_script_record(const uint8_t* bytes, size_t size, VariantScriptPlayback* state) {
  VariantScriptRecord r;
  VariantScriptPlayback ignored;
  if (state == nullptr) state = &ignored;
  if (!decode_variant_script_record(bytes, size, &r)) return false;
  switch (r.type) {
    case kRecordRestoreCurrentVariant:
      restore_current_variant();
      return true;
    case kRecordVariant:
      return play_variant(r, state);
    case kRecordVariantBody:
      return install_embedded_variant(r.library, r.category, r.variant, r.body);
    case kRecordPluginMethod: {
      std::string name = r.name;
      if (name.size() >= 2 && name.front() == '"') name.erase(0, 1);
      if (!name.empty() && name.back() == '"') name.pop_back();
      const int16_t p =
          select_plugin_brush_method(name) ? current_brush_variant().pen_type : int16_t(2);
      method_chosen(p);
      return true;
    }
    case kRecordParameter:
      current_brush_variant().pen_type = r.value;
      method_chosen(r.value);
      return true;
    default:
      return false;
  }
}

void write_variant_record(std::vector<uint8_t>* stream, const std::string& library,
                          const std::string& category, const std::string& variant) {
  if (stream == nullptr) return;
  VariantScriptRecord r;
  r.type = kRecordVariant;
  r.library = library;
  r.category = category;
  r.variant = variant;
  const std::vector<uint8_t> stored = encode_variant_script_record(r);
  stream->insert(stream->end(), stored.begin(), stored.end());
}

void record_variant_record(const std::string& library, const std::string& category,
                           const std::string& variant) {
  std::vector<uint8_t> stored;
  write_variant_record(&stored, library, category, variant);
  record_to_sessions(stored);
}

void write_current_brush_to_stream(std::vector<uint8_t>* stream) {
  if (stream != nullptr) write_current_brush(stream);
}

void record_current_brush() {
  write_current_brush(nullptr);
}

bool install_embedded_variant(const std::string& library, const std::string& category,
                              const std::string& variant, const std::vector<uint8_t>& body) {
  // Names from a script become folder and file names: each must be one
  // valid path component, and a slash in a category or variant name reads
  // as a hyphen, as "variant" reads it.
  const auto lib = checked_path_component(brush_library_folder_name(library));
  const auto cat = checked_path_component(hyphenated(category));
  const auto var = checked_path_component(hyphenated(variant));
  if (!lib || !cat || !var) return false;
  if (variant_file_exists(*lib, *cat, *var)) return true;  // the user's own variant stays
  // The body is an older brush record, big-endian as the script stores it;
  // one too short to be a record is refused and nothing is written.
  brush_variant record;
  Status replaced;
  if (!ConvertLegacyVariant(&record, body, variant, &replaced)) return false;
  show_status(replaced);
  std::string library_folder, category_folder, path;
  if (!brush_library_folder_path(*lib, &library_folder, kUserLocation) ||
      !brush_category_folder_path(*lib, *cat, &category_folder, kUserLocation) ||
      !brush_category_file_path(*lib, *cat, *var + ".xml", &path, kUserLocation))
    return false;
  for (const std::string& folder : {library_folder, category_folder})
    if (!brush_folder_exists(folder) && !create_brush_folder(folder)) return false;
  return WriteVariantXml(&record, path);
}
