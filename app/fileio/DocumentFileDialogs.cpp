#include "app/fileio/DocumentFileDialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentFileDataSources.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/FileDialogRequests.h"
#include "app/fileio/FileHelpers.h"
#include "app/fileio/OpenImage.h"
#include "app/fileio/SavedDialogFolders.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace bw::fileio {

namespace {

std::string text_of(const TVXStringUTF8& text) {
  const char* s = text.UTF8CString();
  return s != nullptr ? s : "";
}

// The extension of a name (with its dot), or empty.
std::string extension_of(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The save-format code of a name's extension, 0 when none.
int16_t format_of_extension(const std::string& name) {
  const std::string ext = lower(extension_of(name));
  if (ext.empty()) return 0;
  for (int16_t code = kSaveNative; code <= kSaveKrz; ++code)
    if (ext == lower(extension_for_save_format(code))) return code;
  return 0;
}

struct OpenType {
  uint32_t type;
  const char* feature;
};
constexpr OpenType kOpenTypes[] = {
    {0x52494646, "ft_RIFF"}, {0x54494646, "ft_TIFF"}, {0x38425053, "ft_PhotoShop"},
    {0x424D5020, "ft_BMP"},  {0x50435820, "ft_PCX"},  {0x54504943, "ft_Targa"},
    {0x47494666, "ft_GIF"},  {0x4A504547, "ft_JPEG"}, {0x504E4766, "ft_PNG"},
    {0x534B5450, "ft_SKTP"},
};

}  // namespace

SaveDialogOptions& save_dialog_options() {
  static SaveDialogOptions options;
  return options;
}

void reset_document_file_dialogs_for_tests() {
  save_dialog_options() = SaveDialogOptions{};
}

bool OpenDialogClientData::AddType(uint32_t type) {
  if (closed_ || count_ >= kMostTypes) return false;
  types_[count_++] = type;
  return true;
}

std::vector<uint32_t> open_file_types(bool image_hose, bool movies) {
  if (image_hose) return {0x52494646};
  std::vector<uint32_t> types;
  for (const OpenType& t : kOpenTypes)
    if (feature_switch_on(t.feature)) types.push_back(t.type);
  if (movies && feature_switch_on("ft_Movies")) {
    types.push_back(0x515A4653);  // 'QZFS'
    types.push_back(kMovieFileType);
  }
  return types;
}

bool open_dialog_shows(uint32_t finder_type, const std::string& name, uint32_t filter,
                       const std::vector<uint32_t>& list) {
  auto matches = [&](uint32_t type) {
    if (filter == kAllFileTypes) return std::find(list.begin(), list.end(), type) != list.end();
    return type == filter;
  };
  if (finder_type != 0 && matches(finder_type)) return true;
  uint32_t from_name = 0;
  return Quarn::Brushwerk::DataBinding::file_type_from_extension(name, &from_name) &&
         matches(from_name);
}

int64_t memory_kilobytes(int32_t width, int32_t height, int32_t frames) {
  return (int64_t(width) * 4 * int64_t(height) * int64_t(frames) + 1023) / 1024;
}

std::string append_format_extension(const std::string& name, int16_t format, bool lower_case) {
  std::string ext = extension_for_save_format(format);
  if (!lower_case)
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name + ext;
}

bool name_has_format_extension(const std::string& name, int16_t format) {
  return format != 0 && format_of_extension(name) == format;
}

std::string name_for_format(const std::string& name, int16_t format, bool lower_case) {
  std::string base = name;
  if (format_of_extension(name) != 0) base = name.substr(0, name.rfind('.'));
  return append_format_extension(base, format, lower_case);
}

std::string fit_save_name(const std::string& name, int16_t format, bool append_extension) {
  const bool carries = append_extension && name_has_format_extension(name, format);
  const std::string ext = carries ? extension_of(name) : std::string();
  const size_t limit = kLongestSaveName + ext.size();
  if (name.size() <= limit) return name;
  const std::string base = name.substr(0, name.size() - ext.size());
  return base.substr(0, kLongestSaveName) + ext;
}

bool run_save_dialog(canvas* document, bool /*first_pass*/, std::string* path, int16_t* format,
                     const wchar_t* title_key) {
  if (document == nullptr || path == nullptr || format == nullptr) return false;
  const DocumentFileState& state = document_file_state(document);
  SaveDialogSetup setup;
  setup.title = WStringToUTF8(GetStringTables().Lookup(L"SaveOpen Dialog", title_key));
  setup.name = fit_save_name(text_of(document->file_name), state.save_format,
                             save_dialog_options().append_extension);
  // The document's own folder; else the Save As dialog's remembered one,
  // the Open dialog's, the older saved slot.
  setup.folder = text_of(document->folder);
  IFileDialogLocations& location = FileSaveAsLocation();
  if (setup.folder.empty()) setup.folder = WStringToUTF8(location.GetPath());
  if (setup.folder.empty()) setup.folder = WStringToUTF8(FileOpenLocation().GetPath());
  SavedSFState* saved = get_saved_sf_state();
  if (setup.folder.empty()) setup.folder = dialog_location_path(saved->slots[0]);
  setup.location_key = location.GetKey();
  setup.types = save_format_list().types;
  setup.file_type = file_type_for_save_format(state.save_format);
  // JPEG offers its quality, kept in its data source.
  SaveDialogPopup quality;
  quality.type = file_type_for_save_format(kSaveJpeg);
  quality.data_source = kSourceJpegQuality;
  for (const char* key : {"JPEG Best Quality", "JPEG Better Quality", "JPEG Good Quality",
                          "JPEG Average Quality", "JPEG Low Quality"})
    quality.item_keys.push_back(std::string("SaveOpen Dialog|") + key);
  setup.popups.push_back(std::move(quality));
  SaveDialogAnswer answer;
  const bw::platform::FileDialogOutcome outcome = run_save_dialog(setup, &answer);
  if (outcome == bw::platform::FileDialogOutcome::kUnavailable)
    // Told to whoever carries the failure on (a played save that failed
    // already said why, and this only repeats it), else shown.
    report_failure(Status::from_code(kVXErrNotSupported, "no save dialog can be shown"));
  if (outcome != bw::platform::FileDialogOutcome::kChosen || answer.path.empty()) return false;
  *path = answer.path;
  *format = state.save_format;
  if (answer.type != 0) {
    const int16_t chosen = SaveFormatIndexForType(answer.type);
    if (chosen > 0) *format = chosen;
  }
  if (*format == kSaveJpeg) {
    const ImageFormat* jpeg = image_format_for_code(kSaveJpeg);
    if (jpeg != nullptr && jpeg->set_save_quality != nullptr)
      jpeg->set_save_quality(jpeg_quality_for_item(jpeg_quality_item()));
  }
  // The chosen folder is where the next save dialog starts.
  const size_t slash = path->find_last_of('/');
  if (slash != std::string::npos) {
    const DialogLocation folder = dialog_location_of(slash == 0 ? "/" : path->substr(0, slash));
    if (!folder.empty()) saved->slots[0] = folder;
  }
  location.SetPath(UTF8ToWString(folder_of_path(*path)));
  return true;
}

}  // namespace bw::fileio
