#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/document/document_wiring.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/FrameStack.h"
#include "app/document/picture_fixture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/WindowSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/services/StringTables.h"

namespace {

class CanvasBindingTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_undo_state_for_tests();
    reset_document_seams_for_tests();
    reset_document_seams_for_tests();
    install_document_services();
  }
  void TearDown() override {
    reset_document_seams_for_tests();
    reset_document_seams_for_tests();
    reset_undo_state_for_tests();
    PictureTest::TearDown();
  }
};

TEST_F(CanvasBindingTest, FolderAndPathRules) {
  canvas* d = Doc(10, 10, 0);
  struct Case {
    const char* in;
    const char* folder;
  } cases[] = {{"a", ""}, {"", ""}, {"/docs", "/docs/"}, {"/docs/", "/docs/"}};
  for (const Case& c : cases) {
    set_picture_folder(d, c.in);
    EXPECT_STREQ(get_picture_folder(d).UTF8CString(), c.folder) << c.in;
  }
  set_picture_path(d, "/art/work/Sketch.png");
  EXPECT_STREQ(d->folder.UTF8CString(), "/art/work/");
  EXPECT_STREQ(d->file_name.UTF8CString(), "Sketch.png");
  EXPECT_STREQ(get_picture_full_path(d).UTF8CString(), "/art/work/Sketch.png");
  // A relative path is a file of the working folder, not a folder of its
  // own name.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string cwd = std::string(here) + (std::string(here) == "/" ? "" : "/");
  const struct {
    const char* in;
    std::string folder, name;
  } relative[] = {{"plain", cwd, "plain"}, {"art/x.rif", cwd + "art/", "x.rif"}};
  for (const auto& c : relative) {
    set_picture_path(d, c.in);
    EXPECT_EQ(std::string(d->folder.UTF8CString()), c.folder) << c.in;
    EXPECT_EQ(std::string(d->file_name.UTF8CString()), c.name) << c.in;
  }
  set_picture_folder_hfs(d, "Disk:art:work");
  EXPECT_STREQ(d->folder.UTF8CString(), "/Disk/art/work/");
  const uint8_t pascal[] = {3, 'a', 'b', 'c', 'x'};
  set_picture_name_pascal(d, pascal);
  EXPECT_STREQ(d->file_name.UTF8CString(), "abc");
}

QDRect& window_bounds() {
  static QDRect r{};
  return r;
}
int& moves() {
  static int n = 0;
  return n;
}

TEST_F(CanvasBindingTest, WindowBoundsText) {
  canvas* d = Doc(10, 10, 0);
  EXPECT_EQ(get_window_bounds_text(d), "0,0,0,0");
  install_seam_member(&DocumentWindowServices::get_window_bounds, [](DocumentWindow*, QDRect* out) {
    *out = window_bounds();
    return true;
  });
  install_seam_member(&DocumentWindowServices::set_window_bounds,
                      [](DocumentWindow*, const QDRect& r) {
                        window_bounds() = r;
                        ++moves();
                      });
  moves() = 0;
  window_bounds() = QDRect{20, 10, 220, 310};
  d->document_window = reinterpret_cast<DocumentWindow*>(0x10);  // an opaque window reference
  EXPECT_EQ(get_window_bounds_text(d), "10 20 310 220");
  for (const char* bad : {"0,0,0,0", "1 2 3", "", "a b c d"}) {
    QDRect r = apply_window_bounds_text(d, bad);
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}), (std::vector<int>{0, 0, 0, 0}))
        << bad;
  }
  EXPECT_EQ(moves(), 0);
  QDRect r = apply_window_bounds_text(d, "5 6 105 206");
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
            (std::vector<int>{6, 5, 206, 105}));
  EXPECT_EQ(moves(), 1);
  apply_window_bounds_text(d, "50 6 40 206");  // right not past left: not moved
  EXPECT_EQ(moves(), 1);
  d->document_window = nullptr;
}

