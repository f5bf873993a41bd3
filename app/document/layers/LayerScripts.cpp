#include "app/document/layers/LayerScripts.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerPaths.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/MaskChannels.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

// How a command's payload looks.
enum class Shape {
  kNone,         // header only
  kValue,        // one 16-bit value after the name
  kChoice,       // "checked" / "unchecked"
  kShapeFill,    // "is_on" value
  kLiquidInk,    // "threshold" float "amount" float
  kFixed,        // one 16.16 value after the name
  kSelect,       // a quoted name
  kNameOptions,  // a quoted name, "top", "left", "algorithm"
  kMove,         // two byte blocks
  kListAttributes,
};

struct Command {
  LayerScriptCommand info;
  Shape shape;
  double low;
  double high;
};

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {{"floating_item_masking", "floating_background_masking", kRecordMaskMode, 0, 6},
       Shape::kValue,
       1,
       3},
      {{"floating_group_items", "floating_ungroup_items", kRecordGroupItems, 0, 6},
       Shape::kNone,
       0,
       0},
      {{"drop_command", nullptr, kRecordDropAndSelect, 0, 6}, Shape::kNone, 0, 0},
      {{"drop_all", nullptr, kRecordDropAll, 0, 6}, Shape::kNone, 0, 0},
      {{"floating_bring_to_front", "floating_send_to_back", kRecordFloaterTopBottom, 0, 6},
       Shape::kNone,
       0,
       0},
      {{"floating_forward_one", "floating_backward_one", kRecordFloaterUpDown, 0, 6},
       Shape::kNone,
       0,
       0},
      {{"floating_restore_frisket", nullptr, kRecordRestoreFrisket, 0, 6}, Shape::kNone, 0, 0},
      {{"trim", nullptr, kRecordTrim, 0, 6}, Shape::kNone, 0, 0},
      {{"collapse", nullptr, kRecordCollapse, 0, 6}, Shape::kNone, 0, 0},
      {{"drop_with_mask", nullptr, kRecordParameter, kRecordDropWithMask, 0}, Shape::kChoice, 0, 1},
      {{"show_selection_marquee", nullptr, kRecordParameter, kRecordShowLayerIndicators, 0},
       Shape::kChoice,
       0,
       1},
      {{"shape_fill", nullptr, kRecordShapeFill, 0, 2}, Shape::kShapeFill, 0, 1},
      {{"liquid_ink_options", nullptr, kRecordLiquidInkOptions, 0, 2}, Shape::kLiquidInk, 0, 0},
      {{"floating_opacity", nullptr, kRecordOpacity, 0, 6}, Shape::kFixed, 0, 1.0},
      {{"compositing_method", nullptr, kRecordParameter, kRecordCompositeMethod, 0},
       Shape::kValue,
       0,
       26},
      {{"depth_compositing_method", nullptr, kRecordParameter, kRecordDepthMethod, 0},
       Shape::kValue,
       0,
       4},
      {{"floating_feather", nullptr, kRecordFeather, 0, 6}, Shape::kFixed, 0, 50.0},
      {{"floating_select", nullptr, kRecordSelectFloater, 0, 2}, Shape::kSelect, 0, 0},
      {{"floating_name_and_options", nullptr, kRecordNameAndOptions, 0, 0x206},
       Shape::kNameOptions,
       0,
       0},
      {{"floating_open_group", "floating_close_group", kRecordOpenCloseGroup, 0, 6},
       Shape::kNone,
       0,
       0},
      {{"shape_linewidth", nullptr, kRecordStrokeWidth, 0, 6}, Shape::kFixed, 0, 100.0},
      {{"floater_move", nullptr, kRecordFloaterMove, 0, 2}, Shape::kMove, 0, 0},
      {{"floater_list_attributes", nullptr, kRecordFloaterListAttributes, 0, 2},
       Shape::kListAttributes,
       0,
       0},
      {{"auto_select_layer", nullptr, kRecordParameter, kRecordAutoSelectLayer, 0},
       Shape::kChoice,
       0,
       1},
      {{"preserve_transparency", nullptr, kRecordParameter, kRecordPreserveTransparency, 0},
       Shape::kChoice,
       0,
       1},
      {{"pick_up_underlying_color", nullptr, kRecordParameter, kRecordPickUpUnderlyingColor, 0},
       Shape::kChoice,
       0,
       1},
  };
  return table;
}

// A record's content, whatever its command.
struct Decoded {
  const Command* command = nullptr;
  int16_t flags = 0;
  int16_t values[3] = {0, 0, 0};  // value; or top, left, algorithm
  int32_t fixed = 0;
  float floats[2] = {0, 0};
  std::string name;
  std::vector<uint8_t> blocks[2];
};

