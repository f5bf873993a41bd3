#include "app/colour/MixerFiles.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "app/colour/MixerPad.h"
#include "app/services/ContentFolders.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/FileDialogs.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"

namespace mixer_files_detail {

namespace fw = Quarn::Brushwerk::Framework;

constexpr int kMaxLine = 255;
constexpr uint32_t kTextFileType = 0x54455854u;  // 'TEXT'
constexpr uint32_t kNoBackground = 0x00FFFFF0u;

std::string text_of(const TVXStringUTF8& s) {
  const char* p = s.UTF8CString();
  return p != nullptr ? std::string(p) : std::string();
}

// A name from the string tables, used only when it is one plain file name.
std::string file_name(int16_t index, const char* fallback) {
  const std::string name = text_of(localized_string_or(3, index, fallback));
  return usable_folder_name(name) ? name : std::string(fallback);
}

std::string title(int16_t index, const char* fallback) {
  return text_of(localized_string_or(400, index, fallback));
}

// The path, or the default name in the path's folder when the path itself
// cannot be read.
bool read_with_fallback(const std::string& path, const std::string& default_name,
                        std::string* bytes) {
  if (bw::platform::ReadWholeFile(path, bytes)) return true;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string other = path.substr(0, slash + 1) + default_name;
  return other != path && bw::platform::ReadWholeFile(other, bytes);
}

std::string ask_open(int16_t title_index, const char* fallback_title,
                     std::initializer_list<uint32_t> types, const char* location) {
  fw::FileOpenDialog dialog;
  for (uint32_t t : types) dialog.AddFileType(t);
  dialog.SetFileType(*types.begin());
  dialog.SetTitle(UTF8ToWString(title(title_index, fallback_title)));
  dialog.SetLocationKey(location);
  if (!dialog.Run(nullptr)) return {};
  return WStringToUTF8(dialog.GetFolder() + dialog.GetFileName());
}

std::string ask_save(int16_t title_index, const char* fallback_title, const std::string& name,
                     uint32_t type, const char* location) {
  fw::FileSaveDialog dialog;
  dialog.AddFileType(type);
  dialog.SetFileType(type);
  dialog.SetTitle(UTF8ToWString(title(title_index, fallback_title)));
  dialog.SetFileName(UTF8ToWString(name));
  dialog.SetLocationKey(location);
  if (!dialog.Run(nullptr)) return {};
  return WStringToUTF8(dialog.GetFolder() + dialog.GetFileName());
}

void mark_file(const std::string& path, uint32_t type) {
  bw::platform::FinderInfo info;
  if (bw::platform::ReadFinderInfo(path, &info) != 0) return;
  info.type = type;
  info.creator = kMixerFileCreator;
  bw::platform::WriteFinderInfo(path, info);
}

// One line of a text part: where it starts and ends (the end excludes the
// line break) and where the next line starts.
struct Line {
  size_t begin = 0, end = 0, next = 0;
};
Line next_line(const std::string& bytes, size_t at) {
  Line line;
  line.begin = at;
  size_t i = at;
  while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
  line.end = i;
  if (i < bytes.size()) {
    // A line feed ends the line by itself; a carriage return takes a line
    // feed that follows it.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    ++i;
  }
  line.next = i;
  return line;
}

// The line's text as sscanf reads it: at most 255 characters.
std::string line_text(const std::string& bytes, const Line& line) {
  return bytes.substr(line.begin, std::min<size_t>(line.end - line.begin, kMaxLine));
}

uint32_t load_be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint8_t channel(int v) {
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace mixer_files_detail

namespace mfd = mixer_files_detail;

std::string default_mixer_swatch_name() {
  return mfd::file_name(69, "Mixer Colors.msw");
}
std::string default_mixer_pad_name() {
  return mfd::file_name(71, "Mixer Pad.mxs");
}

bool ReadMixerSwatches(const std::string& given) {
  std::string path = given;
  if (path.empty()) {
    path = mfd::ask_open(199, "Load Mixer Colors", {kMixerSwatchFileType, mfd::kTextFileType},
                         "ColorMixerColorsLocation");
    if (path.empty()) return false;
  }
  std::string bytes;
  if (!mfd::read_with_fallback(path, default_mixer_swatch_name(), &bytes)) return false;
  MixerSwatches& swatches = mixer_swatches();
  int index = 0;
  for (size_t at = 0; at < bytes.size() && index < kMixerSwatchCount;) {
    const mfd::Line line = mfd::next_line(bytes, at);
    at = line.next;
    const std::string text = mfd::line_text(bytes, line);
    if (text.empty() || text[0] != 'R') continue;
    int r = 0, g = 0, b = 0;
    if (std::sscanf(text.c_str(), "R: %d, G: %d, B: %d", &r, &g, &b) != 3) continue;
    // A channel outside 0..255 would spill into its neighbours.
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) continue;
    swatches.SetSwatch(index++, uint32_t(r) * 65536u + uint32_t(g) * 256u + uint32_t(b));
  }
  if (mixer_loaded_flag()) mixer_modified_flag() = true;
  notify_data_source(kSourceMixerSwatches, 0, false);
  return true;
}

bool WriteMixerSwatches(const std::string& path) {
  if (path.empty()) return false;
  std::string text = "Swatches: " + std::to_string(kMixerSwatchCount) + "\n";
  const MixerSwatches& swatches = mixer_swatches();
  for (int i = 0; i < kMixerSwatchCount; ++i) {
    const uint32_t c = swatches.GetSwatch(i);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "R: %d, G: %d, B: %d\n", int((c >> 16) & 0xFF),
                                int((c >> 8) & 0xFF), int(c & 0xFF));
    if (n <= 0) return false;
    text.append(line, size_t(n));
  }
  if (!bw::platform::WriteFileAtomically(path, text.data(), text.size())) return false;
  mfd::mark_file(path, kMixerSwatchFileType);
  return true;
}

