#include "app/effects/image/SurfaceTextureCommand.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/image/StylisePasses.h"
#include "app/effects/image/SurfaceTexture.h"
#include "app/effects/image/SurfaceTextureDialog.h"
#include "app/menus/CommandConditions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "platform/os/endian.h"

namespace fximage {
namespace surface_command_detail {

using namespace bw::scriptcore;

// The undo operation of the effect (save_rect_for_undo_ex).
constexpr int16_t kUndoSurfaceTexture = 16;

bool progress(float fraction) {
  return update_progress_clamped(int32_t(fraction * 65536.0f), true);
}

// The effect's angle of light for each of the eight directions of the old
// command, in degrees; any other number lights from 0 degrees.
double direction_degrees(int16_t direction) {
  static constexpr double kDegrees[8] = {90, 45, 0, 315, 270, 225, 180, 135};
  return direction >= 0 && direction < 8 ? kDegrees[direction] : 0.0;
}

bool parse_old(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const char* start = line->line.c_str();
  const char* c = start + line->cursor;
  static constexpr const char* kKeys[3] = {"amount", "light_direction", "using"};
  int32_t values[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    const ScriptTextError e = read_keyword_int(&c, kKeys[i], &values[i]);
    if (e != ScriptTextError::kNone) {
      line->detail = kKeys[i];
      return fail_script_line(line, e);
    }
  }
  // The source is the record's 16 bits: a mask channel past the eighth
  // stays readable as it was recorded.
  if (values[2] < 1 || values[2] > 32767) {
    line->detail = "using";
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  }
  skip_blanks(&c);
  bool shiny = false;
  if (!at_line_end(c)) {
    const char* word = c;
    while (!at_line_end(c) && *c != ' ' && *c != '\t') ++c;
    if (std::string(word, c) != "shiny") return fail_script_line(line, ScriptTextError::kTextLeft);
    shiny = true;
  }
  if (line_end_error(&c) != ScriptTextError::kNone)
    return fail_script_line(line, ScriptTextError::kTextLeft);
  line->cursor = size_t(c - start);
  if (records != nullptr) {
    std::vector<uint8_t> r(kOldSurfaceTextureRecordBytes, 0);
    bw::platform::StoreBE16(r.data(), uint16_t(kRecordApplySurfaceTexture));
    bw::platform::StoreBE32(r.data() + 4, uint32_t(kOldSurfaceTextureRecordBytes));
    for (size_t i = 0; i < 3; ++i)
      bw::platform::StoreBE16(r.data() + 8 + 2 * i, uint16_t(int16_t(values[i])));
    bw::platform::StoreBE16(r.data() + 14, shiny ? 1 : 0);
    records->insert(records->end(), r.begin(), r.end());
  }
  return true;
}

int16_t field(const uint8_t* bytes, size_t offset) {
  return int16_t(bw::platform::LoadBE16(bytes + offset));
}

bool print_old(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (bytes == nullptr || size != size_t(kOldSurfaceTextureRecordBytes)) return false;
  char text[128];
  std::snprintf(text, sizeof text, "apply_surface_texture amount %d light_direction %d using %d%s",
                field(bytes, 8), field(bytes, 10), field(bytes, 12),
                field(bytes, 14) != 0 ? " shiny" : "");
  lines->push_back(text);
  return true;
}

bool play_old(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size != size_t(kOldSurfaceTextureRecordBytes)) return false;
  SurfaceTextureSettings& s = surface_texture_settings();
  s.amount = field(bytes, 8);
  s.source = field(bytes, 12);
  if (field(bytes, 14) != 0) {
    s.picture = 0;
    s.shine = 0;
  } else {
    s.picture = 1;
  }
  Renderer::CEmap& lights = surface_light_set();
  lights.init_lightvec();
  const double theta = direction_degrees(field(bytes, 10)) * M_PI / 180.0;
  const float direction[3] = {float(0.70710677 * std::cos(theta)),
                              float(0.70710677 * std::sin(theta)), 0.70710677f};
  const float white[3] = {1.0f, 1.0f, 1.0f};
  lights.add_light(1.15f, direction, white, 5);
  lights.exposure = 1.0f;
  lights.compute_map();
  s.slope_normaliser = 1.0f;
  s.reflection = 0;
  s.softness = 0;
  s.inverse = 0;
  const Status done = run_apply_surface_texture(kOldSurfaceTextureRecordBytes, bytes);
  if (done.ok() || done.cancelled()) return true;
  show_status(done);
  return false;
}

constexpr ScriptField kOldFields[] = {
    {.name = "amount", .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 100, .label = 303},
    {.name = "light_direction",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 7,
     .label = 289},
    {.name = "using", .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 8, .label = 307},
    {.name = "shiny",
     .type = ScriptFieldType::kCheck,
     .label = 316,
     .shown = ScriptFieldShown::kCheckBox},
};

constexpr ScriptCommandDecl kOldCommand =
    script_command(kRecordApplySurfaceTexture, kOldFields,
                   {.parse = &parse_old, .print = &print_old, .play = &play_old});

// --- "new_apply_surface_texture": a header line, one line per light, an end line ---

// Offsets of the record's fields (header 8 bytes first). The short variant
// ends its header at kRefl: it has no reflection, softness or inverse.
constexpr size_t kUsing = 8, kAmount = 10, kPicture = 12, kShine = 14, kZscale = 16, kExposure = 20,
                 kLightCount = 24, kRefl = 26, kSoften = 28, kInverse = 32;
constexpr size_t kLightBytes = 30;

size_t header_bytes(bool full) {
  return full ? size_t(kNewSurfaceTextureHeaderBytes) : kRefl;
}

void put16(std::vector<uint8_t>* r, size_t at, int32_t v) {
  bw::platform::StoreBE16(r->data() + at, uint16_t(int16_t(v)));
}
void put_float(std::vector<uint8_t>* r, size_t at, float v) {
  bw::platform::StoreBE32(r->data() + at, std::bit_cast<uint32_t>(v));
}
float real_at(const uint8_t* bytes, size_t at) {
  return std::bit_cast<float>(bw::platform::LoadBE32(bytes + at));
}

std::vector<uint8_t> new_record_header(int16_t nlights) {
  std::vector<uint8_t> r(size_t(kNewSurfaceTextureHeaderBytes) + kLightBytes * size_t(nlights), 0);
  bw::platform::StoreBE16(r.data(), uint16_t(kRecordNewApplySurfaceTexture));
  bw::platform::StoreBE32(r.data() + 4, uint32_t(r.size()));
  put16(&r, kLightCount, nlights);
  return r;
}

void put_light(std::vector<uint8_t>* r, int16_t i, float brightness, int16_t concentration,
               const float direction[3], const float colour[3]) {
  const size_t at = size_t(kNewSurfaceTextureHeaderBytes) + kLightBytes * size_t(i);
  put_float(r, at, brightness);
  put16(r, at + 4, concentration);
  for (size_t k = 0; k < 3; ++k) {
    put_float(r, at + 6 + 4 * k, direction[k]);
    put_float(r, at + 18 + 4 * k, colour[k]);
  }
}

// Whether `size` bytes hold a record of either form; `full` says which.
bool record_form(const uint8_t* bytes, size_t size, bool* full) {
  if (bytes == nullptr || size < kRefl) return false;
  const int16_t n = field(bytes, kLightCount);
  if (n < 0) return false;
  const size_t lights = kLightBytes * size_t(n);
  *full = size == size_t(kNewSurfaceTextureHeaderBytes) + lights;
  return *full || size == size_t(kRefl) + lights;
}

bool fail_with_parse_error(ScriptLineContext* line, const char* what) {
  const int16_t code = script_parse_state().error;
  line->detail = what;
  line->error = code != 0 ? code : int16_t(ScriptTextError::kTextLeft);
  return false;
}

// The next line, its first word `keyword` and the cursor after it; the
// text is kept in `text` (with a line end the readers stop at).
bool continuation(ScriptLineContext* line, const char* keyword, std::string* text, const char** c) {
  std::string next;
  line->detail = keyword;
  if (!line->next_line || !line->next_line(&next))
    return fail_script_line(line, ScriptTextError::kScriptEnded);
  *text = next + '\r';
  *c = text->c_str();
  skip_blanks(c);
  const size_t n = std::strlen(keyword);
  if (std::strncmp(*c, keyword, n) != 0 ||
      ((*c)[n] != ' ' && (*c)[n] != '\t' && (*c)[n] != '\r' && (*c)[n] != '\n' && (*c)[n] != 0))
    return fail_script_line(line, ScriptTextError::kWrongKeyword);
  *c += n;
  return true;
}

bool parse_new(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* c = text.c_str() + line->cursor;
  script_parse_state().error = 0;
  int16_t source = 0, amount = 0, picture = 0, shine = 0, nlights = 0, refl = 0, inv = 0;
  float zscale = 0, exposure = 0;
  int32_t soften = 0;
  // The source is read as widely as the record holds it (mask channels are
  // "using" 5 and on), so that every printed record reads back as itself.
  if (!read_short_arg(&c, "using", &source, 1, 32767)) return fail_with_parse_error(line, "using");
  if (!read_short_arg(&c, "amount", &amount, 0, 200)) return fail_with_parse_error(line, "amount");
  if (!read_short_arg(&c, "picture", &picture, 0, 4096))
    return fail_with_parse_error(line, "picture");
  if (!read_short_arg(&c, "shine", &shine, 0, 4096)) return fail_with_parse_error(line, "shine");
  if (!read_float_arg(&c, "zscale", &zscale, 1, 0)) return fail_with_parse_error(line, "zscale");
  if (!read_float_arg(&c, "exposure", &exposure, 0, 2))
    return fail_with_parse_error(line, "exposure");
  if (!read_short_arg(&c, "nlights", &nlights, 1, int16_t(Renderer::kMaxEmapLights)))
    return fail_with_parse_error(line, "nlights");
  // Lines of the older recorders end after nlights; what follows is not read.
  if (optional_keyword(&c, "refl")) {
    if (!read_short_arg(&c, nullptr, &refl, 0, 4096)) return fail_with_parse_error(line, "refl");
    if (!read_number_arg(&c, "soften", &soften, 0, 50))
      return fail_with_parse_error(line, "soften");
    if (!read_short_arg(&c, "inv", &inv, 0, 1)) return fail_with_parse_error(line, "inv");
    if (!expect_end_of_line(&c)) return fail_with_parse_error(line, "inv");
  } else if (script_parse_state().error != 0) {
    return fail_with_parse_error(line, "refl");
  }
  line->cursor = line->line.size();
  std::vector<uint8_t> r = new_record_header(nlights);
  put16(&r, kUsing, source);
  put16(&r, kAmount, amount);
  put16(&r, kPicture, picture);
  put16(&r, kShine, shine);
  put_float(&r, kZscale, zscale);
  put_float(&r, kExposure, exposure);
  put16(&r, kRefl, refl);
  bw::platform::StoreBE32(r.data() + kSoften, uint32_t(soften));
  put16(&r, kInverse, inv);
  for (int16_t i = 0; i < nlights; ++i) {
    std::string light_text;
    const char* l = nullptr;
    if (!continuation(line, "light", &light_text, &l)) return false;
    float brightness = 0, direction[3] = {}, colour[3] = {};
    int16_t concentration = 0;
    static constexpr const char* kDirection[3] = {"dir_x", "dir_y", "dir_z"};
    static constexpr const char* kColour[3] = {"red", "green", "blue"};
    if (!read_float_arg(&l, "brightness", &brightness, -1, 2))
      return fail_with_parse_error(line, "brightness");
    if (!read_short_arg(&l, "conc", &concentration, 0, 255))
      return fail_with_parse_error(line, "conc");
    for (size_t k = 0; k < 3; ++k)
      if (!read_float_arg(&l, kDirection[k], &direction[k], -1, 1))
        return fail_with_parse_error(line, kDirection[k]);
    for (size_t k = 0; k < 3; ++k)
      if (!read_float_arg(&l, kColour[k], &colour[k], 0, 1))
        return fail_with_parse_error(line, kColour[k]);
    if (!expect_end_of_line(&l)) return fail_with_parse_error(line, "light");
    put_light(&r, i, brightness, concentration, direction, colour);
  }
  std::string end_text;
  const char* e = nullptr;
  if (!continuation(line, "end_apply_surface_texture", &end_text, &e)) return false;
  if (!expect_end_of_line(&e)) return fail_with_parse_error(line, "end_apply_surface_texture");
  line->detail.clear();
  if (records != nullptr) records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_new(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  bool full = false;
  if (!record_form(bytes, size, &full)) return false;
  const int16_t n = field(bytes, kLightCount);
  char text[320];
  std::snprintf(text, sizeof text,
                "new_apply_surface_texture using %d amount %d picture %d shine %d zscale %8.5f "
                "exposure %6.3f nlights %d refl %d soften %4.1f inv %d",
                field(bytes, kUsing), field(bytes, kAmount), field(bytes, kPicture),
                field(bytes, kShine), double(real_at(bytes, kZscale)),
                double(real_at(bytes, kExposure)), n, full ? field(bytes, kRefl) : 0,
                full ? double(int32_t(bw::platform::LoadBE32(bytes + kSoften))) / 65536.0 : 0.0,
                full ? field(bytes, kInverse) : 0);
  lines->push_back(text);
  for (int16_t i = 0; i < n; ++i) {
    const size_t at = header_bytes(full) + kLightBytes * size_t(i);
    std::snprintf(text, sizeof text,
                  "light brightness %6.3f conc %d dir_x %6.3f dir_y %6.3f dir_z %6.3f red %6.3f "
                  "green %6.3f blue %6.3f",
                  double(real_at(bytes, at)), field(bytes, at + 4), double(real_at(bytes, at + 6)),
                  double(real_at(bytes, at + 10)), double(real_at(bytes, at + 14)),
                  double(real_at(bytes, at + 18)), double(real_at(bytes, at + 22)),
                  double(real_at(bytes, at + 26)));
    lines->push_back(text);
  }
  lines->push_back("end_apply_surface_texture");
  return true;
}

bool play_new(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  bool full = false;
  if (!record_form(bytes, size, &full)) return false;
  SurfaceTextureSettings& s = surface_texture_settings();
  s.source = field(bytes, kUsing);
  s.amount = field(bytes, kAmount);
  s.picture = field(bytes, kPicture);
  s.shine = field(bytes, kShine);
  s.slope_normaliser = real_at(bytes, kZscale);
  s.reflection = full ? field(bytes, kRefl) : 0;
  s.softness = full ? int32_t(bw::platform::LoadBE32(bytes + kSoften)) : 0;
  s.inverse = full && field(bytes, kInverse) != 0 ? 1 : 0;
  Renderer::CEmap& lights = surface_light_set();
  lights.init_lightvec();
  lights.exposure = real_at(bytes, kExposure);
  // A damaged session file may count more lights than the set holds: the
  // lights past its maximum are passed over rather than written beyond it.
  const int16_t n = std::min<int16_t>(field(bytes, kLightCount), Renderer::kMaxEmapLights);
  for (int16_t i = 0; i < n; ++i) {
    const size_t at = header_bytes(full) + kLightBytes * size_t(i);
    const float direction[3] = {real_at(bytes, at + 6), real_at(bytes, at + 10),
                                real_at(bytes, at + 14)};
    const float colour[3] = {real_at(bytes, at + 18), real_at(bytes, at + 22),
                             real_at(bytes, at + 26)};
    lights.add_light(real_at(bytes, at), direction, colour, field(bytes, at + 4));
  }
  lights.compute_map();
  const Status done = run_apply_surface_texture(0, nullptr);
  if (done.ok() || done.cancelled()) return true;
  show_status(done);
  return false;
}

constexpr ScriptField kNewFields[] = {
    {.name = "using", .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 8, .label = 307},
    {.name = "amount", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 100, .label = 303},
    {.name = "picture",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 4096,
     .label = 304},
    {.name = "shine", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 4096, .label = 305},
    {.name = "zscale", .type = ScriptFieldType::kFloat, .shown = ScriptFieldShown::kHidden},
    {.name = "exposure", .type = ScriptFieldType::kFloat, .minimum = 0, .maximum = 2, .label = 306},
    {.name = "nlights", .type = ScriptFieldType::kInt16, .shown = ScriptFieldShown::kHidden},
    {.name = "refl", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 4096, .label = 317},
    {.name = "soften", .type = ScriptFieldType::kFixed, .minimum = 0, .maximum = 50, .label = 318},
    {.name = "inv",
     .type = ScriptFieldType::kCheck,
     .label = 319,
     .shown = ScriptFieldShown::kCheckBox},
};

constexpr ScriptCommandDecl kNewCommand =
    script_command(kRecordNewApplySurfaceTexture, kNewFields,
                   {.parse = &parse_new, .print = &print_new, .play = &play_new});

}  // namespace surface_command_detail

Status run_apply_surface_texture(int32_t record_size, const uint8_t* record) {
  using namespace surface_command_detail;
  bw::effectsclassic::EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(false, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  SurfaceTextureSettings& s = surface_texture_settings();
  s.source = surface_corrected_source(t.document, s.source);
  // The softened heights reach past the layer's content, and so does the
  // relief they give.
  if (s.softness > 0) grow_layer_target(&t, ((s.softness + 0x8000) >> 16) + 2);
  const QDRect r = t.rect;
  if (r.bottom <= r.top || r.right <= r.left) return Status::success();
  SurfaceRunOptions options;
  options.blend_through_selection = !t.whole;
  bw::effectsclassic::EffectUndoStep step;
  if (!step.open(t, r, false, kUndoSurfaceTexture))
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  clear_user_cancelled();
  begin_progress(std::string("Applying surface texture"));
  const bool recording = suspend_script_recording();
  const float mean =
      s.softness > 0
          ? apply_surface_texture_softened(t.target, r, s.amount, s.source, &s.slope_normaliser,
                                           s.softness, s.inverse != 0, &progress, options)
          : apply_surface_texture_direct(t.target, r, s.amount, s.source, &s.slope_normaliser,
                                         s.inverse != 0, &progress, options);
  restore_script_recording(recording);
  end_progress();
  const bool cancelled = user_cancelled();
  clear_user_cancelled();
  // A cancel or a failure leaves rows half shaded: the entry takes them back
  // and nothing is recorded.
  if (mean == 0.0f || cancelled) {
    step.undo();
    if (cancelled) return Status::from_code(kVXErrUserCancelled);
    return Status::from_code(kVXErrNotSupported, "this height source is not available");
  }
  step.finish();
  if (record != nullptr && record_size > 0) {
    WriteScriptField(record, record_size, bw::scriptcore::kSwapRaw);
  } else {
    // The run's own normaliser goes into the record, so that the replay
    // shades as this run did.
    s.slope_normaliser = mean;
    const std::vector<uint8_t> current = surface_texture_record();
    WriteScriptField(current.data(), int32_t(current.size()), bw::scriptcore::kSwapRaw);
  }
  target_changed(t);
  return Status::success();
}

std::vector<uint8_t> surface_texture_record() {
  using namespace surface_command_detail;
  const SurfaceTextureSettings& s = surface_texture_settings();
  const Renderer::CEmap& lights = surface_light_set();
  const int16_t n = std::clamp<int16_t>(lights.light_count, 0, Renderer::kMaxEmapLights);
  std::vector<uint8_t> r = new_record_header(n);
  put16(&r, kUsing, s.source);
  put16(&r, kAmount, s.amount);
  put16(&r, kPicture, s.picture);
  put16(&r, kShine, s.shine);
  put_float(&r, kZscale, s.slope_normaliser);
  put_float(&r, kExposure, lights.exposure);
  put16(&r, kRefl, s.reflection);
  bw::platform::StoreBE32(r.data() + kSoften, uint32_t(s.softness));
  put16(&r, kInverse, s.inverse != 0 ? 1 : 0);
  for (int16_t i = 0; i < n; ++i) {
    const Renderer::emap_light& l = lights.lights[size_t(i)];
    put_light(&r, i, l.brightness, l.concentration, l.direction, l.colour);
  }
  return r;
}

void register_surface_texture_commands() {
  bw::scriptcore::register_script_command_decl(surface_command_detail::kOldCommand);
  bw::scriptcore::register_script_command_decl(surface_command_detail::kNewCommand);
  register_stylise_entry_point("apply_surface_texture_command", &apply_surface_texture_command);
}

}  // namespace fximage
