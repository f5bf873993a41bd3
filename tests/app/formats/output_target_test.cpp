#include "app/formats/OutputTarget.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/formats/png/PngFiles.h"
#include "app/formats/tiff/TiffWriter.h"
#include "platform/os/save_file.h"
#include "support/app_alerts.h"
#include "support/saved_file.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

bool no_room(const std::string&, uint64_t* free_bytes) {
  *free_bytes = 0;
  return true;
}

// A writer whose output file cannot be opened reports it once: the output
// file's own alert, never a second one of the writer's.
TEST(FileOutputTarget, AWriterWhoseFileCannotBeOpenedShowsOneAlert) {
  const fs::path dir = bwtest::FreshDir("typed_output");
  const struct {
    const char* name;
    Status (*write)(canvas*, OutputTarget&, bool, bool);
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
      file_output_state().free_space = &no_room;
      EXPECT_NE(bwtest::SaveDocument(c, w.write, false, false), 0);
      file_output_state().free_space = nullptr;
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
      EXPECT_NE(bwtest::SaveDocument(c, w.write, false, false), 0);
      EXPECT_EQ(log.Lines(), std::vector<std::string>{bwtest::KeyedMessageLine(
                                 kErrorMessagesSection, "File could not be created", nowhere)});
    }
    release_picture(c);
  }
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

int16_t write_png(const std::string& path) {
  canvas* c = NewPicture(6, 5, path.c_str(), 0xFF102030u, false);
  EXPECT_NE(c, nullptr);
  const int16_t result = bwtest::SaveDocument(c, write_png_file, false, false);
  release_picture(c);
  return result;
}

// An image saved over a link replaces the file it names with the mode that
// file had; a pipe, a folder and a device are refused with the name, never
// opened, and left as they were.
TEST(FileOutputTarget, ASaveReplacesOnlyRegularFilesAndKeepsTheirMode) {
  const fs::path dir = bwtest::FreshDir("typed_kinds");
  bwtest::WriteFileBytes(dir / "real.png", "old");
  ASSERT_EQ(::chmod((dir / "real.png").c_str(), 0600), 0);
  fs::create_symlink("real.png", dir / "link.png");
  EXPECT_EQ(write_png((dir / "link.png").string()), 0);
  EXPECT_TRUE(S_ISLNK(mode_of(dir / "link.png")));
  EXPECT_EQ(mode_of(dir / "real.png") & 07777, 0600u);
  EXPECT_EQ(bwtest::ReadFileBytes(dir / "real.png").substr(1, 3), "PNG");

  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.png");
  for (const std::string& path :
       {(dir / "pipe.png").string(), (dir / "folder.png").string(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    const mode_t before = mode_of(path);
    bwtest::AlertLog log;
    EXPECT_NE(write_png(path), 0);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{bwtest::KeyedMessageLine(
                               kErrorMessagesSection, kNotRegularFileKey, path)});
    EXPECT_EQ(mode_of(path), before);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

// A disk that fills while the image is written, or a sync that fails, leaves
// the previous file byte for byte and no temporary beside it.
TEST(FileOutputTarget, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  const fs::path dir = bwtest::FreshDir("typed_full");
  const fs::path path = dir / "a.png";
  ASSERT_EQ(write_png(path.string()), 0);
  const std::string before = bwtest::ReadFileBytes(path);
  for (const bw::platform::SaveFaults faults :
       {bw::platform::SaveFaults{ENOSPC, 0}, bw::platform::SaveFaults{0, EIO}}) {
    bw::platform::SetSaveFaults(faults);
    EXPECT_NE(write_png(path.string()), 0);
    bw::platform::ClearSaveFaults();
    EXPECT_EQ(bwtest::ReadFileBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
}

}  // namespace
