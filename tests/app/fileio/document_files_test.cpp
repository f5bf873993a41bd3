// Opening and saving documents: one hidden temporary, the backup and the one
// rename that replaces a file; a writer failure that leaves everything as it
// was; the room check of file outputs; the questions asked before a save;
// and the test for documents already open.
#include "app/fileio/DocumentFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/MovieSaveSeams.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeImageFormat.h"
#include "app/fileio/fileio_wiring.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/gif/GifFiles.h"
#include "app/formats/gif/GifFormat.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/os/seams.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Lists.h"
#include "support/app_alerts.h"
#include "support/feature_rule.h"
#include "tests/app/fileio/fake_formats.h"

namespace fs = std::filesystem;
namespace bf = bw::fileio;

namespace document_files_test {
namespace {

struct CanvasDeleter {
  void operator()(canvas* c) const {
    bf::forget_document_file_state(c);
    release_picture(c);
  }
};
using CanvasPtr = std::unique_ptr<canvas, CanvasDeleter>;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Utf8(const TVXStringUTF8& text) {
  return text.UTF8CString() != nullptr ? text.UTF8CString() : "";
}

// The questions asked (the text of each alert), and the button each is
// answered with.
std::vector<std::string>& asked() {
  static std::vector<std::string> keys;
  return keys;
}
int16_t& answer() {
  static int16_t a = 1;
  return a;
}
// The text the string tables give the key "Section|Key".
std::string QuestionText(const std::string& key) {
  const size_t bar = key.find('|');
  return WStringToUTF8(GetStringTables().Lookup(UTF8ToWString(key.substr(0, bar)),
                                                UTF8ToWString(key.substr(bar + 1))));
}

// The keyed questions are alerts of no resource.
int16_t AnswerQuestion(bw::platform::Alert& alert) {
  if (alert.resource_id != 0) return 1;
  for (const bw::platform::AlertItem& item : alert.items)
    if (item.type == bw::platform::kAlertStaticTextItem) asked().push_back(item.text);
  return answer();
}

int16_t& png_result() {
  static int16_t r = 0;
  return r;
}

class DocumentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_fileio_for_tests();
    asked().clear();
    answer() = 1;
    png_result() = 0;
    folder_ = fs::temp_directory_path() / "docfiles";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "ft_RIFF"; });
    // The PNG writer of these tests writes nothing and answers as told.
    register_image_format(bf::native_image_format());
    ImageFormat png = fake_formats::Png();
    png.save = [](canvas&, OutputTarget&, const FormatSaveOptions&) {
      return png_result() == 0 ? Status::success() : Status::from_code(kVXErrIO);
    };
    register_image_format(png);
    ImageFormat jpeg = fake_formats::Jpeg();
    jpeg.save = [](canvas&, OutputTarget&, const FormatSaveOptions&) { return Status::success(); };
    register_image_format(jpeg);
  }
  void TearDown() override {
    bw::platform::SetAlertRunner(nullptr);
    fs::remove_all(folder_);
  }

  CanvasPtr Document(const fs::path& path, int16_t format = bf::kSaveNative) {
    CanvasPtr c(NewPicture(24, 32, nullptr, 0xFFFFFFFFu, false));
    if (c) {
      set_picture_path(c.get(), path.string());
      bf::DocumentFileState& state = bf::document_file_state(c.get());
      state.has_file = true;
      state.save_format = format;
    }
    return c;
  }

  fs::path folder_;
};

