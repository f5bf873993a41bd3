#include "app/movies/NumberedFiles.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentFileDialogs.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/MovieDocuments.h"
#include "app/fileio/OpenImage.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/framestack/MovieOptions.h"
#include "app/menus/CommandConditions.h"
#include "app/movies/FrameWindow.h"
#include "app/movies/NumberedNames.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXStatus.h"
#include "platform/os/save_file.h"
#include "rip/PicDB.h"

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

namespace {

// One file of the sequence as a picture of its own, without a window;
// what its reader said goes into the answer.
Result<canvas*> open_sequence_file(const std::string& path) {
  fio::OpenImageOptions read;
  read.read_records = true;
  FailureScope said;
  canvas* picture = nullptr;
  int16_t format = 0;
  if (!fio::open_image_file(path, read, &picture, &format) || picture == nullptr) {
    fio::discard_opened_picture(picture);
    Status why = said.failed() ? said.take() : Status::from_code(kVXErrGeneral);
    if (why.detail.empty()) why.detail = path;
    return why;
  }
  if (picture->frame_stack != nullptr) {
    close_frame_stack_document(picture);
    release_picture(picture);
    return Status::alert(fio::kAlertUnknownFormat, kVXErrNotSupported, path);
  }
  return picture;
}

std::string joined_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Cuts the movie back to the `written` frames that hold a file, so that
// its header never counts frames that were not written.
void cut_back_to(FrameStack* fs, int32_t written) {
  if (written >= fs->header.frame_count) return;
  fs->header.frame_count = written;
  fs->current_frame = std::min(fs->current_frame, std::max(written - 1, 0));
  if (!frame_stack_write_header(fs) ||
      !frame_stack_resize_file(fs, frame_stack_file_length(fs, written)))
    report_failure(write_failed_status());
}

}  // namespace

Status open_numbered_files(const std::string& first_name, const std::string& last_name,
                           const std::string& folder, canvas** movie, std::string movie_path) {
  if (movie != nullptr) *movie = nullptr;
  int32_t n = 0;
  if (!match_numbered_names(first_name, last_name, &n) || n < 1)
    return Status::alert(kAlertNotASequence, kVXErrParameter, first_name + " - " + last_name);
  if (n > kMostFrames) return Status::alert(kAlertNotASequence, kVXErrParameter, last_name);
  int16_t shown = 2, depth_code = kFrameDepthWord;
  if (movie_path.empty()) {
    if (!fio::ask_movie_file_path(&movie_path)) return Status::from_code(kVXErrUserCancelled);
    if (Status chosen = choose_movie_options(false, &shown, &depth_code); !chosen.ok())
      return chosen;
  }
  ProgressScope progress(
      localized_string_or(1, kMessageBuildingFromNumbered, "Building the movie").ToStdString());

  std::string path = joined_path(folder, first_name);
  Result<canvas*> first = open_sequence_file(path);
  if (!first.ok()) return first.status();
  canvas* document = first.value();
  document->paper_colour = 0xFFFFFFFFu;
  if (!bw::views::open_document_window(document, nullptr)) {
    release_picture(document);
    return Status::alert(kAlertCannotCreatePicture, kVXErrGeneral);
  }
  // From here on a failure to make the movie takes the document with it.
  const auto not_made = [document, &movie_path](Status why, bool made_file) {
    if (made_file) ::unlink(movie_path.c_str());
    bw::views::close_document(document, false);
    return why;
  };
  // The movie file must not replace one of the files it is built from.
  std::string input = path;
  for (int32_t i = 0;; ++i) {
    if (bw::platform::SameFile(movie_path, input))
      return not_made(Status::keyed(kErrorMessagesSection, "File could not be created",
                                    kVXErrParameter, movie_path),
                      false);
    if (i + 1 >= n || !increment_numbered_name(&input)) break;
  }
  if (Status made =
          create_frame_stack_file(movie_path, document->height, document->width, depth_code, n);
      !made.ok())
    return not_made(made, false);
  Status why;
  std::unique_ptr<FrameStack> opened = open_frame_stack(
      movie_path, true, shown, int16_t(std::clamp<int16_t>(shown, 2, 5) - 1), &why);
  if (opened == nullptr) return not_made(why, true);
  FrameStack* fs = link_frame_stack(std::move(opened));
  document->frame_stack = fs;
  fs->document = document;
  fs->current_frame = 0;
  fs->clear_new_frames = false;
  if (!create_onion_layers(fs)) {
    close_frame_stack_file(fs);
    return not_made(Status::alert(kAlertOutOfMemory, kVXErrNoMemory), true);
  }
  frame_stack_link_document(fs, document);
  update_frame_stack_window();
  if (Status written = frame_stack_write_frame(fs, 0, document); !written.ok()) {
    close_frame_stack_file(fs);
    return not_made(written, true);
  }

  Status outcome = Status::success();
  int32_t written = 1;
  for (int32_t i = 1; i < n; ++i) {
    if (!increment_numbered_name(&path)) {
      outcome = Status::alert(kAlertNotASequence, kVXErrParameter, path);
      break;
    }
    Result<canvas*> next = open_sequence_file(path);
    if (!next.ok()) {
      outcome = next.status();
      break;
    }
    canvas* frame = next.value();
    if (frame->height != document->height || frame->width != document->width) {
      release_picture(frame);
      outcome = Status::keyed("SaveOpen Dialog", "Numbered File Other Size", kVXErrParameter, path);
      break;
    }
    Status stored = frame_stack_write_frame(fs, i, frame);
    release_picture(frame);
    if (!stored.ok()) {
      outcome = stored;
      break;
    }
    written = i + 1;
    if (i + 1 < n && progress.update(int64_t(i), int64_t(n) - 1)) {
      outcome = Status::from_code(kVXErrUserCancelled);
      break;
    }
  }
  cut_back_to(fs, written);

  set_picture_path(document, movie_path);
  fio::DocumentFileState& state = fio::document_file_state(document);
  state.has_file = true;
  state.save_format = fio::kSaveNative;
  fs->current_frame = 0;
  frame_stack_read_frame(fs, 0, document);
  MarkDocumentChanged(document, false);
  frame_stack_go_to_frame(fs, 0, false);
  update_frame_labels();
  Quarn::Brushwerk::Menus::update_menus();
  if (movie != nullptr) *movie = document;
  return outcome;
}

}  // namespace movies
