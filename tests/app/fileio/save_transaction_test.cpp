// The save transaction through every writer of the process: one hidden
// temporary and one rename per save, the document named only once the file
// is in place, no writer that asks anything, and what a killed save leaves
// removed by the next save or open of that file.
#include "app/fileio/SaveTransaction.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeImageFormat.h"
#include "app/fileio/fileio_wiring.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/formats_wiring.h"
#include "platform/os/save_file.h"
#include "platform/os/seams.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/app_alerts.h"
#include "support/feature_rule.h"
#include "support/file_size_limit.h"
#include "support/picture_pixels.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace save_transaction_test {
namespace {

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What the save routine did, as its watcher saw it.
struct Steps {
  std::vector<std::string> temporaries, replaced;
};
Steps& steps() {
  static Steps s;
  return s;
}
void Watch(bp::SaveEvent event, const std::string& path) {
  (event == bp::SaveEvent::kTemporaryMade ? steps().temporaries : steps().replaced).push_back(path);
}

// Every alert run, numbered or keyed: a question or a message.
int& alerts_run() {
  static int n = 0;
  return n;
}
int16_t CountAlert(bp::Alert&) {
  ++alerts_run();
  return 1;
}

class SaveTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_fileio_for_tests();
    bwtest::UseFeatureRule([](const char* key) { return std::string(key).rfind("ft_", 0) == 0; });
    install_formats_services();
    register_image_format(bf::native_image_format());
    folder_ = bwtest::FreshDir("save_transaction");
    steps() = Steps{};
    alerts_run() = 0;
  }
  void TearDown() override {
    bp::ClearSaveFaults();
    bp::SetAlertRunner(nullptr);
  }

  // A document of noise with a layer, and with `selection` a selection
  // without a path, so that every writer has something to say about it.
  static canvas* Document(bool selection) {
    canvas* c = bwtest::NoisePicture(40, 30, "", 5);
    if (c == nullptr) return nullptr;
    layer* l = new_layer(10, 10, 0x80336699u);
    if (l != nullptr) append_child(c, l);
    c->selection_active = selection ? 1 : 0;
    return c;
  }

  fs::path folder_;
};

TEST_F(SaveTransactionTest, EverySaveMakesOneHiddenTemporaryAndOneRename) {
  size_t formats = 0;
  for (const ImageFormat& f : image_formats()) {
    if (f.save == nullptr) continue;
    ++formats;
    SCOPED_TRACE(f.name);
    canvas* c = Document(false);
    ASSERT_NE(c, nullptr);
    const fs::path target = folder_ / ("picture" + f.extensions.at(0));
    bwtest::WriteFileBytes(target, "the old picture");
    for (const bool backup : {false, true}) {
      steps() = Steps{};
      bp::SetSaveFaults(bp::SaveFaults{0, 0, &Watch});
      EXPECT_EQ(
          bf::save_document_file_to(c, target.string(), f.save_format, 0, false, backup, false),
          bf::kSaveOk);
      bp::ClearSaveFaults();
      ASSERT_EQ(steps().temporaries.size(), 1u);
      EXPECT_EQ(steps().replaced, std::vector<std::string>{target.string()});
      // The temporary was hidden beside the target, and is gone.
      const fs::path temporary = steps().temporaries[0];
      EXPECT_EQ(temporary.parent_path(), folder_);
      EXPECT_EQ(temporary.filename().string().front(), '.');
      EXPECT_FALSE(fs::exists(temporary));
    }
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{bf::backup_file_name(target.filename()),
                                                        target.filename()}));
    EXPECT_EQ(fs::path(get_picture_full_path(c).UTF8String()), target);
    bf::forget_document_file_state(c);
    release_picture(c);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // The native document and the nine image formats.
  EXPECT_EQ(formats, 10u);
}