TEST_F(DocumentFilesTest, SavingReplacesTheFileOrKeepsItAsBackup) {
  for (const bool backup : {true, false}) {
    SCOPED_TRACE(backup ? "with backup" : "without backup");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const fs::path target = folder_ / "Study.rif";
    Put(target, "old content");
    CanvasPtr c = Document(target);
    ASSERT_TRUE(c);
    ASSERT_EQ(bf::save_document_file(c.get(), 1, false, backup, false), bf::kSaveOk);
    EXPECT_EQ(Utf8(c->file_name), "Study.rif");
    // The native document took the name.
    std::ifstream in(target, std::ios::binary);
    CanvasPtr back(bf::ReadRiffDocument(&in, target.c_str(), bf::RiffReadOptions{}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 32);
    if (backup) {
      EXPECT_EQ(Names(folder_), (std::vector<std::string>{"Study Backup.rif", "Study.rif"}));
      EXPECT_EQ(Slurp(folder_ / "Study Backup.rif"), "old content");
    } else {
      // No temporary and no old copy is left behind.
      EXPECT_EQ(Names(folder_), (std::vector<std::string>{"Study.rif"}));
    }
  }
}

// A document saved over a link replaces the file it names, in that file's
// folder and with its mode, and keeps the name it was given; a pipe is
// refused before anything is written.
TEST_F(DocumentFilesTest, SavingThroughALinkKeepsTheLinkAndTheMode) {
  fs::create_directories(folder_ / "store");
  const fs::path real = folder_ / "store" / "Study.rif";
  Put(real, "old content");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("store/Study.rif", folder_ / "Study.rif");
  CanvasPtr c = Document(folder_ / "Study.rif");
  ASSERT_TRUE(c);
  ASSERT_EQ(bf::save_document_file(c.get(), 1, false, true, false), bf::kSaveOk);
  EXPECT_TRUE(fs::is_symlink(folder_ / "Study.rif"));
  EXPECT_EQ(Utf8(c->file_name), "Study.rif");
  EXPECT_EQ(fs::path(Utf8(get_picture_full_path(c.get()))), folder_ / "Study.rif");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(folder_ / "store"), (std::vector<std::string>{"Study Backup.rif", "Study.rif"}));
  EXPECT_EQ(Slurp(folder_ / "store" / "Study Backup.rif"), "old content");
  EXPECT_NE(Slurp(real), "old content");

  ASSERT_EQ(::mkfifo((folder_ / "Pipe.rif").c_str(), 0600), 0);
  CanvasPtr piped = Document(folder_ / "Pipe.rif");
  ASSERT_TRUE(piped);
  bwtest::AlertLog log;
  EXPECT_EQ(bf::save_document_file(piped.get(), 1, false, false, false), bf::kSaveFailed);
  EXPECT_EQ(log.Lines(),
            std::vector<std::string>{bwtest::KeyedMessageLine(
                "Error Messages", "Not A Regular File", (folder_ / "Pipe.rif").string())});
  EXPECT_TRUE(fs::is_fifo(folder_ / "Pipe.rif"));
  EXPECT_EQ(Names(folder_), (std::vector<std::string>{"Pipe.rif", "Study.rif", "store"}));
}

TEST_F(DocumentFilesTest, BackupNamesKeepTheExtension) {
  EXPECT_EQ(bf::backup_file_name("Study.rif"), "Study Backup.rif");
  EXPECT_EQ(bf::backup_file_name("notes"), "notes Backup");
  EXPECT_EQ(bf::backup_file_name(".hidden"), ".hidden Backup");
}

TEST_F(DocumentFilesTest, AWriterFailureLeavesTheFileAndTheName) {
  const fs::path target = folder_ / "Sky.png";
  Put(target, "the user's picture");
  CanvasPtr c = Document(target, bf::kSavePng);
  ASSERT_TRUE(c);
  png_result() = 1;
  EXPECT_EQ(bf::save_document_file(c.get(), 0, false, false, false), 1);
  EXPECT_EQ(Utf8(c->file_name), "Sky.png");
  EXPECT_EQ(Slurp(target), "the user's picture");
  EXPECT_EQ(Names(folder_), (std::vector<std::string>{"Sky.png"}));
  // Through the path-giving save the document keeps its old path too.
  EXPECT_FALSE(
      bf::save_document_to_path(c.get(), (folder_ / "Other.png").string(), bf::kSavePng, 0));
  EXPECT_EQ(Utf8(c->file_name), "Sky.png");
  EXPECT_FALSE(fs::exists(folder_ / "Other.png"));
}

// A save under the document's own name that fails asks for another name
// only where a dialog can ask; without one the save's own reason is all
// that is told, never a dialog that cannot be shown.
TEST_F(DocumentFilesTest, AFailedSaveWithoutADialogEndsWithItsReason) {
  const fs::path target = folder_ / "Sky.png";
  Put(target, "the user's picture");
  CanvasPtr c = Document(target, bf::kSavePng);
  ASSERT_TRUE(c);
  png_result() = 1;
  {
    bwtest::AlertLog log;
    EXPECT_FALSE(bf::save_document(c.get(), false, 0, false));
    ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
    EXPECT_EQ(log.Lines()[0].find("dialog"), std::string::npos) << log.Text();
  }
  EXPECT_FALSE(
      bf::save_document_to_path(c.get(), (folder_ / "Other.png").string(), bf::kSavePng, 0));
  EXPECT_EQ(Slurp(target), "the user's picture");
  // With a dialog to ask, Save As follows (here cancelled).
  bw::platform::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(bf::save_document(c.get(), false, 0, false));
  EXPECT_FALSE(bw::platform::FileDialogCanAnswer());
  EXPECT_EQ(Names(folder_), (std::vector<std::string>{"Sky.png"}));
}

