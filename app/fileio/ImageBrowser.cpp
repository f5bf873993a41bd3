#include "app/fileio/ImageBrowser.h"

#include <dirent.h>
#include <algorithm>
#include <fstream>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/fileio/OpenImage.h"
#include "app/fileio/OpenPanelInfo.h"
#include "app/fileio/RiffThumbnail.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/services/StringTables.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"

namespace bw::fileio {

namespace {

constexpr uint32_t kRiff = 0x52494646;

using bw::platform::FourCC;

struct KindName {
  uint32_t type;
  int16_t entry;
  const char* fallback;
};
constexpr KindName kKindNames[] = {
    {FourCC("RIFF"), 105, "Native document"},
    {FourCC("TIFF"), 106, "TIFF"},
    {FourCC("PICT"), 107, "PICT"},
    {FourCC("PNGf"), 108, "PNG"},
    {FourCC("BMP "), 109, "BMP"},
    {FourCC("PCX "), 110, "PCX"},
    {FourCC("TPIC"), 111, "Targa"},
    {FourCC("8BPS"), 208, "Photoshop"},
    {FourCC("QZFS"), 303, "Frame Stack (size not shown)"},
    {FourCC("MooV"), 304, "Movie (size not shown)"},
    {FourCC("AVI "), 361, "AVI movie (size not shown)"},
    {FourCC("GIFf"), 407, "GIF"},
    {FourCC("JPEG"), 414, "JPEG"},
};

std::string table_one_text(int16_t entry, const char* fallback) {
  const TVXStringUTF8 text = localized_string_or(1, entry, fallback);
  return text.UTF8CString() != nullptr ? text.UTF8CString() : "";
}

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
  const ImageFormat* format = image_format_for_type(type);
  if (format != nullptr && format->probe != nullptr) format->probe(path, height, width);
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

int16_t browser_kind_entry(uint32_t type) {
  for (const KindName& k : kKindNames)
    if (k.type == type) return k.entry;
  return 0;
}

std::string browser_info_text(const BrowserCell& cell) {
  std::string kind;
  if (browser_lists_type(cell.type))
    for (const KindName& k : kKindNames)
      if (k.type == cell.type) kind = table_one_text(k.entry, k.fallback);
  return fill_text_template(table_one_text(154, "%d x %d %s"), {cell.height, cell.width}, {kind});
}

std::string browser_no_preview_text() {
  return table_one_text(104, "No preview");
}

std::optional<RiffThumbnail> browser_thumbnail(const std::string& folder, const BrowserCell& cell) {
  std::ifstream file(folder + "/" + cell.name, std::ios::binary);
  if (!file) return std::nullopt;
  return ReadRiffHeader(&file);
}

ImageBrowserModel::ImageBrowserModel(const std::string& folder, bool native_only, int32_t columns)
    : folder_(folder),
      columns_(std::max<int32_t>(columns, 0)),
      cells_(list_browser_folder(folder, native_only)) {}

const BrowserCell* ImageBrowserModel::cell_at(int32_t row, int32_t column) const {
  if (row < 0 || column < 0 || column >= columns_) return nullptr;
  const int64_t index = int64_t(row) * columns_ + column;
  return index < int64_t(cells_.size()) ? &cells_[size_t(index)] : nullptr;
}

BrowserAction ImageBrowserModel::click(int32_t row, int32_t column, bool double_click) {
  const BrowserCell* cell = cell_at(row, column);
  selected_ = cell != nullptr ? int32_t(cell - cells_.data()) : -1;
  return cell != nullptr && double_click ? BrowserAction::kOpen : BrowserAction::kNone;
}

BrowserAction ImageBrowserModel::key(char key) const {
  if ((key == 13 || key == 3) && open_enabled()) return BrowserAction::kOpen;
  if (key == 27) return BrowserAction::kCancel;
  return BrowserAction::kNone;
}

std::string ImageBrowserModel::chosen_name() const {
  return selected_ >= 0 ? cells_[size_t(selected_)].name : std::string();
}

}  // namespace bw::fileio