TEST_F(CanvasBindingTest, NativePictureIsTheCentreCrop) {
  canvas* d = Doc(200, 300, 0x00000000);
  Put(d->colour_plane, 50, 100, 0x00a0b0c0);
  Put(d->colour_plane, 149, 199, 0x00010203);
  RgbaImage image;
  ASSERT_TRUE(picture_to_native_picture(d, 100, 100, &image));
  ASSERT_EQ(image.width, 100);
  ASSERT_EQ(image.height, 100);
  EXPECT_EQ((std::vector<int>{image.rgba[0], image.rgba[1], image.rgba[2]}),
            (std::vector<int>{0xa0, 0xb0, 0xc0}));
  const size_t last = image.rgba.size() - 4;
  EXPECT_EQ((std::vector<int>{image.rgba[last], image.rgba[last + 1], image.rgba[last + 2]}),
            (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(picture_to_native_picture(d, 1000, 1000, &image));
  EXPECT_EQ(image.width, 300);
  EXPECT_FALSE(picture_to_native_picture(d, 0, 10, &image));
}

TEST_F(CanvasBindingTest, SelectedFloatersOfNestedGroups) {
  canvas* d = Doc(10, 10, 0);
  cruiser_group* outer = new_layer_group();
  cruiser_group* inner = new_layer_group();
  layer* a = new_layer(4, 4, 0);
  layer* b = new_layer(4, 4, 0);
  layer* c = new_layer(4, 4, 0);
  append_child(inner, a);
  append_child(inner, b);
  append_child(outer, inner);
  append_child(outer, c);
  append_child(d, outer);
  layer* top = new_layer(4, 4, 0);
  append_child(d, top);
  outer->selected = 1;
  collect_selected_floaters(d);
  EXPECT_EQ(d->selected_floaters, (std::vector<cruiser*>{a, b, inner, c}));
  outer->selected = 0;
  c->selected = 1;
  top->selected = 1;
  collect_selected_floaters(d);
  EXPECT_EQ(d->selected_floaters, (std::vector<cruiser*>{c, top}));
}

TEST_F(CanvasBindingTest, NestedUndoGroupMakesOneEntry) {
  canvas* d = Doc(40, 40, 0x00ffffff);
  ASSERT_TRUE(save_rect_for_undo(d, QDRect{0, 0, 10, 10}, 1));
  finish_undo_entry();
  undo_command(false);
  ASSERT_EQ(list_count(&d->redo_list), 1);
  const int32_t before = list_count(&d->undo_list);

  EXPECT_EQ(open_undo_group(d, "Undo", "Fill"), 1);
  EXPECT_EQ(list_count(&d->redo_list), 0);
  EXPECT_EQ(open_numbered_undo_group(d, 3), 2);
  ASSERT_TRUE(save_rect_for_undo(d, QDRect{0, 0, 10, 10}, 2));
  ASSERT_TRUE(save_rect_for_undo(d, QDRect{10, 10, 20, 20}, 3));
  EXPECT_EQ(current_undo_list(d), d->undo_head);
  close_undo_group(d, true);
  EXPECT_EQ(list_count(&d->undo_list), before);  // still open
  close_undo_group(d, true);
  EXPECT_EQ(list_count(&d->undo_list), before + 1);
  EXPECT_EQ(d->undo_head, &d->undo_list);
  EXPECT_EQ(d->undo_group, nullptr);
  auto* group = dynamic_cast<group_undo_stack_entry*>(queue_of(d->undo_list.next));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(list_count(&group->members), 2);
  EXPECT_EQ(latest_undo_entry(d), queue_of(group->members.next));

  // Abandoned with nothing saved: nothing reaches the undo list and nothing
  // is left behind.
  open_undo_group(d, "Undo", "Fill");
  close_undo_group(d, false);
  EXPECT_EQ(list_count(&d->undo_list), before + 1);
  EXPECT_EQ(d->undo_group_depth, 0);
  EXPECT_EQ(d->undo_head, &d->undo_list);
}

// Changes saved into a group that is then abandoned stay in the document
// and stay undoable: the group still becomes one undo entry.
TEST_F(CanvasBindingTest, AbandonedGroupKeepsItsChangesUndoable) {
  canvas* d = Doc(40, 40, 0x00ffffff);
  const int32_t before = list_count(&d->undo_list);
  open_undo_group(d, "Undo", "Fill");
  ASSERT_TRUE(save_rect_for_undo(d, QDRect{0, 0, 5, 5}, 4));
  close_undo_group(d, false);
  EXPECT_EQ(d->undo_group_depth, 0);
  EXPECT_EQ(d->undo_head, &d->undo_list);
  ASSERT_EQ(list_count(&d->undo_list), before + 1);
  auto* group = dynamic_cast<group_undo_stack_entry*>(queue_of(d->undo_list.next));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(list_count(&group->members), 1);
  undo_command(false);
  EXPECT_EQ(list_count(&d->undo_list), before);
  EXPECT_EQ(list_count(&d->redo_list), 1);
}

// An entry that says when it goes.
struct ProbeEntry : base_undo_stack_entry {
  explicit ProbeEntry(bool* gone) : gone_(gone) {}
  ~ProbeEntry() override { *gone_ = true; }
  void undo() override {}
  void redo() override {}
  void close() override {}
  void exchange() override {}
  bool* gone_;
};

// A document closed in the middle of a grouped change takes the open group,
// and what was saved into it, with it.
TEST_F(CanvasBindingTest, AReleasedDocumentTakesItsOpenGroup) {
  canvas* d = NewPicture(40, 40, "/docs/art/test.rif", 0x00ffffff, false);
  ASSERT_NE(d, nullptr);
  set_current_picture(d);
  open_undo_group(d, "Undo", "Fill");
  open_numbered_undo_group(d, 3);
  ASSERT_TRUE(save_rect_for_undo(d, QDRect{0, 0, 10, 10}, 2));
  bool gone = false;
  list_insert_after(current_undo_list(d), &(new ProbeEntry(&gone))->link);
  set_current_picture(nullptr);
  release_picture(d);
  EXPECT_TRUE(gone);
}

TEST_F(CanvasBindingTest, CommittedGroupNamesItsMembers) {
  canvas* d = Doc(40, 40, 0x00ffffff);
  // The names the string tables give the groups.
  ASSERT_TRUE(GetStringTables().ReadText(
      R"(<s><category key="Canvas"><string key="Source Image" value="Source é"/>)"
      R"(<string key="Long" value=")" +
          std::string(600, 'x') +
          R"("/></category><category key="Str#"><string key="17_4" value="Numbered"/>)"
          R"(</category></s>)",
      false, false));
  auto member_labels = [d] {
    std::vector<std::u16string> labels;
    auto* group = dynamic_cast<group_undo_stack_entry*>(queue_of(d->undo_list.next));
    if (group == nullptr) return labels;
    for (ListLinks* l = group->members.next; l != &group->members; l = l->next)
      labels.push_back(static_cast<undo_stack_entry*>(queue_of(l))->label_text);
    return labels;
  };
  // Named by section and key, through an inner numbered level.
  open_undo_group(d, "Canvas", "Source Image");
  open_numbered_undo_group(d, 4);
  ASSERT_TRUE(save_rect_for_undo(d, QDRect{0, 0, 10, 10}, 2));
  ASSERT_TRUE(save_rect_for_undo(d, QDRect{10, 10, 20, 20}, 3));
  close_undo_group(d, true);
  close_undo_group(d, true);
  EXPECT_EQ(member_labels(), (std::vector<std::u16string>{u"Source \u00e9", u"Source \u00e9"}));
  // By number.
  open_numbered_undo_group(d, 4);
  ASSERT_TRUE(save_rect_for_undo(d, QDRect{0, 0, 10, 10}, 2));
  close_undo_group(d, true);
  EXPECT_EQ(member_labels(), std::vector<std::u16string>{u"Numbered"});
  // A name of 512 characters or more, or none at all, labels nothing.
  for (const char* key : {"Long", "Missing"}) {
    open_undo_group(d, key == std::string("Long") ? "Canvas" : "Other", key);
    ASSERT_TRUE(save_rect_for_undo(d, QDRect{0, 0, 10, 10}, 2));
    close_undo_group(d, true);
    EXPECT_EQ(member_labels(), std::vector<std::u16string>{u""}) << key;
  }
  // An empty committed group still reaches the undo list.
  const int32_t before = list_count(&d->undo_list);
  open_undo_group(d, "Canvas", "Source Image");
  close_undo_group(d, true);
  EXPECT_EQ(list_count(&d->undo_list), before + 1);
  EXPECT_TRUE(member_labels().empty());
}

