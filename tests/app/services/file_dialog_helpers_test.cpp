#include "app/services/FileDialogHelpers.h"
#include "platform/os/finderinfo.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace bp = bw::platform;

namespace {

constexpr uint32_t kPng = 0x504E4766;   // 'PNGf'
constexpr uint32_t kText = 0x54455854;  // 'TEXT'

TEST(SaveNames, CutToTheLimitKeepingTheExtension) {
  struct Case {
    std::string name;
    bool double_byte;
    std::string want;
  } cases[] = {
      {std::string(36, 'a') + ".jpg", false, std::string(27, 'a') + ".jpg"},
      {std::string(40, 'b'), false, std::string(31, 'b')},
      {std::string(10, 'c') + "." + std::string(29, 'c'),  // only dot at index 10
       false, std::string(10, 'c') + "." + std::string(20, 'c')},
      {std::string(36, 'd') + ".jpg", true, std::string(23, 'd') + ".jpg"},
      {"short.png", false, "short.png"},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(shorten_save_name(&name, c.double_byte), c.name != c.want) << c.name;
    EXPECT_EQ(name, c.want) << c.name;
  }
  EXPECT_EQ(navigation_dialog_title("Choose a folder/"), "Choose a folder");
  EXPECT_EQ(navigation_dialog_title("Open"), "Open");
}

class NavigationDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::canonical(bwtest::FreshDir("nav_dialogs"));
    bp::reset_file_dialogs_for_tests();
    reset_file_dialog_helpers_for_tests();
  }
  void TearDown() override {
    bp::reset_file_dialogs_for_tests();
    reset_file_dialog_helpers_for_tests();
  }
  std::string File(const std::string& name, uint32_t type, uint16_t flags = 0) {
    const fs::path p = dir_ / name;
    bwtest::WriteFileBytes(p, "x");
    if (type != 0 || flags != 0) {
      bp::FinderInfo info;
      info.type = type;
      info.flags = flags;
      bp::WriteFinderInfo(p.string(), info);
    }
    return p.string();
  }
  fs::path dir_;
};

TEST_F(NavigationDialogs, TheFilterTakesTheNamesTypeWhenTheFilesOwnIsNotAllowed) {
  EXPECT_TRUE(nav_file_filter(File("x.png", kText), {kPng}));
  EXPECT_FALSE(nav_file_filter(File("y.txt", kText), {kPng}));
  EXPECT_TRUE(nav_file_filter(File("z.dat", kPng), {kPng}));
  EXPECT_TRUE(nav_file_filter(File("w.dat", 0), {}));
  EXPECT_FALSE(nav_file_filter(File("hidden.png", kPng, bp::kFinderFlagInvisible), {kPng}));
  fs::create_directory(dir_ / "folder");
  EXPECT_TRUE(nav_file_filter((dir_ / "folder").string(), {kPng}));
  fs::create_directory(dir_ / ".private");
  EXPECT_FALSE(nav_file_filter((dir_ / ".private").string(), {kPng}));
  EXPECT_FALSE(nav_file_filter((dir_ / "missing.png").string(), {kPng}));
}

TEST_F(NavigationDialogs, DialogsStartInTheRememberedFolderAndUpdateIt) {
  const std::string picture = File("a.png", 0);
  FolderRef folder{"/start/here"};
  bp::ScriptFileDialogAnswer(bp::FileDialogReply{{picture}, 0});
  std::string path;
  uint32_t type = 0;
  ASSERT_TRUE(run_nav_get_file(&path, &type, "Open/", {kPng}, nullptr, nullptr, &folder));
  EXPECT_EQ(bp::LastScriptedFileDialog().folder, "/start/here");
  EXPECT_EQ(bp::LastScriptedFileDialog().title, "Open");
  EXPECT_EQ(path, picture);
  EXPECT_EQ(type, kPng);
  EXPECT_EQ(folder.path, dir_.string());

  // Cancelled: the outputs stay.
  bp::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(run_nav_get_file(&path, &type, "Open", {}, nullptr, nullptr, &folder));
  EXPECT_EQ(path, picture);

  bp::ScriptFileDialogAnswer(bp::FileDialogReply{{(dir_ / "sub" / "new.jpg").string()}, 0});
  std::string target;
  ASSERT_TRUE(run_nav_put_file(&target, "Save", std::string(36, 'n') + ".jpg", nullptr, nullptr,
                               0x4A504547, &folder));
  EXPECT_EQ(bp::LastScriptedFileDialog().name, std::string(27, 'n') + ".jpg");
  EXPECT_EQ(bp::LastScriptedFileDialog().folder, dir_.string());
  EXPECT_EQ(target, (dir_ / "sub" / "new.jpg").string());
  EXPECT_EQ(folder.path, (dir_ / "sub").string());
}