bool ReadMixerPad(const std::string& given) {
  std::string path = given;
  if (path.empty()) {
    path = mfd::ask_open(201, "Open Mixer Pad", {kMixerPadFileType}, "ColorMixerPadLocation");
    if (path.empty()) return false;
  }
  std::string bytes;
  if (!mfd::read_with_fallback(path, default_mixer_pad_name(), &bytes)) return false;

  MixerPad& pad = mixer_pad();
  const bool loaded = mixer_loaded_flag();
  int version = 1;
  float scale = 1.0f;
  MixerVector pan{0.5f, 0.5f};
  int32_t width = 0, height = 0;
  uint32_t background = mfd::kNoBackground;
  bool recognised = false;

  for (size_t at = 0; at < bytes.size();) {
    const mfd::Line line = mfd::next_line(bytes, at);
    at = line.next;
    const std::string text = mfd::line_text(bytes, line);
    const auto has = [&](const char* what) { return text.find(what) != std::string::npos; };
    if (has("File Version")) {
      std::sscanf(text.c_str(), "Mixer File Version: %d", &version);
      recognised = true;
    } else if (has("Scale")) {
      float s = scale, x = pan.x, y = pan.y;
      std::sscanf(text.c_str(), "Scale: %f,  PanX: %f, PanY: %f", &s, &x, &y);
      // A scale or pan that is not a usable number keeps its default.
      if (std::isfinite(s) && s >= 0.25f && s <= 8.0f) scale = s;
      if (std::isfinite(x)) pan.x = std::fmin(std::fmax(x, 0.0f), 1.0f);
      if (std::isfinite(y)) pan.y = std::fmin(std::fmax(y, 0.0f), 1.0f);
      recognised = true;
    } else if (has("Background")) {
      int r = 0, g = 0, b = 0;
      if (std::sscanf(text.c_str(), "Mixer Background -  R: %d, G: %d, B, %d", &r, &g, &b) == 3)
        background = 0xFF000000u | uint32_t(mfd::channel(r)) << 16 |
                     uint32_t(mfd::channel(g)) << 8 | uint32_t(mfd::channel(b));
      recognised = true;
    } else if (has("Mixer Width")) {
      std::sscanf(text.c_str(), "Mixer Width: %" SCNd32 ",  Mixer Height: %" SCNd32, &width,
                  &height);
      recognised = true;
    } else if (has("Mixer Image Binary data")) {
      recognised = true;
      // The block begins right after the line feed that ends this line,
      // whatever its first byte is.
      size_t block = line.end;
      while (block < bytes.size() && bytes[block] != '\n') ++block;
      block = block < bytes.size() ? block + 1 : bytes.size();
      if (pad.GetPixels() == nullptr) pad.Clear(loaded);
      const bool fits = pad.GetPixels() != nullptr && width > 0 && height > 0 &&
                        pad.Width() >= width && pad.Height() >= height;
      const size_t row_bytes = size_t(width) * 4;
      const size_t needed = fits ? row_bytes * size_t(height) : 0;
      // A block shorter than the header says is left out whole: the pad
      // keeps its pixels rather than take half a picture.
      if (fits && bytes.size() - block >= needed) {
        const auto* src = reinterpret_cast<const unsigned char*>(bytes.data() + block);
        if (pad.Width() != width || pad.Height() != height) pad.Clear(false);
        uint32_t* pixels = pad.GetPixels();
        for (int32_t y = 0; y < height; ++y) {
          uint32_t* row = pixels + size_t(y) * size_t(pad.Width());
          const unsigned char* in = src + size_t(y) * row_bytes;
          for (int32_t x = 0; x < width; ++x) row[x] = mfd::load_be32(in + size_t(x) * 4);
        }
      }
      break;
    }
  }
  (void)version;  // read and not checked
  if (recognised) {
    if (loaded) mixer_modified_flag() = true;
    pad.SetView(scale, pan, background, loaded);
  }
  return true;
}

