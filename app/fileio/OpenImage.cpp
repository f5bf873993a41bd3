#include "app/fileio/OpenImage.h"

#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/QuickTimeMovies.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/framestack/MovieOptions.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"

namespace bw::fileio {
namespace {

using bw::platform::FourCC;

namespace db = Quarn::Brushwerk::DataBinding;

// Why a file of a known format is not opened: a format this process reads
// is switched off by the run's configuration, and the message says which
// (with the general code: "not supported" would be untrue); any other is a
// format the program does not know.
Status refused_format_status(int16_t format) {
  const ImageFormat* reader = format > 0 ? image_format_for_code(format) : nullptr;
  if (reader == nullptr || reader->open == nullptr)
    return Status::alert(kAlertUnknownFormat, kVXErrNotSupported);
  namespace qb = Quarn::Brushwerk;
  return Status::keyed("Error Messages",
                       std::string("Format Not Opened In ") +
                           qb::configuration_name(qb::GetFeatureSet().configuration()),
                       kVXErrGeneral, db::image_format_row(format)->name);
}
// The extensions a save writes (".rif" ...), in save-format code order.
const std::vector<std::string>& save_extensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> out;
    for (const db::ImageFormatRow& row : db::image_format_rows())
      out.push_back(db::format_name_extension(row, false));
    return out;
  }();
  return extensions;
}

// The full path (a later Save, the recorded "open") is folder + name. A
// file named from the working folder ("picture.png" on the command line)
// keeps its whole folder as a saved one does: without it the save dialog
// started in the default folder and Save asked for a name.
void name_opened_document(canvas* c, const std::string& path) {
  set_picture_path(c, path);
}

// A movie opens as a document showing its first frame; its frames stay in
// the file, which a Save of the document writes the frame back into. Asked
// interactively, the user chooses how many frames are shown first.
bool open_movie_file(const std::string& path, bool ask_options, canvas** picture,
                     int16_t* format_index) {
  int16_t shown = 2, depth_code = kFrameDepthWord;
  if (ask_options) {
    if (Status chosen = choose_movie_options(true, &shown, &depth_code); !chosen.ok()) {
      report_failure(chosen);
      return false;
    }
  }
  Result<canvas*> movie = open_frame_stack_document(path, shown);
  if (!movie.ok()) {
    report_failure(movie.status());
    return false;
  }
  name_opened_document(movie.value(), path);
  if (format_index != nullptr) *format_index = kSaveNative;
  if (picture != nullptr) *picture = movie.value();
  return true;
}

// Another program's movie becomes a frame stack of ours (asked for with
// the save dialog), which opens as any movie does.
bool open_quicktime_file(const std::string& path, canvas** picture, int16_t* format_index) {
  canvas* movie = nullptr;
  const Status imported = import_quicktime_movie(path, {}, &movie);
  if (movie == nullptr) {
    report_failure(imported);
    return false;
  }
  name_opened_document(movie, frame_stack_path(movie->frame_stack));
  if (format_index != nullptr) *format_index = kSaveNative;
  if (picture != nullptr) *picture = movie;
  // Part of the movie is open; why the rest is not is said.
  report_failure(imported);
  return true;
}

}  // namespace

int16_t SaveFormatIndexForType(uint32_t type) {
  const db::ImageFormatRow* row = db::image_format_row_for_type(type);
  return row != nullptr ? row->save_format : int16_t(-1);
}

uint32_t file_type_for_save_format(int16_t format) {
  const db::ImageFormatRow* row = db::image_format_row(format);
  return row != nullptr ? row->type : 0;
}

const char* extension_for_save_format(int16_t format) {
  if (db::image_format_row(format) == nullptr) return "";
  return save_extensions()[size_t(format - kSaveNative)].c_str();
}

const char* file_type_feature_key(uint32_t type) {
  if (const db::ImageFormatRow* row = db::image_format_row_for_type(type)) return row->feature_key;
  if (type == FourCC("SKTP")) return "ft_SKTP";
  if (type == kMovieFileType || type == kFrameStackFileType) return "ft_Movies";
  return "???";
}

bool open_image_file(const std::string& path, const OpenImageOptions& options, canvas** picture,
                     int16_t* format_index) {
  if (picture != nullptr) *picture = nullptr;
  if (path.empty()) return false;
  uint32_t type = 0;
  // What the file holds decides first: a name or a stored type can be wrong.
  if (const ImageFormat* f = image_format_for_file_content(path);
      f != nullptr && !f->types.empty()) {
    type = f->types.front();
  } else {
    bw::platform::FinderInfo info;
    if (bw::platform::ReadFinderInfo(path, &info) == 0) type = info.type;
    if (SaveFormatIndexForType(type) < 0) {
      // A type the document formats cannot read is taken from the name.
      uint32_t named = 0;
      if (Quarn::Brushwerk::DataBinding::file_type_from_extension(path, &named)) type = named;
    }
    if (const ImageFormat* f = image_format_for_type(type);
        f != nullptr && content_refutes(*f, path))
      type = 0;
  }
  const int16_t format = SaveFormatIndexForType(type);
  // A file that cannot be read says so before its name's format is asked:
  // a missing file is missing whatever its name.
  const Status unreadable = readable_file_status(path);
  if (!unreadable.ok() && failure_scope_open()) {
    report_failure(unreadable);
    return false;
  }
  if (type == kMovieFileType && feature_switch_on(file_type_feature_key(type)) && unreadable.ok())
    return open_quicktime_file(path, picture, format_index);
  if (type == kFrameStackFileType && feature_switch_on(file_type_feature_key(type)) &&
      unreadable.ok())
    return open_movie_file(path, options.interactive, picture, format_index);
  if (format < 0 || !feature_switch_on(file_type_feature_key(type))) {
    report_failure(refused_format_status(format));
    return false;
  }
  if (format_index != nullptr) *format_index = format;

  if (!unreadable.ok()) {
    // A caller that carries the failure on is told it; otherwise only
    // where the open command asks for the message.
    if (options.report_open_failure) report_failure(unreadable);
    return false;
  }
  const ImageFormat* reader = image_format_for_code(format);
  // A format this process writes but never reads (EPS) is no file it opens.
  if (reader == nullptr || reader->open == nullptr) {
    if (failure_scope_open() || options.report_open_failure)
      report_failure(refused_format_status(format));
    return false;
  }
  FormatOpenOptions read;
  read.revert = options.revert;
  read.read_records = options.read_records;
  read.strip_selection = options.strip_selection;
  read.cm_option_1 = options.cm_option_1;
  read.interactive = options.interactive;
  read.reuse_answer = options.reuse_answer;
  const FormatOpenResult opened = open_with_format(*reader, path, read);
  canvas* c = opened.document;
  if (c == nullptr) {
    report_failure(opened.error);
    return false;
  }
  // With the "NoLayers" feature the layers would be dropped into the
  // canvas here, which waits for the selection commands.
  name_opened_document(c, path);
  if (c->resolution < 0.2f) c->resolution = kDefaultResolution;
  if (picture != nullptr) *picture = c;
  // The document opens; what the reader said of the file goes to the
  // caller that tells the user (shown at once when none is listening).
  for (const Status& note : opened.notes) report_failure(note);
  report_failure(opened.damage);
  return true;
}

}  // namespace bw::fileio