// The caller's event callback adds its button before the dialog shows,
// hears the click on it (and ends the dialog), then the dialog's end.
TEST_F(NavigationDialogs, TheEventCallbackAddsButtonsAndHearsTheirClicks) {
  static std::vector<std::string> heard;
  heard.clear();
  const NavEventCallback callback = [](int32_t selector, void* parameters) {
    if (selector == kNavCBCustomize) static_cast<NavCustomArea*>(parameters)->buttons = {"New"};
    if (selector == kNavCBEvent) {
      auto* click = static_cast<NavCustomClick*>(parameters);
      heard.push_back("click " + std::to_string(click->button));
      click->cancel = true;
      return;
    }
    heard.push_back(selector == kNavCBCustomize ? "customize" : "terminate");
  };
  bp::SetFileDialog([](const bp::FileDialogRequest& request, bp::FileDialogReply*) {
    EXPECT_EQ(request.custom_buttons, (std::vector<std::string>{"New"}));
    EXPECT_EQ(request.filter, &nav_file_filter);
    return request.custom_button_hit && request.custom_button_hit(0)
               ? bp::FileDialogOutcome::kCancelled
               : bp::FileDialogOutcome::kChosen;
  });
  std::string path = "kept";
  EXPECT_FALSE(run_nav_get_file(&path, nullptr, "Open", {kPng}, nullptr, callback, nullptr));
  EXPECT_EQ(path, "kept");
  EXPECT_EQ(heard, (std::vector<std::string>{"customize", "click 0", "terminate"}));
}

// The desktop's open dialog lists, for a caller that names types and no
// filter, what the filter passes: typing "y" finds no y.txt to choose.
TEST_F(NavigationDialogs, TheDesktopOpenDialogFiltersByTheTypesAsked) {
  const std::string picture = File("x.png", 0);
  File("y.txt", 0);
  bp::FileDialogRequest request;
  request.kind = bp::FileDialogKind::kOpen;
  request.folder = dir_.string();
  request.types = {kPng};
  for (const char* typed : {"y", "x"}) {
    bp::reset_events_for_tests();
    for (char c : std::string(typed) + "\r") {
      bp::EventRecord key;
      key.what = bp::kKeyDownEvent;
      key.message = uint8_t(c);
      bp::PostEvent(key);
    }
    bp::FileDialogReply reply;
    const bp::FileDialogOutcome outcome = run_desktop_navigation_dialog(request, &reply);
    if (std::string(typed) == "y") {
      EXPECT_EQ(outcome, bp::FileDialogOutcome::kCancelled);
    } else {
      ASSERT_EQ(outcome, bp::FileDialogOutcome::kChosen);
      EXPECT_EQ(reply.paths.front(), picture);
    }
  }
  bp::reset_events_for_tests();
  bp::reset_windows_for_tests();
}

TEST(ModalWait, AMouseMoveComesBackAsANullEvent) {
  bp::reset_events_for_tests();
  bp::EventRecord moved;
  moved.what = bp::kOSEvent;
  moved.message = bp::os_event_message(bp::kMouseMovedMessage, 0);
  bp::PostEvent(moved);
  bp::EventRecord got;
  EXPECT_TRUE(modal_wait_next_event(bp::kEveryEvent, &got, 0));
  EXPECT_EQ(got.what, bp::kNullEvent);
  EXPECT_EQ(got.message, 0u);
  bp::EventRecord other;
  other.what = bp::kOSEvent;
  other.message = bp::os_event_message(0x01, 1);  // suspend/resume
  bp::PostEvent(other);
  EXPECT_TRUE(modal_wait_next_event(bp::kEveryEvent, &got, 0));
  EXPECT_EQ(got.what, bp::kOSEvent);
  EXPECT_EQ(got.message, other.message);
  bp::reset_events_for_tests();
  reset_file_dialog_helpers_for_tests();
}

}  // namespace