// The image maps chosen with the JPEG options follow the saved picture,
// named after its final name; other formats write none.
TEST_F(DocumentFilesTest, AJpegSaveWritesTheChosenImageMapsBesideIt) {
  reset_jpeg_files_for_tests();
  jpeg_save_options().cern_map = true;
  jpeg_save_options().client_side_map = true;
  CanvasPtr c = Document(folder_ / "Web.jpg", bf::kSaveJpeg);
  ASSERT_TRUE(c);
  EXPECT_EQ(bf::save_document_file(c.get(), 0, false, false, false), bf::kSaveOk);
  EXPECT_EQ(Names(folder_),
            (std::vector<std::string>{"Web.jpg", "Web.jpg.CERN.map", "Web.jpg.CS.htm"}));
  EXPECT_NE(Slurp(folder_ / "Web.jpg.CS.htm").find("<img src=\"Web.jpg\""), std::string::npos);
  CanvasPtr png = Document(folder_ / "Sky.png", bf::kSavePng);
  ASSERT_TRUE(png);
  EXPECT_EQ(bf::save_document_file(png.get(), 0, false, false, false), bf::kSaveOk);
  EXPECT_FALSE(fs::exists(folder_ / "Sky.png.CS.htm"));
  reset_jpeg_files_for_tests();

  // A GIF save writes the maps its own options choose.
  register_image_format(gif_image_format());
  gif_save_options().ncsa_map = true;
  CanvasPtr gif = Document(folder_ / "Map.gif", bf::kSaveGif);
  ASSERT_TRUE(gif);
  EXPECT_EQ(bf::save_document_file(gif.get(), 0, false, false, false), bf::kSaveOk);
  EXPECT_EQ(Slurp(folder_ / "Map.gif").substr(0, 6), "GIF87a");
  EXPECT_TRUE(fs::exists(folder_ / "Map.gif.NCSA.map"));
  EXPECT_FALSE(fs::exists(folder_ / "Map.gif.CS.htm"));
  reset_gif_files_for_tests();
}

// A save to a given path asks before it replaces a file there: only the
// button that replaces it writes.
TEST_F(DocumentFilesTest, SavingToAPathAsksBeforeReplacingAFile) {
  const fs::path target = folder_ / "Sky.png";
  Put(target, "the user's picture");
  CanvasPtr c = Document(folder_ / "Untitled.png", bf::kSavePng);
  ASSERT_TRUE(c);
  bwtest::AppAlerts alerts({kStopAlert146});
  alerts.answer = 2;
  EXPECT_FALSE(bf::save_document_to_path(c.get(), target.string(), bf::kSavePng, 0));
  ASSERT_EQ(alerts.run_ids(), std::vector<int16_t>{kStopAlert146});
  EXPECT_EQ(alerts.runs[0].texts[1], "Sky.png");
  EXPECT_EQ(Slurp(target), "the user's picture");
  EXPECT_EQ(Utf8(c->file_name), "Untitled.png");
  EXPECT_EQ(Names(folder_), (std::vector<std::string>{"Sky.png"}));

  alerts.answer = 1;
  EXPECT_TRUE(bf::save_document_to_path(c.get(), target.string(), bf::kSavePng, 0));
  EXPECT_EQ(Utf8(c->file_name), "Sky.png");
  // A new name asks nothing.
  alerts.clear();
  EXPECT_TRUE(bf::save_document_to_path(c.get(), (folder_ / "New.png").string(), bf::kSavePng, 0));
  EXPECT_TRUE(alerts.runs.empty());
}

TEST_F(DocumentFilesTest, FileOutputNeedsRoomForWhatItAddsOnly) {
  const fs::path target = folder_ / "Big.rif";
  Put(target, std::string(600, 'x'));
  static uint64_t free_bytes = 0;
  file_output_state().free_space = [](const std::string&, uint64_t* out) {
    *out = free_bytes;
    return true;
  };
  free_bytes = 399;
  {
    auto file = FileOutputTarget::Open(target.string());
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->Begin(1000, bf::kNativeFileType, bf::kNativeCreator));
  }
  EXPECT_EQ(Slurp(target), std::string(600, 'x'));
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"Big.rif"});
  free_bytes = 400;
  auto file = FileOutputTarget::Open(target.string());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Begin(1000, bf::kNativeFileType, bf::kNativeCreator));
  ASSERT_TRUE(file->Write("new", 3));
  ASSERT_EQ(file->Commit(), 0);
  EXPECT_EQ(Slurp(target), "new");
}

