#include "app/document/layers/ReferenceScripts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/document/layers/LayerScripts.h"
#include "app/document/layers/ReferenceLayers.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "foundation/FixedPoint.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace {

// Duplicate starts by moving each copy 100 pixels right and down.
layer_transform starting_duplicate_transform() {
  layer_transform t = identity_transform(0, 0);
  t.words[kDestX] = t.words[kDestY] = 100 << 16;
  return t;
}

layer_transform& duplicate_storage() {
  static layer_transform t = starting_duplicate_transform();
  return t;
}

// --- Big-endian writing and reading ---
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadBEDouble;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;
using bw::platform::StoreBEDouble;

void put_double(std::vector<uint8_t>& v, double d) {
  uint8_t b[8];
  StoreBEDouble(b, d);
  v.insert(v.end(), b, b + 8);
}
int16_t get16(const uint8_t* p) {
  return static_cast<int16_t>(LoadBE16(p));
}
int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(LoadBE32(p));
}
double get_double(const uint8_t* p) {
  return LoadBEDouble(p);
}

std::vector<uint8_t> header(int16_t type, int32_t length) {
  // Sized once and filled: growing an empty vector by inserts makes g++ 12
  // warn (-Wstringop-overflow) about a grow path it cannot rule out.
  std::vector<uint8_t> v(kRecordHeaderBytes);
  StoreBE16(v.data(), static_cast<uint16_t>(type));
  StoreBE16(v.data() + 2, 0);
  StoreBE32(v.data() + 4, static_cast<uint32_t>(length));
  return v;
}

bool check_header(const uint8_t* bytes, size_t size, int16_t type, size_t* length) {
  if (bytes == nullptr || size < kRecordHeaderBytes || get16(bytes) != type) return false;
  const int32_t declared = get32(bytes + 4);
  if (declared < static_cast<int32_t>(kRecordHeaderBytes) || static_cast<size_t>(declared) > size)
    return false;
  *length = static_cast<size_t>(declared);
  return true;
}

// Hands the encoded record to the current recording: the header in
// machine order (kind 6), then the payload as stored.
void write_record(const std::vector<uint8_t>& rec) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr || rec.size() < kRecordHeaderBytes) return;
  write_script_record_header(get16(rec.data()), get16(rec.data() + 2), get32(rec.data() + 4));
  if (rec.size() > kRecordHeaderBytes)
    write(rec.data() + kRecordHeaderBytes, static_cast<int32_t>(rec.size() - kRecordHeaderBytes),
          0);
}

// --- Text ---
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      cur.push_back(c);
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

struct Reader {
  std::vector<std::string> tokens;
  size_t at = 0;
  ScriptLineError error = ScriptLineError::kNone;

  bool word(const char* w, ScriptLineError missing = ScriptLineError::kLineEndedEarly) {
    if (error != ScriptLineError::kNone) return false;
    if (at >= tokens.size()) {
      error = missing;
      return false;
    }
    if (tokens[at] != w) {
      error = ScriptLineError::kWrongKeyword;
      return false;
    }
    ++at;
    return true;
  }
  bool end() {
    if (error != ScriptLineError::kNone) return false;
    if (at != tokens.size()) {
      error = ScriptLineError::kTextLeft;
      return false;
    }
    return true;
  }
};

void put_transform(std::vector<uint8_t>& v, const layer_transform& t) {
  for (int32_t w : t.words) append_record_int32(&v, w);
}
void get_transform(const uint8_t* p, layer_transform* t) {
  for (int i = 0; i < 12; ++i) t->words[i] = get32(p + 4 * i);
}

// Degrees within +-360 (the callers check) to 16.16 radians, by way of
// 16.16 half-turns as the recorder rounds them.
int32_t degrees_to_fixed_radians(double deg) {
  const double a = truncating_float_to_fixed(deg / 180.0);
  return static_cast<int32_t>(std::trunc(a * kPiFixed / 65536.0));
}

}  // namespace

std::vector<uint8_t> encode_simple_reference_record(int16_t type) {
  return header(type, 8);
}

std::vector<uint8_t> encode_set_transform(const SetTransformRecord& r) {
  std::vector<uint8_t> v = header(kRecordSetTransform, int32_t(kSetTransformRecordBytes));
  append_record_int16(&v, r.retain_mask);
  append_record_int16(&v, r.interpolation);
  put_transform(v, r.transform);
  return v;
}

bool decode_set_transform(const uint8_t* bytes, size_t size, SetTransformRecord* out) {
  size_t length = 0;
  // The record has one size; any other declared length is a damaged record.
  if (!check_header(bytes, size, kRecordSetTransform, &length) ||
      length != kSetTransformRecordBytes)
    return false;
  out->retain_mask = get16(bytes + 8);
  out->interpolation = get16(bytes + 10);
  get_transform(bytes + 12, &out->transform);
  return true;
}

