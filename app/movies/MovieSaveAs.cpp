#include "app/movies/MovieSaveAs.h"

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/MovieDocuments.h"
#include "app/fileio/QuickTimeMovies.h"
#include "app/fileio/RecentDocuments.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/movies/FrameWindow.h"
#include "app/movies/NumberedFiles.h"
#include "app/services/Alerts.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Status.h"
#include "platform/toolbox/modal_dialog.h"

namespace movies {

namespace {

namespace pf = bw::platform;

constexpr int16_t kFirstChoiceItem = 3;
constexpr int16_t kLastChoiceItem = 6;

int16_t& remembered_choice() {
  static int16_t choice = kSaveMovieAsPicture;
  return choice;
}

void choice_hit(void* /*data*/, pf::ModalDialog& dialog, int16_t item) {
  if (item < kFirstChoiceItem || item > kLastChoiceItem) return;
  const pf::DialogItem* hit = dialog.Find(item);
  if (hit != nullptr && hit->enabled)
    set_radio_group(dialog, kFirstChoiceItem, kLastChoiceItem, item);
}

}  // namespace

Status save_movie_file_as(canvas* movie, std::string path) {
  FrameStack* fs = movie == nullptr ? nullptr : movie->frame_stack;
  if (fs == nullptr) return Status::from_code(kVXErrParameter, "not a movie");
  if (path.empty() && !bw::fileio::ask_movie_file_path(&path))
    return Status::from_code(kVXErrUserCancelled);
  if (Status committed = commit_frame_stack_frame(fs); !committed.ok()) return committed;
  if (Status copied = frame_stack_save_copy_as(fs, path); !copied.ok()) return copied;
  set_picture_path(movie, path);
  bw::fileio::DocumentFileState& state = bw::fileio::document_file_state(movie);
  state.has_file = true;
  state.new_document = false;
  state.save_format = bw::fileio::kSaveNative;
  MarkDocumentChanged(movie, false);
  bw::views::add_recent(path, movie->file_name.UTF8String(), get_window_bounds_text(movie), true);
  update_frame_labels();
  return Status::success();
}

bool save_movie_as_dialog(int16_t* choice) {
  if (choice == nullptr) return false;
  pf::ModalDialog dialog;
  if (!load_numbered_dialog(kMovieSaveAsDialog, &dialog)) {
    show_alert(kAlertDialogNotLoaded);
    return false;
  }
  // Without the movie files (or any compressor on this system) the choice
  // stays dimmed rather than offering a file that could not be written.
  const bool movie_files = bw::fileio::movie_export_available();
  if (pf::DialogItem* movie_file = dialog.Find(kFirstChoiceItem + kSaveMovieAsMovieFile))
    movie_file->enabled = movie_files;
  int16_t start = *choice;
  if (start < kSaveMovieAsPicture || start > kSaveMovieAsAnimatedGif ||
      (start == kSaveMovieAsMovieFile && !movie_files))
    start = kSaveMovieAsPicture;
  set_radio_group(dialog, kFirstChoiceItem, kLastChoiceItem, int16_t(kFirstChoiceItem + start));
  dialog.item_hit = &choice_hit;
  const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
  if (result == pf::ModalDialogResult::kUnavailable) {
    show_alert(kAlertDialogNotLoaded);
    return false;
  }
  if (result != pf::ModalDialogResult::kConfirmed) return false;
  const int16_t chosen = int16_t(radio_group_choice(dialog, kFirstChoiceItem, kLastChoiceItem,
                                                    int16_t(kFirstChoiceItem + start)) -
                                 kFirstChoiceItem);
  if (chosen == kSaveMovieAsMovieFile && !movie_files) return false;
  *choice = chosen;
  return true;
}

bool save_movie_as(canvas* movie) {
  if (movie == nullptr || movie->frame_stack == nullptr) return false;
  if (Status committed = commit_frame_stack_frame(movie->frame_stack); !committed.ok()) {
    show_status(committed);
    return false;
  }
  int16_t choice = remembered_choice();
  if (!save_movie_as_dialog(&choice)) return false;
  remembered_choice() = choice;
  Status outcome;
  switch (choice) {
    case kSaveMovieAsNumberedFiles:
      outcome = save_numbered_files(movie);
      break;
    case kSaveMovieAsAnimatedGif:
      outcome = bw::fileio::save_movie_as_animated_gif(movie, {});
      break;
    case kSaveMovieAsMovieFile:
      outcome = bw::fileio::save_frame_stack_as_movie(movie);
      break;
    default:
      outcome = save_movie_file_as(movie, {});
      break;
  }
  if (!outcome.ok() && !outcome.cancelled()) show_status(outcome);
  return outcome.ok();
}

void reset_movie_save_as_for_tests() {
  remembered_choice() = kSaveMovieAsPicture;
}

}  // namespace movies
