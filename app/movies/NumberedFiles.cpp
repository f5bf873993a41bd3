#include "app/movies/NumberedFiles.h"

#include <filesystem>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentFileDialogs.h"
#include "app/fileio/DocumentFiles.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/movies/NumberedNames.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXStatus.h"

namespace movies {

namespace fio = bw::fileio;

namespace {

// What the document's own file was before the frames took other names.
struct MovieFileIdentity {
  fio::DocumentFileState state;
  std::string name;
  std::string folder;
  uint8_t changed = 0;

  explicit MovieFileIdentity(canvas* movie)
      : state(fio::document_file_state(movie)),
        name(movie->file_name.UTF8String()),
        folder(movie->folder.UTF8String()),
        changed(movie->change_marker.changed) {}

  void restore(canvas* movie) const {
    fio::document_file_state(movie) = state;
    set_picture_folder(movie, folder);
    set_picture_name(movie, TVXStringUTF8(name.c_str()));
    movie->change_marker.changed = changed;
  }
};

}  // namespace

Status save_numbered_files(canvas* movie, std::string first_path, int16_t format) {
  FrameStack* fs = movie == nullptr ? nullptr : movie->frame_stack;
  if (fs == nullptr) return Status::from_code(kVXErrParameter, "not a movie");
  const MovieFileIdentity identity(movie);
  if (first_path.empty()) {
    format = fio::document_file_state(movie).save_format;
    const bool chosen =
        fio::run_save_dialog(movie, true, &first_path, &format, L"Save Numbered Title");
    identity.restore(movie);
    if (!chosen) return Status::from_code(kVXErrUserCancelled);
  }
  if (Status committed = commit_frame_stack_frame(fs); !committed.ok()) return committed;
  const int32_t frames = fs->header.frame_count;
  const int32_t was_current = fs->current_frame;
  if (!numbered_name_fits(std::filesystem::path(first_path).filename().string(), frames))
    return Status::alert(kAlertNoRoomForFrames, kVXErrParameter, first_path);

  Status outcome = Status::success();
  int32_t last_read = was_current;
  {
    ProgressScope progress(
        localized_string_or(1, kMessageSavingNumbered, "Saving numbered files").ToStdString());
    std::string path = first_path;
    for (int32_t c = 0; c < frames; ++c) {
      fs->current_frame = c;
      if (!frame_stack_read_frame(fs, c, movie)) {
        outcome = Status::from_code(kVXErrGeneral, "frame " + std::to_string(c) + " unreadable");
        break;
      }
      last_read = c;
      // Questions about what the format cannot hold are asked once, for
      // the first file; the others follow that answer.
      const bool first = c == 0;
      FailureScope save_failure;
      const int16_t saved = fio::save_document_file_to(movie, path, format, 0, first, false, first);
      if (saved != fio::kSaveOk) {
        outcome = save_failure.failed() ? save_failure.take()
                  : saved == fio::kSaveDeclined || saved == fio::kSaveOptionsCancelled
                      ? Status::from_code(kVXErrUserCancelled)
                      : Status::from_code(kVXErrGeneral, path);
        break;
      }
      if (c + 1 == frames) break;
      if (!increment_numbered_name(&path)) {
        outcome = Status::alert(kAlertNoRoomForFrames, kVXErrParameter, path);
        break;
      }
      if (progress.update(int64_t(c) + 1, int64_t(frames) - 1)) {
        outcome = Status::from_code(kVXErrUserCancelled);
        break;
      }
    }
  }
  // The document holds the stored frame last read, unchanged: switching
  // back writes nothing and appends no frame.
  fs->current_frame = last_read;
  MarkDocumentChanged(movie, false);
  identity.restore(movie);
  if (Status back = frame_stack_switch_frame(fs, was_current, false); !back.ok() && outcome.ok())
    outcome = back;
  identity.restore(movie);
  return outcome;
}

}  // namespace movies