// The liquid-ink values a line can give.
constexpr double kThresholdLow = -0.5, kThresholdHigh = 2.0;
constexpr double kAmountLow = 0, kAmountHigh = 10.0;

// --- Stored form ---

std::vector<uint8_t> encode(const Decoded& d) {
  const Command& c = *d.command;
  std::vector<uint8_t> p;  // payload
  switch (c.shape) {
    case Shape::kNone:
      break;
    case Shape::kValue:
    case Shape::kChoice:
    case Shape::kShapeFill:
      append_record_int16(&p, d.values[0]);
      break;
    case Shape::kLiquidInk:
      append_record_int32(&p, static_cast<int32_t>(std::bit_cast<uint32_t>(d.floats[0])));
      append_record_int32(&p, static_cast<int32_t>(std::bit_cast<uint32_t>(d.floats[1])));
      break;
    case Shape::kFixed:
      append_record_int32(&p, d.fixed);
      break;
    case Shape::kSelect:
      append_record_counted(&p, d.name);
      break;
    case Shape::kNameOptions:
      for (int16_t v : d.values) append_record_int16(&p, v);
      append_record_counted(&p, d.name);
      break;
    case Shape::kMove: {
      // The two path commands are written by their recorders.
      std::vector<uint8_t> out;
      record_floater_move(&out, d.blocks[0], d.blocks[1]);
      return out;
    }
    case Shape::kListAttributes: {
      std::vector<uint8_t> out;
      record_list_attributes(&out, d.blocks[0], d.values[0] != 0, d.values[1] != 0);
      return out;
    }
  }
  std::vector<uint8_t> out;
  append_record_int16(&out, c.info.type);
  append_record_int16(&out, c.info.type == kRecordParameter ? c.info.parameter : d.flags);
  append_record_int32(&out, static_cast<int32_t>(8 + p.size()));
  out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool read_counted(const uint8_t* p, size_t size, size_t* at, std::string* out) {
  if (*at >= size) return false;
  const size_t n = p[*at];
  size_t field = 1 + n;
  if (field % 2 != 0) ++field;
  if (*at + field > size) return false;
  // The pad byte is zero (a line cannot carry another).
  if (field > 1 + n && p[*at + field - 1] != 0) return false;
  out->assign(reinterpret_cast<const char*>(p + *at + 1), n);
  *at += field;
  return true;
}

bool decode(const uint8_t* p, size_t size, Decoded* d) {
  if (p == nullptr || size < 8) return false;
  const auto type = static_cast<int16_t>(LoadBE16(p));
  const auto flags = static_cast<int16_t>(LoadBE16(p + 2));
  const auto length = static_cast<int32_t>(LoadBE32(p + 4));
  if (length < 8 || static_cast<size_t>(length) != size) return false;
  for (const Command& c : commands())
    if (c.info.type == type && (type != kRecordParameter || c.info.parameter == flags))
      d->command = &c;
  if (d->command == nullptr) return false;
  d->flags = type == kRecordParameter ? 0 : flags;
  const Command& c = *d->command;
  size_t at = 8;
  auto need = [&](size_t n) { return at + n <= size; };
  switch (c.shape) {
    case Shape::kNone:
      break;
    case Shape::kValue:
    case Shape::kChoice:
    case Shape::kShapeFill:
      if (!need(2)) return false;
      d->values[0] = static_cast<int16_t>(LoadBE16(p + at));
      at += 2;
      break;
    case Shape::kLiquidInk:
      if (!need(8)) return false;
      d->floats[0] = std::bit_cast<float>(LoadBE32(p + at));
      d->floats[1] = std::bit_cast<float>(LoadBE32(p + at + 4));
      // A value that is no number cannot be played or written as text.
      if (!std::isfinite(d->floats[0]) || !std::isfinite(d->floats[1])) return false;
      at += 8;
      break;
    case Shape::kFixed:
      if (!need(4)) return false;
      d->fixed = static_cast<int32_t>(LoadBE32(p + at));
      at += 4;
      break;
    case Shape::kSelect:
      if (!read_counted(p, size, &at, &d->name)) return false;
      break;
    case Shape::kNameOptions:
      if (!need(6)) return false;
      for (int i = 0; i < 3; ++i) d->values[i] = static_cast<int16_t>(LoadBE16(p + at + 2 * i));
      at += 6;
      if (!read_counted(p, size, &at, &d->name)) return false;
      break;
    case Shape::kMove: {
      if (!need(8)) return false;
      const auto a = static_cast<int32_t>(LoadBE32(p + at));
      const auto b = static_cast<int32_t>(LoadBE32(p + at + 4));
      at += 8;
      if (a < 0 || b < 0 || a > kMaxLayerPathBytes || b > kMaxLayerPathBytes ||
          !need(size_t(a) + size_t(b)))
        return false;
      d->blocks[0].assign(p + at, p + at + a);
      d->blocks[1].assign(p + at + a, p + at + a + b);
      at += size_t(a) + size_t(b);
      break;
    }
    case Shape::kListAttributes: {
      if (!need(6)) return false;
      d->values[0] = p[at];
      d->values[1] = p[at + 1];
      const auto a = static_cast<int32_t>(LoadBE32(p + at + 2));
      at += 6;
      if (a < 0 || a > kMaxLayerPathBytes || !need(size_t(a))) return false;
      d->blocks[0].assign(p + at, p + at + a);
      at += size_t(a);
      break;
    }
  }
  return at == size;
}

// --- Text ---

class ScriptLineCursor {
 public:
  explicit ScriptLineCursor(const std::string& s) : s_(s) {}
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool at_end() {
    skip();
    return i_ >= s_.size();
  }
  std::string word() {
    skip();
    const size_t start = i_;
    while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t') ++i_;
    return s_.substr(start, i_ - start);
  }
  LayerScriptError keyword(const char* k) {
    if (at_end()) return LayerScriptError::kLineEndedEarly;
    return word() == k ? LayerScriptError::kNone : LayerScriptError::kWrongKeyword;
  }
  LayerScriptError number(double low, double high, double* out) {
    if (at_end()) return LayerScriptError::kLineEndedEarly;
    const std::string w = word();
    last_ = w;
    double v = 0;
    const char* first = w.data();
    if (!w.empty() && w[0] == '+') ++first;
    auto [end, ec] = std::from_chars(first, w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v))
      return LayerScriptError::kNotANumber;
    *out = std::clamp(v, low, high);
    return LayerScriptError::kNone;
  }
  // A number within [low, high] as a float. A value within range is read
  // as a float directly, so the shortest text of a float reads back to it.
  LayerScriptError real32(double low, double high, float* out) {
    double v = 0;
    const LayerScriptError e = number(low, high, &v);
    if (e != LayerScriptError::kNone) return e;
    const char* first = last_.data();
    if (!last_.empty() && last_[0] == '+') ++first;
    float f = 0;
    auto [end, ec] = std::from_chars(first, last_.data() + last_.size(), f);
    const bool direct = ec == std::errc() && end == last_.data() + last_.size() &&
                        double(f) >= low && double(f) <= high;
    *out = direct ? f : static_cast<float>(v);
    return LayerScriptError::kNone;
  }
  // A whole number held to [low, high]; one beyond the 32 bits of the
  // number readers is refused rather than held, as those readers would
  // have wrapped it.
  LayerScriptError integer(double low, double high, int32_t* out) {
    double v = 0;
    const LayerScriptError e = number(-HUGE_VAL, HUGE_VAL, &v);
    if (e != LayerScriptError::kNone) return e;
    if (v < -2147483648.0 || v >= 2147483648.0) return LayerScriptError::kOutOfRange;
    *out = static_cast<int32_t>(std::trunc(std::clamp(v, low, high)));
    return LayerScriptError::kNone;
  }
  // A name between quotes; a quote inside it is written twice. A control
  // character (a tab too) is refused: no printed line may carry one, so a
  // name holding one could not be written back.
  LayerScriptError quoted(std::string* out) {
    if (at_end()) return LayerScriptError::kLineEndedEarly;
    if (s_[i_] != '"') return LayerScriptError::kWrongKeyword;
    std::string name;
    size_t j = i_ + 1;
    for (;; ++j) {
      if (j >= s_.size()) return LayerScriptError::kLineEndedEarly;
      if (static_cast<unsigned char>(s_[j]) < 32) return LayerScriptError::kControlCharacter;
      if (s_[j] == '"') {
        if (j + 1 >= s_.size() || s_[j + 1] != '"') break;
        ++j;
      }
      name.push_back(s_[j]);
    }
    if (name.size() > 255) name.resize(255);
    *out = std::move(name);
    i_ = j + 1;
    return LayerScriptError::kNone;
  }
  // The characters left on the line, blanks skipped.
  std::string rest_without_blanks() {
    std::string r;
    for (; i_ < s_.size(); ++i_)
      if (s_[i_] != ' ' && s_[i_] != '\t') r.push_back(s_[i_]);
    return r;
  }

 private:
  const std::string& s_;
  size_t i_ = 0;
  std::string last_;  // the last number's text
};