// The native writer adds no alert of its own to the output file's.
TEST_F(DocumentFilesTest, ANativeFileWithoutRoomShowsOneAlert) {
  CanvasPtr c(NewPicture(8, 8, nullptr, 0xFFFFFFFFu, false));
  ASSERT_NE(c, nullptr);
  const fs::path target = folder_ / "Full.rif";
  bwtest::AlertLog log;
  file_output_state().free_space = [](const std::string&, uint64_t* out) {
    *out = 0;
    return true;
  };
  EXPECT_NE(bf::write_riff_document_file(c.get(), target.string(), true, false), 0);
  file_output_state().free_space = nullptr;
  EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(DocumentFilesTest, WarningsAboutWhatTheFormatCannotHold) {
  bw::platform::SetAlertRunner(&AnswerQuestion);
  struct Case {
    const char* name;
    int16_t format;
    int16_t alpha;
    int visible_layers, hidden_layers;
    bool mosaic;
    const char* question;  // null: none asked
  };
  const Case cases[] = {
      {"layered JPEG", bf::kSaveJpeg, 0, 1, 0, false, "Str#|1_336"},
      {"PNG without alpha", bf::kSavePng, 0, 2, 0, false, "Str#|1_336"},
      {"PNG with alpha, two visible", bf::kSavePng, 1, 2, 0, false, "Str#|400_245"},
      {"PNG with alpha, one visible", bf::kSavePng, 1, 1, 1, false, nullptr},
      {"native keeps layers", bf::kSaveNative, 0, 2, 0, false, nullptr},
      {"mosaic in PNG", bf::kSavePng, 1, 0, 0, true, "Str#|1_542"},
      {"flat JPEG", bf::kSaveJpeg, 0, 0, 0, false, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CanvasPtr c = Document(folder_ / "W.img", k.format);
    ASSERT_TRUE(c);
    for (int i = 0; i < k.visible_layers + k.hidden_layers; ++i) {
      layer* l = new_layer(8, 8, 0);
      ASSERT_NE(l, nullptr);
      if (i >= k.visible_layers) l->flags |= kFloaterHidden;
      append_child(c.get(), l);
    }
    ListLinks tile;
    if (k.mosaic) list_insert_after(&c->mosaic_lists[0], &tile);
    asked().clear();
    answer() = 2;
    const int16_t declined = bf::save_document_file(c.get(), k.alpha, true, false, true);
    if (k.question != nullptr) {
      EXPECT_EQ(declined, bf::kSaveDeclined);
      EXPECT_EQ(asked(), std::vector<std::string>{QuestionText(k.question)});
      EXPECT_FALSE(fs::exists(folder_ / "W.img"));
      // Answered with the first button, the save goes on.
      asked().clear();
      answer() = 1;
      EXPECT_EQ(bf::save_document_file(c.get(), k.alpha, true, false, true), bf::kSaveOk);
    } else {
      EXPECT_EQ(declined, bf::kSaveOk);
      EXPECT_TRUE(asked().empty());
    }
    // Without confirmation nothing is asked.
    asked().clear();
    EXPECT_EQ(bf::save_document_file(c.get(), k.alpha, true, false, false), bf::kSaveOk);
    EXPECT_TRUE(asked().empty());
    if (k.mosaic) list_remove(&tile);
    fs::remove(folder_ / "W.img");
  }
}

TEST_F(DocumentFilesTest, AFileAlreadyOpenIsBroughtForwardByFolderIdentity) {
  fs::create_directories(folder_ / "Art");
  fs::create_directories(folder_ / "art");
  for (const fs::path& p :
       {folder_ / "Art" / "pic.rif", folder_ / "art" / "pic.rif", folder_ / "Art" / "PIC.rif"}) {
    CanvasPtr source = Document(p);
    ASSERT_TRUE(source);
    ASSERT_EQ(bf::write_riff_document_file(source.get(), p.string(), true, false), 0);
  }
  // The open document belongs to its window, which the reset closes.
  canvas* open = Document(folder_ / "Art" / "pic.rif").release();
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(bw::views::open_document_window(open, nullptr));

  struct Case {
    fs::path path;
    bool already_open;
  };
  const Case cases[] = {
      {folder_ / "Art" / "pic.rif", true},
      // The same folder reached another way is the same folder.
      {folder_ / "art" / ".." / "Art" / "pic.rif", true},
      // "Art" and "art" are two folders here.
      {folder_ / "art" / "pic.rif", false},
      // The name compares with its letter case.
      {folder_ / "Art" / "PIC.rif", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path.string());
    set_current_picture(nullptr);
    std::string path = k.path.string();
    bf::OpenOutcome outcome;
    CanvasPtr opened(bf::DoOpenDocument(&path, {}, nullptr, &outcome));
    if (k.already_open) {
      EXPECT_EQ(opened, nullptr);
      EXPECT_EQ(outcome, bf::OpenOutcome::kAlreadyOpen);
      EXPECT_EQ(get_current_picture(), open);
    } else {
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(outcome, bf::OpenOutcome::kOpened);
      EXPECT_TRUE(bf::document_file_state(opened.get()).has_file);
      EXPECT_EQ(get_current_picture(), nullptr);
    }
  }
}

TEST_F(DocumentFilesTest, SaveWithoutAFileNeedsTheSaveDialog) {
  CanvasPtr c(NewPicture(8, 8, nullptr, 0xFFFFFFFFu, false));
  ASSERT_TRUE(c);
  set_picture_name(c.get(), TVXStringUTF8("Untitled"));
  // No dialog in this build: nothing is written under a name nobody chose.
  EXPECT_FALSE(bf::save_document(c.get(), false, 1, true));
  EXPECT_TRUE(Names(folder_).empty());
  EXPECT_EQ(bf::document_files_state().documents_saved, 0);
}

struct NumberedCall {
  std::string first, last, folder;
};
std::vector<NumberedCall>& numbered_calls() {
  static std::vector<NumberedCall> calls;
  return calls;
}

TEST_F(DocumentFilesTest, OpenNumberedFilesTakesTheFirstSelectedAndTheFileOpenedAsTheLast) {
  bwtest::UseFeatureRule([](const char* key) {
    return std::string(key) == "ft_RIFF" || std::string(key) == "ft_Movies";
  });
  numbered_calls().clear();
  bw::seams::install(MovieSaveServices{
      nullptr, [](const std::string& first, const std::string& last, const std::string& folder) {
        numbered_calls().push_back({first, last, folder});
        return Status::success();
      }});
  for (const char* name : {"f01.rif", "f02.rif", "f03.rif"}) {
    CanvasPtr source = Document(folder_ / name);
    ASSERT_TRUE(source);
    ASSERT_EQ(bf::write_riff_document_file(source.get(), (folder_ / name).string(), true, false),
              0);
  }
  const std::string first = (folder_ / "f01.rif").string(), last = (folder_ / "f03.rif").string();
  struct Case {
    const char* name;
    bool offered;
    std::vector<std::string> selections;
    bool pressed;
    bool numbered;
  };
  const Case cases[] = {
      {"switched on with the first selected", true, {first}, true, true},
      // Switched on with nothing selected, the next selection would be the
      // first; none came, so the file opens by itself.
      {"switched on with nothing selected", true, {}, true, false},
      {"never switched on", true, {first}, false, false},
      {"not offered outside the File commands", false, {first}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    numbered_calls().clear();
    bw::platform::FileDialogReply reply;
    reply.paths = {last};
    reply.selections = c.selections;
    reply.custom_button = c.pressed ? 0 : -1;
    bw::platform::ScriptFileDialogAnswer(reply);
    bf::OpenDocumentOptions options;
    options.numbered_sequences = c.offered;
    std::string path;
    bf::OpenOutcome outcome = bf::OpenOutcome::kNothing;
    CanvasPtr opened(bf::DoOpenDocument(&path, options, nullptr, &outcome));
    EXPECT_EQ(bw::platform::LastScriptedFileDialog().custom_buttons.size(), c.offered ? 1u : 0u);
    if (c.numbered) {
      EXPECT_EQ(opened, nullptr);
      EXPECT_EQ(outcome, bf::OpenOutcome::kMovieBuilt);
      ASSERT_EQ(numbered_calls().size(), 1u);
      EXPECT_EQ(numbered_calls()[0].first, "f01.rif");
      EXPECT_EQ(numbered_calls()[0].last, "f03.rif");
      EXPECT_TRUE(fs::equivalent(numbered_calls()[0].folder, folder_));
    } else {
      EXPECT_TRUE(numbered_calls().empty());
      EXPECT_NE(opened, nullptr);
      EXPECT_EQ(outcome, bf::OpenOutcome::kOpened);
    }
  }
  bw::seams::clear<MovieSaveServices>();
}

}  // namespace
}  // namespace document_files_test
