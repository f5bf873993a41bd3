#include "app/formats/registry/FormatRegistry.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <utility>

#include "app/formats/ReadReport.h"

namespace {

std::deque<ImageFormat>& registered() {
  static std::deque<ImageFormat> formats;
  return formats;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The general messages the registry answers when a reader or writer failed
// without a word: the file is damaged or of a form not read; the file could
// not be written.
constexpr int16_t kMessageDamaged = 31;
constexpr int16_t kMessageWriteFailed = 20;

}  // namespace

FormatOpenResult open_with_format(const ImageFormat& format, const std::string& path,
                                  const FormatOpenOptions& options) {
  FormatOpenResult result;
  if (format.open == nullptr) {
    result.status = FormatStatus::kUnsupported;
    result.error = Status::from_code(kVXErrNotSupported);
    return result;
  }
  take_read_report();
  {
    FailureScope scope;
    result = format.open(path, options);
    ReadReport report = take_read_report();
    if (result.document != nullptr) {
      result.damage = std::move(report.damage);
      result.notes = std::move(report.notes);
      // What a reader reported of a document that did open is the user's
      // to read all the same, as it was before.
      scope.pass_on();
      return result;
    }
    // The reader's answer is why; what it reported on the way only
    // repeats it.
    Status reported = scope.take();
    if (result.error.ok()) result.error = std::move(reported);
    if (result.error.ok() && result.status != FormatStatus::kDeclined)
      result.error = std::move(report.damage);
  }
  if (result.error.ok() && result.status != FormatStatus::kDeclined) {
    result.error = result.status == FormatStatus::kCannotOpen
                       ? Status::keyed("Error Messages", "File could not be opened", kVXErrIO, path)
                       : Status::alert(kMessageDamaged, kVXErrBadPosition);
  }
  return result;
}

Status save_with_format(const ImageFormat& format, canvas& document, OutputTarget& out,
                        const FormatSaveOptions& options) {
  if (format.save == nullptr) return Status::from_code(kVXErrNotSupported);
  Status saved;
  {
    // What the document's own code below the writer still reports on the
    // way: told with a save that succeeded, else only when the writer's
    // answer says no more than that it failed.
    FailureScope scope;
    saved = format.save(document, out, options);
    if (saved.ok()) {
      scope.pass_on();
      return saved;
    }
    Status reported = scope.take();
    if (saved.message == 0 && saved.key.empty() && saved.code != kVXErrUserCancelled &&
        !reported.ok())
      saved = std::move(reported);
  }
  if (saved.code != kVXErrUserCancelled && saved.message == 0 && saved.key.empty())
    saved = Status::alert(kMessageWriteFailed, saved.code, saved.detail);
  return saved;
}

ImageFormat image_format_from_row(int16_t save_format) {
  namespace db = Quarn::Brushwerk::DataBinding;
  ImageFormat f;
  const db::ImageFormatRow* row = db::image_format_row(save_format);
  if (row == nullptr) return f;
  f.save_format = row->save_format;
  f.feature_key = row->feature_key;
  f.types = {row->type};
  for (const bool long_form : {false, true})
    if (std::string e = db::format_name_extension(*row, long_form); !e.empty())
      f.extensions.push_back(std::move(e));
  return f;
}

void register_image_format(const ImageFormat& format) {
  for (ImageFormat& f : registered()) {
    if (f.save_format == format.save_format) {
      f = format;
      return;
    }
  }
  auto& formats = registered();
  const auto after = std::find_if(formats.begin(), formats.end(), [&](const ImageFormat& f) {
    return f.save_format > format.save_format;
  });
  formats.insert(after, format);
}

bool set_image_format_options_dialog(int16_t save_format, int16_t (*dialog)(canvas& document)) {
  for (ImageFormat& f : registered()) {
    if (f.save_format == save_format) {
      f.ask_save_options = dialog;
      return true;
    }
  }
  return false;
}

const std::deque<ImageFormat>& image_formats() {
  return registered();
}

const ImageFormat* image_format_for_code(int16_t save_format) {
  for (const ImageFormat& f : registered())
    if (f.save_format == save_format) return &f;
  return nullptr;
}

const ImageFormat* image_format_for_type(uint32_t type) {
  for (const ImageFormat& f : registered())
    for (uint32_t t : f.types)
      if (t == type) return &f;
  return nullptr;
}

const ImageFormat* image_format_for_file_name(std::string_view file_name) {
  const size_t slash = file_name.find_last_of('/');
  const std::string_view name =
      slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return nullptr;
  const std::string_view extension = name.substr(dot);
  for (const ImageFormat& f : registered())
    for (const std::string& e : f.extensions)
      if (same_text_ignoring_case(e, extension)) return &f;
  return nullptr;
}

const ImageFormat* image_format_named(std::string_view name) {
  for (const ImageFormat& f : registered())
    if (same_text_ignoring_case(f.name, name)) return &f;
  return nullptr;
}

const ImageFormat* image_format_for_file_content(const std::string& path) {
  char bytes[kFormatSignatureBytes];
  std::ifstream file(path, std::ios::binary);
  file.read(bytes, sizeof bytes);
  const std::string_view leading(bytes, size_t(file.gcount()));
  for (const ImageFormat& f : registered())
    for (const std::string& signature : f.signatures)
      if (!signature.empty() && leading.starts_with(signature)) return &f;
  return nullptr;
}

const ImageFormat* image_format_for_file(const std::string& path) {
  if (const ImageFormat* f = image_format_for_file_content(path)) return f;
  const ImageFormat* named = image_format_for_file_name(path);
  return named != nullptr && content_refutes(*named, path) ? nullptr : named;
}

bool content_refutes(const ImageFormat& format, const std::string& path) {
  return !format.signatures.empty() && std::ifstream(path, std::ios::binary).is_open() &&
         image_format_for_file_content(path) != &format;
}

void reset_formatregistry_for_tests() {
  registered().clear();
}
