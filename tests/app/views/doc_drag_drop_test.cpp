// Drops on document windows and palettes: what is accepted and
// highlighted, a layer moved on its own window, copied into another, and a
// palette that swallows a layer drop.
#include "app/views/DocDragDrop.h"

#include <gtest/gtest.h>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/wiring.h"
#include "platform/clipboard.h"
#include "platform/drag.h"
#include "platform/window.h"

namespace bp = bw::platform;
namespace views = bw::views;

namespace doc_drag_drop_test {
namespace {

bp::DragItem layer_item() {
  bp::DragItem item;
  item.flavors.push_back({views::kLayerFlavor, bp::kFlavorSenderOnly, {}});
  return item;
}

class DocDragDropTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (BwrkPlatformEditArea* a : areas_) delete a;
    for (canvas* c : pictures_) release_picture(c);
    set_current_edit_area(nullptr);
    set_current_picture(nullptr);
    reset_views_for_tests();
    bp::reset_drag_handlers_for_tests();
    bp::reset_windows_for_tests();
  }
  // A 100 x 80 picture shown at 100 % in a window at (x, 0), with a 10 x 10
  // layer at (20, 30), selected and current.
  bp::WindowRef Open(int32_t x, layer** out) {
    canvas* c = NewPicture(80, 100, nullptr, 0xFFFFFFFFu, false);
    pictures_.push_back(c);
    bp::WindowRef w = bp::NewWindow(bp::RegionRect{x, 0, x + 300, 200}, "", true, 0, true, true, 0);
    areas_.push_back(new BwrkPlatformEditArea(LongRect{0, 0, 300, 200}, c, w, false));
    views::install_document_drag_handlers(w);
    layer* l = new_layer_for_rect(c, QDRect{30, 20, 40, 30}, 0x00112233u);
    l->bounds = QDRect{30, 20, 40, 30};
    append_child(c, l);
    l->selected = 1;
    c->current_floater = l;
    SetCurrentEditArea(areas_.back());
    set_current_picture(c);
    if (out != nullptr) *out = l;
    return w;
  }
  std::vector<canvas*> pictures_;
  std::vector<BwrkPlatformEditArea*> areas_;
};

TEST_F(DocDragDropTest, OnlyLayersOfThisApplicationAreAccepted) {
  bp::WindowRef w = Open(0, nullptr);
  struct Case {
    const char* what;
    std::vector<bp::DragItem> items;
    uint32_t attributes;
    bool highlighted;
  };
  bp::DragItem clipping;
  clipping.flavors.push_back({bp::kFlavorText, 0, {'h', 'i'}});
  const uint32_t outside_window = bp::kDragInsideSenderApplication | bp::kDragHasLeftSenderWindow;
  const Case cases[] = {
      {"a layer from another window", {layer_item()}, outside_window, true},
      {"a layer and a text clipping", {layer_item(), clipping}, outside_window, false},
      {"a layer from another program", {layer_item()}, bp::kDragHasLeftSenderWindow, false},
      {"a layer still in its own window", {layer_item()}, bp::kDragInsideSenderApplication, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    bp::Drag drag;
    drag.items = k.items;
    drag.attributes = k.attributes;
    drag.h = 50;
    drag.v = 50;
    views::document_drag_tracking_handler(bp::kDragTrackingEnterWindow, w, nullptr, &drag);
    views::document_drag_tracking_handler(bp::kDragTrackingInWindow, w, nullptr, &drag);
    EXPECT_EQ(drag.highlight_shown, k.highlighted);
  }
}

TEST_F(DocDragDropTest, ALayerMovesOnItsOwnWindowAndNotAtItsStartPoint) {
  layer* l = nullptr;
  bp::WindowRef w = Open(0, &l);
  canvas* c = pictures_.back();
  bp::Drag drag;
  drag.items = {layer_item()};
  drag.attributes = bp::kDragInsideSenderApplication | bp::kDragInsideSenderWindow;
  views::document_drag_state() = {c, 60, 40};
  drag.h = 60;
  drag.v = 40;
  EXPECT_EQ(bp::inject_drag_drop(w, &drag), 0);
  EXPECT_EQ(top_undo_entry(c), nullptr);
  EXPECT_EQ(l->bounds.left, 20);
  views::document_drag_state() = {c, 60, 40};
  drag.h = 65;
  drag.v = 47;
  EXPECT_EQ(bp::inject_drag_drop(w, &drag), 0);
  EXPECT_EQ(l->bounds.left, 25);
  EXPECT_EQ(l->bounds.top, 37);
  EXPECT_EQ(views::document_drag_state().source, nullptr);
}

TEST_F(DocDragDropTest, LayersAreCopiedIntoAnotherDocumentInPlace) {
  layer* l = nullptr;
  Open(0, &l);
  canvas* source = pictures_.back();
  bp::WindowRef other = Open(400, nullptr);
  canvas* target = pictures_.back();
  bp::Drag drag;
  drag.items = {layer_item()};
  drag.attributes = bp::kDragInsideSenderApplication | bp::kDragHasLeftSenderWindow;
  views::document_drag_state() = {source, 10, 10};
  drag.h = 450;
  drag.v = 50;
  EXPECT_EQ(bp::inject_drag_drop(other, &drag), 0);
  EXPECT_EQ(last_child(target) != nullptr ? 1 : 0, 1);
  cruiser* copy = target->current_floater;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, l);
  EXPECT_EQ(copy->bounds.left, l->bounds.left);
  EXPECT_EQ(copy->bounds.top, l->bounds.top);
  // The copy is one undo step of its own.
  undo_command(false);
  EXPECT_NE(last_child(target), copy);
  EXPECT_EQ(views::copy_selected_layers_to_document(source, source), 0);
}

