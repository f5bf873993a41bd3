// What the document model asks of its windows, answered by the real views
// and seen through the document code that asks: the window's place in the
// recent list and back, New from Clipboard's window, the flattened copy's
// hidden window, and the name Get Info shows.
#include "app/views/DocWindowServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/document/commands/GetInfo.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/RecentDocuments.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/WindowMenu.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindow.h"
#include "app/views/views_wiring.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace bv = bw::views;

namespace doc_window_services_test {
namespace {

class DocWindowServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { install_views_services(); }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    get_clipboard().content = nullptr;
    reset_edit_commands_for_tests();
    picture_globals().clone_source = nullptr;
    bv::reset_document_windows_for_tests();
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    bp::reset_windows_for_tests();
    bw::seams::clear<ToolViewServices>();
    bw::seams::clear<DocumentWindowServices>();
  }
  static canvas* Open(const char* name, int16_t width = 200, int16_t height = 150) {
    NewDocumentSettings s;
    s.width = width;
    s.height = height;
    canvas* c = bv::create_document(s, 0xFFFFFFFFu, 0, name);
    EXPECT_NE(c, nullptr);
    return c;
  }
  static bp::WindowRef WindowOf(canvas* c) {
    return reinterpret_cast<bp::WindowRef>(c->document_window);
  }
};

TEST_F(DocWindowServicesTest, ARecentEntryGetsItsWindowPlaceBack) {
  canvas* d = Open("pic.rif");
  ASSERT_NE(WindowOf(d), nullptr);
  set_picture_path(d, "/pictures/pic.rif");
  bv::add_recent("/pictures/pic.rif", "pic.rif", get_window_bounds_text(d));

  // Moved and sized by its stored text: the tree follows the new size.
  const QDRect r = apply_window_bounds_text(d, "100 120 400 380");
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 380);
  EXPECT_EQ(WindowOf(d)->bounds, (bp::RegionRect{100, 120, 400, 380}));
  EXPECT_EQ(get_window_bounds_text(d), "100 120 400 380");
  BwrkDocWindow* w = FindDocWindow(WindowOf(d));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(*w->GetBounds(), (LongRect{0, 0, 300, 260}));
  EXPECT_EQ(d->view_bounds.right, 300 - 15);
  EXPECT_EQ(d->view_bounds.bottom, 260 - 15);
  EXPECT_EQ(w->verticalScrollBar->GetBounds()->left, 300 - 15);
  EXPECT_EQ(w->horizontalScrollBar->GetBounds()->top, 260 - 15);

  // Closing records the place; opening the entry puts the window there.
  ASSERT_TRUE(bv::close_document(d, false));
  RecentDocumentEntry entry;
  ASSERT_TRUE(bv::recent_entry(0, &entry));
  EXPECT_EQ(entry.bounds, "100 120 400 380");
  canvas* again = NewPicture(150, 200, "pic.rif", 0x00FFFFFFu, false);
  ASSERT_TRUE(bv::open_document_window(again, entry.bounds.c_str()));
  EXPECT_EQ(WindowOf(again)->bounds, (bp::RegionRect{100, 120, 400, 380}));
}

// The document windows keep the list of open edit areas the Window menu
// shows, in the order they opened, and rebuild the menu as they open, come
// to the front and close.
TEST_F(DocWindowServicesTest, TheWindowMenuFollowsTheDocumentWindows) {
  namespace menus = Quarn::Brushwerk::Menus;
  bp::MenuRef window = bp::NewMenu(140, "Window");
  bp::AppendMenuItemText(window, "Own");
  menus::set_menu_for_key(menus::kWindowMenuKey, {window, 140});
  menus::window_menu_state().first_document_item = 3;
  const auto& areas = menus::menu_dispatch_globals().open_edit_areas;

  canvas* first = Open("first.rif");
  canvas* second = Open("second.rif");
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0]->document, first);
  EXPECT_EQ(areas[1]->document, second);
  ASSERT_EQ(bp::CountMenuItems(window), 4);
  EXPECT_EQ(bp::GetMenuItemText(window, 3), "first.rif");
  EXPECT_FALSE(bp::IsMenuItemChecked(window, 3));
  EXPECT_TRUE(bp::IsMenuItemChecked(window, 4));

  bv::make_current(first);
  EXPECT_TRUE(bp::IsMenuItemChecked(window, 3));
  EXPECT_FALSE(bp::IsMenuItemChecked(window, 4));

  ASSERT_TRUE(bv::close_document(first, false));
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0]->document, second);
  ASSERT_EQ(bp::CountMenuItems(window), 3);
  EXPECT_EQ(bp::GetMenuItemText(window, 3), "second.rif");
  ASSERT_TRUE(bv::close_document(second, false));
  EXPECT_TRUE(areas.empty());
  EXPECT_EQ(bp::CountMenuItems(window), 1);
  reset_menus_for_tests();
  bp::reset_menu_manager_for_tests();
}