// Writers write into what they are handed and ask nothing, whatever the
// document holds; the one question a selection without a path raises is
// the save command's, asked before anything is written.
TEST_F(SaveTransactionTest, NoWriterAsksAndTheCommandAsksFirst) {
  bp::SetAlertRunner(&CountAlert);
  canvas* c = Document(true);
  ASSERT_NE(c, nullptr);
  for (const ImageFormat& f : image_formats()) {
    if (f.save == nullptr) continue;
    SCOPED_TRACE(f.name);
    MemoryOutputTarget out;
    EXPECT_TRUE(save_with_format(f, *c, out, FormatSaveOptions{}).ok());
    EXPECT_GT(out.size(), 0u);
  }
  EXPECT_EQ(alerts_run(), 0);
  bp::SetAlertRunner(nullptr);

  const fs::path target = folder_ / "layered.psd";
  bwtest::WriteFileBytes(target, "the old picture");
  {
    bwtest::AppAlerts alerts({bf::kCautionSelectionNotSaved});
    alerts.answers = {2, 1};
    EXPECT_EQ(bf::save_document_file_to(c, target.string(), kSavePhotoshop, 0, false, false, false),
              bf::kSaveOptionsCancelled);
    EXPECT_EQ(bwtest::ReadFileBytes(target), "the old picture");
    EXPECT_EQ(bf::save_document_file_to(c, target.string(), kSavePhotoshop, 0, false, false, false),
              bf::kSaveOk);
    EXPECT_EQ(alerts.run_ids(),
              (std::vector<int16_t>{bf::kCautionSelectionNotSaved, bf::kCautionSelectionNotSaved}));
  }
  EXPECT_EQ(bwtest::ReadFileBytes(target).substr(0, 4), "8BPS");
  bf::forget_document_file_state(c);
  release_picture(c);
}

// Under a file-size limit the tile store cannot move tiles to its scratch
// file, and with its memory full of them the rows painted after are
// dropped (they read back as the plane's constant value). The next save
// fails and keeps the old file rather than replace it with what is left.
TEST_F(SaveTransactionTest, RowsTheTileStoreCannotSupplyFailTheSave) {
  TileManager* tiles = GetTileManager();
  const uint32_t budget = tiles->max_tiles;
  tiles->max_tiles = 8;
  const fs::path target = folder_ / "rows.png";
  bwtest::WriteFileBytes(target, "the old picture");
  canvas* c = nullptr;
  int16_t saved = bf::kSaveOk;
  {
    const bwtest::FileSizeLimit limit(100000);
    c = NewPicture(1200, 1200, "", 0xFF000000u, false);
    ASSERT_NE(c, nullptr);
    // Rows that compress to a small file, in tiles none of which is of one
    // value.
    std::vector<uint32_t> row(1200);
    for (int32_t y = 0; y < 1200; ++y) {
      for (int32_t x = 0; x < 1200; ++x)
        row[size_t(x)] = 0xFF000000u | uint32_t(y * 77 + (x / 300) * 5);
      WritePictureRow(colour_plane_of(c), y, 0, 1200, row.data());
    }
    bwtest::AlertLog log;
    saved = bf::save_document_file_to(c, target.string(), kSavePng, 0, false, false, false);
  }
  tiles->max_tiles = budget;
  EXPECT_NE(saved, bf::kSaveOk);
  EXPECT_EQ(bwtest::ReadFileBytes(target), "the old picture");
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"rows.png"});
  // Told once, the next save writes what the document holds.
  EXPECT_EQ(bf::save_document_file_to(c, target.string(), kSavePng, 0, false, false, false),
            bf::kSaveOk);
  bf::forget_document_file_state(c);
  release_picture(c);
}

