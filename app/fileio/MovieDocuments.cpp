#include "app/fileio/MovieDocuments.h"

#include <memory>
#include <string>

#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/FileDialogRequests.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/framestack/MovieOptions.h"
#include "app/formats/gif/GifFiles.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace bw::fileio {

namespace {

constexpr uint32_t kGifFileType = 0x47494666;  // 'GIFf'

bool ask_movies_path(uint32_t type, std::string* path) {
  SaveDialogSetup setup;
  setup.title = localized_string_or(1, 275, "Save Movie As").UTF8CString();
  setup.name = localized_string_or(1, 6, "Untitled Movie").UTF8CString();
  IFileDialogLocations& location = MoviesLocation();
  setup.folder = WStringToUTF8(location.GetPath());
  setup.location_key = location.GetKey();
  setup.types = {type};
  setup.file_type = type;
  SaveDialogAnswer answer;
  const bw::platform::FileDialogOutcome outcome = run_save_dialog(setup, &answer);
  if (outcome == bw::platform::FileDialogOutcome::kUnavailable)
    report_failure(Status::from_code(kVXErrNotSupported, "no save dialog can be shown"));
  if (outcome != bw::platform::FileDialogOutcome::kChosen || answer.path.empty()) return false;
  *path = answer.path;
  const size_t slash = path->find_last_of('/');
  if (slash != std::string::npos) location.SetPath(UTF8ToWString(path->substr(0, slash)));
  return true;
}

}  // namespace

bool ask_movie_file_path(std::string* path) {
  return ask_movies_path(kFrameStackFileType, path);
}

bool ask_movie_save_path(uint32_t type, std::string* path) {
  return ask_movies_path(type, path);
}

Status save_movie_as_animated_gif(canvas* movie, std::string path) {
  if (movie == nullptr || movie->frame_stack == nullptr) return Status::from_code(kVXErrParameter);
  if (!feature_switch_on("ft_GIF")) return Status::from_code(kVXErrNotSupported, "GIF");
  if (path.empty()) {
    if (!ask_movies_path(kGifFileType, &path)) return Status::from_code(kVXErrUserCancelled);
    // The user chose the file: the animation's options come next (a
    // played save writes with the options as they stand).
    if (const GifAnimationOptionsDialog ask = gif_animation_options_dialog();
        ask != nullptr && !ask(movie, gif_save_options()))
      return Status::from_code(kVXErrUserCancelled);
  }
  Status why;
  std::unique_ptr<FileOutputTarget> out = FileOutputTarget::Open(path, &why);
  if (out == nullptr) return why;
  if (Status written = write_animated_gif(movie, *out); !written.ok()) return written;
  if (out->Commit() != 0) return write_failed_status();
  return Status::success();
}

Status make_new_movie(canvas* document, int32_t frames, std::string path) {
  int16_t shown = 2, depth_code = kFrameDepthWord;
  if (path.empty()) {
    if (!ask_movie_file_path(&path)) return Status::from_code(kVXErrUserCancelled);
    if (Status chosen = choose_movie_options(false, &shown, &depth_code); !chosen.ok())
      return chosen;
  }
  return make_movie_of_document(document, path, frames, shown, depth_code);
}

}  // namespace bw::fileio
