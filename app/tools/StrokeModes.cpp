#include "app/tools/StrokeModes.h"
#include "app/tools/StrokeSelection.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeChecks.h"
#include "app/tools/ToolAlerts.h"
#include "app/tools/VariantSwap.h"
#include "platform/os/endian.h"
#include "rip/Random.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr uint16_t kModeRecordFlags = 0x2;
constexpr size_t kModeRecordHeaderBytes = 8;
constexpr size_t kAutoPlaybackBytes = 12;
constexpr int16_t kModeFieldKindLongs = 3;

StrokeModeState& ModeStore() {
  static StrokeModeState state;
  return state;
}

void RecordSimple(int16_t type) {
  if (auto simple = document_script_services().record_simple_command) simple(type);
}

void RecordAutoPlayback(int32_t count) {
  if (document_script_services().write_script_field == nullptr) return;
  write_script_record_header(kRecordAutoPlayback, 0, int32_t(kAutoPlaybackBytes));
  document_script_services().write_script_field(&count, 4, kModeFieldKindLongs);
}

void UpdateCommandControls(int16_t command, bool on) {
  command_switch_changed(command, on ? 1 : 0);
}

// A random fraction in (0, 1] from the engine's generator (one of our own
// until the engine is started).
double RandomFraction() {
  engine_context* context = current_engine_context();
  if (context != nullptr && context->random != nullptr) return context->random->NextFloat();
  static std::unique_ptr<CRandom> own;
  if (!own) own = std::make_unique<CRandom>();
  return own->NextFloat();
}

// The replays of one run at random places of `area` (canvas pixels).
int32_t ReplayAtRandom(const QDRect& area, int32_t limit) {
  const int32_t width = area.right - area.left;
  const int32_t height = area.bottom - area.top;
  int32_t painted = 0;
  while (painted < limit) {
    LongPoint at;
    at.x = static_cast<int32_t>((area.left + RandomFraction() * width) * 65536.0);
    at.y = static_cast<int32_t>((area.top + RandomFraction() * height) * 65536.0);
    if (!replay_stroke_at(at, true, true, 1, 0)) break;
    ++painted;
  }
  return painted;
}

AutoPlaybackBehavior*& BehaviorSlot() {
  static AutoPlaybackBehavior* behavior = nullptr;
  return behavior;
}

// The strokes of an interactive series: each at a place drawn from the
// program's 16-bit generator (x first), shaped and paced while a run
// plays, until `count` strokes (at least one) are painted, a stroke could
// not be played or the behaviour stops the series.
int32_t ReplaySeries(const QDRect& area, float count, AutoPlaybackBehavior& behavior) {
  const int64_t width = area.right - area.left;
  const int64_t height = area.bottom - area.top;
  const bool playing = behavior.Playing();
  int32_t painted = 0;
  for (;;) {
    LongPoint at;
    const int64_t a = random16();
    const int64_t b = random16();
    at.x = static_cast<int32_t>(65536 * int64_t(area.left) + a * width);
    at.y = static_cast<int32_t>(65536 * int64_t(area.top) + b * height);
    if (playing) behavior.PrepareRandomStroke();
    if (!replay_stroke_at(at, true, true, 1, 0)) break;
    ++painted;
    if (!(float(painted) < count)) break;
    if (playing && !behavior.PaceStroke()) break;
    if (behavior.ShouldStop()) break;
  }
  return painted;
}

}  // namespace

StrokeModeState& stroke_mode_state() {
  return ModeStore();
}
bool record_next_stroke_on() {
  return ModeStore().record_next_stroke;
}
void set_record_next_stroke(bool on) {
  ModeStore().record_next_stroke = on;
}
bool playback_mode_on() {
  return ModeStore().playback_mode;
}

void record_stroke_command() {
  ModeStore().record_next_stroke = true;
  ModeStore().playback_mode = false;
  update_document_menus();
  RecordSimple(kRecordStrokeRecordMode);
}

void toggle_playback_stroke_command() {
  StrokeModeState& m = ModeStore();
  m.playback_mode = !m.playback_mode;
  update_document_menus();
  RecordSimple(m.playback_mode ? kRecordStrokePlaybackMode : kRecordStrokeStopPlayback);
  UpdateCommandControls(kCommandPlaybackModeControls, m.playback_mode);
}