// A write the disk refuses (full) fails the save whatever the writer: the
// writer answers why instead of showing it, the save routine tells it once
// (the old file kept, no temporary left), and the answer names the file
// for the line a run without a display prints.
TEST_F(SaveTransactionTest, AFailingWriteIsToldOnceAndNamesTheFile) {
  for (const ImageFormat& f : image_formats()) {
    if (f.save == nullptr) continue;
    SCOPED_TRACE(f.name);
    canvas* c = Document(false);
    ASSERT_NE(c, nullptr);
    const fs::path target = folder_ / ("full" + f.extensions.at(0));
    bwtest::WriteFileBytes(target, "the old picture");
    {
      bwtest::AlertLog log;
      bp::SetSaveFaults(bp::SaveFaults{ENOSPC, 0, nullptr});
      EXPECT_NE(
          bf::save_document_file_to(c, target.string(), f.save_format, 0, false, false, false),
          bf::kSaveOk);
      bp::ClearSaveFaults();
      ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
      EXPECT_NE(log.Lines()[0].find("could not be written"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(bwtest::ReadFileBytes(target), "the old picture");
    EXPECT_EQ(Names(folder_), std::vector<std::string>{target.filename()});
    bf::DocumentSaveRequest request;
    request.path = target.string();
    request.format = f.save_format;
    bp::SetSaveFaults(bp::SaveFaults{ENOSPC, 0, nullptr});
    const Status why = bf::save_document_to(*c, request);
    bp::ClearSaveFaults();
    const std::string line = status_line("brushwerk", request.path, why);
    EXPECT_EQ(line.rfind("brushwerk: " + request.path + ": ", 0), 0u) << line;
    EXPECT_NE(line.find("could not be written"), std::string::npos) << line;
    EXPECT_EQ(why.detail, request.path);
    bf::forget_document_file_state(c);
    release_picture(c);
    fs::remove(target);
  }
}

// A save with extras in one of the older image formats ends with the native
// side data prepared, once the file is written; never without extras, in
// the other formats, or after a failed write.
TEST_F(SaveTransactionTest, ASaveWithExtrasPreparesTheSideDataOfTheOlderFormatsOnly) {
  const std::vector<std::string> preparing = {"BMP", "GIF", "PCX", "PICT", "TIFF", "Targa", "psd"};
  std::vector<std::string> prepared_by;
  for (const ImageFormat& f : image_formats()) {
    if (f.save == nullptr) continue;
    SCOPED_TRACE(f.name);
    canvas* c = bwtest::NoisePicture(300, 300, "", 7);
    ASSERT_NE(c, nullptr);
    std::vector<bf::DocumentSideChunk> side;
    bf::DocumentSaveRequest request;
    request.path = (folder_ / ("side" + f.extensions.at(0))).string();
    request.format = f.save_format;
    request.prepared_side_data = &side;
    ASSERT_TRUE(bf::save_document_to(*c, request).ok());
    EXPECT_TRUE(side.empty()) << "without extras";
    request.options.with_extras = true;
    ASSERT_TRUE(bf::save_document_to(*c, request).ok());
    if (!side.empty()) {
      prepared_by.push_back(f.name);
      // The preview leads, as the native writer stores it.
      EXPECT_EQ(side.front().type, bf::write_document_side_data(c, nullptr, true).front().type);
      side.clear();
      bwtest::AppAlerts alerts;
      const bwtest::FileSizeLimit limit(50000);
      EXPECT_FALSE(bf::save_document_to(*c, request).ok());
      EXPECT_TRUE(side.empty()) << "after a failed write";
    }
    release_picture(c);
  }
  std::sort(prepared_by.begin(), prepared_by.end());
  EXPECT_EQ(prepared_by, preparing);
}

std::string& name_while_writing() {
  static std::string name;
  return name;
}

// The document keeps its name while it is written and after a failure; it
// takes the new one with the file in place.
TEST_F(SaveTransactionTest, TheDocumentIsNamedOnlyOnceTheFileIsInPlace) {
  ImageFormat recording;
  recording.name = "recording";
  recording.save_format = kSavePcx;
  recording.extensions = {".pcx"};
  recording.save = [](canvas& c, OutputTarget& out, const FormatSaveOptions&) {
    name_while_writing() = get_picture_full_path(&c).UTF8String();
    return out.Write("bytes", 5) ? Status::success() : Status::from_code(kVXErrIO);
  };
  register_image_format(recording);
  canvas* c = NewPicture(4, 4, "", 0xFFFFFFFFu, false);
  ASSERT_NE(c, nullptr);
  const std::string before = (folder_ / "before.pcx").string();
  set_picture_path(c, before);
  const fs::path after = folder_ / "after.pcx";
  bp::SetSaveFaults(bp::SaveFaults{0, EIO, nullptr});
  EXPECT_EQ(bf::save_document_file_to(c, after.string(), kSavePcx, 0, false, false, false),
            bf::kSaveFailed);
  bp::ClearSaveFaults();
  EXPECT_EQ(name_while_writing(), before);
  EXPECT_EQ(get_picture_full_path(c).UTF8String(), before);
  EXPECT_TRUE(Names(folder_).empty());
  EXPECT_EQ(bf::save_document_file_to(c, after.string(), kSavePcx, 0, false, false, false),
            bf::kSaveOk);
  EXPECT_EQ(name_while_writing(), before);
  EXPECT_EQ(fs::path(get_picture_full_path(c).UTF8String()), after);
  EXPECT_EQ(bwtest::ReadFileBytes(after), "bytes");
  bf::forget_document_file_state(c);
  release_picture(c);
}

// A save to a path (a played "save_as") names the document and its window
// after the file.
TEST_F(SaveTransactionTest, ASaveToAPathShowsTheFilesNameInTheWindowTitle) {
  NewDocumentSettings settings;
  settings.width = 40;
  settings.height = 30;
  canvas* c = bw::views::create_document(settings, 0x00FFFFFFu, 0, "");
  ASSERT_NE(c, nullptr);
  const auto title = [] {
    return bw::views::document_windows_state().documents.at(0).window->title;
  };
  ASSERT_EQ(title().find("Harbour"), std::string::npos);
  ASSERT_TRUE(bf::save_document_to_path(c, (folder_ / "Harbour.rif").string(), kSaveNative, 0));
  EXPECT_EQ(title(), "Harbour.rif @ 100%");
}

// A save killed while it writes leaves its hidden temporary; the next open
// of that file removes it, and so does the next save.
TEST_F(SaveTransactionTest, AKilledSavesTemporaryGoesAtTheNextOpenOrSave) {
  canvas* c = bwtest::NoisePicture(200, 300, "", 9);
  ASSERT_NE(c, nullptr);
  const fs::path target = folder_ / "study.rif";
  ASSERT_EQ(bf::save_document_file_to(c, target.string(), kSaveNative, 0, false, false, false),
            bf::kSaveOk);
  const std::string saved = bwtest::ReadFileBytes(target);
  const auto kill_a_save = [&] {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child stops inside its save, its temporary made, until killed.
      static int ready_fd = -1;
      ready_fd = ready[1];
      bp::SetSaveFaults(bp::SaveFaults{0, 0, [](bp::SaveEvent event, const std::string&) {
                                         if (event != bp::SaveEvent::kTemporaryMade) return;
                                         const char byte = 1;
                                         (void)!::write(ready_fd, &byte, 1);
                                         for (;;) ::pause();
                                       }});
      bf::save_document_file_to(c, target.string(), kSaveNative, 0, false, false, false);
      ::_exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = Names(folder_);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(bp::IsSaveTemporaryName(left[0])) << left[0];
    EXPECT_NE(left[0].find(std::to_string(child)), std::string::npos) << left[0];
  };

  kill_a_save();
  std::string path = target.string();
  bf::OpenOutcome outcome;
  canvas* opened = bf::DoOpenDocument(&path, {}, nullptr, &outcome);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"study.rif"});
  bf::forget_document_file_state(opened);
  release_picture(opened);

  kill_a_save();
  EXPECT_EQ(bwtest::ReadFileBytes(target), saved);
  EXPECT_EQ(bf::save_document_file_to(c, target.string(), kSaveNative, 0, false, false, false),
            bf::kSaveOk);
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"study.rif"});
  bf::forget_document_file_state(c);
  release_picture(c);
}

}  // namespace
}  // namespace save_transaction_test