#define TRY(expr)                                 \
  do {                                            \
    const LayerScriptError e_ = (expr);           \
    if (e_ != LayerScriptError::kNone) return e_; \
  } while (0)

LayerScriptError read_block(const NextScriptLine& next, int32_t size, std::vector<uint8_t>* out) {
  out->clear();
  while (static_cast<int32_t>(out->size()) < size) {
    std::string line;
    if (!next || !next(&line)) return LayerScriptError::kScriptEnded;
    ScriptLineCursor c(line);
    if (c.word() != "string_data") return LayerScriptError::kWrongKeyword;
    c.skip();
    const std::string chars = c.rest_without_blanks();
    for (char ch : chars) {
      if (static_cast<unsigned char>(ch) < 32) return LayerScriptError::kControlCharacter;
      if (static_cast<int32_t>(out->size()) == size) return LayerScriptError::kTextLeft;
      out->push_back(static_cast<uint8_t>(ch));
    }
  }
  return LayerScriptError::kNone;
}

LayerScriptError read_block_size(ScriptLineCursor* c, const char* keyword, int32_t* size) {
  TRY(c->keyword(keyword));
  double v = 0;
  TRY(c->number(0, 100000000, &v));
  if (v > kMaxLayerPathBytes) return LayerScriptError::kOutOfRange;
  *size = static_cast<int32_t>(v);
  return LayerScriptError::kNone;
}

