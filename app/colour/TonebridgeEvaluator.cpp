#include "app/colour/TonebridgeEvaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "app/printing/SeparationTables.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "rip/FixedMath.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace tonebridge_evaluator_detail {

constexpr int16_t kToneAlertNoMemory = 11;
constexpr int16_t kProgressTable = 1;
constexpr int16_t kProgressEntry = 298;
constexpr double kTwoPi = 6.283185307179586;

int16_t saturate(int64_t v) {
  return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

// Truncates a real result; not-a-number gives 0.
int16_t saturate_real(double v) {
  if (std::isnan(v)) return 0;
  return int16_t(std::clamp(v, -32768.0, 32767.0));
}

bool result_flag(int16_t opcode) {
  return opcode >= 3 && opcode <= 29 && opcode != 10 && (opcode < 21 || opcode > 24);
}
bool store_flag(int16_t opcode) {
  return opcode == 1 || result_flag(opcode);
}
bool image_kind(uint8_t kind) {
  return kind >= 1 && kind <= 14;
}
bool storable_kind(uint8_t kind) {
  return kind >= 1 && kind <= 10;
}

// table[b] = round(b * 65536 / 255) / 16, truncated.
struct ByteTable {
  int16_t v[256];
  ByteTable() {
    for (int b = 0; b < 256; ++b) v[b] = int16_t(std::lround(b * 65536.0 / 255.0) / 16);
  }
};
const ByteTable& byte_table() {
  static const ByteTable t;
  return t;
}

// A pseudo-random 0..4095 for the per-pixel and per-row sources.
int16_t random_4095() {
  return int16_t((uint32_t(random_next_b()) >> 7) & 4095u);
}

struct Context {
  int32_t width = 0;
  int16_t y = 0;
  std::vector<uint32_t> source_row, second_row;
  std::vector<int16_t> x_table, column_noise;
  std::vector<uint8_t> bytes;  // plates and grain
  std::vector<int16_t> slots;  // slots x width
  std::vector<uint8_t> assigned;
  std::vector<int16_t> grain, direction, distance;
  uint32_t current = 0, background = 0;
  bool error = false;

  int16_t* slot(uint8_t s) { return slots.data() + size_t(s) * size_t(width); }
  uint32_t* row_of(int16_t flags) {
    if ((flags & kToneSourceFlag) != 0) return source_row.data();
    if ((flags & kToneSecondFlag) != 0) return second_row.data();
    return nullptr;
  }
};

// The ten values of a paint colour, in kind order: red, green, blue, top
// byte, the inverted red, green and blue, hue, saturation, lightness.
// Byte x 16.
int16_t colour_value(uint32_t rgb, int which) {
  const uint32_t hls = rgb_to_hls(rgb);
  const int bytes[10] = {
      int(rgb >> 16 & 255),       int(rgb >> 8 & 255),       int(rgb & 255),       int(rgb >> 24),
      255 - int(rgb >> 16 & 255), 255 - int(rgb >> 8 & 255), 255 - int(rgb & 255), int(hls >> 24),
      int(hls >> 16 & 255),       int(hls >> 8 & 255)};
  return int16_t(bytes[std::clamp(which, 0, 9)] * 16);
}

// The operand's row vector: its slot, filled for every kind but 16.
const int16_t* fetch(Context& c, const TonebridgeOperand& op) {
  int16_t* out = c.slot(op.slot);
  const int32_t n = c.width;
  const int16_t* table = byte_table().v;
  if (op.kind == kToneKindSlot) {
    if (c.assigned[op.slot] == 0) {
      c.error = true;
      return nullptr;
    }
    return out;
  }
  if (image_kind(op.kind)) {
    const uint32_t* row = c.row_of(op.flags);
    if (row == nullptr) {
      std::fill_n(out, n, int16_t(0));
      return out;
    }
    if (op.kind <= kToneKindTop) {
      const int shift = op.kind == kToneKindRed     ? 16
                        : op.kind == kToneKindGreen ? 8
                        : op.kind == kToneKindBlue  ? 0
                                                    : 24;
      for (int32_t j = 0; j < n; ++j) out[j] = table[(row[j] >> shift) & 255];
    } else if (op.kind <= kToneKindCyan) {
      const int shift = op.kind == kToneKindYellow ? 0 : op.kind == kToneKindMagenta ? 8 : 16;
      for (int32_t j = 0; j < n; ++j) out[j] = table[255 - ((row[j] >> shift) & 255)];
    } else if (op.kind <= kToneKindLightness) {
      const int shift = op.kind == kToneKindHue ? 24 : op.kind == kToneKindSaturation ? 16 : 8;
      for (int32_t j = 0; j < n; ++j) out[j] = table[(rgb_to_hls(row[j]) >> shift) & 255];
    } else {
      rgb_to_plate_row(row, c.bytes.data(), n, op.kind - kToneKindFirstPlate);
      for (int32_t j = 0; j < n; ++j) out[j] = table[c.bytes[size_t(j)]];
    }
    return out;
  }
  switch (op.kind) {
    case kToneKindConstant:
      std::fill_n(out, n, op.value);
      break;
    case kToneKindX:
      std::copy_n(c.x_table.data(), n, out);
      break;
    case kToneKindY:
      std::fill_n(out, n, c.y);
      break;
    case kToneKindRandom:
      for (int32_t j = 0; j < n; ++j) out[j] = random_4095();
      break;
    case kToneKindNoise:
      std::copy_n(c.column_noise.data(), n, out);
      break;
    case kToneKindRowRandom:
      std::fill_n(out, n, random_4095());
      break;
    case kToneKindGrain:
      std::copy_n(c.grain.data(), n, out);
      break;
    case kToneKindDistance:
      std::copy_n(c.distance.data(), n, out);
      break;
    case kToneKindDirection:
      std::copy_n(c.direction.data(), n, out);
      break;
    default:
      if (op.kind >= 22 && op.kind <= 31)
        std::fill_n(out, n, colour_value(c.current, op.kind - 22));
      else if (op.kind >= 32 && op.kind <= 41)
        std::fill_n(out, n, colour_value(c.background, op.kind - 32));
      else
        std::fill_n(out, n, int16_t(0));
      break;
  }
  return out;
}

void store(Context& c, const int16_t* v, const TonebridgeOperand& dest) {
  if (!storable_kind(dest.kind)) return;
  uint32_t* row = c.row_of(dest.flags);
  if (row == nullptr) return;
  const int32_t n = c.width;
  if (dest.kind <= kToneKindTop) {
    const int shift = dest.kind == kToneKindRed     ? 16
                      : dest.kind == kToneKindGreen ? 8
                      : dest.kind == kToneKindBlue  ? 0
                                                    : 24;
    const uint32_t keep = ~(uint32_t(255) << shift);
    for (int32_t j = 0; j < n; ++j)
      row[j] = (row[j] & keep) | uint32_t(tonebridge_store_byte(v[j])) << shift;
  } else if (dest.kind <= kToneKindCyan) {
    const int shift = dest.kind == kToneKindYellow ? 0 : dest.kind == kToneKindMagenta ? 8 : 16;
    const uint32_t keep = ~(uint32_t(255) << shift);
    for (int32_t j = 0; j < n; ++j)
      row[j] = (row[j] & keep) | uint32_t(255 - tonebridge_store_byte(v[j])) << shift;
  } else {
    const int shift = dest.kind == kToneKindHue ? 24 : dest.kind == kToneKindSaturation ? 16 : 8;
    const uint32_t keep = ~(uint32_t(255) << shift);
    for (int32_t j = 0; j < n; ++j) {
      const uint8_t b =
          dest.kind == kToneKindHue ? tonebridge_store_hue(v[j]) : tonebridge_store_byte(v[j]);
      const uint32_t hls = (rgb_to_hls(row[j]) & keep) | uint32_t(b) << shift;
      // The conversion carries the top byte through bits 0-7.
      row[j] = hls_to_rgb(hls);
    }
  }
}

bool execute(Context& c, const TonebridgeInstruction& in) {
  const int32_t n = c.width;
  const int count = std::clamp<int>(in.argument_count, 0, 3);
  const int16_t* v[3] = {nullptr, nullptr, nullptr};
  for (int k = 0; k < count; ++k) {
    v[k] = fetch(c, in.operands[k]);
    if (v[k] == nullptr) return false;
  }
  const int16_t op = in.opcode;
  if (op == 1) {
    if (v[0] == nullptr) return true;
    if (in.destination.kind == kToneKindSlot) {
      int16_t* d = c.slot(in.destination.slot);
      if (d != v[0]) std::copy_n(v[0], n, d);
      c.assigned[in.destination.slot] = 1;
    } else {
      store(c, v[0], in.destination);
    }
    return true;
  }
  if (op == 2) {
    if (v[0] == nullptr || v[1] == nullptr) return true;
    // Both vectors were fetched before either store.
    store(c, v[0], in.operands[1]);
    store(c, v[1], in.operands[0]);
    return true;
  }
  if (!result_flag(op)) return true;
  int16_t* d = c.slot(in.destination.slot);
  const int16_t zero = 0;
  const int16_t* a = v[0] != nullptr ? v[0] : &zero;
  const int16_t* b = v[1] != nullptr ? v[1] : &zero;
  const int16_t* t = v[2] != nullptr ? v[2] : &zero;
  const bool wa = v[0] != nullptr, wb = v[1] != nullptr, wt = v[2] != nullptr;
  if (op == 27) {
    if (v[0] != nullptr && v[1] != nullptr) {
      // The destination is a temporary of its own, never an operand.
      tonebridge_interval_average({v[0], size_t(n)}, {v[1], size_t(n)}, {d, size_t(n)});
    } else {
      std::fill_n(d, n, int16_t(0));
    }
  } else {
    for (int32_t j = 0; j < n; ++j)
      d[j] = tonebridge_scalar_op(op, a[wa ? j : 0], b[wb ? j : 0], t[wt ? j : 0]);
  }
  if (in.destination.kind == kToneKindSlot) c.assigned[in.destination.slot] = 1;
  if (store_flag(op)) store(c, d, in.destination);
  return true;
}

}  // namespace tonebridge_evaluator_detail

