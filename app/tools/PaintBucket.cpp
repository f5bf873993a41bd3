#include "app/tools/PaintBucket.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <sstream>

#include "app/brushes/BrushControls.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/PaintBucketFill.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolMaterialSeams.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Tools {

namespace {

using DataBinding::DataSource;

struct FillSourceSwitches {
  DataSource<bool> colour{DataBinding::kSourceCurrentFillColor, false, false};
  DataSource<bool> gradient{DataBinding::kSourceCurrentFillGradient, false, false};
};
std::unique_ptr<FillSourceSwitches>& switches_slot() {
  static std::unique_ptr<FillSourceSwitches> s;
  return s;
}
FillSourceSwitches& switches() {
  auto& s = switches_slot();
  if (!s) s = std::make_unique<FillSourceSwitches>();
  return *s;
}

void publish(int32_t id, int32_t value) {
  set_data_source_value(id, value, false);
}
void notify(int32_t id, int32_t value) {
  notify_data_source(id, value, 0);
}
void notify_flag(int32_t id, bool flag) {
  notify_data_source_flag(id, flag);
}

void update_match_limit() {
  PaintBucketState& s = paint_bucket_state();
  s.match_limit = static_cast<int16_t>(s.tolerance + s.feather);
}

int16_t whole_steps(int32_t fixed) {
  return static_cast<int16_t>((int64_t(fixed) + 32768) >> 16);
}

}  // namespace

PaintBucketState& paint_bucket_state() {
  static PaintBucketState state;
  return state;
}

void set_fill_source(int16_t n) {
  paint_bucket_state().fill_source = n;
  switches().colour.SetValue(n == 0);
  switches().gradient.SetValue(n == 1);
  publish(kSourceFillWith, n);
  notify_flag(kSourceFillPreview, false);
  notify_flag(kSourceFillSelector, false);
}

int16_t get_fill_source() {
  return paint_bucket_state().fill_source;
}

void set_fill_layer_option(int16_t n) {
  paint_bucket_state().layer_option = n;
  publish(kSourceWhatToFill, n);
}

int16_t get_fill_layer_option() {
  return paint_bucket_state().layer_option;
}

void set_fill_tolerance(int32_t value) {
  PaintBucketState& s = paint_bucket_state();
  s.tolerance_fixed = value;
  s.tolerance = whole_steps(value);
  update_match_limit();
  notify(kSourceBucketTolerance, value);
}

void set_fill_feather(int32_t value) {
  PaintBucketState& s = paint_bucket_state();
  s.feather_fixed = value;
  s.feather = whole_steps(value);
  update_match_limit();
  notify(kSourceBucketFeather, value);
}

void set_fill_antialias(uint8_t on) {
  paint_bucket_state().antialias = on;
  notify_flag(kSourceBucketAntialias, on != 0);
}

void fill_tool_publish_options() {
  PaintBucketState& s = paint_bucket_state();
  s.feather_fixed = int32_t(s.feather) * 65536;
  s.tolerance_fixed = int32_t(s.tolerance) * 65536;
  notify(kSourceBucketFeather, s.feather_fixed);
  notify(kSourceBucketTolerance, s.tolerance_fixed);
  notify_data_source_state(kSourceBucketAntialias, s.antialias != 0, false);
}

void set_mask_antialias(uint8_t on) {
  paint_bucket_state().antialias = on;
  notify_flag(kSourceMaskAntialias, on != 0);
}

void set_mask_threshold(int32_t value) {
  PaintBucketState& s = paint_bucket_state();
  s.mask_threshold = std::clamp(value, 0, 65536);
  s.mask_threshold_byte = static_cast<int16_t>(s.mask_threshold / 257);
}

