// What a headless run deletes before it ends the process without the
// destructors and exit handlers a normal exit would run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fileio/FileHelpers.h"
#include "app/printing/PrintCommand.h"
#include "app/shell/HeadlessRunner.h"
#include "platform/os/paths.h"
#include "rip/Tiles.h"

namespace fs = std::filesystem;

namespace process_end_test {
namespace {

TEST(ProcessEnd, FilesThatWouldOutliveTheProcessAreDeleted) {
  TileSlot slot;
  ASSERT_TRUE(allocate_tile_in_temp_file(GetTileManager(), &slot));
  const std::string temporary = bw::fileio::MakeTempFile();
  const std::string page = next_temp_ps_path();
  std::ofstream(page) << "%!PS\n";
  const std::string preview = unique_pdf_path("Sky");
  std::ofstream(preview) << "%PDF\n";
  const std::vector<std::string> made{GetTileFilePath(GetTileManager()), temporary, page, preview};
  for (const std::string& path : made) ASSERT_TRUE(fs::exists(path)) << path;

  delete_files_outliving_run();
  for (const std::string& path : made) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_FALSE(IsTileFileOpen(GetTileManager()));
  // The print folder stays, as at a normal exit.
  EXPECT_TRUE(fs::is_directory(fs::path(page).parent_path()));
}

TEST(ProcessEnd, ARunThatPrintedNothingLeavesNoPrintFolder) {
  delete_files_outliving_run();
  EXPECT_FALSE(fs::exists(bw::platform::ScratchDir() + "/print"));
}

}  // namespace
}  // namespace process_end_test
