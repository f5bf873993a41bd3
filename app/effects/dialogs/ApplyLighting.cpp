#include "app/effects/dialogs/ApplyLighting.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/LightingDialog.h"
#include "app/effects/dialogs/LightingLibrary.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"

namespace bw::effectsdialogs {
namespace apply_lighting_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace fx = bw::effectsclassic;

LightingState g_state;

constexpr size_t kHeadBytes = 26;
constexpr size_t kLightBytes = 36;
// Just above pi, as the line reader has always held the spread.
constexpr double kWidestSpread = 3.142592653589793;

// What one light contributes to a rectangle, single precision throughout.
struct LightTerms {
  float sx = 0, sy = 0, sz = 0;
  float vx = 0, vy = 0, vz = 0;
  float sz2 = 0;
  float cut = 0;  // cos(spread)
  float k = 0;
  float cr = 0, cg = 0, cb = 0;
};

LightTerms terms_of(const LightSource& l, int32_t left, int32_t top, int32_t width,
                    int32_t height) {
  LightTerms t;
  const float px = float(left) + l.x * float(width);
  const float py = float(top) + l.y * float(height);
  const float d = l.dist * float(width);
  t.vx = l.vx;
  t.vy = l.vy;
  t.vz = l.vz;
  t.sx = px + l.vx * d;
  t.sy = py + l.vy * d;
  t.sz = l.vz * d;
  t.sz2 = t.sz * t.sz;
  t.cut = float(std::cos(double(l.spread)));
  t.k = (d * d) / ((d * l.vz) / d) / (1.0f - t.cut);
  constexpr float kByte = 0.003921569f;
  t.cr = float((l.color >> 16) & 0xFF) * l.brightness * kByte;
  t.cg = float((l.color >> 8) & 0xFF) * l.brightness * kByte;
  t.cb = float(l.color & 0xFF) * l.brightness * kByte;
  return t;
}

uint32_t channel_out(float v) {
  // No number (and anything below 0) is 0: never converted as it stands.
  if (!(v > 0.0f)) return 0;
  if (v > 255.0f) return 255;
  return uint32_t(v + 0.5f);
}

struct Run {
  const LightingState* state = nullptr;
  int32_t left = 0, top = 0, width = 0, height = 0;
};

void apply_row(void* data, uint32_t* row, int32_t count, fx::ChannelMode, int16_t y, int16_t x) {
  const Run& r = *static_cast<const Run*>(data);
  light_pixel_row(*r.state, r.left, r.top, r.width, r.height, y, x, row, count);
}

// --- The record and its lines ----------------------------------------------------

float load_float(const uint8_t* p) {
  return std::bit_cast<float>(bp::LoadBE32(p));
}
void store_float(uint8_t* p, float v) {
  bp::StoreBE32(p, std::bit_cast<uint32_t>(v));
}

std::vector<uint8_t> make_record(const LightingState& s) {
  std::vector<uint8_t> r(kHeadBytes + kLightBytes * s.lights.size(), 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordApplyLighting));
  bp::StoreBE32(r.data() + 4, uint32_t(r.size()));
  store_float(r.data() + 8, s.exposure);
  for (size_t i = 0; i < 3; ++i) store_float(r.data() + 12 + 4 * i, s.ambient[i]);
  bp::StoreBE16(r.data() + 24, uint16_t(s.lights.size()));
  for (size_t n = 0; n < s.lights.size(); ++n) {
    const LightSource& l = s.lights[n];
    uint8_t* p = r.data() + kHeadBytes + kLightBytes * n;
    const float f[8] = {l.x, l.y, l.dist, l.vx, l.vy, l.vz, l.spread, l.brightness};
    for (size_t i = 0; i < 8; ++i) store_float(p + 4 * i, f[i]);
    bp::StoreBE32(p + 32, l.color & 0x00FFFFFFu);
  }
  return r;
}

bool read_record(const uint8_t* bytes, size_t size, LightingState* s) {
  if (bytes == nullptr || size < kHeadBytes) return false;
  const auto n = int16_t(bp::LoadBE16(bytes + 24));
  if (n < 0 || size < kHeadBytes + kLightBytes * size_t(n)) return false;
  s->exposure = load_float(bytes + 8);
  for (size_t i = 0; i < 3; ++i) s->ambient[i] = load_float(bytes + 12 + 4 * i);
  s->lights.assign(size_t(n), LightSource{});
  for (size_t k = 0; k < size_t(n); ++k) {
    const uint8_t* p = bytes + kHeadBytes + kLightBytes * k;
    LightSource& l = s->lights[k];
    float* f[8] = {&l.x, &l.y, &l.dist, &l.vx, &l.vy, &l.vz, &l.spread, &l.brightness};
    for (size_t i = 0; i < 8; ++i) *f[i] = load_float(p + 4 * i);
    l.color = bp::LoadBE32(p + 32) & 0x00FFFFFFu;
  }
  return true;
}