using namespace tonebridge_evaluator_detail;

uint8_t tonebridge_store_byte(int16_t v) {
  return uint8_t(std::clamp((int32_t(v) * 255 + 2048) >> 12, 0, 255));
}

uint8_t tonebridge_store_hue(int16_t v) {
  return uint8_t(((int32_t(v) * 255 + 2048) >> 12) & 255);
}

int16_t tonebridge_scalar_op(int16_t opcode, int16_t a16, int16_t b16, int16_t t16) {
  const int64_t a = a16, b = b16, t = t16;
  const double x = a / 4096.0, y = b / 4096.0;
  switch (opcode) {
    case kToneOpAdd:
      return saturate(a + b);
    case kToneOpSubtract:
      return saturate(a - b);
    case kToneOpMultiply:
      return saturate((a * b + 2048) >> 12);
    case kToneOpDivide:
      if (b == 0) return a < 0 ? int16_t(-32768) : int16_t(32767);
      return saturate(a * 4096 / b);
    case kToneOpMix:
      return saturate(b + ((t * (a - b) + 2048) >> 12));
    case kToneOpMinimum:
      return int16_t(std::min(a, b));
    case kToneOpMaximum:
      return int16_t(std::max(a, b));
    case kToneOpSquareRoot:
      return a < 0 ? int16_t(0) : saturate_real(std::floor(std::sqrt(x) * 4096.0));
    case kToneOpPower:
      return saturate_real(std::pow(x, y) * 4096.0);
    case kToneOpLogarithm:
      return a == 0 ? int16_t(-32768) : saturate_real(std::log(x) * 4096.0);
    case kToneOpExponential:
      return saturate_real(std::min(std::exp(x) * 4096.0, 32767.0));
    case kToneOpSine:
      return saturate_real(std::sin(x) * 4096.0);
    case kToneOpCosine:
      return saturate_real(std::cos(x) * 4096.0);
    case kToneOpArcTangent:
      return saturate_real(std::atan2(x, y) * 4096.0);
    case kToneOpSineWave:
      return saturate_real(std::sin(a * 0.0015339807878856412) * 2048.0 + 2048.0);
    case kToneOpCosineWave:
      return saturate_real(std::cos(a * 0.0015339807878856412) * 2048.0 + 2048.0);
    case kToneOpAngle: {
      double angle = std::atan2(x, y);
      if (angle < 0) angle += kTwoPi;
      return int16_t(std::clamp(angle * 651.8986469044033, 0.0, 4095.0));
    }
    case kToneOpStep:
      return a < b ? int16_t(0) : int16_t(4096);
    case kToneOpClamp:
      return int16_t(std::clamp<int64_t>(a, 0, 4096));
    case kToneOpAbsolute:
      return a == -32768 ? int16_t(-32768) : int16_t(a < 0 ? -a : a);
    case kToneOpFraction:
      return int16_t(a & 4095);
    default:
      return 0;
  }
}

