#include "app/framework/mac/OptionObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/document/model/EditCommands.h"
#include "app/fileio/DocumentWindows.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "tests/support/test_env.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;

class OptionObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    install_framework_services();
    install_frameworkmac_services();
    fw::reset_option_objects_for_tests();
    edit_options() = {};
    bw::views::document_windows_state().reopen_request = false;
  }
  void TearDown() override {
    fw::ClearTopObjects();
    fw::reset_option_objects_for_tests();
    edit_options() = {};
    bw::views::document_windows_state().reopen_request = false;
  }
  void Load(const std::string& body) {
    const auto dir = bwtest::FreshDir("option-objects");
    bwtest::WriteFileBytes(dir / "options.xml", "<brushwerk-ui>" + body + "</brushwerk-ui>");
    ASSERT_TRUE(fw::ObjectFactory().LoadLayoutFile((dir / "options.xml").string(), true, nullptr));
  }
};

struct Switch {
  const char* tag;
  std::function<bool()> read;
  bool byVisible;  // else by "enabled"
};

const Switch kSwitches[] = {
    {"window-debug-lines", fw::WindowDebugLinesEnabled, true},
    {"button-debug-lines", fw::ButtonDebugLinesEnabled, true},
    {"ghost-debug", fw::GhostDebugEnabled, true},
    {"thumbnail-debug", fw::ThumbnailDebugEnabled, false},
    {"dont-save-dirty-documents", fw::DontSaveDirtyDocumentsEnabled, false},
    {"reopen-documents", [] { return bw::views::reopen_requested(); }, false},
    {"clipboard-alpha-transparency", [] { return edit_options().clipboard_with_alpha; }, false},
};

}  // namespace

TEST_F(OptionObjects, WithoutTheElementsOnlyTheClipboardTransparencyIsOn) {
  Load(R"(<palette-background color="0x00445566"/>)");
  for (const Switch& s : kSwitches)
    EXPECT_EQ(s.read(), std::string(s.tag) == "clipboard-alpha-transparency") << s.tag;
}

TEST_F(OptionObjects, EachElementSetsItsSwitchFromItsOwnAttribute) {
  for (const Switch& s : kSwitches) {
    SCOPED_TRACE(s.tag);
    const std::string tag = s.tag;
    const char* own = s.byVisible ? "visible" : "enabled";
    const char* other = s.byVisible ? "enabled" : "visible";
    Load("<" + tag + "/>");
    EXPECT_TRUE(s.read()) << "bare";
    Load("<" + tag + " " + own + "=\"false\"/>");
    EXPECT_FALSE(s.read()) << own << " false";
    Load("<" + tag + " " + other + "=\"false\"/>");
    EXPECT_TRUE(s.read()) << "the other attribute is not read";
    // Two of a tag: the one closed last decides.
    Load("<" + tag + " " + own + "=\"false\"/><" + tag + "/>");
    EXPECT_TRUE(s.read()) << "last wins";
    Load("<" + tag + "/><" + tag + " " + own + "=\"false\"/>");
    EXPECT_FALSE(s.read()) << "last wins";
    fw::ClearTopObjects();
  }
}

TEST_F(OptionObjects, ABoundSourceIsReadOnceAtClose) {
  db::DataSource<bool> flag("option-objects-test-flag", false, false);
  Load(R"(<thumbnail-debug enabled="data-source: option-objects-test-flag;"/>)");
  EXPECT_FALSE(fw::ThumbnailDebugEnabled());
  flag.SetValue(true);
  EXPECT_FALSE(fw::ThumbnailDebugEnabled());
}
