#include "app/effects/classic/PopArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BrushEngine/dabs/ColourVariability.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/HlsShift.h"
#include "app/materials/paper/GrainRescale.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolMaterialSeams.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "rip/PackedColour.h"

namespace bw::effectsclassic {
namespace pop_art_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;

PopArtValues g_values;

constexpr int32_t kRecordSize = 36;
constexpr uint32_t kScreenType = 0x515A5047;  // 'QZPG'
constexpr int16_t kScreenId = 1;
// The grain item's header: columns at 2, rows at 4, the values' offset at
// 18 (host order once read).
constexpr size_t kHeaderBytes = 22;

int32_t rounded_luminance(uint32_t p) {
  return int32_t((30 * ((p >> 16) & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * (p & 0xFF) + 50) / 100);
}

int16_t host16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
int32_t host32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool gradient_available() {
  const ToolMaterialServices& g = tool_material_services();
  return g.render_gradient_row != nullptr;
}

// The choice as a run takes and records it.
int16_t usable_choice(canvas* document, int16_t choice) {
  if (choice < kPopArtUsingImage || choice == kPopArtUsingSeparator) return kPopArtUsingImage;
  if (choice == kPopArtUsingClone && !clone_source_available()) return kPopArtUsingImage;
  if (choice == kPopArtUsingGradient && !gradient_available()) return kPopArtUsingImage;
  // A channel entry is the weighting sources' choice + 1.
  if (choice >= kPopArtUsingFirstChannel && !using_names_channel(document, int16_t(choice + 1)))
    return kPopArtUsingImage;
  return choice;
}

struct Run {
  int16_t using_choice = kPopArtUsingImage;
  int32_t s = 0;
  uint32_t colour1 = 0;
  uint32_t colour2 = 0;
  const PopArtScreen* screen = nullptr;
  WeightSource channel;  // a channel entry's bytes or the transparency
  int32_t canvas_h = 0;  // where the target's (0, 0) lies on the canvas
  int32_t canvas_v = 0;
};

void pop_art_row(const Run& run, int16_t y, int16_t x, uint32_t* row, int32_t count) {
  std::vector<uint8_t> screen(static_cast<size_t>(count));
  pop_art_screen_row(*run.screen, y, x, count, screen.data());
  std::vector<int32_t> v(static_cast<size_t>(count));
  switch (run.using_choice) {
    case kPopArtUsingGradient: {
      std::vector<uint32_t> source(static_cast<size_t>(count));
      tool_material_services().render_gradient_row(source.data(), x, y, count);
      for (int32_t i = 0; i < count; ++i) v[size_t(i)] = rounded_luminance(source[size_t(i)]);
      break;
    }
    case kPopArtUsingClone: {
      // Where the source writes nothing the pixel stands in for it.
      std::vector<EnginePixel> source(row, row + count);
      FetchCanvasSourceRow(int16_t(y + run.canvas_v), int16_t(x + run.canvas_h), int16_t(count),
                           source.data());
      for (int32_t i = 0; i < count; ++i) v[size_t(i)] = rounded_luminance(source[size_t(i)]);
      break;
    }
    case kPopArtUsingImage:
      for (int32_t i = 0; i < count; ++i) v[size_t(i)] = rounded_luminance(row[i]);
      break;
    default: {
      std::vector<uint8_t> bytes(static_cast<size_t>(count));
      fill_weight_row(run.channel, y, x, count, row, bytes.data());
      for (int32_t i = 0; i < count; ++i) v[size_t(i)] = bytes[size_t(i)];
      break;
    }
  }
  for (int32_t i = 0; i < count; ++i)
    row[i] =
        pop_art_pixel(row[i], screen[size_t(i)], v[size_t(i)], run.s, run.colour1, run.colour2);
}

void apply_row(void* data, uint32_t* row, int32_t count, ChannelMode, int16_t y, int16_t x) {
  pop_art_row(*static_cast<const Run*>(data), y, x, row, count);
}

int32_t gain_of(double contrast) {
  const double c = std::isfinite(contrast) ? std::clamp(contrast, 0.0, 4.0) : 0.0;
  return int32_t(std::trunc(65536.0 * c * c + 0.5));
}

Run make_run(canvas* document, const EffectTarget& t, const PopArtScreen* screen) {
  Run run;
  run.using_choice = g_values.using_choice;
  run.s = gain_of(g_values.contrast);
  run.colour1 = g_values.colour1 & 0x00FFFFFFu;
  run.colour2 = g_values.colour2 & 0x00FFFFFFu;
  run.screen = screen;
  run.canvas_h = t.canvas_rect.left - t.rect.left;
  run.canvas_v = t.canvas_rect.top - t.rect.top;
  if (run.using_choice >= kPopArtUsingFirstChannel)
    run.channel =
        resolve_weight_source(document, int16_t(run.using_choice + 1), run.canvas_h, run.canvas_v);
  return run;
}

// The gradient is fitted to the target's rectangle before any row of it is
// drawn, whatever the source (the dialog may choose it).
void prepare_gradient(const EffectTarget& t) {
  const ToolMaterialServices& g = tool_material_services();
  if (g.setup_gradient_geometry == nullptr) return;
  GradientFillRegion region;
  region.top = t.rect.top;
  region.left = t.rect.left;
  region.bottom = t.rect.bottom;
  region.right = t.rect.right;
  region.centre_h = int16_t((t.rect.left + t.rect.right) / 2);
  region.centre_v = int16_t((t.rect.top + t.rect.bottom) / 2);
  region.target = t.target;
  region.document = t.document;
  g.setup_gradient_geometry(region);
  if (g.build_gradient_ramp_table != nullptr) g.build_gradient_ramp_table();
}

// --- The script line ------------------------------------------------------------

// A real in `form` when that text reads back to the stored value (by
// `same`), else with as many more decimals as it takes.
template <typename Same>
std::string readable_text(double v, const char* form, Same same) {
  char text[64];
  std::snprintf(text, sizeof text, form, v);
  if (same(std::strtod(text, nullptr))) return text;
  for (int digits = 2; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    if (same(std::strtod(text, nullptr))) break;
  }
  return text;
}

int32_t scale_fixed(double scale) {
  return int32_t(std::trunc(std::clamp(scale, 0.25, 2.0) * 65536.0 + 0.5));
}

constexpr const char* kColourWords[2][3] = {{"red1", "green1", "blue1"},
                                            {"red2", "green2", "blue2"}};

bool parse_pop_art(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  int16_t using_choice = 0, inverted = 0;
  double scale = 1, contrast = 0;
  if (!read_short_arg(&p, "using", &using_choice, 1, 7) ||
      !read_double_arg(&p, "scale", &scale, 0.25, 2.0))
    return false;
  uint32_t colours[2] = {};
  if (!read_rgb_args(&p, kColourWords, 2, colours)) return false;
  if (!read_short_arg(&p, "inverted", &inverted, 0, 1) ||
      !read_double_arg(&p, "contrast", &contrast, 0.0, 4.0) || !expect_end_of_line(&p))
    return false;
  line->cursor = size_t(p - text.c_str());
  if (records == nullptr) return true;
  std::vector<uint8_t> r(kRecordSize, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordPopArt));
  bp::StoreBE32(r.data() + 4, uint32_t(kRecordSize));
  bp::StoreBE16(r.data() + 8, uint16_t(using_choice));
  bp::StoreBE32(r.data() + 10, uint32_t(scale_fixed(scale)));
  bp::StoreBE32(r.data() + 14, colours[0]);
  bp::StoreBE32(r.data() + 18, colours[1]);
  bp::StoreBE16(r.data() + 22, uint16_t(inverted));
  bp::double_to_extended(contrast, r.data() + 24);
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool read_record(const uint8_t* bytes, size_t size, PopArtValues* v) {
  if (bytes == nullptr || size < size_t(kRecordSize)) return false;
  v->using_choice = int16_t(bp::LoadBE16(bytes + 8));
  v->scale = int32_t(bp::LoadBE32(bytes + 10));
  v->colour1 = bp::LoadBE32(bytes + 14) & 0x00FFFFFFu;
  v->colour2 = bp::LoadBE32(bytes + 18) & 0x00FFFFFFu;
  v->inverted = bp::LoadBE16(bytes + 22) != 0;
  v->contrast = bp::extended_to_double(bytes + 24);
  return true;
}

bool print_pop_art(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  PopArtValues v;
  if (!read_record(bytes, size, &v) || !std::isfinite(v.contrast) || v.scale < 16384 ||
      v.scale > 131072 || v.contrast < 0 || v.contrast > 4)
    return false;
  const std::string scale = readable_text(v.scale / 65536.0, "%4.1f", [&](double back) {
    // Unheld: a text below the range would only read back by being held.
    return std::trunc(back * 65536.0 + 0.5) == double(v.scale);
  });
  const std::string contrast =
      readable_text(v.contrast, "%8.5f", [&](double back) { return back == v.contrast; });
  auto part = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
  char text[320];
  std::snprintf(text, sizeof text,
                "pop_art using %d scale %s red1 %d green1 %d blue1 %d red2 %d green2 %d blue2 %d "
                "inverted %d contrast %s",
                int(v.using_choice), scale.c_str(), part(v.colour1, 16), part(v.colour1, 8),
                part(v.colour1, 0), part(v.colour2, 16), part(v.colour2, 8), part(v.colour2, 0),
                v.inverted ? 1 : 0, contrast.c_str());
  lines->push_back(text);
  return true;
}

bool play_pop_art(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (!read_record(bytes, size, &g_values)) return false;
  g_values.scale = std::clamp<int32_t>(g_values.scale, 16384, 131072);
  const Status done = do_pop_art_fill(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

// The script editor's view of the stored fields.
constexpr ScriptField kFields[] = {
    {.name = "using",
     .type = ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 7,
     .shown = ScriptFieldShown::kMenu,
     .choices = kPopArtUsingSeparator,
     .display_code = kPopArtUsingMenu},
    {.name = "scale", .type = ScriptFieldType::kFixed, .minimum = 0, .maximum = 2, .label = 231},
    {.name = "colour1", .type = ScriptFieldType::kColour, .label = 410},
    {.name = "colour2", .type = ScriptFieldType::kColour, .label = 178},
    {.name = "inverted", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 1, .label = 319},
    {.name = "contrast",
     .type = ScriptFieldType::kExtended,
     .minimum = 0,
     .maximum = 4,
     .label = 182},
};

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordPopArt, kFields,
                   {.parse = &parse_pop_art, .print = &print_pop_art, .play = &play_pop_art});

void record_pop_art() {
  uint8_t payload[kRecordSize - 8];
  bp::StoreBE16(payload, uint16_t(g_values.using_choice));
  bp::StoreBE32(payload + 2, uint32_t(g_values.scale));
  bp::StoreBE32(payload + 6, g_values.colour1 & 0x00FFFFFFu);
  bp::StoreBE32(payload + 10, g_values.colour2 & 0x00FFFFFFu);
  bp::StoreBE16(payload + 14, g_values.inverted ? 1 : 0);
  bp::double_to_extended(g_values.contrast, payload + 16);
  write_effect_record(kRecordPopArt, payload, sizeof payload);
}

// --- The dialog --------------------------------------------------------------------

int32_t g_scale_slider = 0x10000;
int32_t g_contrast_slider = 0;
int16_t g_inverted_box = 0;
int16_t g_popup_choice = 1;
PopArtScreen g_preview_screen;
Run g_preview;
bool g_preview_ready = false;

void preview_changed() {
  g_values.contrast = g_contrast_slider / 65536.0;
  g_values.scale = g_scale_slider;
  g_values.inverted = g_inverted_box != 0;
  g_preview_ready = false;
  EffectTarget t;
  Status ignored;
  if (!resolve_effect_target(false, &t, &ignored)) return;
  Result<PopArtScreen> screen = load_pop_art_screen();
  if (!screen.ok()) return;
  g_preview_screen = std::move(screen.value());
  const int16_t was = g_values.using_choice;
  g_values.using_choice = usable_choice(t.document, g_popup_choice);
  g_preview = make_run(t.document, t, &g_preview_screen);
  g_values.using_choice = was;
  g_preview_ready = true;
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  if (g_preview_ready && g_preview.channel.kind != WeightKind::kUnusable)
    pop_art_row(g_preview, y, x, row, count);
}

}  // namespace pop_art_detail

namespace pad = pop_art_detail;

PopArtValues& pop_art_values() {
  return pad::g_values;
}

Result<PopArtScreen> make_pop_art_screen(const uint8_t* item, size_t size, int32_t scale,
                                         bool inverted) {
  if (item == nullptr || size < pad::kHeaderBytes) return Status::alert(kAlertPopArtScreenEmpty);
  std::vector<uint8_t> resampled;
  if (scale != 0x10000) {
    Result<std::vector<uint8_t>> r = rescale_grain(item, size, scale);
    if (!r.ok()) return r.status();
    if (!r.value().empty()) {
      resampled = std::move(r.value());
      item = resampled.data();
      size = resampled.size();
    }
  }
  const int32_t w = pad::host16(item + 2);
  const int32_t h = pad::host16(item + 4);
  const int32_t offset = pad::host32(item + 18);
  if (w <= 0 || h <= 0 || offset < 0 || size_t(offset) > size ||
      (size - size_t(offset)) / size_t(w) < size_t(h))
    return Status::alert(kAlertPopArtScreenEmpty);
  PopArtScreen screen;
  screen.width = w;
  screen.height = h;
  try {
    screen.values.assign(item + offset, item + offset + size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  if (inverted) {
    const auto [lo, hi] = std::minmax_element(screen.values.begin(), screen.values.end());
    const int32_t sum = int32_t(*lo) + int32_t(*hi);
    for (uint8_t& b : screen.values) b = uint8_t(sum - b);
  }
  return screen;
}

Result<PopArtScreen> load_pop_art_screen() {
  bw::platform::Handle h = GetResource(pad::kScreenType, pad::kScreenId);
  if (h == nullptr) return Status::alert(kAlertPopArtScreenMissing);
  const std::vector<uint8_t> bytes(
      reinterpret_cast<const uint8_t*>(*h),
      reinterpret_cast<const uint8_t*>(*h) + bw::platform::GetHandleSize(h));
  ReleaseResource(h);
  return make_pop_art_screen(bytes.data(), bytes.size(), pad::g_values.scale,
                             pad::g_values.inverted);
}

void pop_art_screen_row(const PopArtScreen& screen, int32_t y, int32_t x, int32_t count,
                        uint8_t* out) {
  if (screen.width <= 0 || screen.height <= 0) {
    std::fill(out, out + count, uint8_t(0));
    return;
  }
  int32_t ty = y % screen.height;
  if (ty < 0) ty += screen.height;
  int32_t tx = x % screen.width;
  if (tx < 0) tx += screen.width;
  const uint8_t* row = screen.values.data() + size_t(ty) * size_t(screen.width);
  for (int32_t i = 0; i < count; ++i) {
    out[i] = row[tx];
    if (++tx == screen.width) tx = 0;
  }
}

uint32_t pop_art_pixel(uint32_t pixel, int32_t screen_value, int32_t v, int32_t s, uint32_t colour1,
                       uint32_t colour2) {
  // 68157 / 65536 stretches the screen's 0..255 to 0..265.
  const int32_t p = (screen_value * 68157) >> 16;
  // The product's low 16 bits dropped: the division floors below zero too.
  const auto i = int32_t((int64_t(s) * (p + v - 245)) >> 16) + 128;
  uint32_t colour;
  if (i >= 255)
    colour = colour2;
  else if (i <= 0)
    colour = colour1;
  else
    colour = lerp_rgb(colour1, colour2, uint16_t(i * 257));
  return (pixel & 0xFF000000u) | (colour & 0x00FFFFFFu);
}

Status do_pop_art_fill(bool replaying) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  PopArtValues& v = pad::g_values;
  pad::prepare_gradient(target);
  v.using_choice = pad::usable_choice(target.document, v.using_choice);
  if (!replaying && !run_pop_art_dialog(&status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  // A screen that cannot be had changes no pixel and records nothing: a
  // replayed script never "succeeds" without its effect.
  Result<PopArtScreen> screen = load_pop_art_screen();
  if (!screen.ok()) return screen.status();
  pad::Run run = pad::make_run(target.document, target, &screen.value());
  if (run.using_choice >= kPopArtUsingFirstChannel && run.channel.kind == WeightKind::kUnusable)
    return Status::success();
  EffectRowRoutine routine;
  routine.apply_at = &pad::apply_row;
  routine.data = &run;
  routine.colour_only = true;
  Status done = run_effect_kernel(bw::scriptcore::kRecordPopArt, kPopArtProgressEntry, routine);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) pad::record_pop_art();
  return done;
}

bool run_pop_art_dialog(Status* status) {
  PopArtValues& v = pad::g_values;
  const PopArtValues opened_with = v;
  pad::g_scale_slider = std::clamp<int32_t>(v.scale, 16384, 131072);
  pad::g_contrast_slider = int32_t(std::trunc(
      (std::isfinite(v.contrast) ? std::clamp(v.contrast, 0.0, 4.0) : 0) * 65536.0 + 0.5));
  pad::g_inverted_box = v.inverted ? 1 : 0;
  pad::g_popup_choice = v.using_choice;
  const ColourDialogSlider sliders[] = {
      {6, &pad::g_scale_slider, 16384, 131072, 3277, 25, "Scale"},
      {10, &pad::g_contrast_slider, 0, 4 * 65536, 256, 136, "Contrast"},
  };
  const ColourDialogSwatch swatches[] = {
      {7, &v.colour1, localized_string_or(400, 86, "Choose the first color:").ToStdString()},
      {8, &v.colour2, localized_string_or(400, 87, "Choose the second color:").ToStdString()}};
  ColourDialogSpec spec;
  spec.resource_id = kPopArtDialog;
  spec.title = localized_string_or(400, 77, "Pop Art Fill").ToStdString();
  spec.sliders = sliders;
  spec.swatches = swatches;
  spec.using_item = 5;
  spec.using_value = &pad::g_popup_choice;
  spec.using_menu = kPopArtUsingMenu;
  spec.using_clone = kPopArtUsingClone;
  spec.using_separator = kPopArtUsingSeparator;
  spec.check_item = 9;
  spec.check_value = &pad::g_inverted_box;
  spec.check_text = "Inverted";
  spec.preview_item = 3;
  spec.changed = &pad::preview_changed;
  spec.preview_row = &pad::preview_row;
  const bool ok = run_colour_effect_dialog(spec, status);
  pad::g_preview_ready = false;
  pad::g_preview_screen = PopArtScreen{};
  if (!ok) {
    v = opened_with;
    return false;
  }
  v.contrast = pad::g_contrast_slider / 65536.0;
  v.scale = pad::g_scale_slider;
  v.inverted = pad::g_inverted_box != 0;
  v.using_choice = pad::usable_choice(get_current_picture(), pad::g_popup_choice);
  return true;
}

void register_pop_art() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("pop_art_fill_command", [](const menus::EffectArguments&) {
    const Status done = do_pop_art_fill(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(pad::kCommand);
}

void reset_pop_art_for_tests() {
  pad::g_values = PopArtValues{};
}

}  // namespace bw::effectsclassic
