#include "app/fileio/QuickTimeMovies.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/fileio/MovieDocuments.h"
#include "app/fileio/OpenImage.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/os/save_file.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Tiles.h"

namespace bw::fileio {

namespace {

namespace bp = bw::platform;

constexpr uint32_t kQuickTimeCreator = 0x54564F44;  // 'TVOD'
constexpr int32_t kLargestSide = 16382;             // what a document can be

// Dialog 182: 1 OK, 2 Cancel, radios 3-6 the compressors in their order,
// 7 the quality, 8 the frames per second, 9 the key-frame rate.
constexpr int16_t kFirstCompressorItem = 3;
constexpr int16_t kLastCompressorItem = 6;
constexpr int16_t kQualityItem = 7;
constexpr int16_t kRateItem = 8;
constexpr int16_t kKeyFrameItem = 9;

Status movie_not_read(const std::string& path, const std::string& why) {
  return Status::keyed(kErrorMessagesSection, "Movie Not Read", kVXErrNotSupported,
                       why.empty() ? path : path + " (" + why + ")");
}

Status movie_not_written(const std::string& why) {
  return Status::keyed(kErrorMessagesSection, "Movie Not Written", kVXErrIO, why);
}

void compressor_hit(void* /*data*/, bp::ModalDialog& dialog, int16_t item) {
  if (item < kFirstCompressorItem || item > kLastCompressorItem) return;
  const bp::DialogItem* hit = dialog.Find(item);
  if (hit != nullptr && hit->enabled)
    set_radio_group(dialog, kFirstCompressorItem, kLastCompressorItem, item);
}

bool read_field(const bp::ModalDialog& dialog, int16_t item, int32_t lowest, int32_t highest,
                int32_t* value) {
  const bp::DialogItem* field = dialog.Find(item);
  if (field == nullptr) return false;
  const std::string& text = field->text;
  const size_t begin = text.find_first_not_of(" \t");
  const size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return false;
  int32_t v = 0;
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  const auto [stop, error] = std::from_chars(first, last, v);
  if (error != std::errc() || stop != last || v < lowest || v > highest) return false;
  *value = v;
  return true;
}

// The 32-bit words of frame `n` as the frame stack stores it, whatever its
// depth, into `pixels`, opaque.
bool read_frame_pixels(FrameStack* fs, int32_t n, std::vector<uint32_t>* pixels) {
  if (!frame_stack_read_stored_frame(fs, n)) return false;
  const auto count = int32_t(pixels->size());
  const uint8_t* bytes = fs->frame_buffer.data();
  const bool big_endian = fs->header.byte_order_mark == 0;
  uint32_t* out = pixels->data();
  switch (fs->header.depth_code) {
    case kFrameDepthWord:
      for (int32_t i = 0; i < count; ++i)
        out[i] =
            big_endian ? bp::LoadBE32(bytes + 4 * size_t(i)) : bp::LoadLE32(bytes + 4 * size_t(i));
      break;
    case kFrameDepthRgb555:
      rgb555_to_pixels(bytes, out, count, big_endian);
      break;
    case kFrameDepthCube:
      palette8_to_pixels(bytes, out, count);
      break;
    case kFrameDepthGrey:
      grey8_to_pixels(bytes, out, count);
      break;
    default:
      return false;
  }
  for (int32_t i = 0; i < count; ++i) out[i] |= 0xFF000000u;
  return true;
}

// The movie's bytes into the save's temporary, in order, with the track's
// sizes written again where they were left open.
class TargetSink final : public bp::MovieSink {
 public:
  explicit TargetSink(FileOutputTarget* out) : out_(out) {}
  bool PutAt(int64_t offset, const uint8_t* data, size_t size) override {
    const uint64_t end = out_->size();
    const auto at = uint64_t(offset);
    if (offset < 0 || at > end) return false;
    const size_t inside = size_t(std::min<uint64_t>(end - at, size));
    if (inside > 0 && !out_->WriteAt(at, data, inside)) return false;
    return inside == size || out_->Write(data + inside, size - inside);
  }