void tonebridge_interval_average(std::span<const int16_t> a, std::span<const int16_t> b,
                                 std::span<int16_t> out) {
  const int64_t n = int64_t(std::min({a.size(), b.size(), out.size()}));
  for (int64_t i = 0; i < n; ++i) {
    const int32_t b0 = b[size_t(i)];
    // The last element has no following position: its interval is as wide
    // as the one before it.
    int32_t b1 = b0;
    if (i + 1 < n)
      b1 = b[size_t(i + 1)];
    else if (n > 1)
      b1 = b0 + (b0 - b[size_t(i - 1)]);
    int32_t lo = std::min(b0, b1), hi = std::max(b0, b1);
    if (lo < 0) {
      lo = 0;
      hi = std::max(hi, 0);
    }
    if (hi >= 4096) {
      hi = 4095;
      if (lo >= 4096) lo = 4095;
    }
    const int64_t L = int64_t(lo) * n, H = int64_t(hi) * n;
    const int64_t li = L / 4096, hi_index = H / 4096;
    const int64_t denominator = (H - L) >> 1;
    if (li == hi_index || denominator == 0) {
      out[size_t(i)] = a[size_t(li)];
      continue;
    }
    int64_t sum = 0;
    const int64_t lf = L % 4096, hf = H % 4096;
    sum += lf > 0 ? (int64_t(a[size_t(li)]) * (4096 - lf)) >> 12 : a[size_t(li)];
    for (int64_t k = li + 1; k < hi_index; ++k) sum += a[size_t(k)];
    if (hf > 0) sum += (int64_t(a[size_t(hi_index)]) * hf) >> 12;
    out[size_t(i)] = saturate(sum * 2048 / denominator);
  }
}