int32_t script_value_to_fixed(double v) {
  return static_cast<int32_t>(std::lround(v * 65536.0));
}

LayerScriptError parse_payload(ScriptLineCursor* c, const NextScriptLine& next, Decoded* d) {
  const Command& cmd = *d->command;
  switch (cmd.shape) {
    case Shape::kNone:
      break;
    case Shape::kValue: {
      int32_t v = 0;
      TRY(c->integer(cmd.low, cmd.high, &v));
      d->values[0] = static_cast<int16_t>(v);
      break;
    }
    case Shape::kChoice: {
      // A missing word is neither "checked" nor "unchecked".
      if (c->at_end()) return LayerScriptError::kNotAChoice;
      const std::string w = c->word();
      if (w == "checked")
        d->values[0] = 1;
      else if (w == "unchecked")
        d->values[0] = 0;
      else
        return LayerScriptError::kNotAChoice;
      break;
    }
    case Shape::kShapeFill: {
      TRY(c->keyword("is_on"));
      int32_t v = 0;
      TRY(c->integer(0, 1, &v));
      d->values[0] = static_cast<int16_t>(v);
      break;
    }
    case Shape::kLiquidInk: {
      TRY(c->keyword("threshold"));
      TRY(c->real32(kThresholdLow, kThresholdHigh, &d->floats[0]));
      TRY(c->keyword("amount"));
      TRY(c->real32(kAmountLow, kAmountHigh, &d->floats[1]));
      break;
    }
    case Shape::kFixed: {
      double v = 0;
      TRY(c->number(cmd.low, cmd.high, &v));
      d->fixed = script_value_to_fixed(v);
      break;
    }
    case Shape::kSelect:
      TRY(c->quoted(&d->name));
      break;
    case Shape::kNameOptions: {
      TRY(c->quoted(&d->name));
      int32_t v = 0;
      TRY(c->keyword("top"));
      TRY(c->integer(-32767, 32767, &v));
      d->values[0] = static_cast<int16_t>(v);
      TRY(c->keyword("left"));
      TRY(c->integer(-32767, 32767, &v));
      d->values[1] = static_cast<int16_t>(v);
      TRY(c->keyword("algorithm"));
      TRY(c->integer(0, 5, &v));
      d->values[2] = static_cast<int16_t>(v);
      break;
    }
    case Shape::kMove: {
      int32_t size = 0;
      TRY(read_block_size(c, "item_size", &size));
      if (!c->at_end()) return LayerScriptError::kTextLeft;
      TRY(read_block(next, size, &d->blocks[0]));
      std::string line;
      if (!next || !next(&line)) return LayerScriptError::kScriptEnded;
      ScriptLineCursor second(line);
      if (second.word() != "floater_move2") return LayerScriptError::kWrongKeyword;
      TRY(read_block_size(&second, "to_size", &size));
      if (!second.at_end()) return LayerScriptError::kTextLeft;
      TRY(read_block(next, size, &d->blocks[1]));
      return LayerScriptError::kNone;
    }
    case Shape::kListAttributes: {
      int32_t v = 0, size = 0;
      TRY(c->keyword("open"));
      TRY(c->integer(0, 1, &v));
      d->values[0] = static_cast<int16_t>(v);
      TRY(c->keyword("visible"));
      TRY(c->integer(0, 1, &v));
      d->values[1] = static_cast<int16_t>(v);
      TRY(read_block_size(c, "item_size", &size));
      if (!c->at_end()) return LayerScriptError::kTextLeft;
      TRY(read_block(next, size, &d->blocks[0]));
      return LayerScriptError::kNone;
    }
  }
  if (!c->at_end()) return LayerScriptError::kTextLeft;
  return LayerScriptError::kNone;
}

