#include "app/colour/TonebridgeCommands.h"

#include <algorithm>

#include "BrushEngine/EngineHost.h"
#include "app/colour/TonebridgeDialog.h"
#include "app/colour/TonebridgePresets.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/menus/EffectCommands.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "rip/Random.h"

namespace tonebridge_commands_detail {

constexpr const char* kSingleEntry = "run_tonebridge_dialog";
constexpr const char* kMovieEntry = "apply_tonebridge_to_movie";
constexpr const char* kMovieProgress = "Applying Tonebridge(tm) Operation to Movie...";

TonebridgeMovieFrames& movie_frames() {
  static TonebridgeMovieFrames f;
  return f;
}

TonebridgeRect rect_of(picture* p, const QDRect& r) {
  TonebridgeRect out;
  out.picture = colour_plane_of(p);
  const int16_t bottom = std::min<int16_t>(r.bottom, p->height);
  const int16_t right = std::min<int16_t>(r.right, p->width);
  out.top = uint16_t(std::max<int16_t>(r.top, 0));
  out.left = uint16_t(std::max<int16_t>(r.left, 0));
  out.bottom = uint16_t(std::max<int16_t>(bottom, int16_t(out.top)));
  out.right = uint16_t(std::max<int16_t>(right, int16_t(out.left)));
  return out;
}

QDRect working_rect(canvas* document) {
  const QDRect& r = document->target_rect;
  if (r.bottom > r.top && r.right > r.left) return r;
  return QDRect{0, 0, document->height, document->width};
}

bool movie_bound() {
  const TonebridgeMovieFrames& f = movie_frames();
  return f.frame_count != nullptr && f.current_frame != nullptr && f.commit_frame != nullptr &&
         f.load_frame != nullptr;
}

bool clone_available() {
  const TonebridgeMovieFrames& f = movie_frames();
  return f.has_clone_source != nullptr && f.has_clone_source() && f.clone_frame_count != nullptr &&
         f.load_clone_frame != nullptr;
}

}  // namespace tonebridge_commands_detail

using namespace tonebridge_commands_detail;

bool tonebridge_find_target(canvas* document, TonebridgeTarget* out) {
  if (document == nullptr || out == nullptr) return false;
  *out = TonebridgeTarget{};
  auto* l = dynamic_cast<layer*>(document->current_floater);
  if (l != nullptr && colour_plane_of(l) != nullptr) {
    const int16_t h = int16_t(l->bounds.bottom - l->bounds.top);
    const int16_t w = int16_t(l->bounds.right - l->bounds.left);
    const QDRect in_planes{l->content_v, l->content_h, int16_t(l->content_v + h),
                           int16_t(l->content_h + w)};
    out->target = l;
    out->is_layer = true;
    out->source = rect_of(l, in_planes);
    if (colour_plane_of(document) != nullptr) {
      out->second = rect_of(document, working_rect(document));
      out->has_second = true;
    }
    return true;
  }
  if (colour_plane_of(document) == nullptr) return false;
  out->target = document;
  out->source = rect_of(document, working_rect(document));
  return true;
}

TonebridgeApplyResult tonebridge_apply_to_current(const TonebridgeProgram& program) {
  canvas* document = get_current_picture();
  if (document == nullptr || !program.ok || program.instructions.empty())
    return TonebridgeApplyResult::kNothing;
  TonebridgeTarget target;
  if (!tonebridge_find_target(document, &target)) return TonebridgeApplyResult::kNothing;
  // A program that needs a second picture the target has not is refused
  // before any undo entry is opened.
  const TonebridgeAnalysis an = tonebridge_analyse(program.instructions);
  if ((an.reads_second || an.writes_second) && !target.has_second) {
    tonebridge_show_error(kToneErrorSecondPicture);
    return TonebridgeApplyResult::kFailed;
  }
  const QDRect saved{int16_t(target.source.top), int16_t(target.source.left),
                     int16_t(target.source.bottom), int16_t(target.source.right)};
  const bool opened = target.is_layer
                          ? save_floater_rect_for_undo(document, nullptr, kTonebridgeUndoKind)
                          : save_rect_for_undo(document, saved, kTonebridgeUndoKind);
  if (!opened && document->undo_disabled == 0) return TonebridgeApplyResult::kFailed;
  const TonebridgeOutcome outcome = tonebridge_run(
      target.source, target.has_second ? &target.second : nullptr, program.instructions);
  if (outcome != TonebridgeOutcome::kDone) {
    // The rows already done go back with the entry: a cancel or a failure
    // part way never leaves a half-changed picture.
    if (opened) undo_command(true);
    if (outcome == TonebridgeOutcome::kCancelled) {
      clear_user_cancelled();
      return TonebridgeApplyResult::kCancelled;
    }
    return TonebridgeApplyResult::kFailed;
  }
  finish_undo_entry();
  mark_document_changed(document);
  if (target.is_layer)
    invalidate_floater(document, static_cast<layer*>(target.target));
  else
    inval_picture_rect(document, saved);
  return TonebridgeApplyResult::kApplied;
}

