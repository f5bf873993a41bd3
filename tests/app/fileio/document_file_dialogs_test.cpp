// The open and save dialogs' shared rules, and Save As and Open answered
// through the platform's scripted file dialogs.
#include "app/fileio/DocumentFileDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BrushEngine/Source/DocumentSeams.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/commands/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/BrushEngineSeams.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/FormatHooks.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/wiring.h"
#include "platform/file_dialog.h"
#include "platform/seams.h"

namespace fs = std::filesystem;
namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace document_file_dialogs_test {
namespace {

constexpr uint32_t kTiff = 0x54494646, kPng = 0x504E4766;

std::string Utf8(const TVXStringUTF8& text) {
  return text.UTF8CString() != nullptr ? text.UTF8CString() : "";
}

std::vector<std::string>& opened_at() {
  static std::vector<std::string> paths;
  return paths;
}

class DocumentFileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_fileio_for_tests();
    bp::reset_file_dialogs_for_tests();
    install_brushengine_document_seams();
    opened_at().clear();
    folder_ = fs::temp_directory_path() / "dialogs";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    FeatureSwitchServices features;
    features.is_feature_enabled = [](const char* key) {
      const std::string k = key;
      return k == "ft_RIFF" || k == "ft_PNG" || k == "ft_TIFF";
    };
    bw::seams::install(features);
    ImageFormatServices formats;
    formats.write_png_file = [](canvas*, bool, bool) { return int16_t(0); };
    bw::seams::install(formats);
    bf::DocumentFileWindowServices windows;
    windows.open_document_at = [](const std::string& path) {
      opened_at().push_back(path);
      return true;
    };
    bw::seams::install(windows);
  }
  void TearDown() override {
    bp::reset_file_dialogs_for_tests();
    bw::seams::install(FeatureSwitchServices{});
    bw::seams::install(ImageFormatServices{});
    bw::seams::install(bf::DocumentFileWindowServices{});
    bw::seams::install(DocumentBrushEngineServices{});
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_F(DocumentFileDialogs, NameRules) {
  EXPECT_EQ(bf::name_for_format("picture.rif", bf::kSaveJpeg, true), "picture.jpg");
  EXPECT_EQ(bf::name_for_format("picture.rif", bf::kSaveJpeg, false), "picture.JPG");
  EXPECT_EQ(bf::name_for_format("my.notes", bf::kSavePng, true), "my.notes.png");
  EXPECT_TRUE(bf::name_has_format_extension("Sky.PNG", bf::kSavePng));
  EXPECT_FALSE(bf::name_has_format_extension("Sky.png", bf::kSaveJpeg));
  const std::string long_name(120, 'a');
  EXPECT_EQ(bf::fit_save_name(long_name, bf::kSaveNative, false), std::string(100, 'a'));
  EXPECT_EQ(bf::fit_save_name(long_name + ".rif", bf::kSaveNative, true),
            std::string(100, 'a') + ".rif");
  EXPECT_EQ(bf::fit_save_name("short.rif", bf::kSaveNative, true), "short.rif");
  EXPECT_EQ(bf::memory_kilobytes(1000, 800, 1), 3125);
  EXPECT_EQ(bf::memory_kilobytes(1, 1, 1), 1);
}

TEST_F(DocumentFileDialogs, OpenFilterUsesTheNameWhenTheTypeIsMissing) {
  const std::vector<uint32_t> list = bf::open_file_types(false, true);
  EXPECT_EQ(list, (std::vector<uint32_t>{0x52494646, kTiff, kPng}));
  EXPECT_EQ(bf::open_file_types(true, true), std::vector<uint32_t>{0x52494646});
  EXPECT_TRUE(bf::open_dialog_shows(0, "scan.tif", bf::kAllFileTypes, list));
  EXPECT_FALSE(bf::open_dialog_shows(0, "scan.tif", kPng, list));
  EXPECT_TRUE(bf::open_dialog_shows(kPng, "scan.tif", kPng, list)) << "the Finder type first";
  EXPECT_FALSE(bf::open_dialog_shows(0, "notes.txt", bf::kAllFileTypes, list));
}

TEST_F(DocumentFileDialogs, SaveAsTakesTheChosenFileAndACancelPutsTheNameBack) {
  std::unique_ptr<canvas, void (*)(canvas*)> c(NewPicture(16, 16, nullptr, 0xFFFFFFFFu, false),
                                               [](canvas* p) {
                                                 bf::forget_document_file_state(p);
                                                 release_picture(p);
                                               });
  ASSERT_TRUE(c);
  set_picture_name(c.get(), TVXStringUTF8("Untitled"));
  // Cancelled: nothing is written and the document keeps its name.
  bp::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(bf::save_document(c.get(), false, 1, true));
  EXPECT_EQ(Utf8(c->file_name), "Untitled");
  EXPECT_EQ(bp::LastScriptedFileDialog().name, "Untitled");
  // Chosen: the file is written under the chosen name in the chosen format.
  const fs::path target = folder_ / "Sky.png";
  bp::ScriptFileDialogAnswer(bp::FileDialogReply{{target.string()}, kPng});
  EXPECT_TRUE(bf::save_document(c.get(), false, 1, true));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(Utf8(c->file_name), "Sky.png");
  EXPECT_EQ(bf::document_file_state(c.get()).save_format, bf::kSavePng);
  EXPECT_TRUE(bf::document_file_state(c.get()).has_file);
  // No dialog at all: the save fails and says so.
  EXPECT_FALSE(bf::save_document_as(c.get()));
  EXPECT_EQ(Utf8(c->file_name), "Sky.png");
}

TEST_F(DocumentFileDialogs, OpenWithTwoFilesOpensTheSecondAtOnce) {
  for (const char* name : {"a.rif", "b.rif"}) {
    canvas* source = NewPicture(8, 8, nullptr, 0xFFFFFFFFu, false);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(bf::write_riff_document_file(source, (folder_ / name).string(), true, false), 0);
    release_picture(source);
  }
  bp::ScriptFileDialogAnswer(
      bp::FileDialogReply{{(folder_ / "a.rif").string(), (folder_ / "b.rif").string()}, 0});
  std::string path;
  bf::OpenOutcome outcome;
  canvas* opened = bf::DoOpenDocument(&path, {}, nullptr, &outcome);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(outcome, bf::OpenOutcome::kOpened);
  EXPECT_EQ(path, (folder_ / "a.rif").string());
  EXPECT_EQ(Utf8(opened->file_name), "a.rif");
  EXPECT_EQ(opened_at(), std::vector<std::string>{(folder_ / "b.rif").string()});
  bf::forget_document_file_state(opened);
  release_picture(opened);

  // Choose only: the path comes back and nothing opens.
  bp::ScriptFileDialogAnswer(bp::FileDialogReply{{(folder_ / "b.rif").string()}, 0});
  path.clear();
  std::string name;
  bf::OpenDocumentOptions choose;
  choose.choose_only = true;
  EXPECT_EQ(bf::DoOpenDocument(&path, choose, &name, &outcome), nullptr);
  EXPECT_EQ(outcome, bf::OpenOutcome::kChosen);
  EXPECT_EQ(name, "b.rif");
}

}  // namespace
}  // namespace document_file_dialogs_test