// A float in "%5.2f" when that reads back to it, else in the shortest text
// that does.
std::string real_text(float v) {
  char text[48];
  std::snprintf(text, sizeof text, "%5.2f", double(v));
  if (std::strtof(text, nullptr) == v) return text;
  for (int digits = 3; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, double(v));
    if (std::strtof(text, nullptr) == v) break;
  }
  return text;
}

bool read_float(const char** p, const char* keyword, float* out, double lo, double hi) {
  double v = 0;
  if (!read_double_arg(p, keyword, &v, lo, hi)) return false;
  *out = float(v);
  return true;
}

bool next_line_of(ScriptLineContext* line, std::string* text) {
  std::string next;
  if (!line->next_line || !line->next_line(&next)) {
    fail_script_line(line, ScriptTextError::kScriptEnded);
    return false;
  }
  *text = next + '\r';
  return true;
}

bool parse_lighting(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string head = line->line + '\r';
  const char* p = head.c_str() + line->cursor;
  LightingState s;
  int16_t n = 0;
  if (!read_float(&p, "exposure", &s.exposure, 0, 2) || !expect_keyword(&p, "ambient") ||
      !read_float(&p, "red", &s.ambient[0], 0, 1) ||
      !read_float(&p, "green", &s.ambient[1], 0, 1) ||
      !read_float(&p, "blue", &s.ambient[2], 0, 1) ||
      !read_short_arg(&p, "lights", &n, 0, int16_t(kLightingMostLights)) || !expect_end_of_line(&p))
    return false;
  line->cursor = size_t(p - head.c_str());
  for (int16_t k = 0; k < n; ++k) {
    std::string text;
    if (!next_line_of(line, &text)) return false;
    const char* q = text.c_str();
    skip_blanks(&q);
    LightSource l;
    int16_t rgb[3] = {};
    if (!expect_keyword(&q, "light") || !read_float(&q, "x", &l.x, 1, 0) ||
        !read_float(&q, "y", &l.y, 1, 0) || !read_float(&q, "dist", &l.dist, 0.0999, 10.0) ||
        !read_float(&q, "vx", &l.vx, 1, 0) || !read_float(&q, "vy", &l.vy, 1, 0) ||
        !read_float(&q, "vz", &l.vz, 1, 0) ||
        !read_float(&q, "spread", &l.spread, 0.000999, kWidestSpread) ||
        !read_float(&q, "brightness", &l.brightness, 0, 2) || !expect_keyword(&q, "color") ||
        !read_short_arg(&q, "red", &rgb[0], 0, 255) ||
        !read_short_arg(&q, "green", &rgb[1], 0, 255) ||
        !read_short_arg(&q, "blue", &rgb[2], 0, 255) || !expect_end_of_line(&q))
      return false;
    l.color = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
    s.lights.push_back(l);
  }
  std::string end;
  if (!next_line_of(line, &end)) return false;
  const char* e = end.c_str();
  skip_blanks(&e);
  if (!expect_keyword(&e, "end_lighting") || !expect_end_of_line(&e)) return false;
  if (records != nullptr) {
    const std::vector<uint8_t> r = make_record(s);
    records->insert(records->end(), r.begin(), r.end());
  }
  return true;
}

bool print_lighting(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  LightingState s;
  if (!read_record(bytes, size, &s)) return false;
  lines->push_back("apply_lighting exposure " + real_text(s.exposure) + " ambient red " +
                   real_text(s.ambient[0]) + " green " + real_text(s.ambient[1]) + " blue " +
                   real_text(s.ambient[2]) + " lights " + std::to_string(s.lights.size()));
  for (const LightSource& l : s.lights) {
    char colour[64];
    std::snprintf(colour, sizeof colour, " color red %u green %u blue %u", (l.color >> 16) & 0xFF,
                  (l.color >> 8) & 0xFF, l.color & 0xFF);
    lines->push_back("  light x " + real_text(l.x) + " y " + real_text(l.y) + " dist " +
                     real_text(l.dist) + " vx " + real_text(l.vx) + " vy " + real_text(l.vy) +
                     " vz " + real_text(l.vz) + " spread " + real_text(l.spread) + " brightness " +
                     real_text(l.brightness) + colour);
  }
  lines->push_back("end_lighting");
  return true;
}