void apply_paint_bucket_options(int16_t what, int16_t with, int16_t direction) {
  PaintBucketState& s = paint_bucket_state();
  int16_t mode = kFillWholeCanvas, layer = 0;
  // The old command's own numbering of what it fills.
  enum : int16_t { kWhatRegion = 0, kWhatFloating = 1, kWhatSelection = 2, kWhatMaskThreshold = 4 };
  switch (what) {
    case kWhatRegion:
      mode = kFillRegion;
      break;
    case kWhatFloating:
      mode = kFillFloatingSelection;
      break;
    case kWhatSelection:
      mode = kFillSelection;
      break;
    case kWhatMaskThreshold:
      mode = kFillMaskThreshold;
      layer = 1;
      break;
    default:
      break;  // 3 and the rest: the whole canvas
  }
  const int16_t source = (with >= 1 && with <= 3) ? static_cast<int16_t>(with - 1) : 0;
  if (mode != s.what_to_fill) {
    s.what_to_fill = mode;
    publish(kSourceWhatToFill, mode);
    choose_tool(kFillTool);
  }
  if (source != s.fill_source) {
    s.fill_source = source;
    publish(kSourceFillWith, source);
    notify_flag(kSourceFillPreview, true);
  }
  if (layer != s.layer_option) {
    s.layer_option = layer;
    publish(kSourceWhatToFill, layer);
    choose_tool(kFillTool);
  }
  // Eight directions, 45 degrees apart, as 16.16 radians.
  static constexpr int32_t kAngles[] = {0x19220, 0x25B30, 0x32440, 0x3ED50,
                                        0x4B660, 0x57F70, 0,       0xC910};
  if (direction >= 0 && direction < 8) {
    if (auto f = tool_material_services().set_gradient_angle) f(kAngles[direction]);
  }
}

void reset_fill_region() {
  PaintBucketState& s = paint_bucket_state();
  s.what_to_fill = kFillRegion;
  s.match_kind = 1;
  s.layer_option = 0;
  if (!s.limit_set_by_script) s.limit = {0, 0, s.target_height, s.target_width};
}

bool fill_drag_limit(int32_t cx, int32_t cy, int32_t x, int32_t y, FillRect* out) {
  const int32_t mx = 2 * cx - x, my = 2 * cy - y;
  const FillRect r{std::min(y, my), std::min(x, mx), std::max(y, my), std::max(x, mx)};
  if (!(r.left < r.right && r.top < r.bottom)) return false;
  *out = r;
  return true;
}

FillRect fill_release_limit(const FillRect& dragged, int32_t frame_view_width,
                            int32_t frame_view_height, int32_t target_width,
                            int32_t target_height) {
  if (frame_view_width < 16 && frame_view_height < 16) return {0, 0, target_height, target_width};
  FillRect r = dragged;
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, target_width);
  r.bottom = std::min(r.bottom, target_height);
  return r;
}

bool fill_locked_out(uint32_t pixel) {
  const PaintBucketState& s = paint_bucket_state();
  return s.lock_out && (pixel & 0xFFFFFF) == (s.lock_out_colour & 0xFFFFFF);
}

// --- Script records ---

