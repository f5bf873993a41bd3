#include "app/wetmedia/ImpastoCommands.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/services/Status.h"
#include "app/wetmedia/ImpastoMap.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

constexpr size_t kImpastoHeaderBytes = 8;
constexpr size_t kLightingFixedBytes = 22;  // the header and the values before the lights
constexpr size_t kLightingLightBytes = 30;

void PutHeader(std::vector<uint8_t>* out, int16_t type, size_t length) {
  out->assign(kImpastoHeaderBytes, 0);
  StoreBE16(out->data(), uint16_t(type));
  StoreBE32(out->data() + 4, uint32_t(length));
}
void Put16(std::vector<uint8_t>* out, int16_t v) {
  uint8_t b[2];
  StoreBE16(b, uint16_t(v));
  out->insert(out->end(), b, b + 2);
}
void PutFloat(std::vector<uint8_t>* out, float v) {
  uint8_t b[4];
  StoreBE32(b, std::bit_cast<uint32_t>(v));
  out->insert(out->end(), b, b + 4);
}
float GetFloat(const uint8_t* p) {
  return std::bit_cast<float>(LoadBE32(p));
}

// The type and stored length of a record; false when it is too short for
// its header or the stored length is not the size.
bool RecordHeader(const uint8_t* bytes, size_t size, int16_t* type) {
  if (bytes == nullptr || size < kImpastoHeaderBytes) return false;
  *type = int16_t(LoadBE16(bytes));
  return LoadBE32(bytes + 4) == size;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

void InvalidateCanvas(canvas* document) {
  if (document != nullptr)
    invalidate_picture_rect(document, QDRect{0, 0, document->height, document->width});
}

void WriteRecord(const std::vector<uint8_t>& record) {
  if (auto write = document_script_services().write_script_field)
    write(record.data(), int32_t(record.size()), 0);
}

constexpr bw::scriptcore::ScriptField kImpastoToggleFields[] = {
    {.name = "visible",
     .type = bw::scriptcore::ScriptFieldType::kKeyedInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 445},
};

namespace sc = bw::scriptcore;

// The lighting: its values on the first line, one line per light it counts
// and its end line; whole numbers and "%6.3f" reals read as the older lines
// are, each held to its range. The script editor offers ranges of its own
// (a shine of at least 1, a brightness of no less than 0) and is shown
// neither the exposure nor the count.
constexpr sc::ScriptField lighting_whole(const char* name, double minimum, double maximum,
                                         int16_t label = 0, double shown_minimum = 0,
                                         double shown_maximum = -1) {
  return {.name = name,
          .minimum = minimum,
          .maximum = maximum,
          .label = label,
          .shown = label != 0 ? sc::ScriptFieldShown::kRange : sc::ScriptFieldShown::kHidden,
          .keyword = sc::ScriptKeyword::kLineWord,
          .shown_minimum = shown_minimum,
          .shown_maximum = shown_maximum};
}
constexpr sc::ScriptField lighting_real(const char* name, double minimum, double maximum,
                                        int16_t label = 0, double shown_minimum = 0,
                                        double shown_maximum = -1) {
  return {.name = name,
          .type = sc::ScriptFieldType::kFloat,
          .minimum = minimum,
          .maximum = maximum,
          .label = label,
          .shown = label != 0 ? sc::ScriptFieldShown::kRange : sc::ScriptFieldShown::kHidden,
          .form = "%6.3f",
          .keyword = sc::ScriptKeyword::kLineWord,
          .shown_minimum = shown_minimum,
          .shown_maximum = shown_maximum};
}
constexpr sc::ScriptField kLightFields[] = {
    {.name = "light",
     .type = sc::ScriptFieldType::kContinuation,
     .shown = sc::ScriptFieldShown::kHidden},
    lighting_real("brightness", -1, 2, 308, 0, 2),
    lighting_whole("conc", 0, 255, 309, 1, 100),
    lighting_real("dir_x", -1, 1, 310),
    lighting_real("dir_y", -1, 1, 311),
    lighting_real("dir_z", -1, 1, 312),
    lighting_real("red", 0, 1, 313),
    lighting_real("green", 0, 1, 314),
    lighting_real("blue", 0, 1, 315),
};
constexpr sc::ScriptField kLightingFields[] = {
    lighting_whole("amount", 0, 200, 303, 1, 200),
    lighting_whole("picture", 0, 100, 304, 1, 100),
    lighting_whole("shine", 0, 100, 305, 1, 100),
    lighting_whole("refl", 0, 100, 317, 1, 100),
    lighting_real("exposure", 0, 2),
    lighting_whole("nlights", 1, Renderer::kMaxEmapLights),
    {.type = sc::ScriptFieldType::kRepeat,
     .shown = sc::ScriptFieldShown::kHidden,
     .group = kLightFields,
     .group_size = std::size(kLightFields)},
    {.name = "end_impasto_lighting",
     .type = sc::ScriptFieldType::kContinuation,
     .shown = sc::ScriptFieldShown::kHidden},
};

}  // namespace