TonebridgeProgram tonebridge_compile_for_apply(TonebridgeFormula* formula) {
  set_document_cursor(kBusyCursor);
  TonebridgeProgram program = tonebridge_compile(*formula);
  if (!program.ok) {
    tonebridge_show_errors(program);
    set_document_cursor(kArrowCursor);
    return program;
  }
  tonebridge_history_push(*formula);
  tonebridge_clear_formula(formula);
  return program;
}

void tonebridge_command() {
  if (get_current_picture() == nullptr) return;
  TonebridgeFormula formula;
  if (!tonebridge_run_dialog(&formula)) return;
  const TonebridgeProgram program = tonebridge_compile_for_apply(&formula);
  if (!program.ok) return;
  tonebridge_apply_to_current(program);
  set_document_cursor(kArrowCursor);
}

void tonebridge_movie_command() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->frame_stack == nullptr) return;
  if (!movie_bound()) {
    log_alert_text("Tonebridge movie: frame stacks not available");
    return;
  }
  TonebridgeMovieFrames& f = movie_frames();
  TonebridgeFormula formula;
  if (!tonebridge_run_dialog(&formula)) return;
  const bool clone = clone_available();
  const TonebridgeProgram program = tonebridge_compile_for_apply(&formula);
  if (!program.ok) return;
  if (!f.commit_frame()) return;
  const int32_t start = f.current_frame();
  engine_host_variables& host = engine_host_store();
  host.grain_offset_x = host.grain_offset_y = 0;
  int32_t clone_offset = 0;
  if (clone && f.take_clone_start_request != nullptr && f.take_clone_start_request() &&
      f.clone_current_frame != nullptr)
    clone_offset = f.clone_current_frame() - start;
  begin_progress(kMovieProgress);
  const int32_t count = f.frame_count();
  for (int32_t i = 0; i < count; ++i) {
    if (!f.load_frame(i)) break;
    picture* second_picture = nullptr;
    if (clone) {
      const int32_t at = clone_offset + i;
      if (at < 0 || at >= f.clone_frame_count()) {
        show_alert(kTonebridgeCloneFrameAlert);
        break;
      }
      second_picture = f.load_clone_frame(at);
    }
    if (f.show_frame_number != nullptr) f.show_frame_number(i);
    canvas* frame = get_current_picture();
    if (frame == nullptr || colour_plane_of(frame) == nullptr) break;
    const TonebridgeRect source = rect_of(frame, QDRect{0, 0, frame->height, frame->width});
    TonebridgeRect second;
    if (second_picture != nullptr && colour_plane_of(second_picture) != nullptr)
      second = rect_of(second_picture, QDRect{0, 0, second_picture->height, second_picture->width});
    const TonebridgeOutcome outcome =
        tonebridge_run(source, second.picture != nullptr ? &second : nullptr, program.instructions);
    if (outcome == TonebridgeOutcome::kCancelled) {
      clear_user_cancelled();
      break;
    }
    if (outcome != TonebridgeOutcome::kDone) break;
    mark_document_changed(frame);
    inval_picture_rect(frame, QDRect{0, 0, frame->height, frame->width});
    if (!f.commit_frame()) break;
    const int16_t mode = f.grain_mode != nullptr ? f.grain_mode() : 0;
    if (mode == 1) {
      host.grain_offset_x = int16_t(int32_t(random16()) * host.grain_width / 65536);
      host.grain_offset_y = int16_t(int32_t(random16()) * host.grain_height / 65536);
    } else if (mode == 2 && f.grain_step != nullptr) {
      int16_t h = 0, v = 0;
      f.grain_step(&h, &v);
      host.grain_offset_x = int16_t(host.grain_offset_x + h);
      host.grain_offset_y = int16_t(host.grain_offset_y + v);
    }
    if (update_progress(float(i) / float(count), true)) {
      clear_user_cancelled();
      break;
    }
  }
  end_progress();
  f.load_frame(start);
  if (clone) {
    const int32_t at = clone_offset + start;
    if (at >= 0 && at < f.clone_frame_count())
      f.load_clone_frame(at);
    else
      show_alert(kTonebridgeCloneFrameAlert);
  }
  set_document_cursor(kArrowCursor);
}

void set_tonebridge_movie_frames(const TonebridgeMovieFrames& frames) {
  movie_frames() = frames;
}

void reset_tonebridge_commands_for_tests() {
  movie_frames() = TonebridgeMovieFrames{};
  reset_tonebridge_history_for_tests();
}

void register_tonebridge_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point(kSingleEntry, [](const menus::EffectArguments&) {
    tonebridge_command();
    return menus::EntryOutcome::kDone;
  });
  menus::register_effect_entry_point(kMovieEntry, [](const menus::EffectArguments&) {
    tonebridge_movie_command();
    return menus::EntryOutcome::kDone;
  });
}
