// The open and save dialogs' shared rules, and Save As and Open answered
// through the platform's scripted file dialogs.
#include "app/fileio/DocumentFileDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentFileDataSources.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeImageFormat.h"
#include "app/fileio/SavePanelModel.h"
#include "app/fileio/fileio_wiring.h"
#include "platform/os/seams.h"
#include "platform/toolbox/file_dialog.h"
#include "support/feature_rule.h"
#include "tests/app/fileio/fake_formats.h"

namespace fs = std::filesystem;
namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace document_file_dialogs_test {
namespace {

constexpr uint32_t kTiff = 0x54494646, kPng = 0x504E4766;

std::string Utf8(const TVXStringUTF8& text) {
  return text.UTF8CString() != nullptr ? text.UTF8CString() : "";
}

class DocumentFileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_fileio_for_tests();
    bp::reset_file_dialogs_for_tests();
    // Open and Save As ask through the framework's file dialogs.
    folder_ = fs::temp_directory_path() / "dialogs";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    bwtest::UseFeatureRule([](const char* key) {
      const std::string k = key;
      return k == "ft_RIFF" || k == "ft_PNG" || k == "ft_TIFF";
    });
    register_image_format(bf::native_image_format());
    ImageFormat png = fake_formats::Png();
    png.save = [](canvas&, OutputTarget&, const FormatSaveOptions&) { return Status::success(); };
    register_image_format(png);
  }
  void TearDown() override {
    bp::reset_file_dialogs_for_tests();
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

// The Open command's type list holds 15 types and nothing once closed.
TEST(OpenDialogClientData, GathersTypesUntilFullOrClosed) {
  bf::OpenDialogClientData client;
  EXPECT_EQ(client.TypeCount(), 0);
  EXPECT_FALSE(client.TypesClosed());
  for (uint32_t t = 1; t <= 15; ++t) EXPECT_TRUE(client.AddType(t)) << t;
  EXPECT_FALSE(client.AddType(16)) << "no room for a 16th";
  ASSERT_EQ(client.Types().size(), 15u);
  EXPECT_EQ(client.Types().back(), 15u);
  bf::OpenDialogClientData closed;
  closed.AddType(kPng);
  closed.CloseTypes();
  EXPECT_FALSE(closed.AddType(kTiff));
  EXPECT_EQ(closed.Types(), std::vector<uint32_t>{kPng});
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

float& jpeg_quality_set() {
  static float quality = -1.0f;
  return quality;
}

// Saving as JPEG offers the quality choice: the chosen item is kept and
// sets the writer's quality. A new document's first Save As proposes the
// format new documents were last saved in.
TEST_F(DocumentFileDialogs, JpegQualityAndTheNewDocumentFormat) {
  constexpr uint32_t kJpeg = 0x4A504547;
  bwtest::UseFeatureRule([](const char* key) {
    const std::string k = key;
    return k == "ft_RIFF" || k == "ft_PNG" || k == "ft_JPEG";
  });
  ImageFormat jpeg = fake_formats::Jpeg();
  jpeg.save = [](canvas&, OutputTarget&, const FormatSaveOptions&) { return Status::success(); };
  jpeg.set_save_quality = [](float q) { jpeg_quality_set() = q; };
  register_image_format(jpeg);
  bf::create_document_file_data_sources();
  jpeg_quality_set() = -1.0f;
  auto release = [](canvas* p) {
    bf::forget_document_file_state(p);
    release_picture(p);
  };
  std::unique_ptr<canvas, void (*)(canvas*)> c(NewPicture(8, 8, nullptr, 0xFFFFFFFFu, false),
                                               release);
  set_picture_name(c.get(), TVXStringUTF8("Untitled"));
  bf::document_file_state(c.get()).new_document = true;
  bp::ScriptFileDialogAnswer(bp::FileDialogReply{{(folder_ / "a.jpg").string()}, kJpeg, 3});
  ASSERT_TRUE(bf::save_document(c.get(), false, 1, false));
  const bp::FileDialogRequest& asked = bp::LastScriptedFileDialog();
  ASSERT_EQ(asked.choices.size(), 1u);
  EXPECT_EQ(asked.choices[0].type, kJpeg);
  EXPECT_EQ(asked.choices[0].titles.size(), 5u);
  EXPECT_EQ(asked.choices[0].item, 0);
  EXPECT_EQ(bf::jpeg_quality_item(), 3);
  EXPECT_FLOAT_EQ(jpeg_quality_set(), 0.5f);
  EXPECT_EQ(bf::default_format_override(), bf::kSaveJpeg);

  std::unique_ptr<canvas, void (*)(canvas*)> d(NewPicture(8, 8, nullptr, 0xFFFFFFFFu, false),
                                               release);
  set_picture_name(d.get(), TVXStringUTF8("Untitled"));
  bf::document_file_state(d.get()).new_document = true;
  bp::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(bf::save_document(d.get(), false, 1, false));
  EXPECT_EQ(bp::LastScriptedFileDialog().selected_type, kJpeg);
  ASSERT_EQ(bp::LastScriptedFileDialog().choices.size(), 1u);
  EXPECT_EQ(bp::LastScriptedFileDialog().choices[0].item, 3);
  // The cancel puts the proposed format back.
  EXPECT_EQ(bf::document_file_state(d.get()).save_format, bf::kSaveNative);
  // A save in another format leaves the quality alone.
  jpeg_quality_set() = -1.0f;
  bp::ScriptFileDialogAnswer(bp::FileDialogReply{{(folder_ / "b.png").string()}, kPng, 4});
  ASSERT_TRUE(bf::save_document(d.get(), false, 1, false));
  EXPECT_EQ(bf::jpeg_quality_item(), 3);
  EXPECT_EQ(jpeg_quality_set(), -1.0f);
  EXPECT_EQ(bf::default_format_override(), bf::kSavePng);
  bf::destroy_document_file_data_sources();
  EXPECT_EQ(bf::jpeg_quality_item(), 0);
  EXPECT_FLOAT_EQ(bf::jpeg_quality_for_item(2), 0.65f);
  EXPECT_FLOAT_EQ(bf::jpeg_quality_for_item(9), 1.0f);
}

// The older save panel: the boxes each format allows, and the name's
// extension following the format and the extension boxes.
TEST_F(DocumentFileDialogs, SavePanelFollowsTheFormatRules) {
  using C = bf::SavePanelControl;
  using B = bf::SavePanelBox;
  bwtest::UseFeatureRule([](const char* key) {
    const std::string k = key;
    return k == "ft_RIFF" || k == "ft_PNG" || k == "ft_JPEG" || k == "ft_Targa";
  });
  bf::save_dialog_options().append_extension = true;
  bf::save_dialog_options().lower_case = true;
  bf::save_dialog_options().alpha = false;
  bf::SavePanelModel panel("picture.rif", bf::kSaveNative, false);
  EXPECT_EQ(panel.box(C::kAlpha), (B{false, true}));
  EXPECT_EQ(panel.box(C::kUncompressed), (B{true, false}));
  EXPECT_EQ(panel.box(C::kEmbedProfile), (B{true, false}));
  EXPECT_EQ(panel.box(C::kLowerCase), (B{true, true}));
  panel.choose_format(bf::kSaveJpeg);
  EXPECT_EQ(panel.name(), "picture.jpg");
  EXPECT_EQ(panel.box(C::kAlpha), (B{false, false}));
  EXPECT_EQ(panel.box(C::kUncompressed), (B{false, false}));
  EXPECT_EQ(panel.box(C::kEmbedProfile), (B{true, false}));
  panel.click(C::kLowerCase);
  EXPECT_EQ(panel.name(), "picture.JPG");
  panel.click(C::kAppendExtension);
  EXPECT_EQ(panel.name(), "picture");
  EXPECT_FALSE(panel.box(C::kLowerCase).enabled);
  panel.click(C::kLowerCase);  // disabled: nothing
  EXPECT_FALSE(panel.box(C::kLowerCase).on);
  panel.click(C::kAppendExtension);
  EXPECT_EQ(panel.name(), "picture.JPG");
  EXPECT_TRUE(panel.name_carries_extension());
  // PNG after a change: alpha follows the document's transparency.
  panel.choose_format(bf::kSavePng);
  EXPECT_EQ(panel.name(), "picture.PNG");
  EXPECT_EQ(panel.box(C::kAlpha), (B{true, false}));
  EXPECT_EQ(panel.box(C::kUncompressed), (B{false, true}));
  panel.choose_format(bf::kSaveTarga);
  EXPECT_EQ(panel.box(C::kAlpha), (B{false, false}));
  EXPECT_EQ(panel.box(C::kEmbedProfile), (B{false, false}));
  // A format switched off allows nothing but an uncompressed file.
  panel.choose_format(bf::kSaveGif);
  EXPECT_EQ(panel.box(C::kUncompressed), (B{false, true}));
  EXPECT_EQ(panel.box(C::kAlpha), (B{false, false}));
  panel.store_options();
  EXPECT_TRUE(bf::save_dialog_options().uncompressed);
  EXPECT_FALSE(bf::save_dialog_options().lower_case);

  // At the start PNG keeps the alpha option; Targa with transparency takes
  // it after a change only.
  bf::save_dialog_options().alpha = false;
  bf::SavePanelModel png(std::string(120, 'n') + ".PNG", bf::kSavePng, true);
  EXPECT_EQ(png.box(C::kAlpha), (B{true, false}));
  png.fit_name();
  EXPECT_EQ(png.name(), std::string(100, 'n') + ".PNG");
  png.choose_format(bf::kSaveTarga);
  EXPECT_EQ(png.box(C::kAlpha), (B{true, true}));
  EXPECT_EQ(png.name(), std::string(100, 'n') + ".TGA");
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
  // The further file chosen opened at once, in a window of its own.
  ASSERT_EQ(bw::views::open_document_count(), 1);
  EXPECT_EQ(Utf8(get_picture_full_path(bw::views::document_at(0))), (folder_ / "b.rif").string());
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