TEST_F(DocDragDropTest, AClosedGroupIsCopiedWholeAndAnOpenOneBySelectedChildren) {
  layer* l = nullptr;
  Open(0, &l);
  canvas* source = pictures_.back();
  l->selected = 0;
  const auto group = [&](bool expanded) {
    auto* g = new cruiser_group();
    g->kind = kFloaterGroup;
    g->expanded = expanded ? 1 : 0;
    append_child(source, g);
    for (int i = 0; i < 2; ++i) {
      layer* child = new_layer_for_rect(source, QDRect{0, 0, 4, 4}, 0);
      child->bounds = QDRect{0, 0, 4, 4};
      append_child(g, child);
    }
    return g;
  };
  cruiser_group* closed = group(false);
  closed->selected = 1;
  cruiser_group* open = group(true);
  last_child(open)->selected = 1;  // its top child only
  Open(400, nullptr);
  canvas* target = pictures_.back();
  ASSERT_EQ(views::copy_selected_layers_to_document(source, target), 2);
  // The target's own layer, then the closed group's copy with both its
  // children, then the open group's selected child alone.
  cruiser* first_copy = next_floater(first_child(target), &target->children);
  ASSERT_NE(first_copy, nullptr);
  EXPECT_EQ(first_copy->kind, kFloaterGroup);
  EXPECT_NE(first_child(first_copy), nullptr);
  EXPECT_NE(next_floater(first_child(first_copy), child_list(first_copy)), nullptr);
  cruiser* second_copy = next_floater(first_copy, &target->children);
  ASSERT_NE(second_copy, nullptr);
  EXPECT_NE(second_copy->kind, kFloaterGroup);
}

TEST_F(DocDragDropTest, APaletteSwallowsALayerDropAndAWindowWithoutAViewRefuses) {
  bp::Drag drag;
  drag.items = {layer_item()};
  EXPECT_EQ(views::palette_drag_receive_handler(nullptr, nullptr, &drag), 0);
  drag.items.front().flavors.front().type = bp::kFlavorText;
  EXPECT_EQ(views::palette_drag_receive_handler(nullptr, nullptr, &drag), bp::kBadDragFlavorErr);
  bp::WindowRef bare = bp::NewWindow(bp::RegionRect{0, 0, 50, 50}, "", true, 0, true, true, 0);
  EXPECT_EQ(views::document_drag_receive_handler(bare, nullptr, &drag), bp::kDragNotAcceptedErr);
}

}  // namespace
}  // namespace doc_drag_drop_test