TonebridgeAnalysis tonebridge_analyse(std::span<const TonebridgeInstruction> program) {
  TonebridgeAnalysis a;
  int highest = -1;
  auto note = [&](const TonebridgeOperand& op) {
    if ((op.flags & kToneSourceFlag) != 0) a.reads_source = true;
    if ((op.flags & kToneSecondFlag) != 0) a.reads_second = true;
    if (op.kind == kToneKindGrain) a.grain = true;
    if (op.kind == kToneKindDistance) a.distance = true;
    if (op.kind == kToneKindDirection) a.direction = true;
    if (op.kind >= kToneKindFirstPlate && op.kind <= kToneKindLastPlate) a.plates = true;
    highest = std::max(highest, int(op.slot));
  };
  for (const TonebridgeInstruction& in : program) {
    const int count = std::clamp<int>(in.argument_count, 0, 3);
    for (int k = 0; k < count; ++k) note(in.operands[k]);
    note(in.destination);
    if (store_flag(in.opcode) && storable_kind(in.destination.kind)) {
      if ((in.destination.flags & kToneSourceFlag) != 0) a.writes_source = true;
      if ((in.destination.flags & kToneSecondFlag) != 0) a.writes_second = true;
    }
    if (in.opcode == 2)
      for (int k = 0; k < 2; ++k) {
        if (!storable_kind(in.operands[k].kind)) continue;
        if ((in.operands[k].flags & kToneSourceFlag) != 0) a.writes_source = true;
        if ((in.operands[k].flags & kToneSecondFlag) != 0) a.writes_second = true;
      }
  }
  a.slots = highest + 1;
  return a;
}

