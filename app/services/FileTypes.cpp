#include "app/services/FileTypes.h"

#include <cctype>

#include "platform/endian.h"

namespace bw::services {
namespace {

using bw::platform::FourCC;

struct FileTypeRow {
  uint32_t type;
  const char* extensions[2];
};

constexpr FileTypeRow kFileTypes[] = {
    {FourCC("RIFF"), {"rif", "riff"}},  {FourCC("TIFF"), {"tif", "tiff"}},
    {FourCC("PNGf"), {"png", nullptr}}, {FourCC("8BPS"), {"psd", nullptr}},
    {FourCC("BMP "), {"bmp", nullptr}}, {FourCC("PCX "), {"pcx", nullptr}},
    {FourCC("TPIC"), {"tga", nullptr}}, {FourCC("GIFf"), {"gif", nullptr}},
    {FourCC("JPEG"), {"jpg", "jpeg"}},  {FourCC("EPSF"), {"eps", nullptr}},
    {FourCC("PICT"), {"pct", "pict"}},  {FourCC("KRZ "), {"krz", nullptr}},
    {FourCC("TEXT"), {"txt", nullptr}},
};

std::string lower_extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot + 1);
  for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return ext;
}

}  // namespace

uint32_t file_type_for_name(const std::string& name) {
  const std::string ext = lower_extension(name);
  if (ext.empty()) return 0;
  for (const FileTypeRow& row : kFileTypes)
    for (const char* e : row.extensions)
      if (e != nullptr && ext == e) return row.type;
  return 0;
}

void file_type_from_extension(const std::string& name, uint32_t* type) {
  if (type == nullptr) return;
  for (const FileTypeRow& row : kFileTypes)
    if (row.type == *type) return;
  if (const uint32_t found = file_type_for_name(name); found != 0) *type = found;
}

}  // namespace bw::services
