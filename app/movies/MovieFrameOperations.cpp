#include "app/movies/MovieFrameOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/fileio/FileDialogRequests.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/menus/CommandConditions.h"
#include "app/movies/FramePlayback.h"
#include "app/movies/FrameWindow.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scripts/ScriptText.h"
#include "app/services/Alerts.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/ToolAlerts.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXToolbox.h"
#include "platform/os/paths.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Random.h"

namespace movies {
namespace movie_frame_operations_detail {

namespace pf = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

constexpr uint32_t kTextFileType = 0x54455854;  // 'TEXT'

// The grain of the current paper follows the frames: the offsets are its
// stored origin, copied into the live position the brushes read.
struct GrainOffsets {
  int16_t vertical = 0, horizontal = 0;
};
GrainOffsets& grain_offsets() {
  static GrainOffsets offsets;
  return offsets;
}

void reset_grain() {
  grain_offsets() = GrainOffsets{};
  set_grain_origin(0, 0);
}

void move_grain() {
  GrainOffsets& g = grain_offsets();
  const GrainSettings& settings = grain_settings();
  if (settings.mode == GrainMotion::kRandom) {
    const current_paper_state& paper = current_paper();
    g.vertical = int16_t((int64_t(uint16_t(random16())) * paper.rows) >> 16);
    g.horizontal = int16_t((int64_t(uint16_t(random16())) * paper.columns) >> 16);
  } else if (settings.mode == GrainMotion::kSteps) {
    g.vertical = int16_t(g.vertical + settings.vertical_step);
    g.horizontal = int16_t(g.horizontal + settings.horizontal_step);
  } else {
    return;
  }
  set_grain_origin(g.vertical, g.horizontal);
}

// Dialog 172's fields 6-12 belong to mode 2.
void show_steps(pf::ModalDialog& dialog, bool shown) {
  for (int16_t item = 6; item <= 12; ++item)
    if (pf::DialogItem* i = dialog.Find(item)) i->hidden = !shown;
}

void grain_dialog_hit(void* /*data*/, pf::ModalDialog& dialog, int16_t item) {
  if (item < 3 || item > 5) return;
  set_radio_group(dialog, 3, 5, item);
  show_steps(dialog, item == 5);
}

bool field_step(const pf::ModalDialog& dialog, int16_t item, int16_t* out) {
  const pf::DialogItem* field = dialog.Find(item);
  if (field == nullptr || field->text.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(field->text.c_str(), &end, 10);
  if (*end != '\0' || n < INT16_MIN || n > INT16_MAX) return false;
  *out = int16_t(n);
  return true;
}

// Which frame the movie showed, restored however the pass ends.
struct FrameRestore {
  FrameStack* fs;
  int32_t frame;
  ~FrameRestore() {
    if (fs->current_frame != frame) {
      couple_clone_source_before(fs);
      if (const Status s = frame_stack_switch_frame(fs, frame, false); !s.ok()) report_failure(s);
      couple_clone_source_after(frame);
    }
    update_frame_labels();
    Quarn::Brushwerk::Menus::update_menus();
  }
};

}  // namespace movie_frame_operations_detail

namespace mfo = movie_frame_operations_detail;

GrainSettings& grain_settings() {
  static GrainSettings settings;
  return settings;
}

bool set_grain_position_dialog() {
  namespace pf = bw::platform;
  pf::ModalDialog dialog;
  if (!load_numbered_dialog(kGrainPositionDialog, &dialog)) {
    show_alert(kAlertDialogNotLoaded);
    return false;
  }
  GrainSettings& settings = grain_settings();
  const int16_t mode = std::clamp<int16_t>(int16_t(settings.mode), 0, 2);
  set_radio_group(dialog, 3, 5, int16_t(3 + mode));
  if (pf::DialogItem* h = dialog.Find(6)) h->text = std::to_string(settings.horizontal_step);
  if (pf::DialogItem* v = dialog.Find(7)) v->text = std::to_string(settings.vertical_step);
  mfo::show_steps(dialog, settings.mode == GrainMotion::kSteps);
  dialog.item_hit = &mfo::grain_dialog_hit;
  for (;;) {
    const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
    if (result == pf::ModalDialogResult::kUnavailable) {
      show_alert(kAlertDialogNotLoaded);
      return false;
    }
    if (result != pf::ModalDialogResult::kConfirmed) return false;
    const auto chosen = GrainMotion(radio_group_choice(dialog, 3, 5, int16_t(3 + mode)) - 3);
    int16_t h = settings.horizontal_step, v = settings.vertical_step;
    if (chosen != GrainMotion::kSteps ||
        (mfo::field_step(dialog, 6, &h) && mfo::field_step(dialog, 7, &v))) {
      settings = GrainSettings{chosen, v, h};
      return true;
    }
    Beep(1);
    dialog.positioned = true;
  }
}

Status paint_every_frame(int16_t progress_message,
                         const std::function<bool(int32_t frame, Status* why)>& paint,
                         EveryFrameRules rules) {
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr || fs->document == nullptr || fs->header.frame_count < 1)
    return Status::from_code(kVXErrParameter, "not a movie");
  if (Status committed = commit_frame_stack_frame(fs); !committed.ok()) return committed;
  const mfo::FrameRestore restore{fs, fs->current_frame};
  const bool selected =
      rules.reselect_whole_picture && document_has_active_selection(fs->document, nullptr);
  mfo::reset_grain();
  couple_clone_source_before(fs);
  ProgressScope progress(
      localized_string_or(1, progress_message, "Applying to every frame").ToStdString());
  const int32_t frames = fs->header.frame_count;
  for (int32_t i = 0; i < frames; ++i) {
    if (Status s = frame_stack_switch_frame(fs, i, false); !s.ok()) return s;
    // A frame change gives the document a fresh start: the selection the
    // script was played into is made again on every frame.
    if (selected) reselect_whole_picture(fs->document);
    if (!couple_clone_source_after(i, !rules.stop_without_source_frame))
      return Status::alert(kAlertNoSourceFrame, kVXErrParameter);
    update_frame_counter();
    Status why;
    if (!paint(i, &why)) return why.ok() ? Status::from_code(kVXErrGeneral) : why;
    MarkDocumentChanged(fs->document, true);
    if (Status committed = commit_frame_stack_frame(fs); !committed.ok()) return committed;
    mfo::move_grain();
    if (progress.update(int64_t(i) + 1, int64_t(frames)))
      return Status::from_code(kVXErrUserCancelled);
  }
  return Status::success();
}

Status apply_script_to_movie(const std::vector<uint8_t>& script) {
  PlayerState& player = player_state();
  // Frames painted by the script are this movie's: none is recorded into
  // another movie meanwhile.
  struct RecordFramesOff {
    PlayerState& player;
    uint8_t was;
    ~RecordFramesOff() { player.save_frames_on_playback = was; }
  } off{player, player.save_frames_on_playback};
  player.save_frames_on_playback = 0;
  menus_enabled_changed(false);
  Status painted = paint_every_frame(
      kMessageApplyingToMovie,
      [&script, &player](int32_t, Status* why) {
        if (play_script_stream(open_memory_record_stream(script), PlaybackKind::kMovie))
          return true;
        *why = player.failure.ok() ? Status::from_code(kVXErrGeneral, "the script stopped")
                                   : player.failure;
        return false;
      },
      EveryFrameRules{.reselect_whole_picture = true, .stop_without_source_frame = true});
  menus_enabled_changed(true);
  return painted;
}

Status choose_and_apply_script_to_movie() {
  if (current_frame_stack() == nullptr) return Status::from_code(kVXErrParameter, "not a movie");
  bw::fileio::OpenDialogSetup setup;
  setup.title =
      WStringToUTF8(GetStringTables().Lookup(L"SaveOpen Dialog", L"Apply Script To Movie Title"));
  setup.folder = bw::platform::DocumentsDir();
  setup.types = {mfo::kTextFileType};
  setup.file_type = mfo::kTextFileType;
  std::vector<std::string> paths;
  const bw::platform::FileDialogOutcome outcome = bw::fileio::run_open_dialog(setup, &paths);
  if (outcome == bw::platform::FileDialogOutcome::kUnavailable)
    return Status::from_code(kVXErrNotSupported, "no open dialog can be shown");
  if (outcome != bw::platform::FileDialogOutcome::kChosen || paths.empty())
    return Status::from_code(kVXErrUserCancelled);
  record_stream* records = create_record_stream(StreamMedium::kMemory);
  if (records == nullptr) return Status::from_code(kVXErrNoMemory);
  const bool imported = import_text_script(records, paths.front());
  finish_record_stream(records);
  std::vector<uint8_t> bytes = record_stream_bytes(records);
  close_record_stream(records);
  delete records;
  // The import has told why the script cannot be read (alert 129).
  if (!imported) return Status::from_code(kVXErrUserCancelled);
  return apply_script_to_movie(bytes);
}

StrokeWindow stroke_window(int32_t points, int32_t frames, int32_t frame) {
  if (points < 1 || frames < 1) return {};
  const double p = points, n = frames;
  const double m = 0.25 * p / (0.25 + 1.75 * n);
  const double l = (p - m) / n - m;
  const double window = 2 * m + l, step = m + l;
  const double u = step * frame;
  StrokeWindow w;
  w.first = std::max(0, int32_t(u) - 1);
  w.end = std::min(points, int32_t(window + u));
  return w;
}

Status apply_stroke_to_movie() {
  namespace tools = Quarn::Brushwerk::Tools;
  const int32_t points = tools::captured_point_list().count;
  if (points < 1 || tools::record_next_stroke_on())
    return Status::from_code(kVXErrParameter, "no stroke is captured");
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr) return Status::from_code(kVXErrParameter, "not a movie");
  const int32_t frames = fs->header.frame_count;
  return paint_every_frame(kMessageApplyingToMovie, [points, frames](int32_t i, Status* why) {
    const StrokeWindow w = stroke_window(points, frames, i);
    if (w.first >= w.end) return true;
    if (tools::replay_captured_range(w.first, w.end)) return true;
    if (tools::paint_stroke_state().aborted)
      *why = Status::from_code(kVXErrUserCancelled);
    else if (!tools::resolve_stroke_target())
      *why = Status::alert(kAlertPaintTargetLocked, kVXErrPermission);
    return false;
  });
}

void reset_movie_frame_operations_for_tests() {
  grain_settings() = GrainSettings{};
  mfo::grain_offsets() = mfo::GrainOffsets{};
}

}  // namespace movies
