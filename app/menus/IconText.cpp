#include "app/menus/IconText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "rip/Tiles.h"

namespace Quarn::Brushwerk::Commands {

namespace icon_text_detail {
namespace {

namespace pf = bw::platform;

constexpr size_t kFirstLineMost = 83;
constexpr size_t kSizeLineMost = 79;
constexpr int kPixelsPerLine = 10;

bool make_room(int64_t bytes) {
  return EnsureTileMemory(GetTileManager(), bytes);
}

int16_t header_value(const uint8_t* data, int index) {
  int16_t v = 0;
  std::memcpy(&v, data + 2 * size_t(index), sizeof v);
  return v;
}

}  // namespace
}  // namespace icon_text_detail

void write_icon_text(bw::platform::Handle icon, CommandTextOutput& out) {
  using namespace icon_text_detail;
  const pf::Size size = icon != nullptr && *icon != nullptr ? pf::GetHandleSize(icon) : 0;
  if (size < 8) {
    out.WriteLine("No Icon");
    return;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(*icon);
  out.WriteLine("Has Icon");
  out.WriteLine(std::to_string(size));
  // top, bottom, left, right: the order the reader expects.
  for (int index : {0, 2, 1, 3}) out.WriteLine(std::to_string(header_value(data, index)));
  const int64_t pixels = (size - 8) / 4;
  char hex[16];
  for (int64_t i = 0; i < pixels; ++i) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, data + 8 + 4 * i, sizeof pixel);
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(pixel));
    out.Write(hex);
    const bool line_end = (i + 1) % kPixelsPerLine == 0 || i + 1 == pixels;
    if (line_end)
      out.WriteLine("");
    else
      out.Write(" ");
  }
}

bw::platform::Handle read_icon_text(CommandTextInput& in) {
  using namespace icon_text_detail;
  std::string line;
  if (!in.ReadLine(&line, kFirstLineMost) || !line.starts_with("Has Icon")) return nullptr;
  if (!in.ReadLine(&line, kSizeLineMost)) return nullptr;
  const long long size = std::atoll(line.c_str());
  if (size <= 8 || size > kIconTextMostBytes || (size - 8) % 4 != 0) return nullptr;
  int64_t header[4] = {0, 0, 0, 0};  // top, bottom, left, right
  for (int64_t& value : header)
    if (!in.ReadNumber(10, &value)) return nullptr;
  for (int64_t value : header)
    if (value < INT16_MIN || value > INT16_MAX) return nullptr;
  // A pixel handle's rectangle starts at its origin; any other header is a
  // damaged file, and drawing would take it for pixels it does not hold.
  if (header[0] != 0 || header[2] != 0) return nullptr;
  const int64_t height = header[1] - header[0];
  const int64_t width = header[3] - header[2];
  if (height <= 0 || width <= 0 || 8 + 4 * height * width != size) return nullptr;
  if (!make_room(size)) return nullptr;
  pf::Handle icon = pf::NewHandle(static_cast<pf::Size>(size));
  if (icon == nullptr) return nullptr;
  auto* data = reinterpret_cast<uint8_t*>(*icon);
  const int16_t rect[4] = {int16_t(header[0]), int16_t(header[2]), int16_t(header[1]),
                           int16_t(header[3])};
  std::memcpy(data, rect, sizeof rect);
  for (int64_t i = 0; i < (size - 8) / 4; ++i) {
    int64_t pixel = 0;
    if (!in.ReadNumber(16, &pixel) || pixel < 0 || pixel > UINT32_MAX) {
      pf::DisposeHandle(icon);
      return nullptr;
    }
    const auto word = static_cast<uint32_t>(pixel);
    std::memcpy(data + 8 + 4 * i, &word, sizeof word);
  }
  in.SkipLine();
  return icon;
}

bw::platform::Handle copy_icon_handle(bw::platform::Handle source) {
  using namespace icon_text_detail;
  if (source == nullptr || *source == nullptr) return nullptr;
  const pf::Size size = pf::GetHandleSize(source);
  if (size <= 0 || !make_room(size)) return nullptr;
  pf::Handle copy = pf::NewHandle(size);
  if (copy == nullptr) return nullptr;
  std::memcpy(*copy, *source, static_cast<size_t>(size));
  return copy;
}

}  // namespace Quarn::Brushwerk::Commands
