#include "app/effects/dialogs/ApplyMarbling.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/MarblingDialog.h"
#include "app/effects/dialogs/MarblingRecipes.h"
#include "app/effects/dialogs/TargetCopy.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "platform/os/threads.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"

namespace bw::effectsdialogs {
namespace apply_marbling_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace fx = bw::effectsclassic;

constexpr int32_t kRecordBytes = 36;
constexpr int32_t kProfileSize = 1024;
constexpr int32_t kWaveSize = 8192;
constexpr float kTwoPi = 6.28319f;
// The copy's row progress message shares the run's.
constexpr int16_t kCopyProgressEntry = kMarblingProgressEntry;

// An index into a table of `size` entries for fraction f (held inside it:
// f may reach 1, or be no number).
int32_t table_index(double f, int32_t size) {
  const double i = std::floor(f * double(size));
  if (!(i >= 0)) return 0;
  return i >= double(size - 1) ? size - 1 : int32_t(i);
}

double wave_at(const PreparedStep& s, double a) {
  return s.waviness != 0 ? s.wave[size_t(table_index(a, kWaveSize))] : 0.0;
}

struct Run {
  std::vector<PreparedStep> steps;
  int16_t quality = 1;
  SampleLayer source;  // the copy of the target's rows
  int32_t width = 0, height = 0;
  int16_t left = 0, top = 0;
  // Per column, the mapped point of the row above (quality 3 and 4).
  std::vector<double> above_x, above_y;
  bool first_row = true;
  // The mapped centres of the row being made.
  std::vector<double> centre_x, centre_y;
};

// The source point (pixels from the rectangle's corner) of fractions (u, v).
void map_point(const Run& r, double u, double v, double* x, double* y) {
  for (size_t k = r.steps.size(); k-- > 0;) {
    const PreparedStep& s = r.steps[k];
    if (s.horizontal)
      marbling_step_inverse(s, u, v, &u, &v);
    else
      marbling_step_inverse(s, v, u, &v, &u);
  }
  *x = u * r.width;
  *y = v * r.height;
}

int32_t fixed_of(double p) {
  return int32_t(std::clamp(std::floor(p * 65536.0), -2.0e9, 2.0e9));
}

uint32_t sample(const Run& r, double x, double y, bool bilinear) {
  if (bilinear) return sample_layer_bilinear(&r.source, fixed_of(x), fixed_of(y));
  const auto px = int16_t(std::clamp(std::floor(x), 0.0, double(r.width - 1)));
  const auto py = int16_t(std::clamp(std::floor(y), 0.0, double(r.height - 1)));
  return GetPicturePixel(r.source.colour, py, px);
}

// The colour of column i of the row at v, whose centre maps to (sx, sy).
// Quality 3 and 4 judge the stretch from the mapped centres of the pixel
// before (i > 0) and of the pixel above (has_above).
uint32_t pixel_colour(const Run& r, int32_t rx, double v, double sx, double sy, bool has_before,
                      double before_x, double before_y, bool has_above, double above_x,
                      double above_y) {
  if (r.quality <= 2) return sample(r, sx, sy, r.quality == 2);
  double fx_ = 0, fy_ = 0;
  if (has_before) {
    fx_ = std::fabs(sx - before_x);
    fy_ = std::fabs(sy - before_y);
  }
  if (has_above) {
    fx_ = std::max(fx_, std::fabs(sx - above_x));
    fy_ = std::max(fy_, std::fabs(sy - above_y));
  }
  const int32_t nx = int32_t(std::clamp(std::isfinite(fx_) ? fx_ : 1.0, 1.0, 8.0));
  const int32_t ny = int32_t(std::clamp(std::isfinite(fy_) ? fy_ : 1.0, 1.0, 8.0));
  if (nx == 1 && ny == 1) return sample(r, sx, sy, true);
  const double u = (rx + 0.5) / r.width;
  const bool bilinear = r.quality == 4;
  uint32_t sums[3] = {};
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t k = 0; k < nx; ++k) {
      const double su = u + (1.0 / (2 * nx) - 0.5) / r.width + double(k) / (nx * r.width);
      const double sv = v + (1.0 / (2 * ny) - 0.5) / r.height + double(j) / (ny * r.height);
      double qx = 0, qy = 0;
      map_point(r, su, sv, &qx, &qy);
      const uint32_t p = sample(r, qx, qy, bilinear);
      sums[0] += (p >> 16) & 0xFF;
      sums[1] += (p >> 8) & 0xFF;
      sums[2] += p & 0xFF;
    }
  const auto n = uint32_t(nx * ny);
  return ((sums[0] + n / 2) / n) << 16 | ((sums[1] + n / 2) / n) << 8 | (sums[2] + n / 2) / n;
}