TEST_F(DocWindowServicesTest, StoredPlacesOffTheDesktopOrUnreadableAreHandled) {
  canvas* d = Open("pic.rif");
  const bp::RegionRect before = WindowOf(d)->bounds;
  // The default text of a document without a window does not parse: the
  // window stays.
  const QDRect none = apply_window_bounds_text(d, "0,0,0,0");
  EXPECT_EQ(none.right, 0);
  EXPECT_EQ(WindowOf(d)->bounds, before);
  // Wholly off the desktop: brought back onto it at its size.
  apply_window_bounds_text(d, "-3000 -3000 -2700 -2800");
  const bp::RegionRect b = WindowOf(d)->bounds;
  EXPECT_EQ(b.right - b.left, 300);
  EXPECT_EQ(b.bottom - b.top, 200);
  EXPECT_GT(b.right, bp::DesktopBounds().left);
  EXPECT_GT(b.bottom, bp::DesktopBounds().top);
  // A closed window answers the default text.
  ASSERT_TRUE(bv::close_document(d, false));
  canvas* loose = NewPicture(10, 10, "loose", 0x00FFFFFFu, false);
  EXPECT_EQ(get_window_bounds_text(loose), "0,0,0,0");
  release_picture(loose);
}

TEST_F(DocWindowServicesTest, NewFromClipboardOpensAWindowForTheNewDocument) {
  Open("first");
  layer* l = new_layer(6, 8, 0x00102030u);
  l->bounds = QDRect{0, 0, 6, 8};
  get_clipboard().content = l;
  ASSERT_TRUE(paste_into_new_picture());
  ASSERT_EQ(bv::open_document_count(), 2);
  canvas* made = bv::document_at(0);
  EXPECT_EQ(made, get_current_picture());
  EXPECT_EQ(made->width, 8);
  EXPECT_EQ(made->height, 6);
  ASSERT_NE(WindowOf(made), nullptr);
  EXPECT_TRUE(bp::IsWindowVisible(WindowOf(made)));
  EXPECT_NE(FindDocWindow(WindowOf(made)), nullptr);
  release_cruiser(l);
}

TEST_F(DocWindowServicesTest, TheFlattenedCopyHasAHiddenWindowThatGoesWithIt) {
  canvas* d = Open("pic", 60, 50);
  canvas* src = NewPicture(10, 20, "/src.rif", 0x00102030u, false);
  ASSERT_TRUE(place_source_image_layer(d, src));
  const size_t windows = bp::WindowOrder().size();
  rebuild_flattened_copy(d);
  auto* copy = static_cast<canvas*>(d->flattened_copy);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(bp::WindowOrder().size(), windows + 1);
  bp::WindowRef hidden = WindowOf(copy);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(bp::IsWindowVisible(hidden));
  EXPECT_EQ(hidden->bounds, (bp::RegionRect{0, 0, 60, 50}));
  EXPECT_NE(copy->edit_area, nullptr);
  EXPECT_EQ(bv::open_document_count(), 1) << "the copy is no document window";
  EXPECT_EQ(get_current_picture(), d);

  discard_flattened_copy(d);
  EXPECT_EQ(bp::WindowOrder().size(), windows);

  // Made again, then its document closed: the copy's window goes along.
  rebuild_flattened_copy(d);
  ASSERT_EQ(bp::WindowOrder().size(), windows + 1);
  ASSERT_TRUE(bv::close_document(d, false));
  EXPECT_TRUE(bp::WindowOrder().empty());
  release_picture(src);
}

// The document window's modified mark follows the changed flag both ways.
TEST_F(DocWindowServicesTest, TheWindowsModifiedMarkFollowsTheChangedFlag) {
  canvas* d = Open("marked.rif");
  bp::WindowRef w = WindowOf(d);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(bp::IsWindowModified(w));
  MarkDocumentChanged(d, true);
  EXPECT_TRUE(bp::IsWindowModified(w));
  MarkDocumentChanged(d, true);
  EXPECT_TRUE(bp::IsWindowModified(w));
  MarkDocumentChanged(d, false);
  EXPECT_FALSE(bp::IsWindowModified(w));
  ASSERT_TRUE(bv::close_document(d, false));
}

TEST_F(DocWindowServicesTest, GetInfoShowsTheDocumentsName) {
  canvas* d = Open("Harbour.rif");
  std::string shown;
  static std::string* seen = nullptr;
  seen = &shown;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    *seen = dialog.Find(kGetInfoNameItem)->text;
    return bp::ModalDialogResult::kCancelled;
  });
  get_info_dialog();
  EXPECT_EQ(shown, "Harbour.rif");
  d->sketchbook_page_name.AssignUTF8("Page 3");
  get_info_dialog();
  EXPECT_EQ(shown, "Page 3");
}

}  // namespace
}  // namespace doc_window_services_test
