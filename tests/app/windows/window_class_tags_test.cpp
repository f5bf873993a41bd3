// The element tags the window classes are made by: the set the install
// function registers, and the parent a nested element gets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/RecentBrushBar.h"
#include "app/windows/mac/BackgroundWindowPeer.h"
#include "app/windows/mac/BrushCategoryTabsPeer.h"
#include "app/windows/mac/CustomWindowPeer.h"
#include "app/windows/mac/DialogPeer.h"
#include "app/windows/mac/DrawerPeer.h"
#include "app/windows/windows_wiring.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace fw = Quarn::Brushwerk::Framework;

namespace window_class_tags_test {
namespace {

class WindowClassTagsTest : public ::testing::Test {
 protected:
  // A factory that holds what the windows' install registers, and nothing
  // else.
  void SetUp() override {
    fw::ReleaseObjectFactory();
    install_windows_services();
  }
  void TearDown() override {
    fw::ReleaseObjectFactory();
    bw::platform::reset_windows_for_tests();
  }
  template <typename T>
  static bool Makes(const std::string& tag) {
    std::unique_ptr<fw::IFrameworkObject> made(fw::ItemFactory::CreateByTag(tag, nullptr));
    return dynamic_cast<T*>(made.get()) != nullptr;
  }
};

TEST_F(WindowClassTagsTest, EachTagMakesItsPlatformClass) {
  EXPECT_TRUE(Makes<fw::Mac::Background_Window>("background-window"));
  EXPECT_TRUE(Makes<fw::Mac::Tabs>("tabs"));
  EXPECT_TRUE(Makes<fw::Mac::Dialog>("dialog"));
  EXPECT_TRUE(Makes<fw::Brush_MRU>("brush-mru"));
  EXPECT_TRUE(Makes<fw::Mac::CustomWindow>("custom"));
  EXPECT_TRUE(Makes<fw::Mac::Drawer>("drawer"));
  // Classes not in this build, and the portable bases' names, make nothing.
  for (const char* tag : {"brushlist", "Background_Window", "Tabs", "group"})
    EXPECT_EQ(fw::ItemFactory::CreateByTag(tag, nullptr), nullptr) << tag;
}

TEST_F(WindowClassTagsTest, ANestedDialogHasTheEnclosingObjectAsParent) {
  const auto path = bwtest::FreshDir("window_class_tags") / "Nested.xml";
  bwtest::WriteFileBytes(path,
                         "<?xml version=\"1.0\"?>\n<brushwerk-ui><tabs width=\"100\" height=\"50\">"
                         "<dialog ok-button=\"true\"/></tabs></brushwerk-ui>\n");
  ASSERT_TRUE(fw::ObjectFactory().LoadLayoutFile(path.string(), true, nullptr));
  ASSERT_EQ(fw::ObjectFactory().TopObjects().size(), 1u);
  auto* tabs = dynamic_cast<fw::Mac::Tabs*>(fw::ObjectFactory().TopObjects().front());
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->GetChildren().size(), 1u);
  auto* dialog = dynamic_cast<fw::Mac::Dialog*>(tabs->GetChildren().front());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetParent(), tabs);
}

}  // namespace
}  // namespace window_class_tags_test