namespace {

// The options, the limit and the clicks: each a row of 16-bit fields, read
// with the text clamped into each range and described with its labels.
using F = ScriptField;
using Shown = ScriptFieldShown;
constexpr F kOptions5Fields[] = {
    {.name = "layer", .maximum = 255, .label = 268, .shown = Shown::kChoices, .choices = 3},
    {.name = "with", .maximum = 255, .label = 271, .shown = Shown::kChoices, .choices = 4},
    {.name = "tolerance", .maximum = 255, .label = 407},
    {.name = "feather", .maximum = 255, .label = 408},
    {.name = "antialias", .maximum = 1, .label = 409},
};
constexpr F kLimitRectFields[] = {
    {.type = ScriptFieldType::kRect,
     .minimum = -32767,
     .maximum = 32767,
     .label = 82,
     .shown = Shown::kUnranged},
};
constexpr F kClick3Fields[] = {
    {.type = ScriptFieldType::kPoint,
     .minimum = -32767,
     .maximum = 32767,
     .label = 275,
     .shown = Shown::kUnranged},
};
constexpr F kOptions3Fields[] = {
    {.name = "layer", .maximum = 255, .label = 268, .shown = Shown::kChoices, .choices = 3},
    {.name = "with", .maximum = 255, .label = 271, .shown = Shown::kChoices, .choices = 4},
};
constexpr F kOptionsFields[] = {
    {.name = "what", .maximum = 20, .label = 284, .shown = Shown::kChoices, .choices = 5},
    {.name = "with", .maximum = 20, .label = 271, .shown = Shown::kChoices, .choices = 4},
    {.name = "direction", .maximum = 8, .label = 289, .shown = Shown::kChoices, .choices = 8},
};
constexpr F kClickFields[] = {
    {.type = ScriptFieldType::kPoint, .label = 275},
};

// The paint bucket's script record types.
enum : int16_t {
  kRecordPaintBucketOptions = 51,
  kRecordPaintBucketClick = 52,
  kRecordPaintBucketLimitRect = 88,
  kRecordPaintBucketOptions3 = 116,
  kRecordPaintBucketClick3 = 117,
  kRecordPaintBucketOptions5 = 266,
};

constexpr ScriptCommandDecl kFieldCommands[] = {
    script_command(kRecordPaintBucketOptions3, kOptions3Fields),
    script_command(kRecordPaintBucketClick3, kClick3Fields),
    script_command(kRecordPaintBucketLimitRect, kLimitRectFields),
    script_command(kRecordPaintBucketOptions, kOptionsFields),
    script_command(kRecordPaintBucketClick, kClickFields),
    script_command(kRecordPaintBucketOptions5, kOptions5Fields),
};

using bw::scriptcore::kRecordSeedFillData;
// The nameless record that fills a canvas rectangle with a value.
using bw::scriptcore::kRecordCanvasFill;
constexpr int32_t kCanvasFillRecordLength = 20;
constexpr int32_t kSeedFillDataLength = 277;
// "mask_threshold_slider" is parameter command 50: a 16.16 value, written
// as a percentage.
constexpr const char* kMaskThresholdName = "mask_threshold_slider";
constexpr int16_t kMaskThresholdParameter = 50;

struct Words {
  std::istringstream in;
  explicit Words(const std::string& line) : in(line) {}
  bool next(std::string* w) { return static_cast<bool>(in >> *w); }
  LayerScriptError keyword(const char* k) {
    std::string w;
    if (!next(&w)) return LayerScriptError::kNoKeyword;
    return w == k ? LayerScriptError::kNone : LayerScriptError::kOtherKeyword;
  }
  LayerScriptError number(int16_t lo, int16_t hi, int16_t* out) {
    std::string w;
    if (!next(&w)) return LayerScriptError::kLineEndedEarly;
    long long v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    const long long low = lo, high = hi;
    if (ec == std::errc::result_out_of_range)
      v = w[0] == '-' ? low : high;
    else if (ec != std::errc() || end != w.data() + w.size())
      return LayerScriptError::kNotANumber;
    *out = static_cast<int16_t>(std::clamp(v, low, high));
    return LayerScriptError::kNone;
  }
};

std::vector<uint8_t> header(int16_t type, int32_t length) {
  std::vector<uint8_t> out;
  append_record_int16(&out, type);
  append_record_int16(&out, 0);
  append_record_int32(&out, length);
  return out;
}

// Writes a stored record into the running recording, field by field.
void record_fields(int16_t type, const std::vector<int16_t>& values) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(type, 0, int32_t(8 + 2 * values.size()));
  for (int16_t v : values) write(&v, 2, 1);
}

