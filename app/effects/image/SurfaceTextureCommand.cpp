#include "app/effects/image/SurfaceTextureCommand.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/image/SurfaceTexture.h"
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

}  // namespace surface_command_detail

Status run_apply_surface_texture(int32_t record_size, const uint8_t* record) {
  using namespace surface_command_detail;
  bw::effectsclassic::EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(false, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  SurfaceTextureSettings& s = surface_texture_settings();
  const QDRect r = t.rect;
  if (r.bottom <= r.top || r.right <= r.left) return Status::success();
  const bool opened =
      t.as_layer != nullptr
          ? save_floater_rect_for_undo_ex(t.document, &r, false, kUndoSurfaceTexture)
          : save_rect_for_undo_ex(t.document, r, false, kUndoSurfaceTexture);
  if (!opened && t.document->undo_disabled == 0)
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  clear_user_cancelled();
  begin_progress(std::string("Applying surface texture"));
  const bool recording = suspend_script_recording();
  const float mean =
      s.softness > 0
          ? apply_surface_texture_softened(t.target, r, s.amount, s.source, &s.slope_normaliser,
                                           s.softness, s.inverse != 0, &progress)
          : apply_surface_texture_direct(t.target, r, s.amount, s.source, &s.slope_normaliser,
                                         s.inverse != 0, &progress);
  restore_script_recording(recording);
  end_progress();
  const bool cancelled = user_cancelled();
  clear_user_cancelled();
  // A cancel or a failure leaves rows half shaded: the entry takes them back
  // and nothing is recorded.
  if (mean == 0.0f || cancelled) {
    if (opened) undo_command(true);
    if (cancelled) return Status::from_code(kVXErrUserCancelled);
    return Status::from_code(kVXErrNotSupported, "this height source is not available");
  }
  if (opened) finish_undo_entry();
  if (record != nullptr && record_size > 0)
    WriteScriptField(record, record_size, bw::scriptcore::kSwapRaw);
  inval_picture_rect(t.document, t.as_layer != nullptr ? t.as_layer->bounds : t.canvas_rect);
  MarkDocumentChanged(t.document, true);
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

void register_surface_texture_commands() {
  bw::scriptcore::register_script_command_decl(surface_command_detail::kOldCommand);
}

}  // namespace fximage