int team_size(int32_t count) {
  if (omp_in_parallel()) return 1;
  const int threads = std::clamp(omp_get_max_threads(), 1, bp::kMaxTeamThreads);
  return std::max(1, std::min<int>(threads, count));
}

// Every pixel of a row depends only on the mapped centres of its own row and
// of the row above, so the centres are mapped first and the pixels then
// shared among the team in any order: the row is the same at any team size.
void apply_row(void* data, uint32_t* row, int32_t count, fx::ChannelMode, int16_t y, int16_t x) {
  Run& r = *static_cast<Run*>(data);
  const int32_t ry = y - r.top;
  const int32_t x0 = x - r.left;
  const double v = (ry + 0.5) / r.height;
  r.centre_x.resize(size_t(std::max(count, 0)));
  r.centre_y.resize(size_t(std::max(count, 0)));
  double* cx = r.centre_x.data();
  double* cy = r.centre_y.data();
  const Run& run = r;
  const int team = team_size(count);
#pragma omp parallel num_threads(team)
  {
#pragma omp for schedule(static)
    for (int32_t i = 0; i < count; ++i)
      map_point(run, (x0 + i + 0.5) / run.width, v, &cx[i], &cy[i]);
      // A stretched pixel costs up to 64 mapped samples: hand them out in
      // small runs so no member waits on a neighbour's stretch.
#pragma omp for schedule(dynamic, 16)
    for (int32_t i = 0; i < count; ++i) {
      const int32_t rx = x0 + i;
      const bool has_above = !run.first_row;
      const uint32_t colour = pixel_colour(
          run, rx, v, cx[i], cy[i], i > 0, i > 0 ? cx[i - 1] : 0, i > 0 ? cy[i - 1] : 0, has_above,
          has_above ? run.above_x[size_t(rx)] : 0, has_above ? run.above_y[size_t(rx)] : 0);
      row[i] = (row[i] & 0xFF000000u) | (colour & 0x00FFFFFFu);
    }
  }
  if (r.quality >= 3)
    for (int32_t i = 0; i < count; ++i) {
      r.above_x[size_t(x0) + size_t(i)] = cx[i];
      r.above_y[size_t(x0) + size_t(i)] = cy[i];
    }
  r.first_row = false;
}

// --- The record and its line --------------------------------------------------------

int32_t fixed16(double v) {
  return int32_t(std::lround(v * 65536.0));
}

// A step after the first: spacing, offset int32 16.16, horizontal int16,
// pull, waviness, wavelength, phase int32 16.16.
constexpr size_t kExtraStepBytes = 26;
constexpr int32_t kMostSteps = 1000;

struct StepFixed {
  int32_t spacing = 0, offset = 0, pull = 0, waviness = 0, wavelength = 0, phase = 0;
  bool horizontal = true;
};

StepFixed fixed_of_step(const MarblingStep& s) {
  return {fixed16(s.spacing),    fixed16(s.offset), fixed16(s.pull), fixed16(s.waviness),
          fixed16(s.wavelength), fixed16(s.phase),  s.horizontal};
}

MarblingStep step_of_fixed(const StepFixed& f) {
  MarblingStep s;
  s.spacing = float(f.spacing / 65536.0);
  s.offset = float(f.offset / 65536.0);
  s.pull = float(f.pull / 65536.0);
  s.waviness = float(f.waviness / 65536.0);
  s.wavelength = float(f.wavelength / 65536.0);
  s.phase = float(f.phase / 65536.0);
  s.horizontal = f.horizontal;
  return s;
}

// Every step, the first one at byte 8 of the record as the others after
// it, has the same 26 bytes.
void store_step(uint8_t* p, const StepFixed& f) {
  bp::StoreBE32(p, uint32_t(f.spacing));
  bp::StoreBE32(p + 4, uint32_t(f.offset));
  bp::StoreBE16(p + 8, f.horizontal ? 1 : 0);
  bp::StoreBE32(p + 10, uint32_t(f.pull));
  bp::StoreBE32(p + 14, uint32_t(f.waviness));
  bp::StoreBE32(p + 18, uint32_t(f.wavelength));
  bp::StoreBE32(p + 22, uint32_t(f.phase));
}

