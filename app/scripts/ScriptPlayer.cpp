#include "app/scripts/ScriptPlayer.h"

#include "BrushEngine/dabs/PaintTargets.h"
#include "app/brushes/VariantFiles.h"
#include "app/databinding/DataSource.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/FrameMapping.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptList.h"
#include "app/services/InterfaceState.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/ToolScriptCommands.h"
#include "rip/Lists.h"

using namespace bw::scriptcore;

using Quarn::Brushwerk::DataBinding::DataSource;

namespace {

DataSource<bool>& playing_source() {
  static DataSource<bool> source("Script Playing", false, false);
  return source;
}
DataSource<bool>& paused_source() {
  static DataSource<bool> source("Script Paused", false, false);
  return source;
}
DataSource<bool>& single_step_source() {
  static DataSource<bool> source("Script Single Step", false, false);
  return source;
}

void enable_menus(bool enabled) {
  menus_enabled_changed(enabled);
}

void update_menus() {
  command_states_changed();
}

void publish_started() {
  PlayerState& p = player_state();
  p.script_paused = 0;
  p.script_single_step = 0;
  playing_source().SetValue(true);
  paused_source().SetValue(false);
  single_step_source().SetValue(false);
}

void publish_stopped() {
  PlayerState& p = player_state();
  p.script_playing = 0;
  p.script_paused = 0;
  p.script_single_step = 0;
  playing_source().SetValue(false);
  paused_source().SetValue(false);
  single_step_source().SetValue(false);
  update_menus();
}

void pause_after_step() {
  PlayerState& p = player_state();
  p.script_paused = 1;
  p.script_playing = 0;
  p.script_single_step = 0;
  playing_source().SetValue(false);
  single_step_source().SetValue(false);
  paused_source().SetValue(true);
  enable_menus(true);
}

bool is_watercolour_layer(canvas* document) {
  return dynamic_cast<water_color_layer*>(document->current_floater) != nullptr;
}

// The first unmet requirement bit of `flags` for the document, 0 when all
// are met. The order is that of the bits.
uint16_t document_unmet_requirement(uint16_t flags, canvas* document) {
  if ((flags & kRecordNeedsDocument) != 0 && document == nullptr) return kRecordNeedsDocument;
  if ((flags & (kRecordNeedsLayer | kRecordNeedsSelectionOrLayer | kRecordNeedsFixedSelection |
                kRecordNeedsClipboard | kRecordNeedsUndo | kRecordNeedsWatercolourLayer)) == 0)
    return 0;
  if (document == nullptr) {
    // Without a document only the clipboard can be had.
    if ((flags & kRecordNeedsClipboard) != 0 && get_clipboard().content == nullptr)
      return kRecordNeedsClipboard;
    return static_cast<uint16_t>(flags & (kRecordNeedsLayer | kRecordNeedsSelectionOrLayer |
                                          kRecordNeedsFixedSelection | kRecordNeedsUndo |
                                          kRecordNeedsWatercolourLayer));
  }
  bool floating = false;
  if ((flags & kRecordNeedsLayer) != 0 && !has_current_layer(document)) return kRecordNeedsLayer;
  if ((flags & kRecordNeedsSelectionOrLayer) != 0 &&
      !document_has_active_selection(document, &floating) && !has_current_layer(document))
    return kRecordNeedsSelectionOrLayer;
  if ((flags & kRecordNeedsFixedSelection) != 0 &&
      (!document_has_active_selection(document, &floating) || floating))
    return kRecordNeedsFixedSelection;
  if ((flags & kRecordNeedsClipboard) != 0 && get_clipboard().content == nullptr)
    return kRecordNeedsClipboard;
  if ((flags & kRecordNeedsUndo) != 0 && list_is_empty(&document->undo_list))
    return kRecordNeedsUndo;
  if ((flags & kRecordNeedsWatercolourLayer) != 0 && !is_watercolour_layer(document))
    return kRecordNeedsWatercolourLayer;
  return 0;
}

// A script of a session data file that has no picture of its own yet gets
// one of the document it made.
void store_missing_preview(const record_stream* stream, canvas* document) {
  if (document != nullptr && stream != nullptr && stream->medium == StreamMedium::kSessionEntry &&
      stream->session != nullptr)
    store_missing_session_preview(script_library_session_file(), stream->session->entry, document);
}

void playback_ending(const record_stream* stream, canvas* document) {
  store_missing_preview(stream, document);
  // The brush categories' current variants the script chose reach their
  // records once, now.
  write_held_category_data();
}

}  // namespace

