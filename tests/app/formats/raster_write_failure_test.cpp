// A bitmap, PCX, Targa, GIF or picture save that fails part-way leaves the previous file
// as it was and no temporary beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/bmp/BmpFiles.h"
#include "app/formats/gif/GifFiles.h"
#include "app/formats/pcx/PcxFiles.h"
#include "app/formats/pict/PictFiles.h"
#include "app/formats/targa/TargaFiles.h"
#include "app/services/Alerts.h"
#include "support/file_size_limit.h"
#include "support/picture_pixels.h"
#include "support/saved_file.h"

namespace raster_write_failure_test {

std::vector<int16_t>& shown() {
  static std::vector<int16_t> list;
  return list;
}

TEST(RasterWriteFailure, AFullDiskKeepsThePreviousFile) {
  const char* dir = std::getenv("TMPDIR");
  const std::filesystem::path folder =
      std::filesystem::path(dir != nullptr ? dir : "/tmp") / "raster-write-failure";
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    int16_t (*save)(canvas*);
  };
  const Case cases[] = {
      {"keep.bmp", [](canvas* c) { return bwtest::SaveDocument(c, write_bmp_file, false); }},
      {"keep.pcx", [](canvas* c) { return bwtest::SaveDocument(c, write_pcx_file, false); }},
      {"keep.tga",
       [](canvas* c) { return bwtest::SaveDocument(c, write_targa_file, false, false, "keep"); }},
      {"keep.pct", [](canvas* c) { return bwtest::SaveDocument(c, write_pict_file, false); }},
      // 256 colours of noise: the codes outgrow the pixels.
      {"keep.gif",
       [](canvas* c) {
         gif_save_options().colour_bits = 8;
         const int16_t r = bwtest::SaveDocument(c, write_gif_file, false, false);
         reset_gif_files_for_tests();
         return r;
       }},
  };
  set_shown_message_watcher([](int16_t n) { shown().push_back(n); });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    shown().clear();
    const std::string path = (folder / k.name).string();
    std::ofstream(path) << "previous";
    // Noise, so that the run-length coder cannot shrink it below the limit.
    canvas* c = bwtest::NoisePicture(300, 300, path, 1);
    ASSERT_NE(c, nullptr);
    int16_t result = 0;
    {
      const bwtest::FileSizeLimit limit(100000);
      result = k.save(c);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown(), std::vector<int16_t>{kAlertWriteFailed});
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "previous");
    release_picture(c);
  }
  set_shown_message_watcher(nullptr);
  // Nothing but the previous files is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 5);
}

}  // namespace raster_write_failure_test
