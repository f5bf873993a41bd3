// The document the file-format benchmarks save and open: flat stretches of
// 8 pixels, as painted areas give the run-length coders.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace raster_bench_document {

// The folder the benchmarks save into: one of this run's own under TMPDIR
// (or /tmp), made at the first call and removed with what is in it when the
// program ends, so that two runs at once never write each other's files and
// none is left behind. When it cannot be made, the temporary folder itself
// (and nothing is removed).
inline const std::string& Folder() {
  struct Private {
    std::string path;
    bool made = false;
    Private() {
      const char* dir = std::getenv("TMPDIR");
      path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
      std::string name = path + "/brushwerk_format_bench.XXXXXX";
      if (mkdtemp(name.data()) != nullptr) {
        path = std::move(name);
        made = true;
      }
    }
    ~Private() {
      std::error_code ec;
      if (made) std::filesystem::remove_all(path, ec);
    }
  };
  static const Private folder;
  return folder.path;
}

inline uint32_t Colour(int32_t x, int32_t y) {
  const int32_t bx = x / 8;
  return 0xFF000000u | uint32_t((bx * 7 + y / 4) & 255) << 16 | uint32_t((y * 3) & 255) << 8 |
         uint32_t((bx ^ y) & 255);
}

inline canvas* MakeDocument(int32_t w, int32_t h, const std::string& path) {
  if (!StartRasterLibrary()) return nullptr;
  canvas* c = NewPicture(h, w, path.c_str(), 0xFFFFFFFFu, false);
  if (c == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) row[size_t(x)] = Colour(x, y);
    WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
  }
  return c;
}

}  // namespace raster_bench_document