std::vector<uint8_t> encode_place(const PlaceRecord& r) {
  std::string path = r.path.substr(0, 255);
  for (char& c : path)
    if (c == '/') c = ':';
  const size_t str_bytes = 1 + path.size() + ((1 + path.size()) % 2);
  std::vector<uint8_t> v = header(kRecordPlace, int32_t(60 + str_bytes));
  append_record_int16(&v, r.retain_mask);
  append_record_int16(&v, r.pyramid);
  put_transform(v, r.transform);
  append_record_counted(&v, path);
  return v;
}

bool decode_place(const uint8_t* bytes, size_t size, PlaceRecord* out) {
  size_t length = 0;
  if (!check_header(bytes, size, kRecordPlace, &length) || length < 61) return false;
  const size_t n = bytes[60];
  if (61 + n > length) return false;
  out->retain_mask = get16(bytes + 8);
  out->pyramid = get16(bytes + 10);
  get_transform(bytes + 12, &out->transform);
  out->path.assign(reinterpret_cast<const char*>(bytes + 61), n);
  for (char& c : out->path)
    if (c == ':') c = '/';
  return true;
}

std::vector<uint8_t> encode_set_duplicate_transform(const DuplicateTransformRecord& r) {
  std::vector<uint8_t> v =
      header(kRecordSetDuplicateTransform, int32_t(kSetDuplicateTransformRecordBytes));
  put_double(v, r.h_offset);
  put_double(v, r.v_offset);
  append_record_int32(&v, r.h_scale);
  append_record_int32(&v, r.v_scale);
  put_double(v, r.slant);
  put_double(v, r.angle);
  return v;
}

bool decode_set_duplicate_transform(const uint8_t* bytes, size_t size,
                                    DuplicateTransformRecord* out) {
  // Older recordings declare 64 bytes for this record; only the 48 it holds
  // are read.
  if (bytes == nullptr || size < kSetDuplicateTransformRecordBytes ||
      get16(bytes) != kRecordSetDuplicateTransform)
    return false;
  const int32_t declared = get32(bytes + 4);
  if (declared != 48 && declared != 64) return false;
  out->h_offset = get_double(bytes + 8);
  out->v_offset = get_double(bytes + 16);
  out->h_scale = get32(bytes + 24);
  out->v_scale = get32(bytes + 28);
  out->slant = get_double(bytes + 32);
  out->angle = get_double(bytes + 40);
  return true;
}

namespace {

// The transform's words over three lines, four after the first line's own
// values: each a 16.16 real "%8.5f", read as the older lines are. The
// script editor is shown none of them.
constexpr ScriptField transform_word(const char* word) {
  return {.name = word,
          .type = ScriptFieldType::kFixed,
          .shown = ScriptFieldShown::kHidden,
          .form = "%8.5f",
          .keyword = ScriptKeyword::kLineWord};
}
constexpr ScriptField kSetTransformFields[] = {
    {.name = "retain_mask",
     .minimum = 0,
     .maximum = 1,
     .shown = ScriptFieldShown::kHidden,
     .keyword = ScriptKeyword::kLineWord},
    {.name = "interpolation",
     .shown = ScriptFieldShown::kHidden,
     .keyword = ScriptKeyword::kLineWord},
    transform_word("source_x"),
    transform_word("source_y"),
    transform_word("forwards_xx"),
    transform_word("forwards_xy"),
    {.name = "settransform2",
     .type = ScriptFieldType::kContinuation,
     .shown = ScriptFieldShown::kHidden},
    transform_word("forwards_yx"),
    transform_word("forwards_yy"),
    transform_word("backwards_xx"),
    transform_word("backwards_xy"),
    {.name = "settransform3",
     .type = ScriptFieldType::kContinuation,
     .shown = ScriptFieldShown::kHidden},
    transform_word("backwards_yx"),
    transform_word("backwards_yy"),
    transform_word("dest_x"),
    transform_word("dest_y"),
};
constexpr ScriptCommandDecl kSetTransformDecl =
    script_command(kRecordSetTransform, kSetTransformFields);

// The path comes first on the line and last in the record, which keeps its
// slashes as colons; the transform's words follow over three lines.
constexpr ScriptField kPlaceFields[] = {
    {.name = "retain_mask",
     .minimum = 0,
     .maximum = 1,
     .shown = ScriptFieldShown::kHidden,
     .keyword = ScriptKeyword::kLineWord},
    {.name = "pyramid", .shown = ScriptFieldShown::kHidden, .keyword = ScriptKeyword::kLineWord},
    transform_word("source_x"),
    transform_word("source_y"),
    transform_word("forwards_xx"),
    transform_word("forwards_xy"),
    {.name = "place2", .type = ScriptFieldType::kContinuation, .shown = ScriptFieldShown::kHidden},
    transform_word("forwards_yx"),
    transform_word("forwards_yy"),
    transform_word("backwards_xx"),
    transform_word("backwards_xy"),
    {.name = "place3", .type = ScriptFieldType::kContinuation, .shown = ScriptFieldShown::kHidden},
    transform_word("backwards_yx"),
    transform_word("backwards_yy"),
    transform_word("dest_x"),
    transform_word("dest_y"),
    {.type = ScriptFieldType::kString,
     .shown = ScriptFieldShown::kHidden,
     .keyword = ScriptKeyword::kBlankWords,
     .line_place = -1,
     .colons = true},
};
constexpr ScriptCommandDecl kPlaceDecl = script_command(kRecordPlace, kPlaceFields);

// The lines one after another from the first.
ScriptNextLine lines_after_first(const std::vector<std::string>& lines, size_t* next) {
  *next = 1;
  return [&lines, next](std::string* line) {
    if (*next >= lines.size()) return false;
    *line = lines[(*next)++];
    return true;
  };
}

}  // namespace