std::string format(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// A liquid-ink value: five decimals when they read back to the same float,
// else the shortest text that does.
std::string float_text(float v) {
  char b[64];
  std::snprintf(b, sizeof b, "%2.5f", double(v));
  float back = 0;
  const char* first = b[0] == ' ' ? b + 1 : b;
  while (*first == ' ') ++first;
  auto [end, ec] = std::from_chars(first, b + std::strlen(b), back);
  if (ec == std::errc() && *end == '\0' && back == v && std::signbit(back) == std::signbit(v))
    return b;
  auto [last, ec2] = std::to_chars(b, b + sizeof b - 1, v);
  *last = '\0';
  return b;
}

bool no_control_characters(const std::string& text) {
  for (char ch : text)
    if (static_cast<unsigned char>(ch) < 32) return false;
  return true;
}

// Whether the record's text reads back to the same bytes: every value is
// one a line can give (a line clamps, so a value beyond its range would come
// back changed), names and byte blocks hold no control characters and the
// blocks no blanks (which a line drops).
bool printable(const Decoded& d) {
  const Command& c = *d.command;
  if (c.info.type != kRecordParameter && d.flags != 0 && !(c.info.second_name && d.flags == 1))
    return false;
  const auto within = [](double v, double low, double high) { return v >= low && v <= high; };
  const auto block_ok = [](const std::vector<uint8_t>& b) {
    return std::all_of(b.begin(), b.end(), [](uint8_t ch) { return ch > ' '; });
  };
  switch (c.shape) {
    case Shape::kNone:
      return true;
    case Shape::kValue:
      return within(d.values[0], c.low, c.high);
    case Shape::kChoice:
      return true;  // any value other than 0 prints "checked"
    case Shape::kShapeFill:
      return within(d.values[0], 0, 1);
    case Shape::kLiquidInk:
      return within(d.floats[0], kThresholdLow, kThresholdHigh) &&
             within(d.floats[1], kAmountLow, kAmountHigh);
    case Shape::kFixed:
      return within(d.fixed, c.low * 65536.0, c.high * 65536.0);
    case Shape::kSelect:
      return no_control_characters(d.name);
    case Shape::kNameOptions:
      return no_control_characters(d.name) && within(d.values[0], -32767, 32767) &&
             within(d.values[1], -32767, 32767) && within(d.values[2], 0, 5);
    case Shape::kMove:
      return block_ok(d.blocks[0]) && block_ok(d.blocks[1]);
    case Shape::kListAttributes:
      return within(d.values[0], 0, 1) && within(d.values[1], 0, 1) && block_ok(d.blocks[0]);
  }
  return false;
}

void print_block(const std::vector<uint8_t>& block, std::vector<std::string>* lines) {
  for (size_t i = 0; i < block.size(); i += 64) {
    const size_t n = std::min<size_t>(64, block.size() - i);
    lines->push_back("  string_data  " +
                     std::string(reinterpret_cast<const char*>(block.data() + i), n));
  }
}

// --- Playback ---

// Appends the record again to the scripts being recorded.
void rerecord(const Decoded& d) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const std::vector<uint8_t> stored = encode(d);
  int16_t header16[2] = {static_cast<int16_t>(LoadBE16(stored.data())),
                         static_cast<int16_t>(LoadBE16(stored.data() + 2))};
  write_script_record_header(header16[0], header16[1], static_cast<int32_t>(stored.size()));
  // The payload's fields in their native form; strings raw.
  const Shape shape = d.command->shape;
  if (shape == Shape::kValue || shape == Shape::kChoice || shape == Shape::kShapeFill)
    write(&d.values[0], 2, 1);
  if (shape == Shape::kFixed) write(&d.fixed, 4, 3);
  if (shape == Shape::kNameOptions)
    for (const int16_t& v : d.values) write(&v, 2, 1);
  if (shape == Shape::kSelect || shape == Shape::kNameOptions) {
    std::vector<uint8_t> counted;
    append_record_counted(&counted, d.name);
    write(counted.data(), static_cast<int32_t>(counted.size()), 0);
  }
}