 private:
  FileOutputTarget* out_;
};

}  // namespace

int32_t movie_frame_duration(int32_t frames_per_second) {
  if (frames_per_second <= 0) return 20;
  return std::max<int32_t>(600 / frames_per_second, 1);
}

void movie_test_image_size(int32_t height, int32_t width, int32_t* test_height,
                           int32_t* test_width) {
  if (test_height == nullptr || test_width == nullptr) return;
  height = std::max(height, 1);
  width = std::max(width, 1);
  if (width >= height) {
    *test_width = 120;
    *test_height = std::max<int32_t>(int32_t(int64_t(height) * 120 / width), 1);
  } else {
    *test_height = 120;
    *test_width = std::max<int32_t>(int32_t(int64_t(width) * 120 / height), 1);
  }
}

MovieExportSettings& movie_export_settings() {
  static MovieExportSettings settings;
  return settings;
}

bool movie_export_available() {
  if (!feature_switch_on("ft_Movies")) return false;
  for (int16_t c = 0; c < bp::kMovieCompressorCount; ++c)
    if (bp::MovieCompressorAvailable(bp::MovieCompressor(c))) return true;
  return false;
}

Status choose_movie_compression(MovieExportSettings* settings) {
  if (settings == nullptr) return Status::from_code(kVXErrParameter);
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(kMovieCompressionDialog, &dialog))
    return Status::alert(kAlertDialogNotLoaded);
  // A compressor this system lacks is shown dimmed; the choice falls to the
  // first one it has.
  int16_t start = -1;
  for (int16_t c = 0; c < bp::kMovieCompressorCount; ++c) {
    const bool has = bp::MovieCompressorAvailable(bp::MovieCompressor(c));
    if (bp::DialogItem* radio = dialog.Find(int16_t(kFirstCompressorItem + c)))
      radio->enabled = has;
    if (has && (start < 0 || c == int16_t(settings->compressor))) start = c;
  }
  if (start < 0) return movie_not_written("this system has no movie compressor");
  set_radio_group(dialog, kFirstCompressorItem, kLastCompressorItem,
                  int16_t(kFirstCompressorItem + start));
  const std::pair<int16_t, int32_t> fields[] = {{kQualityItem, settings->quality},
                                                {kRateItem, settings->frames_per_second},
                                                {kKeyFrameItem, settings->key_frame_rate}};
  for (const auto& [item, value] : fields)
    if (bp::DialogItem* field = dialog.Find(item)) field->text = std::to_string(value);
  if (bp::DialogItem* quality = dialog.Find(kQualityItem)) quality->select_text = true;
  dialog.item_hit = &compressor_hit;
  for (;;) {
    menus_enabled_changed(false);
    const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
    menus_enabled_changed(true);
    if (result == bp::ModalDialogResult::kUnavailable) return Status::alert(kAlertDialogNotLoaded);
    if (result != bp::ModalDialogResult::kConfirmed) return Status::from_code(kVXErrUserCancelled);
    MovieExportSettings chosen = *settings;
    if (read_field(dialog, kQualityItem, 0, 100, &chosen.quality) &&
        read_field(dialog, kRateItem, 0, 600, &chosen.frames_per_second) &&
        read_field(dialog, kKeyFrameItem, 0, 32767, &chosen.key_frame_rate)) {
      chosen.compressor =
          bp::MovieCompressor(radio_group_choice(dialog, kFirstCompressorItem, kLastCompressorItem,
                                                 int16_t(kFirstCompressorItem + start)) -
                              kFirstCompressorItem);
      *settings = chosen;
      return Status::success();
    }
    // A field that holds no number in its range: the dialog stays up.
    Beep(1);
  }
}

void probe_quicktime_movie(const std::string& path, int32_t* height, int32_t* width,
                           int32_t* frame_count) {
  bp::MovieStreamInfo info;
  if (!bp::ProbeMovieFile(path, &info)) return;
  if (height != nullptr) *height = info.height;
  if (width != nullptr) *width = info.width;
  if (frame_count != nullptr) *frame_count = info.frame_count;
}

Status import_quicktime_movie(const std::string& path, std::string frame_stack_path,
                              canvas** movie) {
  if (movie != nullptr) *movie = nullptr;
  bp::MovieStreamInfo info;
  if (!bp::ProbeMovieFile(path, &info)) {
    // Without the codec libraries no file is a movie: the message says so.
    std::string missing;
    bp::MovieLibrariesAvailable(&missing);
    return movie_not_read(path, missing);
  }
  if (info.width > kLargestSide || info.height > kLargestSide)
    return movie_not_read(path, std::to_string(info.width) + " x " + std::to_string(info.height) +
                                    " pixels is too large");
  if (info.frame_count > kMostFrames)
    return movie_not_read(path, std::to_string(info.frame_count) + " frames are too many");
  const int64_t pixels_per_frame = int64_t(info.width) * int64_t(info.height);
  if (!EnsureTileMemory(GetTileManager(), pixels_per_frame * 8 + 531072))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  std::string why;
  std::unique_ptr<bp::MovieFrameReader> reader = bp::MovieFrameReader::Open(path, &why);
  if (reader == nullptr) return movie_not_read(path, why);
  if (frame_stack_path.empty() && !ask_movie_file_path(&frame_stack_path))
    return Status::from_code(kVXErrUserCancelled);
  if (bp::SameFile(frame_stack_path, path))
    return Status::keyed(kErrorMessagesSection, "File could not be created", kVXErrParameter,
                         frame_stack_path);
  if (Status made = create_frame_stack_file(frame_stack_path, info.height, info.width,
                                            kFrameDepthWord, info.frame_count);
      !made.ok())
    return made;
  Status not_opened;
  std::unique_ptr<FrameStack> fs = open_frame_stack(frame_stack_path, false, 2, 1, &not_opened);
  if (fs == nullptr) {
    ::unlink(frame_stack_path.c_str());
    return not_opened;
  }

  Status outcome = Status::success();
  int32_t written = 0;
  {
    ProgressScope progress(
        localized_string_or(1, kMessageImportingMovie, "Importing the movie").ToStdString());
    std::vector<uint32_t> pixels(static_cast<size_t>(pixels_per_frame));
    uint8_t* stored = fs->frame_buffer.data();
    for (int32_t i = 0; i < info.frame_count; ++i) {
      if (!reader->Next(pixels.data())) {
        // Fewer pictures than samples is the movie's own count; a damaged
        // one is said.
        if (reader->failed()) outcome = movie_not_read(path, reader->why());
        break;
      }
      for (size_t p = 0; p < pixels.size(); ++p) bp::StoreLE32(stored + 4 * p, pixels[p]);
      if (!frame_stack_write_stored_frame(fs.get(), i)) {
        outcome = write_failed_status();
        break;
      }
      written = i + 1;
      if (progress.update(int64_t(written), int64_t(info.frame_count))) {
        outcome = Status::from_code(kVXErrUserCancelled);
        break;
      }
    }
  }
  // The header counts only the frames that were written, so the file stays
  // valid whatever stopped the import.
  if (written < info.frame_count) {
    fs->header.frame_count = written;
    if (!frame_stack_write_header(fs.get()) ||
        !frame_stack_resize_file(fs.get(), frame_stack_file_length(fs.get(), written)))
      outcome = write_failed_status();
  }
  close_frame_stack_file(fs.get());
  fs.reset();
  if (written == 0 && info.frame_count > 0) {
    // Nothing of the movie could be kept: no file of it is left behind.
    ::unlink(frame_stack_path.c_str());
    return outcome.ok() ? movie_not_read(path, "no picture could be read") : outcome;
  }
  Result<canvas*> opened = open_frame_stack_document(frame_stack_path);
  if (!opened.ok()) return opened.status();
  if (movie != nullptr) *movie = opened.value();
  return outcome;
}

