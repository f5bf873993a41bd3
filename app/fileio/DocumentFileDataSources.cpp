#include "app/fileio/DocumentFileDataSources.h"

#include <memory>

#include "app/databinding/DataSource.h"
#include "app/fileio/DocumentFileDialogs.h"

namespace bw::fileio {
namespace {

namespace db = Quarn::Brushwerk::DataBinding;

struct DocumentFileSources {
  std::unique_ptr<db::DataSource<int16_t>> default_format;
  std::unique_ptr<db::DataSource<bool>> append_extension;
  std::unique_ptr<db::DataSource<bool>> lower_case;
  std::unique_ptr<db::DataSource<int16_t>> jpeg_quality;
  bool extension_options_read = false;
};

DocumentFileSources& file_sources() {
  static DocumentFileSources sources;
  return sources;
}

constexpr float kJpegQualities[kJpegQualityItems] = {1.0f, 0.8f, 0.65f, 0.5f, 0.3f};

}  // namespace

void create_document_file_data_sources() {
  destroy_document_file_data_sources();
  DocumentFileSources& s = file_sources();
  s.default_format =
      std::make_unique<db::DataSource<int16_t>>(kSourceDefaultFormatOverride, int16_t(0), true);
  s.append_extension = std::make_unique<db::DataSource<bool>>(kSourceAppendExtension, false, true);
  s.lower_case = std::make_unique<db::DataSource<bool>>(kSourceLowerCase, false, true);
  s.jpeg_quality = std::make_unique<db::DataSource<int16_t>>(kSourceJpegQuality, int16_t(0), true);
}

void destroy_document_file_data_sources() {
  DocumentFileSources& s = file_sources();
  s.jpeg_quality.reset();
  s.lower_case.reset();
  s.append_extension.reset();
  s.default_format.reset();
  s.extension_options_read = false;
}

int16_t default_format_override() {
  const auto& source = file_sources().default_format;
  return source != nullptr ? source->GetValue() : int16_t(0);
}

void set_default_format_override(int16_t format) {
  if (auto& source = file_sources().default_format) source->SetValue(format);
}

int16_t jpeg_quality_item() {
  const auto& source = file_sources().jpeg_quality;
  const int16_t item = source != nullptr ? source->GetValue() : int16_t(0);
  return item >= 0 && item < kJpegQualityItems ? item : int16_t(0);
}

void set_jpeg_quality_item(int16_t item) {
  if (item < 0 || item >= kJpegQualityItems) return;
  if (auto& source = file_sources().jpeg_quality) source->SetValue(item);
}

float jpeg_quality_for_item(int16_t item) {
  return item >= 0 && item < kJpegQualityItems ? kJpegQualities[item] : kJpegQualities[0];
}

void load_extension_options() {
  DocumentFileSources& s = file_sources();
  if (s.extension_options_read || s.append_extension == nullptr) return;
  s.extension_options_read = true;
  SaveDialogOptions& options = save_dialog_options();
  if (s.append_extension != nullptr) options.append_extension = s.append_extension->GetValue();
  if (s.lower_case != nullptr) options.lower_case = s.lower_case->GetValue();
}

void store_extension_options() {
  DocumentFileSources& s = file_sources();
  const SaveDialogOptions& options = save_dialog_options();
  if (s.append_extension != nullptr) s.append_extension->SetValue(options.append_extension);
  if (s.lower_case != nullptr) s.lower_case->SetValue(options.lower_case);
}

}  // namespace bw::fileio