bool WriteMixerPad(const std::string& path) {
  MixerPad& pad = mixer_pad();
  if (path.empty()) return false;
  const uint32_t bg = pad.GetBackground();
  const MixerVector pan = pad.GetPan();
  char header[512];
  const int n =
      std::snprintf(header, sizeof header,
                    "Mixer File Version: %d\n"
                    "Scale: %f,  PanX: %f, PanY: %f\n"
                    "Mixer Background -  R: %d, G: %d, B, %d\n"
                    "Mixer Width: %" PRId32 ",  Mixer Height: %" PRId32
                    "\n"
                    "Mixer Image Binary data (AARRGGBB):\n",
                    1, double(pad.GetScale()), double(pan.x), double(pan.y), int((bg >> 16) & 0xFF),
                    int((bg >> 8) & 0xFF), int(bg & 0xFF), pad.Width(), pad.Height());
  if (n <= 0 || size_t(n) >= sizeof header) return false;
  // The file is built beside the pad rather than by turning the pad's own
  // words around, so a failed write cannot leave the pad reversed.
  const size_t count = size_t(pad.Width()) * size_t(pad.Height());
  std::vector<unsigned char> file(size_t(n) + count * 4);
  std::memcpy(file.data(), header, size_t(n));
  const uint32_t* pixels = pad.GetPixels();
  unsigned char* out = file.data() + n;
  for (size_t i = 0; i < count && pixels != nullptr; ++i, out += 4) {
    const uint32_t p = pixels[i];
    out[0] = uint8_t(p >> 24);
    out[1] = uint8_t(p >> 16);
    out[2] = uint8_t(p >> 8);
    out[3] = uint8_t(p);
  }
  if (!bw::platform::WriteFileAtomically(path, file.data(), file.size())) return false;
  mfd::mark_file(path, kMixerPadFileType);
  return true;
}

void SaveMixerColorsAs() {
  const std::string path = mfd::ask_save(198, "Save Mixer Colors", default_mixer_swatch_name(),
                                         kMixerSwatchFileType, "ColorMixerColorsLocation");
  if (!path.empty()) WriteMixerSwatches(path);
}

void SaveMixerPadAs() {
  MixerPad& pad = mixer_pad();
  if (pad.GetPixels() == nullptr) pad.Clear(true);
  if (pad.GetPixels() == nullptr) return;
  const std::string path = mfd::ask_save(200, "Save Mixer Pad", default_mixer_pad_name(),
                                         kMixerPadFileType, "ColorMixerPadLocation");
  if (!path.empty()) WriteMixerPad(path);
}

bool OpenMixerFileIfMixer(const std::string& path) {
  bw::platform::FinderInfo info;
  if (path.empty() || bw::platform::ReadFinderInfo(path, &info) != 0) return false;
  if (info.type == kMixerSwatchFileType) return ReadMixerSwatches(path), true;
  if (info.type == kMixerPadFileType) return ReadMixerPad(path), true;
  return false;
}

bool SaveMixerIfChanged() {
  if (!mixer_modified_flag()) return true;
  std::string folder;
  if (content_folder_path(kFolderWorkspace, &folder)) {
    WriteMixerSwatches(folder + default_mixer_swatch_name());
    WriteMixerPad(folder + default_mixer_pad_name());
  }
  mixer_modified_flag() = false;
  return true;
}
