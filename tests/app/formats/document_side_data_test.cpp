// The image writers hand the document to the side-data code after a
// successful save with extras, and only then.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/DocumentSideData.h"
#include "app/formats/bmp/BmpFiles.h"
#include "app/formats/pcx/PcxFiles.h"
#include "app/formats/pict/PictFiles.h"
#include "app/formats/psd/PsdWriter.h"
#include "app/formats/targa/TargaFiles.h"
#include "app/formats/tiff/TiffWriter.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/file_size_limit.h"
#include "support/picture_pixels.h"
#include "support/saved_file.h"

namespace document_side_data_test {

std::vector<canvas*>& prepared() {
  static std::vector<canvas*> list;
  return list;
}

struct Writer {
  const char* name;
  int16_t (*save)(canvas*, bool with_extras);
};

const Writer kWriters[] = {
    {"side.tif",
     [](canvas* c, bool x) { return bwtest::SaveDocument(c, write_tiff_file, false, x); }},
    {"side.bmp", [](canvas* c, bool x) { return bwtest::SaveDocument(c, write_bmp_file, x); }},
    {"side.pcx", [](canvas* c, bool x) { return bwtest::SaveDocument(c, write_pcx_file, x); }},
    {"side.tga",
     [](canvas* c, bool x) { return bwtest::SaveDocument(c, write_targa_file, false, x, "side"); }},
    {"side.psd",
     [](canvas* c, bool x) {
       return bwtest::SaveDocument(c, write_photoshop_file, false, x, false);
     }},
    {"side.pct", [](canvas* c, bool x) { return bwtest::SaveDocument(c, write_pict_file, x); }},
};

class DocumentSideData : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("TMPDIR");
    folder_ = std::filesystem::path(dir != nullptr ? dir : "/tmp") / "document-side-data";
    std::filesystem::create_directories(folder_);
    prepared().clear();
    FormatFileServices services;
    services.prepare_document_side_data = [](canvas* c) { prepared().push_back(c); };
    bw::seams::install(services);
  }
  void TearDown() override { bw::seams::clear<FormatFileServices>(); }
  static canvas* NewDoc(const std::string& path) {
    canvas* c = bwtest::NoisePicture(300, 300, path, 7);
    EXPECT_NE(c, nullptr);
    return c;
  }
  std::filesystem::path folder_;
};

TEST_F(DocumentSideData, PreparedAfterASuccessfulSaveWithExtrasOnly) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    canvas* c = NewDoc((folder_ / w.name).string());
    prepared().clear();
    EXPECT_EQ(w.save(c, false), 0);
    EXPECT_TRUE(prepared().empty());
    EXPECT_EQ(w.save(c, true), 0);
    EXPECT_EQ(prepared(), std::vector<canvas*>{c});
    prepared().clear();
    {
      // A failed save skips it.
      bwtest::AppAlerts alerts;
      const bwtest::FileSizeLimit limit(50000);
      EXPECT_EQ(w.save(c, true), 1);
    }
    EXPECT_TRUE(prepared().empty());
    release_picture(c);
  }
}

TEST_F(DocumentSideData, NothingBoundPreparesNothing) {
  bw::seams::clear<FormatFileServices>();
  canvas* c = NewDoc((folder_ / "unbound.bmp").string());
  EXPECT_EQ(bwtest::SaveDocument(c, write_bmp_file, true), 0);
  EXPECT_TRUE(prepared().empty());
  release_picture(c);
}

}  // namespace document_side_data_test