struct TitleFakes {
  static TitleFakes& get() {
    static TitleFakes f;
    return f;
  }
  std::string title;
  int sets = 0;
};

TEST_F(CanvasBindingTest, WindowTitleShowsZoomOrFrame) {
  struct Case {
    int32_t scale;
    const char* text;
  } zooms[] = {{0x10000, "100%"},      {0x8000, "50%"},   {0x2000, "12%"},
               {0x100000, "1600%"},    {0x18000, "150%"}, {0x10000 * 10, "1000%"},
               {65536 * 7 / 10, "70%"}};
  for (const Case& c : zooms) EXPECT_EQ(zoom_percent_text(c.scale), c.text) << c.scale;
  EXPECT_EQ(shorten_name_middle("short.png", 25), "short.png");
  const std::string shortened =
      shorten_name_middle("A very long painting name for a window.png", 25);
  EXPECT_EQ(shortened, "A very long... window.png");
  EXPECT_EQ(shortened.size(), 25u);
  // Characters, not bytes: an accented name of 26 letters loses its middle.
  EXPECT_EQ(shorten_name_middle(
                "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                "abcdefghijklm",
                25),
            "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9...cdefghijklm");

  canvas* d = Doc(10, 10, 0);
  d->file_name.AssignUTF8("Portrait.png");
  d->view_scale = 0x8000;
  TitleFakes::get() = TitleFakes{};
  window_title_changed.connect([](canvas*, const TVXStringUTF8& t) {
    TitleFakes::get().title = t.UTF8CString();
    ++TitleFakes::get().sets;
  });
  update_picture_window_title(d);  // no edit area: nothing
  EXPECT_EQ(TitleFakes::get().sets, 0);
  d->edit_area = reinterpret_cast<EditArea*>(0x20);  // opaque, only tested for null
  update_picture_window_title(d);
  EXPECT_EQ(TitleFakes::get().title, "Portrait.png @ 50%");
  // A page of the Sketch Pad is named as its page.
  d->sketchbook_page_name.AssignUTF8("Page 3");
  update_picture_window_title(d);
  EXPECT_EQ(TitleFakes::get().title, "Page 3 @ 50%");
  d->sketchbook_page_name.AssignUTF8("");

  FrameStack frames;
  d->frame_stack = &frames;
  frames.title.name.AssignUTF8("Walk");
  frames.title.current_frame = 2;
  frames.title.frame_count = 8;
  update_picture_window_title(d);
  EXPECT_EQ(TitleFakes::get().title, "Walk: 3 of 8");
  // At the position after the last frame the count is one more.
  frames.title.current_frame = 8;
  update_picture_window_title(d);
  EXPECT_EQ(TitleFakes::get().title, "Walk: 9 of 9");
  set_window_titles_suppressed(true);
  const int sets = TitleFakes::get().sets;
  update_picture_window_title(d);
  EXPECT_EQ(TitleFakes::get().sets, sets);
  d->frame_stack = nullptr;
  d->edit_area = nullptr;
}

}  // namespace