LayerScriptError parse_seed_fill_data(Words& w, std::vector<uint8_t>* record) {
  int16_t v[6] = {};
  LayerScriptError e = LayerScriptError::kNone;
  bool wraps = false;
  auto pair = [&](const char* name, int16_t* out) {
    if ((e = w.keyword(name)) != LayerScriptError::kNone) return false;
    if ((e = w.keyword("min")) != LayerScriptError::kNone) return false;
    if ((e = w.number(0, 255, &out[0])) != LayerScriptError::kNone) return false;
    if ((e = w.keyword("max")) != LayerScriptError::kNone) return false;
    return (e = w.number(0, 255, &out[1])) == LayerScriptError::kNone;
  };
  if (!pair("hue", v)) return e;
  std::string word;
  const std::streampos at = w.in.tellg();
  if (w.next(&word) && word == "wraps") {
    wraps = true;
  } else {
    w.in.clear();
    w.in.seekg(at);
  }
  if (!pair("saturation", v + 2) || !pair("value", v + 4)) return e;
  std::vector<uint8_t> out = header(kRecordSeedFillData, kSeedFillDataLength);
  for (int16_t x : v) append_record_int16(&out, x);
  out.push_back(wraps ? 1 : 0);
  for (int i = 0; i < 256; ++i) {
    const bool in_range = wraps ? (i < v[0] || i >= v[1]) : (i >= v[0] && i <= v[1]);
    out.push_back(in_range ? 1 : 0);
  }
  record->insert(record->end(), out.begin(), out.end());
  return LayerScriptError::kNone;
}

std::vector<uint8_t> mask_threshold_record(int32_t value) {
  std::vector<uint8_t> out;
  append_record_int16(&out, kRecordParameter32);
  append_record_int16(&out, kMaskThresholdParameter);
  append_record_int32(&out, kParameterRecord32Size);
  append_record_int32(&out, value);
  return out;
}

LayerScriptError parse_mask_threshold(Words& w, std::vector<uint8_t>* record) {
  int16_t percent = 0;
  LayerScriptError e = w.number(0, 100, &percent);
  if (e == LayerScriptError::kNone) e = w.keyword("percent");
  if (e != LayerScriptError::kNone) return e;
  std::string extra;
  if (w.next(&extra)) return LayerScriptError::kTextLeft;
  const std::vector<uint8_t> out = mask_threshold_record(percent_to_fixed(percent));
  record->insert(record->end(), out.begin(), out.end());
  return LayerScriptError::kNone;
}

bool is_canvas_fill(const uint8_t* bytes, size_t size) {
  return bytes != nullptr && size == size_t(kCanvasFillRecordLength) &&
         int16_t(bw::platform::LoadBE16(bytes)) == kRecordCanvasFill &&
         bw::platform::LoadBE32(bytes + 4) == uint32_t(kCanvasFillRecordLength);
}

bool is_mask_threshold(const uint8_t* bytes, size_t size) {
  return bytes != nullptr && size == size_t(kParameterRecord32Size) &&
         int16_t(bw::platform::LoadBE16(bytes)) == kRecordParameter32 &&
         int16_t(bw::platform::LoadBE16(bytes + 2)) == kMaskThresholdParameter &&
         bw::platform::LoadBE32(bytes + 4) == uint32_t(kParameterRecord32Size);
}

}  // namespace

std::span<const ScriptCommandDecl> paint_bucket_field_commands() {
  return kFieldCommands;
}

LayerScriptError parse_paint_bucket_line(const std::string& line, std::vector<uint8_t>* record) {
  Words w(line);
  std::string name;
  if (!w.next(&name)) return LayerScriptError::kNoWord;
  if (name == "seed_fill_data") return parse_seed_fill_data(w, record);
  if (name == kMaskThresholdName) return parse_mask_threshold(w, record);
  const ScriptCommandDecl* decl = script_decl_in(kFieldCommands, name);
  if (decl == nullptr) return LayerScriptError::kUnknownCommand;
  return parse_script_fields(*decl, line, record);
}

