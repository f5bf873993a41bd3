// The missing-item question of a played script (dialog 152).
#include "app/formats/LibraryItemDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/StringTables.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

namespace bp = bw::platform;

class LibraryItemDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetStringTables().ReadText(
        R"(<s><category key="Str#">)"
        R"(<string key="400_30" value="No %s named &quot;%s&quot;: go on without the %s?"/>)"
        R"(<string key="400_32" value="Go On"/><string key="400_33" value="Stop"/>)"
        R"(<string key="400_135" value="library"/><string key="400_136" value="variant"/>)"
        R"(</category></s>)",
        false, false));
  }
  void TearDown() override { bp::SetModalDialogRunner(nullptr); }
  static bp::ModalDialog& seen() {
    static bp::ModalDialog d;
    return d;
  }
};

TEST_F(LibraryItemDialogTest, TheTextNamesTheKindTheItemAndTheKindAgain) {
  EXPECT_EQ(library_item_dialog_text(12, "Pens/Flat", 0),
            "No variant named \"Pens/Flat\": go on without the variant?");
  EXPECT_EQ(library_item_dialog_text(11, "Old Brushes", 0),
            "No library named \"Old Brushes\": go on without the library?");
}

// Item 1 goes on, item 2 stops; without a dialog the playback stops.
TEST_F(LibraryItemDialogTest, OnlyTheFirstButtonGoesOn) {
  EXPECT_FALSE(confirm_library_item_dialog(12, "Pens/Flat", 0));
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    seen() = d;
    return bp::ModalDialogResult::kConfirmed;
  });
  EXPECT_TRUE(confirm_library_item_dialog(12, "Pens/Flat", 0));
  EXPECT_EQ(seen().resource_id, kLibraryItemDialog);
  ASSERT_NE(seen().Find(1), nullptr);
  EXPECT_EQ(seen().Find(1)->text, "Go On");
  EXPECT_EQ(seen().Find(2)->text, "Stop");
  EXPECT_EQ(seen().Find(3)->text, "No variant named \"Pens/Flat\": go on without the variant?");
  bp::SetModalDialogRunner([](bp::ModalDialog&) { return bp::ModalDialogResult::kCancelled; });
  EXPECT_FALSE(confirm_library_item_dialog(12, "Pens/Flat", 0));
}

}  // namespace
