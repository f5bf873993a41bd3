#include "app/brushes/LibraryImport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/VariantComparison.h"
#include "app/brushes/VariantFiles.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/toolbox/file_dialog.h"

namespace {

constexpr uint32_t kImportVariantType = 0x515A5647;  // 'QZVG'
constexpr uint32_t kImportChangedType = 0x42435647;  // 'BCVG'
constexpr uint32_t kImportDabType = 0x50504943;      // 'PPIC'
constexpr uint32_t kImportIconType = 0x515A4249;     // 'QZBI'
constexpr size_t kImportNameOffset = 452;
constexpr size_t kImportFlagsOffset = 450;
constexpr size_t kImportNameCharacters = 55;
constexpr int32_t kImportPictureSide = 4096;

// A name of the file (system encoding) as UTF-8 with '/' made '-' and cut
// to 55 characters; empty when it cannot be read.
std::string ImportName(const char* bytes, size_t length) {
  bw::platform::PlatformString unicode;
  std::string utf8;
  if (!bw::platform::SystemToUnicode(bytes, length, unicode) ||
      !bw::platform::UnicodeToUTF8(unicode, utf8))
    return {};
  std::replace(utf8.begin(), utf8.end(), '/', '-');
  size_t characters = 0, end = 0;
  while (end < utf8.size()) {
    if ((uint8_t(utf8[end]) & 0xC0) != 0x80 && characters++ == kImportNameCharacters) break;
    ++end;
  }
  return utf8.substr(0, end);
}

std::string ImportResourceName(const TVXResource* r) {
  const TVXString255& n = r->Name();
  return ImportName(n.Buffer(), n.ByteLength());
}

std::span<const uint8_t> ImportBytes(const TVXResource* r) {
  return {static_cast<const uint8_t*>(r->Data()), r->Data() != nullptr ? r->Size() : 0u};
}

// The resource of that type and id with its data; null when none.
TVXResource* ImportGet(TVXResourceMap* map, uint32_t type, int16_t id) {
  TVXResource* r = nullptr;
  if (map->Get(type, id, &r, true) != kVXNoErr) return nullptr;
  return r;
}

// 32-bit pixels of a picture: `height` x `width` big-endian words from
// `offset`; false when the sizes are out of bounds or past the data.
bool ImportPixels(std::span<const uint8_t> data, int32_t height, int32_t width, size_t offset,
                  std::vector<uint32_t>* pixels) {
  if (height <= 0 || width <= 0 || height > kImportPictureSide || width > kImportPictureSide)
    return false;
  const size_t count = size_t(height) * size_t(width);
  if (data.size() < offset || (data.size() - offset) / 4 < count) return false;
  pixels->resize(count);
  for (size_t i = 0; i < count; ++i)
    (*pixels)[i] = bw::platform::LoadBE32(data.data() + offset + 4 * i);
  return true;
}

// A folder of the new library, made when missing.
bool ImportFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored) || create_brush_folder(path);
}

bool ImportWriteVariant(TVXResource* r, const std::string& name, const std::string& path) {
  brush_variant v;
  Status replaced;
  if (!ConvertLegacyVariant(&v, ImportBytes(r), name, &replaced)) return false;
  show_status(replaced);
  return WriteVariantXml(&v, path);
}

void ImportVariant(TVXResourceMap* map, TVXResource* record, const std::string& library) {
  const std::span<const uint8_t> data = ImportBytes(record);
  if (data.size() <= kImportNameOffset) return;
  const size_t length =
      std::min<size_t>(data[kImportNameOffset], data.size() - kImportNameOffset - 1);
  const std::string category = ImportResourceName(record);
  const std::string name =
      ImportName(reinterpret_cast<const char*>(data.data() + kImportNameOffset + 1), length);
  std::string folder, definition;
  if (!brush_category_folder_path(library, category, &folder, kUserLocation) ||
      !brush_category_file_path(library, category, name + ".xml", &definition, kUserLocation) ||
      !ImportFolder(folder))
    return;
  if ((data[kImportFlagsOffset] & 1) != 0) {
    std::string data_path;
    if (category_data_path(library, category, &data_path)) write_category_data(name, data_path);
  }
  if (!ImportWriteVariant(record, name, definition)) return;
  const int16_t id = record->Id();
  if (TVXResource* changed = ImportGet(map, kImportChangedType, id)) {
    std::string path;
    if (changed_variant_path(library, category, name, &path))
      ImportWriteVariant(changed, name, path);
    changed->Release();
  }
  if (TVXResource* dab = ImportGet(map, kImportDabType, id)) {
    const std::span<const uint8_t> bytes = ImportBytes(dab);
    std::vector<uint32_t> pixels;
    std::string path;
    if (bytes.size() >= 4 &&
        ImportPixels(bytes, int16_t(bw::platform::LoadBE16(bytes.data())),
                     int16_t(bw::platform::LoadBE16(bytes.data() + 2)), 20, &pixels) &&
        brush_category_file_path(library, category, name + ".jpg", &path, kUserLocation))
      write_jpeg_companion(int16_t(bw::platform::LoadBE16(bytes.data())),
                           int16_t(bw::platform::LoadBE16(bytes.data() + 2)), pixels.data(), path);
    dab->Release();
  }
}