ScriptCommandDecl set_transform_decl() {
  return kSetTransformDecl;
}

std::string print_set_transform(const SetTransformRecord& r) {
  const std::vector<uint8_t> bytes = encode_set_transform(r);
  std::string text;
  if (!print_script_fields(kSetTransformDecl, bytes.data(), bytes.size(), &text)) return {};
  return text + "\n";
}

ScriptLineError parse_set_transform(const std::vector<std::string>& lines,
                                    SetTransformRecord* out) {
  if (lines.empty()) return ScriptLineError::kLineEndedEarly;
  size_t next = 1;
  const ScriptNextLine more = [&](std::string* line) {
    if (next >= lines.size()) return false;
    *line = lines[next++];
    return true;
  };
  std::vector<uint8_t> record;
  const ScriptLineError e = parse_script_fields(kSetTransformDecl, lines[0], more, &record);
  if (e != ScriptLineError::kNone) return e;
  return decode_set_transform(record.data(), record.size(), out) ? ScriptLineError::kNone
                                                                 : ScriptLineError::kBadRecord;
}

ScriptCommandDecl place_decl() {
  return kPlaceDecl;
}

std::string print_place(const PlaceRecord& r) {
  const std::vector<uint8_t> bytes = encode_place(r);
  std::string text;
  if (!print_script_fields(kPlaceDecl, bytes.data(), bytes.size(), &text)) return {};
  return text + "\n";
}

ScriptLineError parse_place(const std::vector<std::string>& lines, PlaceRecord* out) {
  if (lines.empty()) return ScriptLineError::kLineEndedEarly;
  size_t next = 1;
  std::vector<uint8_t> record;
  const ScriptLineError e =
      parse_script_fields(kPlaceDecl, lines[0], lines_after_first(lines, &next), &record);
  if (e != ScriptLineError::kNone) return e;
  return decode_place(record.data(), record.size(), out) ? ScriptLineError::kNone
                                                         : ScriptLineError::kBadRecord;
}

namespace {

// Offsets and angles are doubles printed with two decimals, the scales
// 16.16 with three, each with more when needed to read back the same value.
// Older recorders declared 64 bytes for the 48 the record holds.
constexpr ScriptField kDuplicateTransformFields[] = {
    {.name = "h_offset",
     .type = ScriptFieldType::kDouble,
     .label = 172,
     .form = "%4.2f",
     .exact = true,
     .keyword = ScriptKeyword::kLineWord},
    {.name = "v_offset",
     .type = ScriptFieldType::kDouble,
     .label = 173,
     .form = "%4.2f",
     .exact = true,
     .keyword = ScriptKeyword::kLineWord},
    {.name = "h_scale",
     .type = ScriptFieldType::kFixed,
     .minimum = 0.01,
     .maximum = 10.0,
     .label = 372,
     .form = "%8.3f",
     .exact = true,
     .keyword = ScriptKeyword::kLineWord},
    {.name = "v_scale",
     .type = ScriptFieldType::kFixed,
     .minimum = 0.01,
     .maximum = 10.0,
     .label = 373,
     .form = "%8.3f",
     .exact = true,
     .keyword = ScriptKeyword::kLineWord},
    {.name = "slant",
     .type = ScriptFieldType::kDouble,
     .minimum = -90.0,
     .maximum = 90.0,
     .label = 371,
     .shown = ScriptFieldShown::kUnranged,
     .form = "%4.2f",
     .exact = true,
     .keyword = ScriptKeyword::kLineWord},
    {.name = "angle",
     .type = ScriptFieldType::kDouble,
     .minimum = -360.0,
     .maximum = 360.0,
     .label = 264,
     .shown = ScriptFieldShown::kUnranged,
     .form = "%4.2f",
     .exact = true,
     .keyword = ScriptKeyword::kLineWord},
    {.type = ScriptFieldType::kIgnoredTail, .maximum = 16, .shown = ScriptFieldShown::kHidden},
};
constexpr ScriptCommandDecl kDuplicateTransformDecl =
    script_command(kRecordSetDuplicateTransform, kDuplicateTransformFields);

}  // namespace