bool play_lighting(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  LightingState read;
  if (!read_record(bytes, size, &read)) {
    g_state.lights.clear();
    return false;
  }
  g_state = std::move(read);
  const Status done = do_apply_lighting();
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptField kFields[] = {
    {.name = "exposure", .type = ScriptFieldType::kFloat, .minimum = 0, .maximum = 2, .label = 191},
    {.name = "red", .type = ScriptFieldType::kFloat, .minimum = 0, .maximum = 2, .label = 192},
    {.name = "green", .type = ScriptFieldType::kFloat, .minimum = 0, .maximum = 2, .label = 193},
    {.name = "blue", .type = ScriptFieldType::kFloat, .minimum = 0, .maximum = 2, .label = 194},
    {.name = "lights",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1000,
     .label = 195},
};

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordApplyLighting, kFields,
                   {.parse = &parse_lighting, .print = &print_lighting, .play = &play_lighting});

}  // namespace apply_lighting_detail

namespace ald = apply_lighting_detail;

LightingState& lighting_state() {
  return ald::g_state;
}

void init_lighting() {
  ald::g_state = LightingState{};
}

void light_pixel_row(const LightingState& state, int32_t left, int32_t top, int32_t width,
                     int32_t height, int32_t y, int32_t x, uint32_t* row, int32_t count) {
  std::vector<ald::LightTerms> terms;
  terms.reserve(state.lights.size());
  for (const LightSource& l : state.lights)
    terms.push_back(ald::terms_of(l, left, top, width, height));
  struct RowTerms {
    float q, dx, d;
  };
  std::vector<RowTerms> rows(terms.size());
  for (size_t k = 0; k < terms.size(); ++k) {
    const ald::LightTerms& t = terms[k];
    const float dy = t.sy - float(y);
    const float dx = t.sx - float(x);
    rows[k] = {dy * dy + t.sz2, dx, -(dx * t.vx + dy * t.vy + t.vz * t.sz)};
  }
  for (int32_t i = 0; i < count; ++i) {
    float ar = state.ambient[0], ag = state.ambient[1], ab = state.ambient[2];
    for (size_t k = 0; k < terms.size(); ++k) {
      const ald::LightTerms& t = terms[k];
      RowTerms& r = rows[k];
      const float r2 = r.dx * r.dx + r.q;
      if (r2 <= 0.0f) {
        ar += t.cr;
        ag += t.cg;
        ab += t.cb;
      } else {
        const float y0 = 1.0f / std::sqrt(r2);
        const float inv = y0 * (r2 * y0 * y0 - 3.0f) * -0.5f;
        const float cos_theta = -r.d * inv;
        if (cos_theta >= t.cut) {
          const float w = inv * inv * inv * (cos_theta - t.cut) * t.sz * t.k;
          if (std::isfinite(w)) {
            ar += w * t.cr;
            ag += w * t.cg;
            ab += w * t.cb;
          }
        }
      }
      r.dx -= 1.0f;
      r.d += t.vx;
    }
    const uint32_t p = row[i];
    const float e = state.exposure;
    row[i] = (p & 0xFF000000u) | ald::channel_out(float((p >> 16) & 0xFF) * ar * e) << 16 |
             ald::channel_out(float((p >> 8) & 0xFF) * ag * e) << 8 |
             ald::channel_out(float(p & 0xFF) * ab * e);
  }
}

Status do_apply_lighting() {
  ald::fx::EffectTarget target;
  Status status;
  if (!ald::fx::resolve_effect_target(false, &target, &status)) {
    ald::g_state.lights.clear();
    return status;
  }
  ald::Run run;
  run.state = &ald::g_state;
  run.left = target.rect.left;
  run.top = target.rect.top;
  run.width = target.rect.right - target.rect.left;
  run.height = target.rect.bottom - target.rect.top;
  ald::fx::EffectRowRoutine routine;
  routine.apply_at = &ald::apply_row;
  routine.data = &run;
  routine.colour_only = true;
  Status done = ald::fx::run_effect_kernel(bw::scriptcore::kRecordApplyLighting,
                                           kLightingProgressEntry, routine);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) {
    const std::vector<uint8_t> r = ald::make_record(ald::g_state);
    ald::fx::write_effect_record(bw::scriptcore::kRecordApplyLighting, r.data() + 8,
                                 int32_t(r.size() - 8));
  }
  ald::g_state.lights.clear();
  return done;
}

Status apply_lighting_command(bool replaying) {
  if (!replaying) {
    ald::fx::EffectTarget target;
    Status status;
    const bool resolved = ald::fx::resolve_effect_target(true, &target, &status);
    if (!resolved || !run_lighting_dialog(target)) {
      ald::g_state.lights.clear();
      if (!resolved) return status;
      return Status::from_code(kVXErrUserCancelled);
    }
  }
  return do_apply_lighting();
}

void register_apply_lighting() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("apply_lighting_command", [](const menus::EffectArguments&) {
    const Status done = apply_lighting_command(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(ald::kCommand);
}

void reset_lighting_for_tests() {
  init_lighting();
  reset_lighting_dialog_for_tests();
  reset_light_library_for_tests();
}

}  // namespace bw::effectsdialogs