Status save_frame_stack_as_movie(canvas* movie, std::string path,
                                 const MovieExportSettings* settings) {
  FrameStack* fs = movie == nullptr ? nullptr : movie->frame_stack;
  if (fs == nullptr) return Status::from_code(kVXErrParameter, "not a movie");
  MovieExportSettings chosen = settings != nullptr ? *settings : movie_export_settings();
  if (path.empty()) {
    if (!ask_movie_save_path(kMovieFileType, &path)) return Status::from_code(kVXErrUserCancelled);
    if (Status asked = choose_movie_compression(&chosen); !asked.ok()) return asked;
    movie_export_settings() = chosen;
  }
  if (Status committed = commit_frame_stack_frame(fs); !committed.ok()) return committed;
  // The movie's own frame-stack file is read while the movie is written.
  if (bp::SameFile(path, frame_stack_path(fs)))
    return Status::keyed(kErrorMessagesSection, "File could not be created", kVXErrParameter, path);
  const int32_t height = fs->header.height, width = fs->header.width;
  if (fs->header.frame_count <= 0) return movie_not_written("the movie has no frames");
  const int64_t pixels_per_frame = int64_t(height) * int64_t(width);
  if (!EnsureTileMemory(GetTileManager(), pixels_per_frame * 5))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);

  Status refused;
  std::unique_ptr<FileOutputTarget> out = FileOutputTarget::Open(path, &refused);
  if (out == nullptr) return refused;
  if (!out->Begin(0, kMovieFileType, kQuickTimeCreator)) return write_failed_status();
  bp::MovieEncoding encoding;
  encoding.compressor = chosen.compressor;
  encoding.quality = chosen.quality;
  encoding.frame_duration = movie_frame_duration(chosen.frames_per_second);
  encoding.key_frame_rate = chosen.key_frame_rate;
  TargetSink sink(out.get());
  std::string why;
  std::unique_ptr<bp::MovieFrameWriter> writer =
      bp::MovieFrameWriter::Create(&sink, width, height, encoding, &why);
  if (writer == nullptr) {
    out->Discard();
    return movie_not_written(why);
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(pixels_per_frame));
  const int32_t frames = fs->header.frame_count;
  {
    ProgressScope progress(
        localized_string_or(1, kMessageCompressingMovie, "Compressing the movie").ToStdString());
    for (int32_t i = 0; i < frames; ++i) {
      if (!read_frame_pixels(fs, i, &pixels)) {
        out->Discard();
        return Status::keyed(kErrorMessagesSection, "File could not be opened", kVXErrIO,
                             frame_stack_path(fs));
      }
      if (!writer->Write(pixels.data())) {
        out->Discard();
        return out->failed() ? write_failed_status() : movie_not_written(writer->why());
      }
      // The export is not cancelled half way: the progress only shows.
      progress.update(int64_t(i) + 1, int64_t(frames), false);
    }
  }
  if (!writer->Finish()) {
    out->Discard();
    return out->failed() ? write_failed_status() : movie_not_written(writer->why());
  }
  if (out->Commit() != 0) return write_failed_status();
  return Status::success();
}

void reset_quicktime_movies_for_tests() {
  movie_export_settings() = MovieExportSettings{};
}

}  // namespace bw::fileio
