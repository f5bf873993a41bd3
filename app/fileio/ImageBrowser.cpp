#include "app/fileio/ImageBrowser.h"

#include <dirent.h>
#include <algorithm>
#include <fstream>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/fileio/FormatHooks.h"
#include "app/fileio/OpenImage.h"
#include "app/fileio/RiffThumbnail.h"
#include "foundation/TVXiostream.h"

namespace bw::fileio {

namespace {

constexpr uint32_t kRiff = 0x52494646, kTiff = 0x54494646, kPng = 0x504E4766, kJpeg = 0x4A504547;

}  // namespace

BrowserLayout browser_layout(int32_t left, int32_t top, int32_t width, int32_t height,
                             bool double_byte) {
  BrowserLayout l;
  const int32_t cell_height = double_byte ? kBrowserCellHeightDoubleByte : kBrowserCellHeight;
  l.columns = std::max<int32_t>(0, (width - 16) / kBrowserCellWidth);
  l.visible_rows = std::max<int32_t>(0, (height - 30) / cell_height);
  l.list_width = kBrowserCellWidth * l.columns;
  l.list_height = cell_height * l.visible_rows;
  l.dialog_width = l.list_width + 18;
  l.dialog_height = l.list_height + 32;
  l.dialog_left = left + (width - (l.list_width + 16) - 16) / 2;
  l.dialog_top = top + (height - (l.list_height + 30) - 16) / 2;
  return l;
}

int32_t browser_rows(int32_t count, int32_t columns) {
  if (columns <= 0 || count <= 0) return 0;
  return (count + columns - 1) / columns;
}

bool browser_lists_type(uint32_t type) {
  return feature_switch_on(file_type_feature_key(type));
}

bool browser_name_before(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<int8_t>(a[i]), y = static_cast<int8_t>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

void browser_image_size(const std::string& path, uint32_t type, int16_t* width, int16_t* height) {
  *width = 0;
  *height = 0;
  if (type == kRiff) {
    std::fstream file(path, std::ios::in | std::ios::binary);
    if (file && !open_riff_through_riffio(&file, width, height)) *width = *height = 0;
    return;
  }
  const ImageFormatServices& formats = image_format_services();
  void (*probe)(TVXiostream&, int16_t*, int16_t*) = nullptr;
  if (type == kTiff) probe = formats.probe_tiff_file;
  if (type == kPng) probe = formats.probe_png_file;
  if (type == kJpeg) probe = formats.probe_jpeg_file;
  if (probe == nullptr) return;
  std::ifstream exists(path, std::ios::binary);
  if (!exists) return;
  TVXfstream stream(TVXStringUTF8(path.c_str()), TVXiostream::kRead, 65536);
  probe(stream, height, width);
}

std::vector<BrowserCell> list_browser_folder(const std::string& folder, bool native_only) {
  std::vector<BrowserCell> cells;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return cells;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name.size() > 255) continue;
    uint32_t type = 0;
    Quarn::Brushwerk::DataBinding::file_type_from_extension(name, &type);
    if (native_only && type != kRiff) continue;
    if (!browser_lists_type(type)) continue;
    BrowserCell cell;
    cell.type = type;
    cell.name = name;
    browser_image_size(folder + "/" + name, type, &cell.width, &cell.height);
    cells.push_back(std::move(cell));
  }
  closedir(dir);
  std::sort(cells.begin(), cells.end(), [](const BrowserCell& a, const BrowserCell& b) {
    return browser_name_before(a.name, b.name);
  });
  return cells;
}

BrowserRect browser_preview_rect(const BrowserRect& box, int32_t w, int32_t h) {
  BrowserRect r = box;
  if (w <= 0 || h <= 0) return r;
  if (w < h) {
    const int32_t drawn = w * kBrowserThumbnailSide / h;
    const int32_t margin = (kBrowserThumbnailSide - drawn) / 2;
    r.left = box.left + margin;
    r.right = box.left + drawn + margin;
  } else {
    const int32_t drawn = h * kBrowserThumbnailSide / w;
    const int32_t margin = (kBrowserThumbnailSide - drawn) / 2;
    r.top = box.top + margin;
    r.bottom = box.top + drawn + margin;
  }
  return r;
}

}  // namespace bw::fileio
