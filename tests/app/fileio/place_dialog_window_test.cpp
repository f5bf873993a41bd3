// The Place dialog as the views run it without a user: the picture goes in
// as the dialog opens, and the caller keeps the picture it holds.
#include "app/fileio/PlaceDialogWindow.h"

#include <gtest/gtest.h>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/InterfaceState.h"
#include "platform/os/seams.h"

namespace place_dialog_window_test {

namespace bv = bw::views;

class PlaceDialogWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    set_silent_mode(false);
    bv::reset_document_windows_for_tests();
  }
};

TEST_F(PlaceDialogWindowTest, PlacesWithoutAUserAndLeavesTheCallersPicture) {
  canvas* placed = NewPicture(20, 30, "/pictures/placed.png", 0xFFFFFFFFu, false);
  ASSERT_NE(placed, nullptr);
  set_silent_mode(true);
  // No document to place into.
  EXPECT_FALSE(bv::place_picture(placed, "/pictures/placed.png"));
  NewDocumentSettings settings;
  settings.width = 120;
  settings.height = 80;
  ASSERT_NE(bv::create_document(settings, 0xFFFFFFFFu, 0, "Target"), nullptr);
  EXPECT_TRUE(bv::place_picture(placed, "/pictures/placed.png"));
  // Still the caller's: releasing it is the caller's last word on it (the
  // sanitizer reports a picture freed twice).
  EXPECT_GE(placed->width, 30);
  release_picture(placed);
}

}  // namespace place_dialog_window_test