StepFixed load_step(const uint8_t* p) {
  auto word = [p](size_t at) { return int32_t(bp::LoadBE32(p + at)); };
  StepFixed f;
  f.spacing = word(0);
  f.offset = word(4);
  f.horizontal = bp::LoadBE16(p + 8) != 0;
  f.pull = word(10);
  f.waviness = word(14);
  f.wavelength = word(18);
  f.phase = word(22);
  return f;
}

// The record: the first step and the quality in the 36-byte layout, then
// the steps after it, so a recipe of several passes replays whole while a
// single step keeps the record every reader knows.
std::vector<uint8_t> make_record(const std::vector<StepFixed>& steps, int16_t quality) {
  const size_t extra = steps.empty() ? 0 : steps.size() - 1;
  std::vector<uint8_t> r(size_t(kRecordBytes) + kExtraStepBytes * extra, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordApplyMarbling));
  bp::StoreBE32(r.data() + 4, uint32_t(r.size()));
  store_step(r.data() + 8, steps.empty() ? StepFixed{} : steps.front());
  bp::StoreBE16(r.data() + 34, uint16_t(quality));
  for (size_t k = 1; k < steps.size(); ++k)
    store_step(r.data() + kRecordBytes + kExtraStepBytes * (k - 1), steps[k]);
  return r;
}

std::vector<uint8_t> make_record(const MarblingRecipe& recipe) {
  std::vector<StepFixed> steps;
  for (const MarblingStep& s : recipe.steps) steps.push_back(fixed_of_step(s));
  return make_record(steps, recipe.quality);
}

// The steps a record holds: the length in its header tells how many follow
// the first (a length that holds a part of a step is damage).
bool read_record(const uint8_t* b, size_t size, std::vector<StepFixed>* steps, int16_t* quality) {
  if (b == nullptr || size < size_t(kRecordBytes)) return false;
  const size_t length = std::min<size_t>(size, bp::LoadBE32(b + 4));
  if (length < size_t(kRecordBytes) || (length - kRecordBytes) % kExtraStepBytes != 0) return false;
  *quality = int16_t(bp::LoadBE16(b + 34));
  steps->assign(1, load_step(b + 8));
  for (size_t at = kRecordBytes; at < length; at += kExtraStepBytes)
    steps->push_back(load_step(b + at));
  return true;
}

struct Keyed {
  const char* name;
  double lo, hi;
};
constexpr Keyed kKeys[6] = {{"spacing", 0.001, 1}, {"offset", 0, 1},     {"pull", -10, 10},
                            {"waviness", 0, 10},   {"wavelength", 0, 1}, {"phase", 0, 1}};

bool read_direction(const char** p, bool* horizontal) {
  if (optional_keyword(p, "horizontal")) {
    *horizontal = true;
    return true;
  }
  *horizontal = false;
  return expect_keyword(p, "vertical");
}

bool read_step_values(const char** p, StepFixed* f) {
  double v[6] = {};
  for (int i = 0; i < 6; ++i)
    if (!read_double_arg(p, kKeys[i].name, &v[i], kKeys[i].lo, kKeys[i].hi)) return false;
  // The stored 16.16 of each real, rounded to nearest.
  f->spacing = fixed16(v[0]);
  f->offset = fixed16(v[1]);
  f->pull = fixed16(v[2]);
  f->waviness = fixed16(v[3]);
  f->wavelength = fixed16(v[4]);
  f->phase = fixed16(v[5]);
  return true;
}

