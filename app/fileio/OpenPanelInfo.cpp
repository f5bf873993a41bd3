#include "app/fileio/OpenPanelInfo.h"

#include <algorithm>
#include <fstream>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/fileio/DocumentFileDialogs.h"
#include "app/fileio/ImageBrowser.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"

namespace bw::fileio {
namespace {

using bw::platform::FourCC;

// The format switch of a type the panel describes.
const char* open_panel_switch(uint32_t type) {
  struct Entry {
    uint32_t type;
    const char* key;
  };
  static constexpr Entry kSwitches[] = {
      {FourCC("8BPS"), "ft_PhotoShop"}, {FourCC("AVI "), "ft_Movies"},
      {FourCC("QZFS"), "ft_Movies"},    {FourCC("MooV"), "ft_Movies"},
      {FourCC("BMP "), "ft_BMP"},       {FourCC("EPSF"), "ft_EPS"},
      {FourCC("GIFf"), "ft_GIF"},       {FourCC("JPEG"), "ft_JPEG"},
      {FourCC("PCX "), "ft_PCX"},       {FourCC("PICT"), "ft_PICT"},
      {FourCC("PNGf"), "ft_PNG"},       {FourCC("KRZ "), "ft_KRZ"},
      {FourCC("RIFF"), "ft_RIFF"},      {FourCC("TIFF"), "ft_TIFF"},
      {FourCC("TPIC"), "ft_Targa"},     {FourCC("SKTP"), "ft_SKTP"},
  };
  for (const Entry& e : kSwitches)
    if (e.type == type) return e.key;
  return nullptr;
}

// The format's name: string table and entry.
struct FormatName {
  uint32_t type;
  int16_t table;
  int16_t entry;
  const char* fallback;
};
constexpr FormatName kFormatNames[] = {
    {FourCC("RIFF"), 1, 105, "Native document"},
    {FourCC("TIFF"), 1, 106, "TIFF"},
    {FourCC("PICT"), 1, 107, "PICT"},
    {FourCC("PNGf"), 1, 108, "PNG"},
    {FourCC("JPEG"), 1, 414, "JPEG"},
    {FourCC("KRZ "), 400, 236, "KRZ"},
    {FourCC("8BPS"), 1, 208, "Photoshop"},
    {FourCC("BMP "), 1, 109, "BMP"},
    {FourCC("GIFf"), 1, 407, "GIF"},
    {FourCC("PCX "), 1, 110, "PCX"},
    {FourCC("TPIC"), 1, 111, "Targa"},
    {FourCC("QZFS"), 1, 303, "Frame Stack (size not shown)"},
    {FourCC("MooV"), 1, 304, "Movie (size not shown)"},
};

std::string open_panel_text(int16_t table, int16_t entry, const char* fallback) {
  const TVXStringUTF8 text = localized_string_or(table, entry, fallback);
  const char* s = text.UTF8CString();
  return s != nullptr ? s : "";
}

}  // namespace

std::string fill_text_template(const std::string& form, std::initializer_list<int64_t> numbers,
                               std::initializer_list<std::string> texts) {
  std::string out;
  auto number = numbers.begin();
  auto text = texts.begin();
  for (size_t i = 0; i < form.size(); ++i) {
    if (form.compare(i, 2, "%s") == 0 && text != texts.end()) {
      out += *text++;
      ++i;
      continue;
    }
    const size_t length = form.compare(i, 2, "%d") == 0    ? 2
                          : form.compare(i, 3, "%ld") == 0 ? 3
                                                           : 0;
    if (length != 0 && number != numbers.end()) {
      out += std::to_string(*number++);
      i += length - 1;
      continue;
    }
    out += form[i];
  }
  return out;
}

OpenPanelInfo describe_open_file(const std::string& path, uint32_t type) {
  OpenPanelInfo info;
  const char* key = open_panel_switch(type);
  if (key == nullptr || !feature_switch_on(key)) return info;
  if (!std::ifstream(path, std::ios::binary)) return info;
  for (const FormatName& name : kFormatNames)
    if (name.type == type) info.format = open_panel_text(name.table, name.entry, name.fallback);
  int16_t width = 0, height = 0;
  browser_image_size(path, type, &width, &height);
  if (width > 0 && height > 0) {
    info.dimensions =
        fill_text_template(open_panel_text(1, 102, "%d x %d pixels"), {width, height});
    info.memory =
        fill_text_template(open_panel_text(1, 103, "%ld K"), {memory_kilobytes(width, height, 1)});
  }
  return info;
}

uint32_t open_panel_file_type(const std::string& path, const std::vector<uint32_t>& open_types) {
  bw::platform::FinderInfo info;
  const uint32_t finder =
      bw::platform::ReadFinderInfo(path, &info) == 0 ? uint32_t(info.type) : uint32_t(0);
  if (finder != 0 && std::find(open_types.begin(), open_types.end(), finder) != open_types.end())
    return finder;
  uint32_t named = 0;
  return Quarn::Brushwerk::DataBinding::file_type_from_extension(path, &named) ? named : finder;
}

bool OpenPanelDescriber::update(const std::string& path, uint32_t type, OpenPanelInfo* info) {
  if (type == type_ && path == path_) return false;
  type_ = type;
  path_ = path;
  if (info != nullptr) *info = describe_open_file(path, type);
  return true;
}

void OpenPanelDescriber::clear() {
  *this = OpenPanelDescriber();
}

}  // namespace bw::fileio
