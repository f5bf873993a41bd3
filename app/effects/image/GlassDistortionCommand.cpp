#include "app/effects/image/GlassDistortionCommand.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/image/GlassDistortion.h"
#include "app/effects/image/GlassDistortionDialog.h"
#include "app/effects/image/StylisePasses.h"
#include "app/effects/image/SurfaceTexture.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"

namespace fximage {
namespace glass_command_detail {

using namespace bw::scriptcore;

constexpr int16_t kUndoGlassDistortion = 63;
constexpr int32_t kGrowBy = 50;
constexpr size_t kScale = 8, kUsing = 12, kNormalize = 14, kSamples = 18, kInverse = 20,
                 kDirection = 22, kQuality = 26, kSoften = 28, kMap = 32, kBehind = 34;
constexpr size_t kOldestBytes = 20, kNoBehindBytes = 34;

void put16(std::vector<uint8_t>* r, size_t at, int32_t v) {
  bw::platform::StoreBE16(r->data() + at, uint16_t(int16_t(v)));
}
void put32(std::vector<uint8_t>* r, size_t at, int32_t v) {
  bw::platform::StoreBE32(r->data() + at, uint32_t(v));
}
void put_float(std::vector<uint8_t>* r, size_t at, float v) {
  bw::platform::StoreBE32(r->data() + at, std::bit_cast<uint32_t>(v));
}
int16_t get16(const uint8_t* b, size_t at) {
  return int16_t(bw::platform::LoadBE16(b + at));
}
int32_t get32(const uint8_t* b, size_t at) {
  return int32_t(bw::platform::LoadBE32(b + at));
}
float get_float(const uint8_t* b, size_t at) {
  return std::bit_cast<float>(bw::platform::LoadBE32(b + at));
}

std::vector<uint8_t> record_of(const GlassDistortionSettings& s) {
  std::vector<uint8_t> r(size_t(kGlassRecordBytes), 0);
  put16(&r, 0, kRecordGlassDistortion);
  put32(&r, 4, kGlassRecordBytes);
  put_float(&r, kScale, s.scale);
  put16(&r, kUsing, s.source);
  put_float(&r, kNormalize, s.normalize);
  put16(&r, kSamples, s.nsamples);
  put16(&r, kInverse, s.inverse != 0 ? 1 : 0);
  put32(&r, kDirection, s.direction);
  put16(&r, kQuality, s.quality);
  put32(&r, kSoften, s.soften);
  put16(&r, kMap, s.map);
  put16(&r, kBehind, s.behind != 0 ? 1 : 0);
  return r;
}

bool settings_of(const uint8_t* b, size_t size, GlassDistortionSettings* s) {
  if (b == nullptr || size < kOldestBytes) return false;
  s->scale = get_float(b, kScale);
  s->source = get16(b, kUsing);
  s->normalize = get_float(b, kNormalize);
  s->nsamples = get16(b, kSamples);
  if (size >= kNoBehindBytes) {
    s->inverse = get16(b, kInverse) != 0 ? 1 : 0;
    s->direction = get32(b, kDirection);
    s->quality = get16(b, kQuality);
    s->soften = get32(b, kSoften);
    s->map = get16(b, kMap);
    s->behind = size >= size_t(kGlassRecordBytes) && get16(b, kBehind) != 0 ? 1 : 0;
  } else {
    // The oldest records took their direction from a setting of the stroke
    // input; a fixed direction of 0 stands in for it.
    s->inverse = 0;
    s->direction = 0;
    s->quality = 1;
    s->soften = 0;
    s->map = s->nsamples == 20 ? kGlassAlongDirection : kGlassAlongGradient;
    s->behind = 0;
  }
  return true;
}

bool fail(ScriptLineContext* line, const char* what) {
  const int16_t code = script_parse_state().error;
  line->detail = what;
  line->error = code != 0 ? code : int16_t(ScriptTextError::kTextLeft);
  return false;
}

bool parse(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* c = text.c_str() + line->cursor;
  script_parse_state().error = 0;
  GlassDistortionSettings s;
  s.inverse = 0;
  s.direction = 0;
  s.quality = 1;
  s.soften = 0;
  s.map = kGlassAlongGradient;
  s.behind = 0;
  int16_t inv = 0, behind = 0;
  if (!read_float_arg(&c, "scale", &s.scale, 0.0999, 10000)) return fail(line, "scale");
  // The source and the map type are read as widely as the record holds
  // them, so that every printed record reads back as itself.
  if (!read_short_arg(&c, "using", &s.source, 1, 32767)) return fail(line, "using");
  if (!read_float_arg(&c, "normalize", &s.normalize, 1, 0)) return fail(line, "normalize");
  if (!read_short_arg(&c, "nsamples", &s.nsamples, 1, 20)) return fail(line, "nsamples");
  if (optional_keyword(&c, "inv")) {
    double direc = 0;
    if (!read_short_arg(&c, nullptr, &inv, 0, 1)) return fail(line, "inv");
    if (!read_double_arg(&c, "direc", &direc, 0, 6.283185307)) return fail(line, "direc");
    s.direction = int32_t(std::lround(direc * 65536.0));
    if (!read_short_arg(&c, "quality", &s.quality, 1, 2)) return fail(line, "quality");
    if (!read_number_arg(&c, "soften", &s.soften, 0, 50)) return fail(line, "soften");
    if (!read_short_arg(&c, "map", &s.map, 1, 3)) return fail(line, "map");
    if (optional_keyword(&c, "behind")) {
      if (!read_short_arg(&c, nullptr, &behind, 0, 1)) return fail(line, "behind");
    } else if (script_parse_state().error != 0) {
      return fail(line, "behind");
    }
  } else if (script_parse_state().error != 0) {
    return fail(line, "inv");
  }
  if (!expect_end_of_line(&c)) return fail(line, "glass_distortion");
  s.inverse = uint8_t(inv);
  s.behind = uint8_t(behind);
  line->cursor = line->line.size();
  line->detail.clear();
  if (records != nullptr) {
    const std::vector<uint8_t> r = record_of(s);
    records->insert(records->end(), r.begin(), r.end());
  }
  return true;
}

bool print(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  GlassDistortionSettings s;
  if (!settings_of(bytes, size, &s)) return false;
  char text[320];
  std::snprintf(text, sizeof text,
                "glass_distortion scale %10.5f using %d normalize %10.5f nsamples %d"
                "\t\t\t\t\t\t\t\t\t\t inv %d direc %7.4f quality %d soften %8.2f map %d behind %d",
                double(s.scale), s.source, double(s.normalize), s.nsamples, s.inverse,
                double(s.direction) / 65536.0, s.quality, double(s.soften) / 65536.0, s.map,
                s.behind);
  lines->push_back(text);
  return true;
}

bool play(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (!read_glass_distortion_record(bytes, size)) return false;
  const Status done = run_glass_distortion();
  if (done.ok() || done.cancelled()) return true;
  show_status(done);
  return false;
}

constexpr ScriptField kFields[] = {
    {.name = "scale",
     .type = ScriptFieldType::kFloat,
     .minimum = 0.0999,
     .maximum = 10000,
     .label = 19},
    {.name = "using",
     .type = ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 32767,
     .label = 307},
    {.name = "normalize", .type = ScriptFieldType::kFloat, .shown = ScriptFieldShown::kHidden},
    {.name = "nsamples", .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 20, .label = 4},
    {.name = "inv",
     .type = ScriptFieldType::kCheck,
     .label = 319,
     .shown = ScriptFieldShown::kCheckBox},
    {.name = "direc",
     .type = ScriptFieldType::kFixed,
     .minimum = 0,
     .maximum = 6.283185307,
     .label = 320},
    {.name = "quality", .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 2, .label = 854},
    {.name = "soften", .type = ScriptFieldType::kFixed, .minimum = 0, .maximum = 50, .label = 318},
    {.name = "map", .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 3, .label = 853},
    {.name = "behind",
     .type = ScriptFieldType::kCheck,
     .label = 402,
     .shown = ScriptFieldShown::kCheckBox},
};

constexpr ScriptCommandDecl kCommand = script_command(
    kRecordGlassDistortion, kFields, {.parse = &parse, .print = &print, .play = &play});

bool progress(float fraction) {
  return update_progress_clamped(int32_t(fraction * 65536.0f), true);
}

// Each stage shows its own message: a level of its own, in place of the
// stage before.
void stage(GlassStage stage) {
  end_progress();
  begin_progress(stage == GlassStage::kMap ? localized_string_or(1, 94, "Measuring the surface")
                                           : localized_string_or(1, 177, "Distorting"));
}

void record() {
  const std::vector<uint8_t> r = glass_distortion_record();
  WriteScriptField(r.data(), int32_t(r.size()), kSwapRaw);
}

// The run over the target's kind: a mask's bytes, a layer's transparency,
// a layer's colour when its transparency is locked (or every mask byte is
// kept), a layer's whole pixels, or the canvas's colour. *grows: the
// result reaches past the layer's content.
GlassRun run_for_target(const bw::effectsclassic::EffectTarget& t, const GlassDistortionSettings& s,
                        bool* grows) {
  using bw::effectsclassic::ChannelMode;
  const bool locked = t.as_layer != nullptr && t.mode == ChannelMode::kColour &&
                      (layer_switches().preserve_transparency != 0 || keep_mask_byte_flag());
  GlassRun run;
  run.target = t.target;
  run.rect = t.rect;
  run.blend_through_selection = !t.whole && t.mode != ChannelMode::kChannel;
  run.write = t.mode == ChannelMode::kChannel        ? GlassWrite::kMask
              : t.mode == ChannelMode::kTransparency ? GlassWrite::kTransparency
              : t.as_layer != nullptr && !locked     ? GlassWrite::kWholePixel
                                                     : GlassWrite::kColour;
  if (run.write == GlassWrite::kMask) {
    run.channel_plane = t.channel_plane;
    run.channel_h = t.channel_h;
    run.channel_v = t.channel_v;
  }
  if (s.behind != 0 && t.as_layer != nullptr && run.write != GlassWrite::kMask) {
    run.sample_from = t.document;
    run.sample_h = t.as_layer->origin_h;
    run.sample_v = t.as_layer->origin_v;
  }
  *grows = run.write == GlassWrite::kTransparency || locked;
  return run;
}

}  // namespace glass_command_detail

bool glass_distortion_preview(const bw::effectsclassic::EffectTarget& t, const QDRect& square,
                              EffectPreview* out) {
  GlassDistortionSettings& s = glass_distortion_settings();
  bool grows = false;
  GlassRun run = glass_command_detail::run_for_target(t, s, &grows);
  run.rect = square;
  run.preview = &out->pixels;
  float used = 0.0f;
  const bool done = s.soften >= 1 ? glass_distortion_soft(run, s, nullptr, &used)
                                  : glass_distortion_plain(run, s, nullptr, &used);
  if (!done) {
    *out = {};
    return false;
  }
  out->width = square.right - square.left;
  out->height = square.bottom - square.top;
  s.normalize = used;
  return true;
}

std::vector<uint8_t> glass_distortion_record() {
  return glass_command_detail::record_of(glass_distortion_settings());
}

bool read_glass_distortion_record(const uint8_t* bytes, size_t size) {
  GlassDistortionSettings s = glass_distortion_settings();
  if (!glass_command_detail::settings_of(bytes, size, &s)) return false;
  glass_distortion_settings() = s;
  return true;
}

Status run_glass_distortion() {
  using namespace glass_command_detail;
  using bw::effectsclassic::ChannelMode;
  bw::effectsclassic::EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(false, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  GlassDistortionSettings& s = glass_distortion_settings();
  // 5 and a channel the document lacks give no map (a played record may
  // name them): the run does not take place.
  if (s.source != glass_corrected_source(t.document, s.source) &&
      s.source != kSurfaceFromCloneDifference && s.source != kSurfaceFromCloneLuminance)
    return Status::from_code(kVXErrNotSupported, "this map source is not available");
  s.source = glass_corrected_source(t.document, s.source);
  bool grows = false;
  GlassRun run = run_for_target(t, s, &grows);
  // Displaced pixels land beyond the layer's content: without a selection
  // the effect, and the layer's bounds, reach 50 pixels further.
  if (grows && t.whole) grow_layer_target(&t, kGrowBy);
  run.rect = t.rect;
  run.progress = &progress;
  run.stage = &stage;
  begin_progress(localized_string_or(1, 94, "Measuring the surface"));
  Status done = run_recorded_pass(
      t, kUndoGlassDistortion,
      [&] {
        float used = 0.0f;
        return s.soften >= 1 ? glass_distortion_soft(run, s, &s.normalize, &used)
                             : glass_distortion_plain(run, s, &s.normalize, &used);
      },
      &record);
  end_progress();
  // The layer's bounds follow what the displacement left in it.
  if (done.ok() && grows) update_layer_bounds(t.as_layer, false);
  return done;
}

void register_glass_distortion_commands() {
  bw::scriptcore::register_script_command_decl(glass_command_detail::kCommand);
  register_stylise_entry_point("glass_distortion_command", &glass_distortion_command);
}

}  // namespace fximage