namespace {

// The declaration of a record of the options, the limit or the clicks and its
// 16-bit values in order.
bool read_fields(const uint8_t* bytes, size_t size, const ScriptCommandDecl** form,
                 std::vector<int16_t>* values) {
  if (bytes == nullptr || size < 8) return false;
  *form =
      script_decl_of_type_in(kFieldCommands, static_cast<int16_t>(bw::platform::LoadBE16(bytes)));
  std::string line;
  if (*form == nullptr || !print_script_fields(**form, bytes, size, &line)) return false;
  values->clear();
  for (size_t i = 8; i < size; i += 2)
    values->push_back(static_cast<int16_t>(bw::platform::LoadBE16(bytes + i)));
  return true;
}

bool is_seed_fill_data(const uint8_t* bytes, size_t size) {
  return bytes != nullptr && size == size_t(kSeedFillDataLength) &&
         bw::platform::LoadBE16(bytes) == uint16_t(kRecordSeedFillData) &&
         bw::platform::LoadBE32(bytes + 4) == uint32_t(kSeedFillDataLength);
}

}  // namespace

bool print_paint_bucket_record(const uint8_t* bytes, size_t size, std::string* line) {
  if (is_canvas_fill(bytes, size)) {
    if (line != nullptr) line->clear();  // no text form
    return true;
  }
  if (is_mask_threshold(bytes, size)) {
    const auto value = static_cast<int32_t>(bw::platform::LoadBE32(bytes + 8));
    *line = std::string(kMaskThresholdName) + " " + std::to_string(fixed_to_percent(value)) +
            " percent";
    return true;
  }
  if (is_seed_fill_data(bytes, size)) {
    int16_t v[6];
    for (int i = 0; i < 6; ++i)
      v[i] = static_cast<int16_t>(bw::platform::LoadBE16(bytes + 8 + 2 * i));
    const bool wraps = bytes[20] != 0;
    *line = "seed_fill_data hue min " + std::to_string(v[0]) + " max " + std::to_string(v[1]) +
            (wraps ? " wraps" : "") + " saturation min " + std::to_string(v[2]) + " max " +
            std::to_string(v[3]) + " value min " + std::to_string(v[4]) + " max " +
            std::to_string(v[5]);
    return true;
  }
  const ScriptCommandDecl* form = script_decl_of_type_in(
      kFieldCommands, bytes != nullptr && size >= 2
                          ? static_cast<int16_t>(bw::platform::LoadBE16(bytes))
                          : int16_t(-1));
  return form != nullptr && print_script_fields(*form, bytes, size, line);
}

bool play_paint_bucket_record(const uint8_t* bytes, size_t size) {
  if (is_seed_fill_data(bytes, size)) return true;  // read, nothing changes
  if (is_canvas_fill(bytes, size)) {
    QDRect r{
        int16_t(bw::platform::LoadBE16(bytes + 12)), int16_t(bw::platform::LoadBE16(bytes + 14)),
        int16_t(bw::platform::LoadBE16(bytes + 16)), int16_t(bw::platform::LoadBE16(bytes + 18))};
    playback_transform_rect(&r);
    return fill_canvas_rect_with_value(get_current_picture(), r, bw::platform::LoadBE32(bytes + 8),
                                       int16_t(bw::platform::LoadBE16(bytes + 2)) != 0);
  }
  if (is_mask_threshold(bytes, size)) {
    set_mask_threshold(static_cast<int32_t>(bw::platform::LoadBE32(bytes + 8)));
    return true;
  }
  const ScriptCommandDecl* form = nullptr;
  std::vector<int16_t> v;
  if (!read_fields(bytes, size, &form, &v)) return false;
  PaintBucketState& s = paint_bucket_state();
  switch (form->type) {
    case kRecordPaintBucketOptions5:
      s.layer_option = v[0];
      s.fill_source = v[1];
      s.antialias = v[4];
      set_fill_feather(int32_t(v[3]) << 16);
      set_fill_tolerance(int32_t(v[2]) << 16);
      s.limit_set_by_script = false;
      record_paint_bucket_options_5();
      return true;
    case kRecordPaintBucketLimitRect: {
      // Kept as given (mapped onto the playback's selection); the fill
      // holds it to the target it fills.
      QDRect r{v[0], v[1], v[2], v[3]};
      playback_transform_rect(&r);
      s.limit = {r.top, r.left, r.bottom, r.right};
      record_paint_bucket_limit_rect();
      s.limit_set_by_script = true;
      return true;
    }
    case kRecordPaintBucketOptions3:
      s.layer_option = v[0];
      s.fill_source = v[1] == 1 ? 0 : v[1];
      s.limit_set_by_script = false;
      s.tolerance = s.feather = s.antialias = 0;
      s.tolerance_fixed = s.feather_fixed = 0;
      update_match_limit();
      record_fields(kRecordPaintBucketOptions3, {s.layer_option, s.fill_source});
      return true;
    case kRecordPaintBucketOptions:
      apply_paint_bucket_options(v[0], v[1], v[2]);
      s.limit_set_by_script = false;
      record_fields(kRecordPaintBucketOptions, v);
      return true;
    case kRecordPaintBucketClick3:
      playback_transform_pixel(&v[0], &v[1]);
      return play_paint_bucket_click_3(v[0], v[1]);
    case kRecordPaintBucketClick:
      playback_transform_pixel(&v[0], &v[1]);
      return play_paint_bucket_click(v[0], v[1]);
    default:
      return false;
  }
}

