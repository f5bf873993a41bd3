#include "app/formats/TypedOutputFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/formats/png/PngFiles.h"
#include "app/formats/tiff/TiffWriter.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

bool no_room(const std::string&, uint64_t* free_bytes) {
  *free_bytes = 0;
  return true;
}

// A writer whose output file cannot be opened reports it once: the output
// file's own alert, never a second one of the writer's.
TEST(TypedOutputFile, AWriterWhoseFileCannotBeOpenedShowsOneAlert) {
  const fs::path dir = bwtest::FreshDir("typed_output");
  const struct {
    const char* name;
    int16_t (*write)(canvas*, bool, bool);
  } writers[] = {
      {"a.png", &write_png_file}, {"a.tif", &write_tiff_file}, {"a.jpg", &write_jpeg_file}};
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    // No room on the volume: alert 20 alone.
    const std::string path = (dir / w.name).string();
    canvas* c = NewPicture(6, 5, path.c_str(), 0xFF102030u, false);
    ASSERT_NE(c, nullptr);
    {
      bwtest::AlertLog log;
      typed_output_state().free_space = &no_room;
      EXPECT_NE(w.write(c, false, false), 0);
      typed_output_state().free_space = nullptr;
      EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
    }
    release_picture(c);
    EXPECT_FALSE(fs::exists(path));

    // A folder that is not there: the keyed message with the path alone.
    const std::string nowhere = (dir / "missing" / w.name).string();
    c = NewPicture(6, 5, nowhere.c_str(), 0xFF102030u, false);
    ASSERT_NE(c, nullptr);
    {
      bwtest::AlertLog log;
      EXPECT_NE(w.write(c, false, false), 0);
      EXPECT_EQ(log.Lines(), std::vector<std::string>{bwtest::KeyedMessageLine(
                                 kErrorMessagesSection, "File could not be created", nowhere)});
    }
    release_picture(c);
  }
}

}  // namespace