bool parse_marbling(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  std::vector<StepFixed> steps(1);
  int16_t quality = 1;
  int16_t count = 1;
  if (!read_step_values(&p, &steps[0]) || !read_short_arg(&p, "quality", &quality, 1, 4) ||
      !read_direction(&p, &steps[0].horizontal))
    return false;
  // A recipe of several passes names their count and gives each pass after
  // the first a line of its own.
  skip_blanks(&p);
  if (std::strncmp(p, "steps", 5) == 0 &&
      !read_short_arg(&p, "steps", &count, 1, int16_t(kMostSteps)))
    return false;
  if (!expect_end_of_line(&p)) return false;
  line->cursor = size_t(p - text.c_str());
  for (int16_t k = 1; k < count; ++k) {
    std::string next;
    if (!line->next_line || !line->next_line(&next)) {
      fail_script_line(line, ScriptTextError::kScriptEnded);
      return false;
    }
    next += '\r';
    const char* q = next.c_str();
    skip_blanks(&q);
    StepFixed f;
    if (!expect_keyword(&q, "step") || !read_step_values(&q, &f) ||
        !read_direction(&q, &f.horizontal) || !expect_end_of_line(&q))
      return false;
    steps.push_back(f);
  }
  if (records != nullptr) {
    const std::vector<uint8_t> r = make_record(steps, quality);
    records->insert(records->end(), r.begin(), r.end());
  }
  return true;
}

std::string step_text(const StepFixed& f) {
  char text[256];
  std::snprintf(text, sizeof text,
                "spacing %10.5f offset %10.5f pull %10.5f waviness %10.5f wavelength %10.5f "
                "phase %10.5f",
                f.spacing / 65536.0, f.offset / 65536.0, f.pull / 65536.0, f.waviness / 65536.0,
                f.wavelength / 65536.0, f.phase / 65536.0);
  return text;
}

bool print_marbling(const uint8_t* b, size_t size, std::vector<std::string>* lines) {
  std::vector<StepFixed> steps;
  int16_t quality = 1;
  if (!read_record(b, size, &steps, &quality)) return false;
  std::string head = "apply_marbling " + step_text(steps[0]) + " quality " +
                     std::to_string(quality) + (steps[0].horizontal ? " horizontal" : " vertical");
  if (steps.size() > 1) head += " steps " + std::to_string(steps.size());
  lines->push_back(head);
  for (size_t k = 1; k < steps.size(); ++k)
    lines->push_back("  step " + step_text(steps[k]) +
                     (steps[k].horizontal ? " horizontal" : " vertical"));
  return true;
}

bool play_marbling(const uint8_t* b, size_t size, const ScriptPlayback&) {
  MarblingRecipe recipe;
  std::vector<StepFixed> steps;
  if (!read_record(b, size, &steps, &recipe.quality)) return false;
  recipe.quality = std::clamp<int16_t>(recipe.quality, 1, 4);
  for (const StepFixed& f : steps) recipe.steps.push_back(step_of_fixed(f));
  const Status done = do_apply_marbling(recipe);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

// Spacing, offset and horizontal have labels of their own (227-229): 205-207
// name Quick Warp's power, angle factor and type.
constexpr ScriptField kFields[] = {
    {.name = "spacing",
     .type = ScriptFieldType::kFixed,
     .minimum = 0.001,
     .maximum = 1,
     .label = 227},
    {.name = "offset", .type = ScriptFieldType::kFixed, .minimum = 0, .maximum = 1, .label = 228},
    {.name = "horizontal",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 229},
    {.name = "pull", .type = ScriptFieldType::kFixed, .minimum = -10, .maximum = 10, .label = 209},
    {.name = "waviness",
     .type = ScriptFieldType::kFixed,
     .minimum = 0,
     .maximum = 10,
     .label = 210},
    {.name = "wavelength",
     .type = ScriptFieldType::kFixed,
     .minimum = 0,
     .maximum = 1,
     .label = 211},
    {.name = "phase", .type = ScriptFieldType::kFixed, .minimum = 0, .maximum = 1, .label = 212},
    {.name = "quality", .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 4, .label = 213},
};

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordApplyMarbling, kFields,
                   {.parse = &parse_marbling, .print = &print_marbling, .play = &play_marbling});

}  // namespace apply_marbling_detail

namespace amd = apply_marbling_detail;

PreparedStep prepare_marbling_step(const MarblingStep& step) {
  PreparedStep p;
  p.horizontal = step.horizontal;
  const float s = step.spacing > 0 ? step.spacing : 1.0f / 256;
  p.waviness = step.waviness * s;
  const float wavelength = step.wavelength / amd::kTwoPi;
  const float phase = step.phase * amd::kTwoPi;
  p.spacing = 1.0 / s;
  p.pull = step.pull * s;
  p.offset = s - step.offset * s;
  p.profile.resize(amd::kProfileSize);
  for (int32_t i = 0; i < amd::kProfileSize; ++i)
    p.profile[size_t(i)] =
        p.pull * std::log(std::sin(std::numbers::pi * (i + 0.5) / amd::kProfileSize));
  p.wave.assign(amd::kWaveSize, 0.0);
  // A wavelength of 0 has no wave: the table stays 0 instead of no numbers.
  if (wavelength == 0) p.waviness = 0;
  if (p.waviness != 0)
    for (int32_t j = 0; j < amd::kWaveSize; ++j)
      p.wave[size_t(j)] =
          p.waviness * std::sin((double(j) / amd::kWaveSize) / double(wavelength) - double(phase));
  return p;
}