void start_auto_playback() {
  RunAutoPlayback(false, 0);
}

const std::vector<StrokeModeMenuCommand>& stroke_mode_menu_commands() {
  static const std::vector<StrokeModeMenuCommand> commands = {
      {"MenuBrushPalette|Record_Stroke", kCommandRecordStroke, &record_stroke_command},
      {"MenuBrushPalette|Playback_Stroke", kCommandPlaybackStroke, &toggle_playback_stroke_command},
      {"MenuBrushPalette|Auto_Playback", kCommandAutoPlayback, &start_auto_playback},
      {kStrokeSelectionCommand, kCommandStrokeSelection, [] { stroke_selection_command(); }},
  };
  return commands;
}

bool run_stroke_mode_menu_command(const std::string& key) {
  for (const StrokeModeMenuCommand& c : stroke_mode_menu_commands()) {
    if (key == c.key) {
      c.run();
      return true;
    }
  }
  return false;
}

bool is_stroke_mode_record(int16_t type) {
  return type == kRecordStrokeRecordMode || type == kRecordStrokePlaybackMode ||
         type == kRecordStrokeStopPlayback || type == kRecordAutoPlayback;
}

std::vector<uint8_t> encode_stroke_mode_record(int16_t type, int32_t count) {
  const size_t size = type == kRecordAutoPlayback ? kAutoPlaybackBytes : kModeRecordHeaderBytes;
  std::vector<uint8_t> out(size, 0);
  bw::platform::StoreBE16(out.data(), static_cast<uint16_t>(type));
  bw::platform::StoreBE16(out.data() + 2, 0);
  bw::platform::StoreBE32(out.data() + 4, static_cast<uint32_t>(size));
  if (type == kRecordAutoPlayback) bw::platform::StoreBE32(out.data() + 8, uint32_t(count));
  return out;
}

namespace {

// The record's type and, for auto-playback, its count; false when
// malformed.
bool Decode(const uint8_t* bytes, size_t size, int16_t* type, int32_t* count) {
  if (bytes == nullptr || size < kModeRecordHeaderBytes) return false;
  *type = static_cast<int16_t>(bw::platform::LoadBE16(bytes));
  if (!is_stroke_mode_record(*type)) return false;
  const size_t want = *type == kRecordAutoPlayback ? kAutoPlaybackBytes : kModeRecordHeaderBytes;
  if (size != want || bw::platform::LoadBE32(bytes + 4) != want) return false;
  *count = *type == kRecordAutoPlayback ? int32_t(bw::platform::LoadBE32(bytes + 8)) : 0;
  return true;
}

}  // namespace

namespace {

// The count is the older lines' decimal word; nothing of it is edited.
constexpr bw::scriptcore::ScriptField kAutoPlaybackFields[] = {
    {.type = bw::scriptcore::ScriptFieldType::kInt32,
     .shown = bw::scriptcore::ScriptFieldShown::kHidden,
     .keyword = bw::scriptcore::ScriptKeyword::kBlankWords},
};
constexpr bw::scriptcore::ScriptCommandDecl kStrokeModeCommands[] = {
    bw::scriptcore::script_command(kRecordStrokeRecordMode),
    bw::scriptcore::script_command(kRecordStrokePlaybackMode),
    bw::scriptcore::script_command(kRecordStrokeStopPlayback),
    bw::scriptcore::script_command(kRecordAutoPlayback, kAutoPlaybackFields),
};

}  // namespace

std::span<const bw::scriptcore::ScriptCommandDecl> stroke_mode_field_commands() {
  return kStrokeModeCommands;
}

bool play_stroke_mode_record(const uint8_t* bytes, size_t size) {
  int16_t type = 0;
  int32_t count = 0;
  if (!Decode(bytes, size, &type, &count)) return false;
  StrokeModeState& m = ModeStore();
  switch (type) {
    case kRecordStrokeRecordMode:
      m.record_next_stroke = true;
      m.playback_mode = false;
      update_document_menus();
      return true;
    case kRecordStrokePlaybackMode:
      m.playback_mode = true;
      update_document_menus();
      return true;
    case kRecordStrokeStopPlayback:
      m.playback_mode = false;
      update_document_menus();
      return true;
    default:
      RunAutoPlayback(true, count);
      return true;
  }
}