bw::scriptcore::ScriptCommandDecl impasto_lighting_decl() {
  return bw::scriptcore::script_command(kRecordImpastoLighting, kLightingFields);
}

bw::scriptcore::ScriptCommandDecl impasto_toggle_decl() {
  return bw::scriptcore::script_command(kRecordImpastoToggle, kImpastoToggleFields);
}

std::vector<uint8_t> encode_impasto_toggle_record(int16_t visible) {
  std::vector<uint8_t> out;
  PutHeader(&out, kRecordImpastoToggle, kImpastoHeaderBytes + 2);
  Put16(&out, visible);
  return out;
}

std::vector<uint8_t> encode_impasto_lighting_record(const ImpastoLightingValues& v) {
  const int16_t n = std::clamp<int16_t>(v.light_count, 0, Renderer::kMaxEmapLights);
  std::vector<uint8_t> out;
  PutHeader(&out, kRecordImpastoLighting, kLightingFixedBytes + kLightingLightBytes * size_t(n));
  Put16(&out, v.amount);
  Put16(&out, v.picture);
  Put16(&out, v.shine);
  Put16(&out, v.reflection);
  PutFloat(&out, v.exposure);
  Put16(&out, n);
  for (int i = 0; i < n; ++i) {
    const Renderer::emap_light& l = v.lights[i];
    PutFloat(&out, l.brightness);
    Put16(&out, l.concentration);
    for (float d : l.direction) PutFloat(&out, d);
    for (float c : l.colour) PutFloat(&out, c);
  }
  return out;
}

bool decode_impasto_lighting_record(const uint8_t* bytes, size_t size, ImpastoLightingValues* v) {
  int16_t type = 0;
  if (!RecordHeader(bytes, size, &type) || type != kRecordImpastoLighting ||
      size < kLightingFixedBytes)
    return false;
  const uint8_t* p = bytes + kImpastoHeaderBytes;
  const int16_t n = int16_t(LoadBE16(p + 12));
  // The count must be one the text form allows and the record as long as
  // it says: a damaged count never reaches the map's twenty lights.
  if (n < 1 || n > Renderer::kMaxEmapLights ||
      size != kLightingFixedBytes + kLightingLightBytes * size_t(n))
    return false;
  v->amount = int16_t(LoadBE16(p));
  v->picture = int16_t(LoadBE16(p + 2));
  v->shine = int16_t(LoadBE16(p + 4));
  v->reflection = int16_t(LoadBE16(p + 6));
  v->exposure = GetFloat(p + 8);
  v->light_count = n;
  p += 14;
  for (int i = 0; i < n; ++i, p += kLightingLightBytes) {
    Renderer::emap_light& l = v->lights[i];
    l.brightness = GetFloat(p);
    l.concentration = int16_t(LoadBE16(p + 4));
    for (int k = 0; k < 3; ++k) l.direction[k] = GetFloat(p + 6 + 4 * k);
    for (int k = 0; k < 3; ++k) l.colour[k] = GetFloat(p + 18 + 4 * k);
    l.flag = 1;
  }
  return true;
}

ImpastoLightingValues impasto_lighting_of(const Renderer::CEmap& map) {
  ImpastoLightingValues v;
  v.amount = map.amount;
  v.picture = map.picture;
  v.shine = map.shine;
  v.reflection = map.reflection;
  v.exposure = map.exposure;
  v.light_count = std::clamp<int16_t>(map.light_count, 0, Renderer::kMaxEmapLights);
  for (int i = 0; i < v.light_count; ++i) v.lights[i] = map.lights[i];
  return v;
}

ImpastoScriptError parse_impasto_script_line(const std::string& line,
                                             const std::function<bool(std::string*)>& next_line,
                                             std::vector<uint8_t>* record) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return ImpastoScriptError::kWrongKeyword;
  if (words[0] == "clear_impasto") {
    if (words.size() > 1) return ImpastoScriptError::kTextLeft;
    PutHeader(record, kRecordClearImpasto, kImpastoHeaderBytes);
    return ImpastoScriptError::kNone;
  }
  if (words[0] == "impasto_toggle") {
    record->clear();
    return ImpastoScriptError(
        bw::scriptcore::parse_script_fields(impasto_toggle_decl(), line, record));
  }
  if (words[0] != "impasto_lighting") return ImpastoScriptError::kWrongKeyword;
  record->clear();
  return ImpastoScriptError(
      bw::scriptcore::parse_script_fields(impasto_lighting_decl(), line, next_line, record));
}

