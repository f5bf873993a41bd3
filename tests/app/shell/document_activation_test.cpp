// A switch of the current document brings what shows document state to the
// new document: the Info display's selection, the menus' enabling and the
// view conditions the menus ask of the current view. A press on a document
// ends the editing of a palette text field first.
#include "app/views/DocumentActivation.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/fileio_wiring.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/movies/FrameWindow.h"
#include "app/palettes/PaletteObject.h"
#include "app/shell/LegacyPalettes.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindowEvents.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"
#include "support/wired_process.h"

namespace document_activation_test {
namespace {

namespace bv = bw::views;
namespace menus = Quarn::Brushwerk::Menus;

std::vector<InfoRect>& info_seen() {
  static std::vector<InfoRect> seen;
  return seen;
}

void note_info(InfoRect r, bool /*live*/) {
  info_seen().push_back(r);
}

class DocumentActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bwtest::WireProcess();
    info_seen().clear();
    selection_info_changed.connect(&note_info);
  }
  void TearDown() override {
    selection_info_changed.disconnect(&note_info);
    reset_fileio_for_tests();
  }
  static canvas* Open(const char* name) {
    NewDocumentSettings settings;
    settings.width = 40;
    settings.height = 30;
    return bv::create_document(settings, 0x00FFFFFFu, 0, name);
  }
};

// File New's movie becomes a movie after its window came forward: the
// frame window follows it all the same.
TEST_F(DocumentActivationTest, ANewMovieShowsItsFrameWindow) {
  const int16_t resources = bwtest::OpenShippedResourceFile();
  ASSERT_GT(resources, 0);
  bw::platform::SetModalDialogRunner(
      [](bw::platform::ModalDialog&) { return bw::platform::ModalDialogResult::kConfirmed; });
  bw::platform::FileDialogReply reply;
  reply.paths = {(bwtest::FreshDir("activation_movie") / "new.frm").string()};
  bw::platform::ScriptFileDialogAnswer(reply);
  NewDocumentSettings settings;
  settings.width = 16;
  settings.height = 12;
  settings.movie = true;
  settings.frames = 3;
  Result<canvas*> made = bv::new_document_with_window(settings, 0x00FFFFFFu, 0, "Movie");
  ASSERT_TRUE(made.ok());
  ASSERT_NE(made.value()->frame_stack, nullptr);
  EXPECT_NE(movies::frame_window_dialog(), nullptr);
  EXPECT_EQ(movies::frame_window_item_text(movies::kItemFrameCount), "3");
  bw::platform::SetModalDialogRunner(nullptr);
  bw::platform::reset_file_dialogs_for_tests();
  reset_fileio_for_tests();
  movies::reset_frame_window_for_tests();
  CloseResFile(resources);
}

bool same(InfoRect a, InfoRect b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(DocumentActivationTest, TheInfoDisplayAndTheMenusFollowTheDocumentSwitchedTo) {
  canvas* first = Open("Study");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(select_rect_plain(first, QDRect{2, 3, 12, 20}, false));
  canvas* second = Open("Sketch");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(get_current_picture(), second);

  info_seen().clear();
  menus::menu_flags().menu_bar_dirty = false;
  bv::make_current(first);
  ASSERT_FALSE(info_seen().empty());
  EXPECT_TRUE(same(info_seen().back(), InfoRect{2, 3, 12, 20}));
  EXPECT_TRUE(menus::menu_flags().menu_bar_dirty);
  EXPECT_EQ(current_edit_area(), first->edit_area);

  bv::make_current(second);
  EXPECT_TRUE(same(info_seen().back(), InfoRect{}));

  // Making the current document current again refreshes nothing.
  info_seen().clear();
  menus::menu_flags().menu_bar_dirty = false;
  bv::make_current(second);
  EXPECT_TRUE(info_seen().empty());
  EXPECT_FALSE(menus::menu_flags().menu_bar_dirty);
}

TEST_F(DocumentActivationTest, TheReducedToolSetConditionIsTheCurrentViewsFlag) {
  EXPECT_EQ(menus::IsCommandAvailable(109), 2);  // no view
  canvas* document = Open("Study");
  ASSERT_NE(document, nullptr);
  BwrkEditArea* view = AsBwrkEditArea(current_edit_area());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(menus::IsCommandAvailable(109), 0);
  view->reduced_tool_set = true;
  EXPECT_EQ(menus::IsCommandAvailable(109), 1);
  view->reduced_tool_set = false;
  ASSERT_TRUE(bv::close_all_documents(false));
  EXPECT_EQ(menus::IsCommandAvailable(109), 2);
}

// A palette text field that counts the ends of its editing.
class TypedField : public palette_obj_base {
 public:
  TypedField() { kind = kEditTextKind; }
  void end_text_editing(bool commit) override { ended += commit ? 1 : 0; }
  int ended = 0;
};

TEST_F(DocumentActivationTest, APressOnADocumentEndsThePaletteFieldsEditingFirst) {
  canvas* behind = Open("Study");
  ASSERT_NE(behind, nullptr);
  canvas* front = Open("Sketch");
  ASSERT_NE(front, nullptr);
  TypedField field;
  activate_legacy_text_field(&field);
  ASSERT_EQ(active_legacy_text_field(), &field);

  // A click that brings the window behind forward: the typed value was
  // the front document's and is in effect before the switch.
  bw::platform::WindowRef window = nullptr;
  for (const bv::OpenDocumentWindow& e : bv::document_windows_state().documents)
    if (e.document == behind) window = e.window;
  ASSERT_NE(window, nullptr);
  bw::platform::EventRecord press;
  press.what = bw::platform::kMouseDownEvent;
  press.h = int16_t(window->bounds.left + 30);
  press.v = int16_t(window->bounds.top + 30);
  EXPECT_TRUE(DocWindowClick(window, press));
  EXPECT_EQ(field.ended, 1);
  EXPECT_EQ(active_legacy_text_field(), nullptr);
}

}  // namespace
}  // namespace document_activation_test