void marbling_step_inverse(const PreparedStep& s, double a, double b, double* a_out,
                           double* b_out) {
  const double w = amd::wave_at(s, a);
  const double t = (b - s.offset - w) * s.spacing;
  const double f = t - std::floor(t);
  double a2 = a + s.profile[size_t(amd::table_index(f, amd::kProfileSize))];
  if (s.pull > 0 && a2 < 0.02)
    a2 = 0.02 / (2 - 50 * a2);
  else if (s.pull <= 0 && a2 > 0.98)
    a2 = 1 - 0.02 / (2 - 50 * (1 - a2));
  a2 = std::clamp(std::isfinite(a2) ? a2 : a, 0.0, 1.0);
  double b2 = s.waviness != 0 ? b - w + amd::wave_at(s, a2) : b;
  b2 = std::clamp(std::isfinite(b2) ? b2 : b, 0.0, 1.0);
  *a_out = a2;
  *b_out = b2;
}

Status do_apply_marbling(const MarblingRecipe& recipe) {
  amd::fx::EffectTarget target;
  Status status;
  if (!amd::fx::resolve_effect_target(false, &target, &status)) return status;
  bool cancelled = false;
  TilePicture* copy = copy_target_rows(target, amd::kCopyProgressEntry, &cancelled);
  if (copy == nullptr) {
    if (cancelled) {
      clear_user_cancelled();
      return Status::from_code(kVXErrUserCancelled);
    }
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  amd::Run run;
  for (const MarblingStep& s : recipe.steps) run.steps.push_back(prepare_marbling_step(s));
  run.quality = std::clamp<int16_t>(recipe.quality, 1, 4);
  run.width = target.rect.right - target.rect.left;
  run.height = target.rect.bottom - target.rect.top;
  run.left = target.rect.left;
  run.top = target.rect.top;
  run.source = sample_layer_of(target.target);
  run.source.colour = copy;
  run.source.width = int16_t(run.width);
  run.source.height = int16_t(run.height);
  run.source.repeat_on = 0;
  run.above_x.assign(size_t(run.width), 0.0);
  run.above_y.assign(size_t(run.width), 0.0);
  amd::fx::EffectRowRoutine routine;
  routine.apply_at = &amd::apply_row;
  routine.data = &run;
  routine.colour_only = true;
  Status done = amd::fx::run_effect_kernel(bw::scriptcore::kRecordApplyMarbling,
                                           kMarblingProgressEntry, routine);
  FreeTilePicture(copy);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok() && !recipe.steps.empty()) {
    MarblingRecipe recorded = recipe;
    recorded.quality = run.quality;
    const std::vector<uint8_t> r = amd::make_record(recorded);
    amd::fx::write_effect_record(bw::scriptcore::kRecordApplyMarbling, r.data() + 8,
                                 int32_t(r.size() - 8));
  }
  return done;
}

Status apply_marbling_command(bool replaying) {
  if (!replaying) {
    amd::fx::EffectTarget target;
    Status status;
    if (!amd::fx::resolve_effect_target(true, &target, &status)) return status;
    if (!run_marbling_dialog(target)) return Status::from_code(kVXErrUserCancelled);
  }
  // The run takes each step as the record keeps it (16.16), so a replay is
  // the run.
  MarblingRecipe recipe = marbling_recipe();
  for (MarblingStep& s : recipe.steps) s = amd::step_of_fixed(amd::fixed_of_step(s));
  return do_apply_marbling(recipe);
}

void register_apply_marbling() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("apply_marbling_command", [](const menus::EffectArguments&) {
    const Status done = apply_marbling_command(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(amd::kCommand);
}

void reset_marbling_for_tests() {
  reset_marbling_recipes_for_tests();
}

}  // namespace bw::effectsdialogs