cruiser* current() {
  return get_current_picture() != nullptr ? get_current_picture()->current_floater : nullptr;
}

bool play(const Decoded& d, const LayerScriptPlayback& state) {
  const int16_t type = d.command->info.type;
  const int16_t value = d.values[0];
  switch (type == kRecordParameter ? d.command->info.parameter : type) {
    case kRecordMaskMode:
      if (d.flags != 0 && !set_mask_view_mode(current(), value)) return false;
      rerecord(d);
      return true;
    case kRecordGroupItems:
      if (d.flags != 0) {
        if (!group_selected_floaters(false)) return false;
      } else {
        ungroup_selected_floaters();
      }
      rerecord(d);
      return true;
    case kRecordDropAndSelect: {
      set_drop_with_mask(true);
      canvas* document = get_current_picture();
      const Status dropped = document != nullptr
                                 ? drop_selected_layers(document, document->undo_disabled == 0)
                                 : Status::success();
      set_drop_with_mask(false);
      // A drop that fails stops the script with its reason (it used to be
      // shown and the script went on past it).
      if (!dropped.ok() && !dropped.cancelled()) {
        report_failure(dropped);
        return false;
      }
      rerecord(d);
      return true;
    }
    case kRecordDropAll:
      drop_all_layers();
      rerecord(d);
      return true;
    case kRecordFloaterTopBottom:
      if (!(d.flags != 0 ? floater_to_front_op(current()) : floater_to_back_op(current())))
        return false;
      rerecord(d);
      return true;
    case kRecordFloaterUpDown:
      if (!(d.flags != 0 ? floater_forward_op(current()) : floater_backward_op(current())))
        return false;
      rerecord(d);
      return true;
    case kRecordRestoreFrisket:
      if (!restore_layer_frisket(current())) return false;
      rerecord(d);
      return true;
    case kRecordTrim:
      return trim_current_layer() != nullptr;
    case kRecordCollapse:
      return collapse_layers(0, 0, true, 0xFFFF, true);
    case kRecordDropWithMask:
      set_drop_with_mask(value != 0);
      set_data_source_value(kSourceFloaterDropWithMask, value, true);
      return true;
    case kRecordShowLayerIndicators:
      set_show_layer_indicators(value != 0);
      return true;
    case kRecordShapeFill:
      set_shape_fill(value != 0);
      return true;
    case kRecordLiquidInkOptions:
      set_liquid_ink_options(d.floats[0], d.floats[1]);
      return true;
    case kRecordOpacity:
      set_opacity_control(d.fixed);
      apply_opacity_to_selected();
      return true;
    case kRecordCompositeMethod: {
      const int16_t method = state.version < 5 ? static_cast<int16_t>(value - 1) : value;
      // A refused method leaves the layer as it is; applying the old
      // method again would record a change that was never asked for.
      if (method < 0 || method > 25) return false;
      set_layer_composite_method(method);
      apply_composite_method();
      return true;
    }
    case kRecordDepthMethod:
      if (value < 0 || value > 3) return false;
      set_layer_depth_composite_method(value);
      apply_depth_composite_method();
      return true;
    case kRecordFeather:
      if (current() == nullptr || !set_floater_feather(current(), d.fixed, true)) return false;
      rerecord(d);
      return true;
    case kRecordSelectFloater: {
      TVXStringUTF8 name;
      name.AssignUTF8(d.name.c_str());
      if (!select_layer_by_name(name)) return false;
      rerecord(d);
      return true;
    }
    case kRecordNameAndOptions: {
      if (current() == nullptr) return false;
      TVXStringUTF8 name;
      name.AssignUTF8(d.name.c_str());
      if (!set_layer_name_and_options(current(), name, d.values[0], d.values[1], d.values[2]))
        return false;
      rerecord(d);
      return true;
    }
    case kRecordOpenCloseGroup:
      if (current() != nullptr) {
        current()->expanded = d.flags != 0 ? 1 : 0;
        rerecord(d);
      }
      rebuild_channel_list();
      update_layer_commands(true);
      return true;
    case kRecordStrokeWidth:
      set_stroke_width_control(d.fixed);
      apply_stroke_width_to_selected();
      return true;
    case kRecordFloaterMove: {
      if (get_current_picture() == nullptr) return false;
      bool head[2] = {false, false};
      int16_t alert[2] = {0, 0};
      cruiser* item = resolve_layer_path(get_current_picture(), d.blocks[0].data(),
                                         d.blocks[0].size(), &head[0], &alert[0]);
      cruiser* to = resolve_layer_path(get_current_picture(), d.blocks[1].data(),
                                       d.blocks[1].size(), &head[1], &alert[1]);
      // One alert for the first path that fails.
      for (int16_t n : alert)
        if (n != 0) {
          show_document_alert(n);
          break;
        }
      if (item == nullptr || to == nullptr || head[0]) return false;
      if (!move_floater_after(item, head[1] ? get_current_picture() : to)) return false;
      record_floater_move(nullptr, d.blocks[0], d.blocks[1]);
      return true;
    }
    case kRecordFloaterListAttributes: {
      bool head = false;
      int16_t alert = 0;
      cruiser* f = resolve_layer_path(get_current_picture(), d.blocks[0].data(), d.blocks[0].size(),
                                      &head, &alert);
      if (alert != 0) show_document_alert(alert);
      if (f == nullptr || head) return false;
      // A refused visibility is not recorded as done.
      if (!set_list_attributes(f, d.values[0] != 0, d.values[1] != 0)) return false;
      record_list_attributes(nullptr, d.blocks[0], d.values[0] != 0, d.values[1] != 0);
      return true;
    }
    case kRecordAutoSelectLayer:
      set_auto_select_layer(value != 0);
      return true;
    case kRecordPreserveTransparency:
      set_pick_up_underlying_color(false);
      set_preserve_transparency(value != 0);
      return true;
    case kRecordPickUpUnderlyingColor:
      set_pick_up_underlying_color(value != 0);
      return true;
    default:
      return false;
  }
}