bool describe_paint_bucket_record(const uint8_t* bytes, size_t size, int32_t base_position) {
  const auto report = &describe_document_field;
  auto emit = [&](int16_t kind, int16_t label, int32_t offset, int32_t field_size, int32_t lo,
                  int32_t hi) {
    ScriptFieldDescription f;
    f.kind = kind;
    f.label = label;
    f.position = base_position + offset;
    f.size = field_size;
    f.minimum = lo;
    f.maximum = hi;
    if (kind == kFieldFixedStep) f.step = 256;  // 1/256
    report(f);
  };
  if (is_canvas_fill(bytes, size)) return true;  // no labelled fields
  if (is_mask_threshold(bytes, size)) {
    emit(kFieldFixedStep, 297, 8, 4, 0, 65536);
    return true;
  }
  if (is_seed_fill_data(bytes, size)) {
    for (int16_t i = 0; i < 6; ++i) emit(kFieldInteger16, int16_t(277 + i), 8 + 2 * i, 2, 0, 255);
    emit(kFieldInteger16, 283, 20, 1, 0, 1);
    return true;
  }
  const ScriptCommandDecl* form = nullptr;
  std::vector<int16_t> values;
  return read_fields(bytes, size, &form, &values) &&
         describe_script_fields(*form, bytes, size, base_position);
}

void record_paint_bucket_options_5() {
  const PaintBucketState& s = paint_bucket_state();
  record_fields(kRecordPaintBucketOptions5,
                {s.layer_option, s.fill_source, s.tolerance, s.feather, s.antialias});
}

void record_paint_bucket_limit_rect() {
  const FillRect& r = paint_bucket_state().limit;
  record_fields(kRecordPaintBucketLimitRect,
                {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)});
}

void record_paint_bucket_click(int32_t x, int32_t y) {
  record_fields(kRecordPaintBucketClick3, {int16_t(x), int16_t(y)});
}

void record_paint_bucket_old_click(int32_t x, int32_t y) {
  record_fields(kRecordPaintBucketClick, {int16_t(x), int16_t(y)});
}

void record_mask_threshold(int32_t value) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordParameter32, kMaskThresholdParameter, kParameterRecord32Size);
  write(&value, 4, 3);
}

void make_paint_bucket_sources() {
  switches();
}

void reset_paint_bucket_for_tests() {
  paint_bucket_state() = PaintBucketState{};
  switches_slot().reset();
  reset_paint_bucket_click_for_tests();
}

}  // namespace Quarn::Brushwerk::Tools