ScriptPlayerServices make_script_player_services() {
  ScriptPlayerServices s;
  s.current_document = &get_current_picture;
  s.unmet_requirement = &document_unmet_requirement;
  s.enable_menus = &enable_menus;
  s.begin_painting_behind = &begin_painting_behind;
  s.finish_painting_behind = &Quarn::Brushwerk::Tools::finish_stroke_painting_behind;
  s.end_painting_behind = &Quarn::Brushwerk::Tools::end_stroke_painting_behind;
  s.end_open_stroke = &end_open_script_stroke;
  s.playback_ending = &playback_ending;
  s.open_library_stream = &open_record_stream;
  return s;
}

bool start_interactive_playback(record_stream* stream) {
  end_playback(true);
  enable_menus(false);
  if (!begin_playback_stream(stream, PlaybackKind::kLibraryScript)) {
    enable_menus(true);
    return false;
  }
  publish_started();
  return true;
}

void finish_playback_step() {
  PlayerState& p = player_state();
  if (p.current_playback == nullptr) {
    publish_stopped();
    return;
  }
  if (p.script_single_step != 0 && p.last_record_continues_step == 0) pause_after_step();
}

void stop_playback() {
  PlayerState& p = player_state();
  if (p.script_playing == 0 && p.script_paused == 0) return;
  end_playback(true);
  publish_stopped();
}

void pause_playback(bool pressed) {
  PlayerState& p = player_state();
  if (pressed) {
    if (p.script_playing == 0) {
      paused_source().SetValue(false);
      return;
    }
    enable_menus(true);
    p.script_paused = 1;
    p.script_playing = 0;
    p.script_single_step = 0;
    playing_source().SetValue(false);
    follow_playback();
    return;
  }
  if (p.script_paused == 0) return;
  enable_menus(false);
  p.script_paused = 0;
  p.script_playing = 1;
  playing_source().SetValue(true);
}

bool set_script_options(int32_t interval_tenths, bool save_frames) {
  if (interval_tenths < 1 || interval_tenths > 1000) {
    show_document_alert(kAlertBadFrameInterval);
    return false;
  }
  PlayerState& p = player_state();
  p.frame_interval_ticks = interval_tenths * 6;
  p.save_frames_on_playback = save_frames ? 1 : 0;
  return true;
}

namespace script_player_mapping_detail {

frame_mapping playback_mapping(const PlaybackState& s) {
  frame_mapping m;
  m.source_x = s.source_origin_h;
  m.source_y = s.source_origin_v;
  m.scale_x = s.scale_h;
  m.scale_y = s.scale_v;
  m.dest_x = s.dest_origin_h;
  m.dest_y = s.dest_origin_v;
  return m;
}

}  // namespace script_player_mapping_detail

bool current_playback_mapping(frame_mapping* out) {
  const PlaybackState* s = player_state().current_playback;
  if (s == nullptr || s->map_coordinates == 0) return false;
  *out = script_player_mapping_detail::playback_mapping(*s);
  return true;
}

void map_playback_point(int32_t* h, int32_t* v) {
  frame_mapping m;
  if (current_playback_mapping(&m)) map_point_long(m, h, v);
}

void map_playback_rect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
  frame_mapping m;
  if (!current_playback_mapping(&m)) return;
  QDRect r{*top, *left, *bottom, *right};
  map_rect16(m, &r);
  *left = r.left;
  *top = r.top;
  *right = r.right;
  *bottom = r.bottom;
}

bool set_playback_mapping(const QDRect& recorded, const QDRect& destination) {
  PlaybackState* s = player_state().current_playback;
  if (s == nullptr) return false;
  s->map_coordinates = 0;
  const int32_t rw = recorded.right - recorded.left, rh = recorded.bottom - recorded.top;
  const int32_t dw = destination.right - destination.left,
                dh = destination.bottom - destination.top;
  // A recorded rectangle without area has no scale to give.
  if (rw <= 0 || rh <= 0 || dw <= 0 || dh <= 0) return true;
  s->source_origin_h = int32_t(recorded.left) * 65536;
  s->source_origin_v = int32_t(recorded.top) * 65536;
  s->scale_h = static_cast<int32_t>((int64_t(dw) << 16) / rw);
  s->scale_v = static_cast<int32_t>((int64_t(dh) << 16) / rh);
  s->dest_origin_h = int32_t(destination.left) * 65536;
  s->dest_origin_v = int32_t(destination.top) * 65536;
  s->map_coordinates = 1;
  return true;
}
