#include "app/effects/image/TextFileReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/services/FileDialogHelpers.h"
#include "platform/os/paths.h"

namespace fximage {
namespace text_reader_detail {

constexpr uint32_t kTextType = 0x54455854;  // 'TEXT'

struct Text {
  std::string bytes;
  size_t cursor = 0;
  bool loaded = false;
};
Text& text() {
  static Text t;
  return t;
}

}  // namespace text_reader_detail

int16_t load_text_file(std::string* path, const char* title, uint32_t type,
                       const char* start_folder, bool only_type) {
  using namespace text_reader_detail;
  free_text();
  if (path == nullptr) return kTextUnreadable;
  if (title != nullptr && start_folder != nullptr) {
    std::vector<uint32_t> types{type};
    if (!only_type && type != kTextType) types.push_back(kTextType);
    FolderRef folder{start_folder};
    std::string chosen;
    uint32_t chosen_type = 0;
    if (!run_nav_get_file(&chosen, &chosen_type, title, types, nullptr, nullptr, &folder))
      return kTextCancelled;
    *path = chosen;
  }
  Text& t = text();
  try {
    if (!bw::platform::ReadWholeFile(*path, &t.bytes)) {
      t.bytes.clear();
      return kTextUnreadable;
    }
  } catch (const std::bad_alloc&) {
    t.bytes.clear();
    return kTextNoMemory;
  }
  t.cursor = 0;
  t.loaded = true;
  return kTextLoaded;
}

int16_t read_text_line(char* out) {
  using namespace text_reader_detail;
  Text& t = text();
  if (!t.loaded || t.cursor >= t.bytes.size()) return 1;
  const std::string& b = t.bytes;
  size_t end = t.cursor;
  while (end < b.size() && b[end] != '\r' && b[end] != '\n') ++end;
  // A NUL inside the line ends the copy there, as the text would read.
  size_t n = std::min(end - t.cursor, kTextLineMax);
  const void* nul = std::memchr(b.data() + t.cursor, 0, n);
  if (nul != nullptr) n = size_t(static_cast<const char*>(nul) - (b.data() + t.cursor));
  std::memcpy(out, b.data() + t.cursor, n);
  out[n] = '\0';
  while (end < b.size() && (b[end] == '\r' || b[end] == '\n')) ++end;
  t.cursor = end;
  return 0;
}

const char* rewind_text() {
  using namespace text_reader_detail;
  Text& t = text();
  t.cursor = 0;
  return t.loaded ? t.bytes.c_str() : nullptr;
}

int16_t copy_whole_text(char* out, size_t capacity) {
  using namespace text_reader_detail;
  Text& t = text();
  rewind_text();
  if (!t.loaded || t.bytes.size() >= capacity) return 1;
  std::memcpy(out, t.bytes.data(), t.bytes.size());
  out[t.bytes.size()] = '\0';
  return 0;
}

void free_text() {
  using namespace text_reader_detail;
  Text& t = text();
  t.bytes.clear();
  t.bytes.shrink_to_fit();
  t.cursor = 0;
  t.loaded = false;
}

}  // namespace fximage