// --- Listing ---

// Offsets of the payload fields (after the 8-byte header).
constexpr int32_t kPayload = 8;

ScriptFieldDescription field(int16_t kind, int16_t label, int32_t position, int32_t size) {
  ScriptFieldDescription f;
  f.kind = kind;
  f.label = label;
  f.position = position;
  f.size = size;
  return f;
}
ScriptFieldDescription boolean_field(int16_t label, int32_t position) {
  return field(kFieldBoolean16, label, position, 2);
}
ScriptFieldDescription integer_field(int16_t label, int32_t position, int32_t low, int32_t high) {
  ScriptFieldDescription f = field(kFieldInteger16, label, position, 2);
  f.minimum = low;
  f.maximum = high;
  return f;
}
ScriptFieldDescription fixed_field(int16_t label, int32_t position, double high, double step) {
  ScriptFieldDescription f = field(kFieldFixedStep, label, position, 4);
  f.maximum = script_value_to_fixed(high);
  f.step = script_value_to_fixed(step);
  return f;
}
ScriptFieldDescription menu_field(int16_t menu, int16_t items, int32_t position) {
  ScriptFieldDescription f = field(kFieldMenuItem, 0, position, 2);
  f.menu_id = menu;
  f.item_count = items;
  return f;
}

// The composite methods' menu and the depth methods' menu.
constexpr int16_t kMenuCompositeMethods = 132;
constexpr int16_t kCompositeMethodItems = 26;
constexpr int16_t kMenuDepthMethods = 212;
constexpr int16_t kDepthMethodItems = 4;

// The described fields of a decoded record, in stream order.
std::vector<ScriptFieldDescription> describe(const Decoded& d, int32_t base) {
  const int32_t at = base + kPayload;
  const int16_t type = d.command->info.type;
  switch (type == kRecordParameter ? d.command->info.parameter : type) {
    case kRecordMaskMode:
      return {integer_field(114, at, 1, 3)};
    case kRecordDropWithMask:
      return {boolean_field(117, at)};
    case kRecordShowLayerIndicators:
      return {boolean_field(118, at)};
    case kRecordShapeFill:
      return {boolean_field(106, at)};
    case kRecordOpacity:
      return {fixed_field(119, at, 1.0, 1.0 / 256)};
    case kRecordCompositeMethod:
      return {menu_field(kMenuCompositeMethods, kCompositeMethodItems, at)};
    case kRecordDepthMethod:
      return {menu_field(kMenuDepthMethods, kDepthMethodItems, at)};
    case kRecordFeather:
    case kRecordStrokeWidth:
      return {fixed_field(120, at, 50.0, 0.1)};
    case kRecordSelectFloater: {
      const auto size = static_cast<int32_t>((d.name.size() + 2) & ~size_t{1});
      return {field(kFieldString, 121, at, size)};
    }
    case kRecordNameAndOptions: {
      const auto size = static_cast<int32_t>((d.name.size() + 2) & ~size_t{1});
      return {integer_field(122, at, -32767, 32767), integer_field(123, at + 2, -32767, 32767),
              menu_field(kMenuCompositeMethods, kCompositeMethodItems, at + 4),
              field(kFieldString, 124, at + 6, size)};
    }
    case kRecordAutoSelectLayer:
      return {boolean_field(438, at)};
    case kRecordPreserveTransparency:
      return {boolean_field(439, at)};
    case kRecordPickUpUnderlyingColor:
      return {boolean_field(483, at)};
    default:
      return {};
  }
}

}  // namespace

