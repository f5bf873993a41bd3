#include "app/databinding/FileTypes.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace Quarn::Brushwerk::DataBinding {
namespace {

constexpr uint32_t code(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

constexpr ImageFormatRow kFormats[] = {
    {kSaveNative, code("RIFF"), "RIF", "RIFF", "ft_RIFF", "RIF", true},
    {kSaveTiff, code("TIFF"), "TIF", "TIFF", "ft_TIFF", "TIFF", true},
    {kSavePng, code("PNGf"), "PNG", "", "ft_PNG", "PNG", true},
    {kSavePhotoshop, code("8BPS"), "PSD", "", "ft_PhotoShop", "PSD", true},
    {kSaveBmp, code("BMP "), "BMP", "", "ft_BMP", "BMP", true},
    {kSavePcx, code("PCX "), "PCX", "", "ft_PCX", "PCX", true},
    {kSaveTarga, code("TPIC"), "TGA", "", "ft_Targa", "Targa", true},
    {kSaveGif, code("GIFf"), "GIF", "", "ft_GIF", "GIF", true},
    {kSaveJpeg, code("JPEG"), "JPG", "JPEG", "ft_JPEG", "JPEG", true},
    {kSaveEps, code("EPSF"), "EPS", "EPSF", "ft_EPS", "EPS", true},
    {kSavePict, code("PICT"), "PCT", "PICT", "ft_PICT", "PICT", true},
    {kSaveKrz, code("KRZ "), "KRZIMAGE", "", "ft_KRZ", "KRZ", false},
};

// The types that are no image format. Where two rows share an extension,
// the earlier one wins (the image formats come first).
constexpr FileTypeRow kOtherRows[] = {
    {code("QZPB"), "BRS", ""},
    {code("QZPF"), "FRS", "selections"},
    {code("QZPP"), "PAP", "papers"},
    {code("VURE"), "SSK", ""},
    {code("LWFN"), "PFB", ""},
    {code("QZST"), "SET", ""},
    {code("QZBL"), "BLK", "looks"},
    {code("TEXT"), "TXT", ""},
    {code("EPSI"), "EPI", ""},
    {code("8BAM"), "8BA", ""},
    {code("8BEM"), "8BE", ""},
    {code("8BFM"), "8BF", ""},
    {code("8BPI"), "8BP", ""},
    {code("8EFF"), "EFF", ""},
    {code("PICD"), "POR", "portfolio"},
    {code("PCST"), "PCS", "colors"},
    {code("QZFS"), "FRM", ""},
    {code("QZGZ"), "GRD", "gradients"},
    {code("QZWZ"), "WEV", "weaves"},
    {code("QZLZ"), "LIT", ""},
    {code("QZIZ"), "IFC", ""},
    {code("AVI "), "AVI", ""},
    {code("K4SD"), "SSD", "scripts"},
    {code("PYRA"), "PYR", ""},
    {code("ARTF"), "ART", ""},
    {code("PATL"), "PTL", "patterns"},
    {code("NOZL"), "NZL", "nozzles"},
    {code("rsrc"), "RSR", ""},
    {code("ART5"), "AI", ""},
    {code("ARPI"), "ARP", ""},
    {code("PALF"), "PAL", ""},
    {code("HTML"), "HTM", "HTML"},
    {code("MooV"), "MOV", ""},
    {code("prof"), "ICC", ""},
    {code("prf2"), "ICP", ""},
    {code("prf3"), "ICM", ""},
    {code("prf4"), "CC", ""},
    {code("MSWT"), "MSW", ""},
    {code("SCRT"), "MXS", ""},
    {code("DEVA"), "PRE", "presets"},
    {code("CPKS"), "PKS", ""},
    {code("PWS "), "PWS", ""},
    {code("SKTP"), "SKTP", "sketchpad"},
};

// Code N is row N - 1: the save list and the extensions walk the rows by code.
static_assert([] {
  for (size_t i = 0; i < std::size(kFormats); ++i)
    if (kFormats[i].save_format != int16_t(i + 1)) return false;
  return true;
}());

constexpr int32_t kRowCount = int32_t(std::size(kFormats) + std::size(kOtherRows));
static_assert(kRowCount == 55);

// The image formats' rows, then the others, then the zero row.
constexpr std::array<FileTypeRow, kRowCount + 1> kRows = [] {
  std::array<FileTypeRow, kRowCount + 1> rows{};
  size_t n = 0;
  for (const ImageFormatRow& f : kFormats)
    rows[n++] = {f.type, f.short_extension, f.long_extension};
  for (const FileTypeRow& r : kOtherRows) rows[n++] = r;
  rows[n] = {0, "", ""};
  return rows;
}();

// The feature keys of the types that are no image format.
struct TypeKey {
  uint32_t type;
  const char* key;
};
constexpr TypeKey kOtherKeys[] = {
    {code("MooV"), "ft_Movies"},
    {code("AVI "), "ft_Movies"},
    {code("QZFS"), "ft_Movies"},
    {code("SKTP"), "ft_SKTP"},
};

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Case is ignored for ASCII letters only: every extension in the table is
// ASCII, so a name with other letters there never matches anyway.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

// The name's length in UTF-16 units: one per character, two for a
// character beyond the basic plane (a four-byte UTF-8 sequence).
size_t utf16_length(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;
    n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

}  // namespace

const FileTypeRow* file_type_rows() {
  return kRows.data();
}
int32_t file_type_row_count() {
  return kRowCount;
}

bool file_type_known(uint32_t type) {
  if (type == 0) return false;
  for (int32_t i = 0; i < kRowCount; ++i)
    if (kRows[i].type == type) return true;
  return false;
}

bool file_type_from_extension(std::string_view file_name, uint32_t* type) {
  if (type == nullptr || file_type_known(*type)) return false;
  if (utf16_length(file_name) < 3) return false;
  // The dot at index 0 starts a hidden name, never an extension.
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = file_name.substr(dot + 1);
  if (extension.empty()) return false;
  for (int32_t i = 0; i < kRowCount; ++i) {
    const FileTypeRow& row = kRows[i];
    if (same_ignoring_case(extension, row.short_extension) ||
        (row.long_extension[0] != '\0' && same_ignoring_case(extension, row.long_extension))) {
      *type = row.type;
      return true;
    }
  }
  return false;
}

std::string extension_for_type(uint32_t type, bool long_form) {
  for (int32_t i = 0; i < kRowCount; ++i)
    if (kRows[i].type == type)
      return long_form ? kRows[i].long_extension : kRows[i].short_extension;
  return {};
}

const char* file_type_key(uint32_t type) {
  if (const ImageFormatRow* format = image_format_row_for_type(type)) return format->feature_key;
  for (const TypeKey& k : kOtherKeys)
    if (k.type == type) return k.key;
  return "???";
}

std::span<const ImageFormatRow> image_format_rows() {
  return kFormats;
}

const ImageFormatRow* image_format_row(int32_t save_format) {
  for (const ImageFormatRow& f : kFormats)
    if (f.save_format == save_format) return &f;
  return nullptr;
}

const ImageFormatRow* image_format_row_for_type(uint32_t type) {
  for (const ImageFormatRow& f : kFormats)
    if (f.type == type) return &f;
  return nullptr;
}

std::string format_name_extension(const ImageFormatRow& row, bool long_form) {
  const char* extension = long_form ? row.long_extension : row.short_extension;
  if (extension[0] == '\0') return {};
  std::string out = ".";
  for (const char* c = extension; *c != '\0'; ++c)
    out += (*c >= 'A' && *c <= 'Z') ? char(*c - 'A' + 'a') : *c;
  return out;
}

}  // namespace Quarn::Brushwerk::DataBinding