void ImportIcon(TVXResource* icon, const std::string& library_path) {
  const std::span<const uint8_t> bytes = ImportBytes(icon);
  const std::string category = ImportResourceName(icon);
  const std::optional<std::string> file = checked_path_component(category + ".jpg");
  if (bytes.size() < 8 || !file) return;
  const auto at = [&](size_t o) {
    return int32_t(int16_t(bw::platform::LoadBE16(bytes.data() + o)));
  };
  const int32_t height = at(4) - at(0), width = at(6) - at(2);
  std::vector<uint32_t> pixels;
  if (ImportPixels(bytes, height, width, 8, &pixels))
    write_jpeg_companion(height, width, pixels.data(), library_path + *file);
}

}  // namespace

std::string import_library_name(const std::string& file_name) {
  const std::string base = brush_library_folder_name(file_name);
  std::string name = base;
  std::string path;
  std::error_code ignored;
  for (int n = 1; brush_library_folder_path(name, &path, kUserLocation) &&
                  std::filesystem::exists(path, ignored);
       ++n)
    name = base + " " + std::to_string(n);
  return name;
}

bool import_brush_library_file(std::string* library_name, const std::string& path) {
  std::string chosen = path;
  if (chosen.empty()) {
    bw::platform::FileDialogRequest request;
    request.kind = bw::platform::FileDialogKind::kOpen;
    const TVXStringUTF8 prompt = localized_string_or(400, 137, "Import Brush Library");
    request.title = prompt.UTF8CString() != nullptr ? prompt.UTF8CString() : "";
    request.types = {kLegacyLibraryFileType};
    request.selected_type = kLegacyLibraryFileType;
    bw::platform::FileDialogReply reply;
    if (bw::platform::RunFileDialog(request, &reply) != bw::platform::FileDialogOutcome::kChosen ||
        reply.paths.empty())
      return false;
    chosen = reply.paths.front();
  }
  const ResFileRefNum saved = CurResFile();
  const TVXStringUTF8 p(chosen.c_str());
  ResFileRefNum file = OpenResFileAtPath(p, kResPermRead, false);
  if (file == -1) file = OpenResFileAtPath(p, kResPermRead, true);
  UseResFile(saved);
  TVXResourceMap* map = file != -1 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr) {
    if (file != -1) CloseResFile(file);
    return false;
  }
  std::string root, library_path;
  const std::string library =
      import_library_name(std::filesystem::path(chosen).filename().string());
  const bool made = brush_library_root_path(&root, kUserLocation) && ImportFolder(root) &&
                    brush_library_folder_path(library, &library_path, kUserLocation) &&
                    create_brush_folder(library_path);
  if (made) {
    for (int32_t k = 1; k <= map->CountOf(kImportVariantType); ++k) {
      TVXResource* record = nullptr;
      if (map->GetByIndex(kImportVariantType, k, &record, true) != kVXNoErr || record == nullptr)
        continue;
      ImportVariant(map, record, library);
      record->Release();
    }
    for (int32_t k = 1; k <= map->CountOf(kImportIconType); ++k) {
      TVXResource* icon = nullptr;
      if (map->GetByIndex(kImportIconType, k, &icon, true) != kVXNoErr || icon == nullptr) continue;
      ImportIcon(icon, library_path);
      icon->Release();
    }
  }
  CloseResFile(file);
  UseResFile(saved);
  if (made && library_name != nullptr) *library_name = library;
  return made;
}
