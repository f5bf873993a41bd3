#include "app/effects/classic/ApplyScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/HlsShift.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"

namespace bw::effectsclassic {
namespace apply_screen_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;

ApplyScreenValues g_values;

constexpr int32_t kRecordSize = 46;
constexpr size_t kX = bp::kExtendedBytes;

// Rounded, as the sum compared with the cut points counts it (the texture
// byte of the image's luminance is the truncated one).
inline int32_t rounded_luminance(uint32_t p) {
  return int32_t((30 * ((p >> 16) & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * (p & 0xFF) + 50) / 100);
}

// The colour effects' weighting sources number from a uniform choice, which
// Apply Screen has not: its choice u is their u + 1.
int16_t weight_choice(int16_t screen_choice) {
  return int16_t(std::max<int16_t>(screen_choice, kScreenUsingPaperGrain) + 1);
}

// The choice as a run takes and records it: the clone source without one,
// the separator and a channel entry the document lacks become paper grain.
int16_t usable_choice(canvas* document, int16_t choice) {
  int16_t w = weight_choice(choice);
  if (w == kUsingCloneLuminance && !clone_source_available()) w = kUsingPaperGrain;
  return int16_t(corrected_using(document, w, kUsingPaperGrain) - 1);
}

struct Run {
  ApplyScreenValues values;
  int32_t t1 = 0;
  int32_t t2 = 0;
  WeightSource texture;
};

void screen_row(const Run& run, int16_t y, int16_t x, uint32_t* row, int32_t count) {
  std::vector<uint8_t> t(static_cast<size_t>(count));
  fill_weight_row(run.texture, y, x, count, row, t.data());
  for (int32_t i = 0; i < count; ++i)
    row[i] = apply_screen_pixel(row[i], t[size_t(i)], run.t1, run.t2, run.values);
}

void apply_row(void* data, uint32_t* row, int32_t count, ChannelMode, int16_t y, int16_t x) {
  screen_row(*static_cast<const Run*>(data), y, x, row, count);
}

Run make_run(canvas* document, const EffectTarget* t) {
  Run run;
  run.values = g_values;
  run.t1 = screen_cut_point(g_values.threshold1);
  run.t2 = screen_cut_point(g_values.threshold2);
  if (t != nullptr)
    run.texture =
        resolve_weight_source(document, weight_choice(g_values.using_choice),
                              t->canvas_rect.left - t->rect.left, t->canvas_rect.top - t->rect.top);
  return run;
}

// --- The script line ------------------------------------------------------------

constexpr const char* kColourWords[3][3] = {
    {"red1", "green1", "blue1"}, {"red2", "green2", "blue2"}, {"red3", "green3", "blue3"}};

bool parse_apply_screen(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  int16_t using_choice = 0;
  double t1 = 0, t2 = 0;
  if (!read_short_arg(&p, "using", &using_choice, 1, 7) ||
      !read_double_arg(&p, "threshold1", &t1, 1, 0) ||
      !read_double_arg(&p, "threshold2", &t2, 1, 0))
    return false;
  uint32_t colours[3] = {};
  if (!read_rgb_args(&p, kColourWords, 3, colours)) return false;
  if (!expect_end_of_line(&p)) return false;
  line->cursor = size_t(p - text.c_str());
  if (records == nullptr) return true;
  std::vector<uint8_t> r(kRecordSize, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordApplyScreen));
  bp::StoreBE32(r.data() + 4, uint32_t(kRecordSize));
  for (int c = 0; c < 3; ++c) bp::StoreBE32(r.data() + 8 + 4 * size_t(c), colours[c]);
  bp::double_to_extended(t1, r.data() + 20);
  bp::double_to_extended(t2, r.data() + 20 + kX);
  bp::StoreBE16(r.data() + 20 + 2 * kX, uint16_t(using_choice));
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool read_record(const uint8_t* bytes, size_t size, ApplyScreenValues* v) {
  if (bytes == nullptr || size < size_t(kRecordSize)) return false;
  v->colour1 = bp::LoadBE32(bytes + 8) & 0x00FFFFFFu;
  v->colour2 = bp::LoadBE32(bytes + 12) & 0x00FFFFFFu;
  v->colour3 = bp::LoadBE32(bytes + 16) & 0x00FFFFFFu;
  v->threshold1 = bp::extended_to_double(bytes + 20);
  v->threshold2 = bp::extended_to_double(bytes + 20 + kX);
  v->using_choice = int16_t(bp::LoadBE16(bytes + 20 + 2 * kX));
  return true;
}

// A threshold in the line's "%8.5f" when that reads back to it, else in the
// shortest text that does: a dialog's 16.16 threshold plays back as it ran.
std::string threshold_text(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%8.5f", v);
  if (std::strtod(text, nullptr) == v) return text;
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

bool print_apply_screen(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  ApplyScreenValues v;
  if (!read_record(bytes, size, &v) || !std::isfinite(v.threshold1) || !std::isfinite(v.threshold2))
    return false;
  auto part = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
  char text[320];
  std::snprintf(text, sizeof text,
                "apply_screen using %d threshold1 %s threshold2 %s red1 %d green1 %d blue1 "
                "%d red2 %d green2 %d blue2 %d red3 %d green3 %d blue3 %d",
                int(v.using_choice), threshold_text(v.threshold1).c_str(),
                threshold_text(v.threshold2).c_str(), part(v.colour1, 16), part(v.colour1, 8),
                part(v.colour1, 0), part(v.colour2, 16), part(v.colour2, 8), part(v.colour2, 0),
                part(v.colour3, 16), part(v.colour3, 8), part(v.colour3, 0));
  lines->push_back(text);
  return true;
}

bool play_apply_screen(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (!read_record(bytes, size, &g_values)) return false;
  const Status done = do_apply_screen(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

// The script editor's view of the stored fields.
constexpr ScriptField kFields[] = {
    {.name = "colour1", .type = ScriptFieldType::kColour, .label = 1},
    {.name = "colour2", .type = ScriptFieldType::kColour, .label = 2},
    {.name = "colour3", .type = ScriptFieldType::kColour, .label = 3},
    {.name = "threshold1",
     .type = ScriptFieldType::kExtended,
     .label = 34,
     .shown_minimum = 0,
     .shown_maximum = 2},
    {.name = "threshold2",
     .type = ScriptFieldType::kExtended,
     .label = 35,
     .shown_minimum = 0,
     .shown_maximum = 2},
    {.name = "using",
     .type = ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 7,
     .shown = ScriptFieldShown::kMenu,
     .choices = kScreenUsingSeparator,
     .display_code = 123},
};

constexpr ScriptCommandDecl kCommand = script_command(
    kRecordApplyScreen, kFields,
    {.parse = &parse_apply_screen, .print = &print_apply_screen, .play = &play_apply_screen});

void record_apply_screen() {
  uint8_t payload[kRecordSize - 8];
  bp::StoreBE32(payload, g_values.colour1 & 0x00FFFFFFu);
  bp::StoreBE32(payload + 4, g_values.colour2 & 0x00FFFFFFu);
  bp::StoreBE32(payload + 8, g_values.colour3 & 0x00FFFFFFu);
  bp::double_to_extended(g_values.threshold1, payload + 12);
  bp::double_to_extended(g_values.threshold2, payload + 12 + kX);
  bp::StoreBE16(payload + 12 + 2 * kX, uint16_t(g_values.using_choice));
  write_effect_record(kRecordApplyScreen, payload, sizeof payload);
}

// --- The dialog --------------------------------------------------------------------

int32_t g_slider1 = 0;
int32_t g_slider2 = 0;
// The pop-up's value in the weighting sources' numbers.
int16_t g_popup_choice = 0;
Run g_preview;

int32_t to_slider(double v) {
  return int32_t(std::trunc(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 2.0) * 65536.0 + 0.5));
}

void preview_changed() {
  g_values.threshold1 = g_slider1 / 65536.0;
  g_values.threshold2 = g_slider2 / 65536.0;
  EffectTarget t;
  Status ignored;
  const bool resolved = resolve_effect_target(false, &t, &ignored);
  const int16_t was = g_values.using_choice;
  g_values.using_choice = usable_choice(t.document, int16_t(g_popup_choice - 1));
  g_preview = make_run(t.document, resolved ? &t : nullptr);
  g_values.using_choice = was;
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  if (g_preview.texture.kind != WeightKind::kUnusable) screen_row(g_preview, y, x, row, count);
}

}  // namespace apply_screen_detail

namespace asd = apply_screen_detail;

ApplyScreenValues& apply_screen_values() {
  return asd::g_values;
}

int32_t screen_cut_point(double threshold) {
  // A sum K is at most 510 and at least 0: a cut point past either end
  // behaves as that end, and holding it there keeps a line's threshold of
  // 200 from wrapping round to a negative 16-bit cut.
  if (!std::isfinite(threshold)) return 510;
  return int32_t(std::clamp(std::trunc(threshold * 255.0 + 0.5), -1.0, 510.0));
}

uint32_t apply_screen_pixel(uint32_t pixel, int32_t t, int32_t t1, int32_t t2,
                            const ApplyScreenValues& v) {
  const int32_t k = t + asd::rounded_luminance(pixel);
  const uint32_t colour = k > t1 ? v.colour1 : k > t2 ? v.colour2 : v.colour3;
  return (pixel & 0xFF000000u) | (colour & 0x00FFFFFFu);
}

Status do_apply_screen(bool replaying) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  ApplyScreenValues& v = asd::g_values;
  v.using_choice = asd::usable_choice(target.document, v.using_choice);
  if (!replaying && !run_apply_screen_dialog(&status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  asd::Run run = asd::make_run(target.document, &target);
  if (run.texture.kind == WeightKind::kUnusable) return Status::success();
  EffectRowRoutine routine;
  routine.apply_at = &asd::apply_row;
  routine.data = &run;
  routine.colour_only = true;
  Status done =
      run_effect_kernel(bw::scriptcore::kRecordApplyScreen, kApplyScreenProgressEntry, routine);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) asd::record_apply_screen();
  return done;
}

bool run_apply_screen_dialog(Status* status) {
  ApplyScreenValues& v = asd::g_values;
  const ApplyScreenValues opened_with = v;
  asd::g_slider1 = asd::to_slider(v.threshold1);
  asd::g_slider2 = asd::to_slider(v.threshold2);
  asd::g_popup_choice = asd::weight_choice(v.using_choice);
  const ColourDialogSlider sliders[] = {
      {7, &asd::g_slider1, 0, 2 * 65536, 256, 62, "Threshold 1"},
      {8, &asd::g_slider2, 0, 2 * 65536, 256, 63, "Threshold 2"},
  };
  const std::string prompt = localized_string_or(1, 385, "Choose a color:").ToStdString();
  const ColourDialogSwatch swatches[] = {
      {4, &v.colour1, prompt}, {5, &v.colour2, prompt}, {6, &v.colour3, prompt}};
  ColourDialogSpec spec;
  spec.resource_id = kApplyScreenDialog;
  spec.title = localized_string_or(400, 67, "Apply Screen").ToStdString();
  spec.sliders = sliders;
  spec.swatches = swatches;
  spec.using_item = 10;
  spec.using_value = &asd::g_popup_choice;
  spec.using_first = kUsingPaperGrain;
  spec.preview_item = 3;
  spec.changed = &asd::preview_changed;
  spec.preview_row = &asd::preview_row;
  if (!run_colour_effect_dialog(spec, status)) {
    v = opened_with;
    return false;
  }
  v.threshold1 = asd::g_slider1 / 65536.0;
  v.threshold2 = asd::g_slider2 / 65536.0;
  v.using_choice = asd::usable_choice(get_current_picture(), int16_t(asd::g_popup_choice - 1));
  return true;
}

void register_apply_screen() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("apply_screen_command", [](const menus::EffectArguments&) {
    const Status done = do_apply_screen(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(asd::kCommand);
}

void reset_apply_screen_for_tests() {
  asd::g_values = ApplyScreenValues{};
}

}  // namespace bw::effectsclassic
