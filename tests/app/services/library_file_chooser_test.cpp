// The library chooser: a library chosen in the open dialog, or a new one
// made through its New… button and the save dialog.
#include "app/services/LibraryFileChooser.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/services/ResourceFileHelpers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/finderinfo.h"
#include "platform/toolbox/file_dialog.h"
#include "support/test_env.h"
#include "support/utf8_text.h"

namespace library_file_chooser_test {
namespace {

namespace bp = bw::platform;
namespace fs = std::filesystem;

constexpr uint32_t kSession = 0x4B345344, kLibrary = 0x56555245, kCreator = 0x515A5043;

// What the dialogs do, one entry per dialog shown: press New… (the first
// custom button), answer a path, or cancel (empty).
std::deque<std::string>& Answers() {
  static std::deque<std::string> answers;
  return answers;
}
std::vector<bp::FileDialogRequest>& Shown() {
  static std::vector<bp::FileDialogRequest> shown;
  return shown;
}

bp::FileDialogOutcome Answer(const bp::FileDialogRequest& request, bp::FileDialogReply* reply) {
  Shown().push_back(request);
  const std::string answer = Answers().empty() ? "" : Answers().front();
  if (!Answers().empty()) Answers().pop_front();
  if (answer == "New") {
    EXPECT_TRUE(request.custom_button_hit && request.custom_button_hit(0));
    return bp::FileDialogOutcome::kCancelled;
  }
  if (answer.empty()) return bp::FileDialogOutcome::kCancelled;
  reply->paths = {answer};
  return bp::FileDialogOutcome::kChosen;
}

class LibraryChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::canonical(bwtest::FreshDir("library_chooser"));
    Answers().clear();
    Shown().clear();
    bp::SetFileDialog(&Answer);
  }
  void TearDown() override { bp::SetFileDialog(nullptr); }
  fs::path dir;
};

TEST_F(LibraryChooser, AChosenLibraryComesBackWithItsType) {
  const fs::path session = dir / "scripts.k4sd";
  bwtest::WriteFileBytes(session, "x");
  bp::FinderInfo info;
  info.type = kSession;
  bp::WriteFinderInfo(session.string(), info);
  Answers() = {session.string()};
  FolderRef folder{dir.string() + "/elsewhere"};
  std::string path;
  uint32_t type = 0;
  ASSERT_TRUE(choose_or_create_library_file("Open Library", &path, &type, kLibrary, kSession,
                                            kCreator, &folder));
  EXPECT_EQ(path, session.string());
  EXPECT_EQ(type, kSession);
  EXPECT_EQ(folder.path, dir.string());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].types, (std::vector<uint32_t>{kLibrary, kSession}));
  EXPECT_EQ(Shown()[0].folder, dir.string() + "/elsewhere");
  EXPECT_EQ(Shown()[0].custom_buttons, (std::vector<std::string>{"New\u2026"}));

  // Cancelled without New…: nothing more is asked, nothing changes.
  Answers() = {""};
  EXPECT_FALSE(
      choose_or_create_library_file("Open Library", &path, &type, kLibrary, 0, kCreator, &folder));
  EXPECT_EQ(Shown().size(), 2u);
  EXPECT_EQ(path, session.string());
}

// New… asks for the name in the save dialog and makes an empty library of
// the first type there, in place of a file of that name.
TEST_F(LibraryChooser, NewMakesAnEmptyLibraryWhereTheSaveDialogSays) {
  const fs::path target = dir / "Brand new";
  bwtest::WriteFileBytes(target, "an old file of that name");
  Answers() = {"New", target.string()};
  std::string path;
  uint32_t type = 0;
  ASSERT_TRUE(choose_or_create_library_file("Open Library", &path, &type, kLibrary, kSession,
                                            kCreator, nullptr));
  EXPECT_EQ(path, target.string());
  EXPECT_EQ(type, kLibrary);
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[1].kind, bp::FileDialogKind::kSave);
  EXPECT_EQ(Shown()[1].title, "Name the new library");
  EXPECT_EQ(Shown()[1].name, "Untitled");
  bp::FinderInfo info;
  ASSERT_EQ(bp::ReadFinderInfo(target.string(), &info), 0);
  EXPECT_EQ(info.type, kLibrary);
  EXPECT_EQ(info.creator, kCreator);
  const int16_t file = open_resource_file(bwtest::U(target.string()), false);
  EXPECT_GE(file, 0) << "the new file is no empty resource library";
  if (file >= 0) CloseResFile(file);

  // New… and then a cancelled save dialog make nothing.
  Answers() = {"New", ""};
  path.clear();
  EXPECT_FALSE(
      choose_or_create_library_file("Open Library", &path, &type, kLibrary, 0, kCreator, nullptr));
  EXPECT_TRUE(path.empty());
}

}  // namespace
}  // namespace library_file_chooser_test
