// The files named on the headless command line open by what they hold:
// every built reader is reached with a wrong name or none, and a file no
// reader claims is not opened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fileio/DocumentFiles.h"
#include "app/shell/HeadlessRunner.h"
#include "support/test_env.h"

namespace {

TEST(HeadlessOpen, FilesOpenByTheirContent) {
  const std::filesystem::path corpus = bwtest::SourceDir() / "fuzz/corpus";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bw_open_by_content_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const struct {
    const char* from;
    const char* as;
  } files[] = {
      {"riff/raw.riff", "native.png"}, {"tiff/rgb.tif", "tiff"},     {"png/rgb8.png", "png.jpg"},
      {"psd/grey.psd", "psd.tif"},     {"jpeg/rgb.jpg", "jpeg.rif"},
  };
  RunnerOptions options;
  options.headless = true;
  options.quit_when_idle = true;
  options.features = {"ft_RIFF", "ft_PhotoShop"};
  for (const auto& f : files) {
    std::filesystem::copy_file(corpus / f.from, dir / f.as);
    options.files.push_back((dir / f.as).string());
  }
  std::ofstream(dir / "words.png") << "plain words, no picture";
  options.files.push_back((dir / "words.png").string());
  const int32_t before = bw::fileio::document_files_state().documents_opened;
  // The file no reader claims ends the run as not opened; the others are.
  EXPECT_EQ(run_application(options), kExitNotOpened);
  EXPECT_EQ(bw::fileio::document_files_state().documents_opened - before, 5);
  std::filesystem::remove_all(dir);
}

}  // namespace
