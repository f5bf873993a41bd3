// The framework's open, choose-folder and save dialogs over the scripted
// platform dialogs, and a window-system dialog that switches formats.
#include "app/services/FileDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/file_dialog.h"

namespace fs = std::filesystem;
namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

namespace file_dialogs_test {
namespace {

constexpr uint32_t kRiff = 0x52494646, kTiff = 0x54494646, kJpeg = 0x4A504547, kPng = 0x504E4766;

bp::FileDialogReply Reply(const std::string& path, uint32_t type = 0, int16_t choice = -1) {
  bp::FileDialogReply reply;
  reply.paths = {path};
  reply.type = type;
  reply.choice = choice;
  return reply;
}

TEST(FileOpenDialog, AnswersTheFileNameAndItsFolder) {
  fw::FileOpenDialog dialog;
  dialog.AddFileType(kRiff);
  dialog.AddFileType(kTiff);
  dialog.SetFileType(kRiff);
  dialog.SetTitle(L"Open");
  dialog.SetFolder(L"/home/a/");
  bp::ScriptFileDialogAnswer(Reply("/home/a/Pictures/cat.tif"));
  ASSERT_TRUE(dialog.Run(nullptr));
  EXPECT_EQ(dialog.GetFileName(), L"cat.tif");
  EXPECT_EQ(dialog.GetFolder(), L"/home/a/Pictures/");
  const bp::FileDialogRequest& asked = bp::LastScriptedFileDialog();
  EXPECT_EQ(asked.kind, bp::FileDialogKind::kOpen);
  EXPECT_EQ(asked.types, (std::vector<uint32_t>{kRiff, kTiff}));
  EXPECT_EQ(asked.title, "Open");
  EXPECT_EQ(asked.folder, "/home/a/");
  EXPECT_EQ(asked.filter, &fw::FileOpenDialog::FilterItem);

  // A cancel, a folder instead of a file, and no dialog at all leave the
  // answer alone and tell one from the other.
  bp::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(dialog.Run(nullptr));
  EXPECT_EQ(dialog.GetOutcome(), bp::FileDialogOutcome::kCancelled);
  bp::ScriptFileDialogAnswer(Reply("/home/a/Pictures/"));
  EXPECT_FALSE(dialog.Run(nullptr));
  EXPECT_FALSE(dialog.Run(nullptr));
  EXPECT_EQ(dialog.GetOutcome(), bp::FileDialogOutcome::kUnavailable);
  EXPECT_EQ(dialog.GetFileName(), L"cat.tif");
  EXPECT_EQ(dialog.GetFolder(), L"/home/a/Pictures/");
}

TEST(FileOpenDialog, ListsFoldersAndFilesOfTheTypes) {
  const fs::path dir = fs::temp_directory_path() / "open_filter";
  fs::create_directories(dir / "sub");
  for (const char* name : {"a.tif", "b.rif", "c.png", ".d.tif", "e"}) std::ofstream(dir / name);
  struct Case {
    const char* name;
    bool shown;
  } cases[] = {{"sub", true},     {"a.tif", true}, {"b.rif", true},    {"c.png", false},
               {".d.tif", false}, {"e", false},    {"gone.tif", false}};
  for (const Case& c : cases)
    EXPECT_EQ(fw::FileOpenDialog::FilterItem((dir / c.name).string(), {kRiff, kTiff}), c.shown)
        << c.name;
}

TEST(FileOpenDialog, SeveralFilesAndAnUnknownTitleKey) {
  fw::FileOpenDialog dialog;
  dialog.SetAllowSeveral(true);
  dialog.SetTitleKey("No Such Table|No Such Entry");
  EXPECT_EQ(dialog.GetTitle(), StringTables::Placeholder(L"No Such Entry"));
  bp::FileDialogReply reply;
  reply.paths = {"/p/one.rif", "/p/two.rif", "/q/three.rif"};
  bp::ScriptFileDialogAnswer(reply);
  ASSERT_TRUE(dialog.Run(nullptr));
  EXPECT_TRUE(bp::LastScriptedFileDialog().multiple);
  EXPECT_EQ(dialog.GetFileName(), L"one.rif");
  EXPECT_EQ(dialog.GetOtherFiles(), (std::vector<std::string>{"/p/two.rif", "/q/three.rif"}));
}

TEST(ChooseFolderDialog, WithoutASourceTheFolderIsTheAnswer) {
  fw::ChooseFolderDialog dialog;
  bp::ScriptFileDialogAnswer(Reply("/home/a/Brushes"));
  ASSERT_TRUE(dialog.Run(nullptr));
  EXPECT_EQ(bp::LastScriptedFileDialog().kind, bp::FileDialogKind::kChooseFolder);
  EXPECT_EQ(dialog.GetFolder(), L"/home/a/Brushes/");
  // A cancel is no answer.
  bp::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(dialog.Run(nullptr));
  EXPECT_EQ(dialog.GetFolder(), L"/home/a/Brushes/");
}

std::vector<bp::FileDialogSheetDone>& open_sheets() {
  static std::vector<bp::FileDialogSheetDone> sheets;
  return sheets;
}

TEST(ChooseFolderDialog, ASheetDeliversIntoItsSourceWhenItEnds) {
  db::DataSource<std::wstring> folder("", L"/old/", false);
  // Headless: the sheet ends inside the run.
  {
    fw::ChooseFolderDialog dialog;
    dialog.SetFolderDataSource(&folder);
    bp::ScriptFileDialogAnswer(Reply("/new"));
    EXPECT_TRUE(dialog.Run(nullptr));
    EXPECT_EQ(folder.GetValue(), L"/new/");
    bp::ScriptFileDialogAnswer(std::nullopt);
    EXPECT_FALSE(dialog.Run(nullptr)) << "a sheet already cancelled";
    EXPECT_EQ(folder.GetValue(), L"/new/");
    EXPECT_EQ(fw::ChooseFolderDialog::PendingSheets(), 0u);
  }
  // A window system's sheet ends later, after the dialog object is gone.
  open_sheets().clear();
  bp::SetFileDialogSheet([](const bp::FileDialogRequest&, bp::FileDialogSheetDone done) {
    open_sheets().push_back(std::move(done));
  });
  for (int run = 0; run < 2; ++run) {
    fw::ChooseFolderDialog dialog;
    dialog.SetFolderDataSource(&folder);
    EXPECT_TRUE(dialog.Run(nullptr)) << "answers at once";
  }
  EXPECT_EQ(fw::ChooseFolderDialog::PendingSheets(), 2u);
  EXPECT_EQ(folder.GetValue(), L"/new/");
  open_sheets()[0](bp::FileDialogOutcome::kCancelled, bp::FileDialogReply{});
  EXPECT_EQ(folder.GetValue(), L"/new/");
  open_sheets()[1](bp::FileDialogOutcome::kChosen, Reply("/later/"));
  EXPECT_EQ(folder.GetValue(), L"/later/");
  EXPECT_EQ(fw::ChooseFolderDialog::PendingSheets(), 0u);
  open_sheets().clear();
}

TEST(FileSaveDialog, ExtensionTableValuesSplitAtInnerBars) {
  struct Case {
    std::wstring value;
    std::vector<std::wstring> want;
  } cases[] = {
      {L"jpg|jpeg", {L".jpg", L".jpeg"}},
      {L"|jpg", {L".|jpg"}},
      {L"tif", {L".tif"}},
      {L"a||b", {L".a", L".|b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::FileSaveDialog::SplitExtensions(c.value), c.want) << c.value;
}

TEST(FileSaveDialog, PopupsWidenToTheirWidestItem) {
  struct Case {
    int32_t widest, left, width;
  } cases[] = {{200, -55, 260}, {100, 0, 150}, {116, 0, 150}, {117, -1, 152}, {0, 0, 150}};
  for (const Case& c : cases) {
    bp::FileDialogChoice popup;
    fw::FileSaveDialog::FitPopupToItems(c.widest, &popup);
    EXPECT_EQ(popup.left, c.left) << c.widest;
    EXPECT_EQ(popup.width, c.width) << c.widest;
  }
}

class FileSaveDialogRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n < 5; ++n) {
      static const char* keys[] = {"Best", "Better", "Good", "Average", "Low"};
      attributes_["item_" + std::to_string(n)] =
          std::string("SaveOpen Dialog|JPEG ") + keys[n] + " Quality";
    }
    attributes_["data-source"] = "Datasources/Export Page/JPEG Quality";
    for (uint32_t type : {kRiff, kJpeg, kTiff}) dialog_.AddFileType(type);
    dialog_.SetFileType(kJpeg);
    dialog_.SetFileName(L"x.jpg");
    dialog_.AddOptionPopup(fw::FileSaveDialog::kPopupOption, &attributes_, kJpeg);
    set_text_width_function([](const unsigned char*, int32_t, InterfaceFont) { return 200; });
  }
  void TearDown() override { set_text_width_function(nullptr); }

  std::map<std::string, std::string> attributes_;
  db::DataSource<int16_t> quality_{"Datasources/Export Page/JPEG Quality", int16_t(1), false};
  fw::FileSaveDialog dialog_;
};

TEST_F(FileSaveDialogRun, OffersTheFormatsAndStoresTheChosenQuality) {
  bp::ScriptFileDialogAnswer(Reply("/out/x.jpg", kJpeg, 2));
  ASSERT_TRUE(dialog_.Run(nullptr));
  const bp::FileDialogRequest& asked = bp::LastScriptedFileDialog();
  EXPECT_EQ(asked.kind, bp::FileDialogKind::kSave);
  EXPECT_EQ(asked.selected_type, kJpeg);
  EXPECT_EQ(dialog_.GetSelectedFormat(), 1u);
  EXPECT_EQ(asked.name, "x.jpg");
  EXPECT_EQ(asked.format_names, (std::vector<std::string>{"Brushwerk document", "JPEG", "TIFF"}));
  EXPECT_EQ(asked.format_extensions[1], (std::vector<std::string>{".jpg", ".jpeg"}));
  ASSERT_EQ(asked.choices.size(), 1u);
  EXPECT_EQ(asked.choices[0].type, kJpeg);
  EXPECT_EQ(asked.choices[0].titles,
            (std::vector<std::string>{"Best quality", "Better quality", "Good quality",
                                      "Average quality", "Low quality"}));
  EXPECT_EQ(asked.choices[0].item, 1) << "starts on the source's value";
  EXPECT_EQ(asked.choices[0].left, -55);
  EXPECT_EQ(asked.choices[0].width, 260);
  EXPECT_EQ(dialog_.GetFolder(), L"/out/");
  EXPECT_EQ(dialog_.GetFileName(), L"x.jpg");
  EXPECT_EQ(dialog_.GetFileType(), kJpeg);
  EXPECT_EQ(quality_.GetValue(), 2);

  // Saved as TIFF, or cancelled: the quality stays.
  bp::ScriptFileDialogAnswer(Reply("/out/x.tif", kTiff, 4));
  ASSERT_TRUE(dialog_.Run(nullptr));
  EXPECT_EQ(dialog_.GetFileType(), kTiff);
  EXPECT_FALSE(dialog_.IsOptionActive(0));
  dialog_.SetFileType(kJpeg);
  bp::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(dialog_.Run(nullptr)) << "a cancel names no file";
  EXPECT_EQ(dialog_.GetFileName(), L"x.tif");
  EXPECT_EQ(quality_.GetValue(), 2);
  // An item the pop-up does not have is no value.
  bp::ScriptFileDialogAnswer(Reply("/out/z.jpg", kJpeg, 9));
  ASSERT_TRUE(dialog_.Run(nullptr));
  EXPECT_EQ(quality_.GetValue(), 2);
}

// The names a window system's dialog shows while the user switches formats.
std::vector<std::string>& shown_names() {
  static std::vector<std::string> names;
  return names;
}

TEST_F(FileSaveDialogRun, SwitchingFormatsRewritesTheExtension) {
  shown_names().clear();
  bp::SetFileDialog([](const bp::FileDialogRequest& request, bp::FileDialogReply* reply) {
    // Typed names, each followed by a switch to the format at that index.
    const std::pair<const char*, size_t> steps[] = {
        {"x.JPG", 2}, {"x", 1}, {"x", 2}, {"x.tif.TIFF", 1}, {"x.png", 0}};
    for (const auto& [typed, to] : steps)
      shown_names().push_back(request.rename_for_format(typed, 0, to));
    reply->paths = {"/out/" + shown_names().back()};
    reply->type = request.types[0];
    return bp::FileDialogOutcome::kChosen;
  });
  ASSERT_TRUE(dialog_.Run(nullptr));
  bp::SetFileDialog(nullptr);
  EXPECT_EQ(shown_names(),
            (std::vector<std::string>{"x.tif", "x.jpg", "x.tif", "x.tif.jpg", "x.png.rif"}));
  EXPECT_EQ(dialog_.GetFileType(), kRiff);
  EXPECT_EQ(dialog_.GetFileName(), L"x.png.rif");
  EXPECT_FALSE(dialog_.IsOptionActive(0));
  EXPECT_EQ(dialog_.FormatChosen("x.rif", 1), "x.jpg");
  EXPECT_TRUE(dialog_.IsOptionActive(0)) << "only while JPEG is chosen";
}

TEST(FileSaveDialog, AFormatWithoutTableEntriesShowsThePlaceholder) {
  fw::FileSaveDialog dialog;
  dialog.AddFileType(0x51515151);  // 'QQQQ'
  std::map<std::string, std::string> none;
  dialog.AddOptionPopup(fw::FileSaveDialog::kPopupOption, &none, kPng);
  dialog.AddOptionPopup(7, &none, kPng);
  bp::ScriptFileDialogAnswer(Reply("/out/q", 0, 0));
  ASSERT_TRUE(dialog.Run(nullptr));
  const std::wstring key = fw::FileTypeTableKey(0x51515151);
  EXPECT_EQ(key, L"1364283729");
  EXPECT_EQ(dialog.GetFormatNames(), (std::vector<std::wstring>{StringTables::Placeholder(key)}));
  EXPECT_EQ(dialog.GetExtensionLists()[0],
            (std::vector<std::wstring>{L"." + StringTables::Placeholder(key)}));
  ASSERT_NE(dialog.GetOptionPopup(0), nullptr);
  EXPECT_TRUE(dialog.GetOptionPopup(0)->titles.empty());
  EXPECT_EQ(dialog.GetOptionPopup(1), nullptr) << "only pop-ups get controls";
  EXPECT_EQ(bp::LastScriptedFileDialog().choices.size(), 1u);
}

}  // namespace
}  // namespace file_dialogs_test