TonebridgeOutcome tonebridge_run(const TonebridgeRect& source, const TonebridgeRect* second,
                                 std::span<const TonebridgeInstruction> program,
                                 const TonebridgeRowSink& sink) {
  if (source.picture == nullptr || program.empty()) return TonebridgeOutcome::kError;
  const TonebridgeAnalysis an = tonebridge_analyse(program);
  // The preview shows every row, changed or not.
  const bool source_used = an.reads_source || an.writes_source || bool(sink);
  const bool second_used = an.reads_second || an.writes_second;
  if (second_used && (second == nullptr || second->picture == nullptr)) {
    tonebridge_show_error(kToneErrorSecondPicture);
    return TonebridgeOutcome::kError;
  }
  // Tables loaded for this run go with it on every way out; tables
  // somebody else holds stay.
  struct PlateTables {
    bool loaded_here = false;
    ~PlateTables() { release_separation_tables(loaded_here); }
  } plate_tables;
  if (an.plates &&
      !ensure_separation_tables(standard_separation_set_name(), &plate_tables.loaded_here)) {
    plate_tables.loaded_here = false;
    return TonebridgeOutcome::kNoTables;
  }
  const int32_t width = std::max<int32_t>(0, source.right - source.left);
  const int32_t top = source.top, bottom = source.bottom;
  Context c;
  try {
    c.width = width;
    const size_t w = size_t(width);
    if (source_used) c.source_row.assign(w, 0);
    if (second_used) c.second_row.assign(w, 0);
    c.x_table.assign(w, 0);
    c.column_noise.assign(w, 0);
    c.bytes.assign(w, 0);
    c.slots.assign(size_t(std::max(an.slots, 1)) * w, 0);
    c.assigned.assign(kToneMaxSlots, 0);
    if (an.grain) c.grain.assign(w, 0);
    if (an.direction) c.direction.assign(w, 0);
    if (an.distance) c.distance.assign(w, 0);
  } catch (const std::bad_alloc&) {
    report_failure(Status::alert(kToneAlertNoMemory));
    return TonebridgeOutcome::kNoMemory;
  }
  for (int32_t j = 0; j < width; ++j) {
    c.x_table[size_t(j)] = int16_t(std::lround(j * 65536.0 / width) / 16);
    c.column_noise[size_t(j)] = int16_t(random16() & 4095);
  }
  const engine_host_variables& host = engine_host_store();
  c.current = host.current_colour;
  c.background = host.background_colour;
  const int32_t cx = (source.left + source.right) / 2;
  const int32_t cy = (source.top + source.bottom) / 2;
  const int64_t radius = int64_t(std::max(width, bottom - top)) << 15;  // 16.16
  const int32_t second_width =
      second != nullptr ? std::clamp<int32_t>(second->right - second->left, 0, width) : 0;

  begin_progress(localized_string_or(kProgressTable, kProgressEntry, "Tonebridge..."));
  TonebridgeOutcome outcome = TonebridgeOutcome::kDone;
  for (int32_t r = top; r < bottom; ++r) {
    c.y = int16_t(std::lround(double(r - top) * 65536.0 / double(bottom - top)) / 16);
    if (source_used) ReadPictureRow(source.picture, r, source.left, width, c.source_row.data());
    const int32_t second_y = second != nullptr ? second->top + (r - top) : 0;
    const bool second_row_ok = second_used && second_y < second->bottom && second_width > 0;
    if (second_used) {
      std::fill(c.second_row.begin(), c.second_row.end(), 0u);
      if (second_row_ok)
        ReadPictureRow(second->picture, second_y, second->left, second_width, c.second_row.data());
    }
    if (an.grain) {
      std::fill(c.bytes.begin(), c.bytes.end(), uint8_t(0));
      if (auto grain_row = engine_state().callbacks.get_grain_row)
        grain_row(int16_t(r), int16_t(source.left), int16_t(width), c.bytes.data());
      for (int32_t j = 0; j < width; ++j) c.grain[size_t(j)] = byte_table().v[c.bytes[size_t(j)]];
    }
    if (an.direction)
      for (int32_t j = 0; j < width; ++j) {
        const double angle = std::atan2(double(r - cy), double(source.left + j - cx));
        int32_t turn = int32_t(std::floor(angle / kTwoPi * 65536.0)) & 0xFFFF;
        c.direction[size_t(j)] = int16_t((turn >> 4) & 4095);
      }
    if (an.distance)
      for (int32_t j = 0; j < width; ++j) {
        const int64_t d = fixed_distance(int16_t(source.left + j - cx), int16_t(r - cy));  // 16.16
        c.distance[size_t(j)] = saturate(radius > 0 ? d * 4096 / radius : 0);
      }
    for (const TonebridgeInstruction& in : program)
      if (!execute(c, in)) {
        tonebridge_show_error(kToneErrorUnassigned);
        end_progress();
        return TonebridgeOutcome::kError;
      }
    if (sink) {
      sink(r - top, source_used ? c.source_row.data() : nullptr,
           an.writes_second ? c.second_row.data() : nullptr);
    } else {
      if (an.writes_source)
        WritePictureRow(source.picture, r, source.left, width, c.source_row.data());
      if (an.writes_second && second_row_ok)
        WritePictureRow(second->picture, second_y, second->left, second_width, c.second_row.data());
    }
    if (update_progress(float(r - top) / float(bottom - top), true)) {
      outcome = TonebridgeOutcome::kCancelled;
      break;
    }
  }
  end_progress();
  return outcome;
}

bool tonebridge_apply(const TonebridgeRect& source, const TonebridgeRect* second,
                      std::span<const TonebridgeInstruction> program) {
  return tonebridge_run(source, second, program) == TonebridgeOutcome::kDone;
}