bool print_impasto_script_record(const uint8_t* bytes, size_t size, std::string* text) {
  int16_t type = 0;
  if (!RecordHeader(bytes, size, &type) || text == nullptr) return false;
  switch (type) {
    case kRecordClearImpasto:
      if (size != kImpastoHeaderBytes) return false;
      *text = "clear_impasto\n";
      return true;
    case kRecordImpastoToggle:
      if (!bw::scriptcore::print_script_fields(impasto_toggle_decl(), bytes, size, text))
        return false;
      *text += "\n";
      return true;
    case kRecordImpastoLighting:
      if (!bw::scriptcore::print_script_fields(impasto_lighting_decl(), bytes, size, text))
        return false;
      *text += "\n";
      return true;
    default:
      return false;
  }
}

bool play_impasto_script_record(const uint8_t* bytes, size_t size) {
  int16_t type = 0;
  if (!RecordHeader(bytes, size, &type)) return false;
  canvas* document = get_current_picture();
  switch (type) {
    case kRecordClearImpasto:
      return size == kImpastoHeaderBytes && clear_impasto();
    case kRecordImpastoToggle:
      if (size != kImpastoHeaderBytes + 2 || document == nullptr) return false;
      set_impasto_shown(document, int16_t(LoadBE16(bytes + 8)) != 0);
      return true;
    case kRecordImpastoLighting: {
      ImpastoLightingValues v;
      if (!decode_impasto_lighting_record(bytes, size, &v) || document == nullptr) return false;
      if (const Status mapped = ensure_impasto_map(document); !mapped.ok()) {
        report_failure(mapped);
        return false;
      }
      ImpastoMap& map = *document->emap;
      map.amount = v.amount;
      map.picture = v.picture;
      map.shine = v.shine;
      map.reflection = v.reflection;
      map.exposure = v.exposure;
      map.light_count = v.light_count;
      for (int i = 0; i < v.light_count; ++i) map.lights[i] = v.lights[i];
      // Lighting that cannot be built stops the script with the reason.
      if (const Status built = rebuild_impasto_lighting(&map); !built.ok()) {
        report_failure(built);
        return false;
      }
      InvalidateCanvas(document);
      return true;
    }
    default:
      return false;
  }
}

void write_impasto_lighting_record(const Renderer::CEmap& map) {
  WriteRecord(encode_impasto_lighting_record(impasto_lighting_of(map)));
}

void write_impasto_toggle_record(int16_t visible) {
  WriteRecord(encode_impasto_toggle_record(visible));
}

bool clear_impasto() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  picture* target = document;
  layer* l = nullptr;
  if (document->current_floater != nullptr) {
    l = dynamic_cast<layer*>(document->current_floater);
    if (l == nullptr || l->kind != kFloaterPixel) return false;
    target = l;
  }
  TilePicture* depth = target->depth_plane.IsValid() ? target->depth_plane.GetPicture() : nullptr;
  if (depth == nullptr || target->width <= 0 || target->height <= 0) return false;
  const QDRect whole{0, 0, target->height, target->width};
  const bool saved =
      l != nullptr ? save_layer_rect_for_undo(document, l, nullptr, false, kRecordClearImpasto)
                   : save_rect_for_undo(document, whole, kRecordClearImpasto);
  if (!saved && document->undo_disabled == 0) return false;
  const std::vector<uint32_t> flat(size_t(target->width), GetPictureFillValue(depth));
  for (int16_t y = 0; y < target->height; ++y)
    PutPictureRow(depth, y, 0, target->width, flat.data());
  finish_undo_entry();
  if (l != nullptr)
    invalidate_floater(document, l);
  else
    InvalidateCanvas(document);
  mark_document_changed(document);
  update_document_menus();
  if (auto record = document_script_services().record_simple_command) record(kRecordClearImpasto);
  return true;
}

bool set_impasto_shown(canvas* document, bool visible) {
  if (document == nullptr || (document->impasto_shown != 0) == visible) return false;
  document->impasto_shown = visible ? 1 : 0;
  InvalidateCanvas(document);
  return true;
}

void inval_impasto(canvas* document) {
  if (document != nullptr && document->impasto_shown != 0 && document->emap != nullptr &&
      document->emap->reflection > 0)
    InvalidateCanvas(document);
}