void set_auto_playback_behavior(AutoPlaybackBehavior* behavior) {
  BehaviorSlot() = behavior;
}

AutoPlaybackBehavior& auto_playback_behavior() {
  static AutoPlaybackBehavior none;
  return BehaviorSlot() != nullptr ? *BehaviorSlot() : none;
}

int32_t RunAutoPlayback(bool from_script, int32_t count) {
  canvas* document = get_current_picture();
  if (document == nullptr) return 0;
  AutoPlaybackBehavior& behavior = auto_playback_behavior();
  // A series with nothing to paint from (no clone source, or no
  // auto-painting in this process) paints nothing, and so leaves no undo
  // step, no record and no change.
  const float series = from_script ? 0.0f : behavior.RandomStrokeCount();
  if (!from_script && !(series > 0.0f)) return 0;
  // The painting layer, as a stroke start prepares it.
  if (!prepare_wet_media_layer(variant_swap_variant_or_current(get_variant_swap()))) return 0;

  // The target and the area: the whole picture.
  update_paint_target();
  picture* target = current_paint_target();
  if (target == nullptr) return 0;
  if (target != document) {
    const auto* floater = static_cast<const cruiser*>(target);
    if (floater->kind == kFloaterGroup) return 0;
  }
  QDRect area{0, 0, document->height, document->width};

  if (!ensure_nozzle_loaded()) return 0;
  set_document_cursor(kCursorBusy);

  // The painted area is grown by the list's spread around its centre.
  QDRect spread = point_list_bounds();
  if (!from_script && behavior.Playing()) {
    // A shaped stroke is the list turned about its centre and scaled by
    // less than two.
    const int32_t reach = 2 * std::max({-int32_t(spread.left), -int32_t(spread.top),
                                        int32_t(spread.right), int32_t(spread.bottom)});
    const auto r = static_cast<int16_t>(std::min<int32_t>(reach, 16000));
    spread = QDRect{static_cast<int16_t>(-r), static_cast<int16_t>(-r), r, r};
  }
  QDRect changed;
  changed.left = static_cast<int16_t>(area.left + spread.left - 1);
  changed.top = static_cast<int16_t>(area.top + spread.top - 1);
  changed.right = static_cast<int16_t>(area.right + spread.right + 1);
  changed.bottom = static_cast<int16_t>(area.bottom + spread.bottom + 1);

  // One undo entry for the whole run.
  bool pushed = false;
  QDRect undo_rect = changed;
  if (target == document) {
    pushed = push_undo_entry_kind(document, false, kRecordAutoPlayback, nullptr);
  } else if (auto* l = dynamic_cast<layer*>(target)) {
    pushed = push_floater_undo_entry(document, l, false, kRecordAutoPlayback, nullptr);
    undo_rect.left = static_cast<int16_t>(undo_rect.left - l->origin_h);
    undo_rect.right = static_cast<int16_t>(undo_rect.right - l->origin_h);
    undo_rect.top = static_cast<int16_t>(undo_rect.top - l->origin_v);
    undo_rect.bottom = static_cast<int16_t>(undo_rect.bottom - l->origin_v);
  }
  if (!pushed) {
    set_document_cursor(-1);
    return 0;
  }
  add_rect_to_undo_entry(document, undo_rect, false);

  StrokeModeState& m = ModeStore();
  const bool playback_before = m.playback_mode;
  m.playback_mode = true;
  PaintStrokeState& s = paint_stroke_state();
  s.run_undo_open = true;
  // A script's count is held to a bound, and a cancel ends the run.
  int32_t painted = 0;
  if (from_script)
    painted = ReplayAtRandom(area, std::clamp<int32_t>(count, 0, kAutoPlaybackLimit));
  else if (behavior.SmartStrokesOn())
    painted = behavior.PaintSmartStrokes();
  else
    painted = ReplaySeries(area, series, behavior);
  s.run_undo_open = false;
  m.playback_mode = playback_before;
  set_document_cursor(-1);
  finish_paint_undo();

  RecordAutoPlayback(painted);
  invalidate_picture_rect(document, changed);
  mark_document_changed(document);
  update_document_menus();
  return painted;
}

void reset_stroke_modes_for_tests() {
  ModeStore() = StrokeModeState{};
  BehaviorSlot() = nullptr;
}

}  // namespace Quarn::Brushwerk::Tools