ScriptCommandDecl set_duplicate_transform_decl() {
  return kDuplicateTransformDecl;
}

std::string print_set_duplicate_transform(const DuplicateTransformRecord& r) {
  const std::vector<uint8_t> bytes = encode_set_duplicate_transform(r);
  std::string line;
  if (!print_script_fields(kDuplicateTransformDecl, bytes.data(), bytes.size(), &line)) return {};
  return line + "\n";
}

ScriptLineError parse_set_duplicate_transform(const std::string& line,
                                              DuplicateTransformRecord* out) {
  std::vector<uint8_t> record;
  const ScriptLineError e = parse_script_fields(kDuplicateTransformDecl, line, &record);
  if (e != ScriptLineError::kNone) return e;
  return decode_set_duplicate_transform(record.data(), record.size(), out)
             ? ScriptLineError::kNone
             : ScriptLineError::kBadRecord;
}

ScriptLineError parse_simple_reference_line(const std::string& line, const char* word) {
  Reader rd{split(line)};
  rd.word(word);
  rd.end();
  return rd.error;
}

void record_free_transform() {
  write_record(encode_simple_reference_record(kRecordFreeTransform));
}
void record_commit_transform() {
  write_record(encode_simple_reference_record(kRecordCommitTransform));
}
void record_set_transform(const layer_transform& t, bool retain_mask, int16_t interpolation) {
  SetTransformRecord r;
  r.transform = t;
  r.transform.words[kSourceX] = 0;
  r.transform.words[kSourceY] = 0;
  r.retain_mask = retain_mask ? 1 : 0;
  r.interpolation = interpolation;
  write_record(encode_set_transform(r));
}
void record_place(const PlaceRecord& r) {
  write_record(encode_place(r));
}
void record_set_duplicate_transform(const DuplicateTransformRecord& r) {
  write_record(encode_set_duplicate_transform(r));
}

bool play_free_transform() {
  create_reference_layer();
  return true;
}

bool play_commit_transform() {
  canvas* doc = get_current_picture();
  if (doc == nullptr) return true;
  if (auto* l = dynamic_cast<layer*>(doc->current_floater)) commit_transform_layer(l);
  return true;
}

bool play_set_transform(const SetTransformRecord& r) {
  canvas* doc = get_current_picture();
  if (doc == nullptr) return true;
  auto* l = dynamic_cast<layer*>(doc->current_floater);
  if (l == nullptr) return true;
  layer_transform t = r.transform;
  // The live transform's source point (the source's corner), never the
  // layer's plane origin.
  t.words[kSourceX] = l->transform.words[kSourceX];
  t.words[kSourceY] = l->transform.words[kSourceY];
  apply_layer_transform(t, r.retain_mask != 0, r.interpolation);
  return true;
}

bool play_place(const PlaceRecord& r) {
  if (get_current_picture() == nullptr) return true;
  const auto open = document_file_services().open_placed_file;
  if (open == nullptr) return false;
  picture* p = open(r.path);
  if (p == nullptr) return false;
  TVXStringUTF8 name;
  name.AssignUTF8(r.path.c_str());
  place_reference(p, r.transform, r.retain_mask != 0, r.pyramid != 0, name);
  return true;
}

bool play_set_duplicate_transform(const DuplicateTransformRecord& r) {
  // A stored record holds any double: a value that is no number, or a slant
  // or angle beyond what a script line can give, refuses the record and
  // leaves the duplicate transform as it was. Offsets beyond 16.16 saturate.
  for (double v : {r.h_offset, r.v_offset, r.slant, r.angle})
    if (!std::isfinite(v)) return false;
  if (std::fabs(r.slant) > 90.0 || std::fabs(r.angle) > 360.0) return false;
  layer_transform& t = duplicate_storage();
  t.words[kDestX] = truncating_float_to_fixed(r.h_offset);
  t.words[kDestY] = truncating_float_to_fixed(r.v_offset);
  transform_params p;
  p.h_scale = r.h_scale;
  p.v_scale = r.v_scale;
  p.angle = degrees_to_fixed_radians(r.angle);
  p.slant = degrees_to_fixed_radians(r.slant);
  // A slant of +-90 degrees has no matrix: the matrix stays as it was.
  params_to_transform(p, &t);
  record_set_duplicate_transform(r);
  return true;
}

layer_transform& duplicate_transform() {
  return duplicate_storage();
}
void reset_reference_scripts_for_tests() {
  duplicate_storage() = starting_duplicate_transform();
}