// Byte by byte: the optimiser's range analysis loses the vector's size
// across a ranged insert inlined after a fixed header and warns.
void append_record_int16(std::vector<uint8_t>* out, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}
void append_record_int32(std::vector<uint8_t>* out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}
void append_record_counted(std::vector<uint8_t>* out, const std::string& text) {
  out->push_back(static_cast<uint8_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
  if ((text.size() + 1) % 2 != 0) out->push_back(0);
}

bool list_layer_script_record(const uint8_t* bytes, size_t size, int32_t base_position) {
  Decoded d;
  if (!decode(bytes, size, &d)) return false;
  const auto report = &describe_document_field;
  for (const ScriptFieldDescription& f : describe(d, base_position)) report(f);
  return true;
}

const std::vector<LayerScriptCommand>& layer_script_commands() {
  static const std::vector<LayerScriptCommand> list = [] {
    std::vector<LayerScriptCommand> v;
    for (const Command& c : commands()) v.push_back(c.info);
    return v;
  }();
  return list;
}

LayerScriptError parse_layer_script_line(const std::string& line, const NextScriptLine& next,
                                         std::vector<uint8_t>* record) {
  ScriptLineCursor c(line);
  const std::string name = c.word();
  Decoded d;
  for (const Command& cmd : commands()) {
    if (name == cmd.info.name) {
      d.command = &cmd;
      d.flags = cmd.info.second_name != nullptr ? 1 : 0;
    } else if (cmd.info.second_name != nullptr && name == cmd.info.second_name) {
      d.command = &cmd;
      d.flags = 0;
    }
  }
  if (d.command == nullptr) return LayerScriptError::kUnknownCommand;
  TRY(parse_payload(&c, next, &d));
  *record = encode(d);
  return LayerScriptError::kNone;
}

bool print_layer_script_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  Decoded d;
  if (!decode(bytes, size, &d) || !printable(d)) return false;
  const LayerScriptCommand& info = d.command->info;
  const std::string name =
      info.second_name != nullptr && d.flags == 0 ? info.second_name : info.name;
  char b[512];
  switch (d.command->shape) {
    case Shape::kNone:
      lines->push_back(name);
      break;
    case Shape::kValue:
      lines->push_back(name + " " + std::to_string(d.values[0]));
      break;
    case Shape::kChoice:
      lines->push_back(name + (d.values[0] != 0 ? " checked" : " unchecked"));
      break;
    case Shape::kShapeFill:
      lines->push_back("shape_fill is_on " + std::to_string(d.values[0]));
      break;
    case Shape::kLiquidInk:
      lines->push_back("liquid_ink_options threshold " + float_text(d.floats[0]) + " amount " +
                       float_text(d.floats[1]));
      break;
    case Shape::kFixed:
      lines->push_back(name + " " + format("%10.5f", d.fixed / 65536.0));
      break;
    case Shape::kSelect:
      lines->push_back("floating_select " + quote_script_string(d.name));
      break;
    case Shape::kNameOptions:
      lines->push_back("floating_name_and_options " + quote_script_string(d.name) + " top " +
                       std::to_string(d.values[0]) + " left " + std::to_string(d.values[1]) +
                       " algorithm " + std::to_string(d.values[2]));
      break;
    case Shape::kMove:
      lines->push_back("floater_move item_size " + std::to_string(d.blocks[0].size()));
      print_block(d.blocks[0], lines);
      lines->push_back("  floater_move2 to_size " + std::to_string(d.blocks[1].size()));
      print_block(d.blocks[1], lines);
      break;
    case Shape::kListAttributes:
      std::snprintf(b, sizeof b, "floater_list_attributes open %d visible %d item_size %zu",
                    d.values[0], d.values[1], d.blocks[0].size());
      lines->push_back(b);
      print_block(d.blocks[0], lines);
      break;
  }
  return true;
}

bool play_layer_script_record(const uint8_t* bytes, size_t size, const LayerScriptPlayback& state) {
  Decoded d;
  if (!decode(bytes, size, &d)) return false;
  return play(d, state);
}
