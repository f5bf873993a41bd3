// Drops on document windows and palettes: what is accepted and
// highlighted, a layer moved on its own window, copied into another, and a
// palette that swallows a layer drop.
#include "app/views/DocDragDrop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/FormatSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/selection/LayerAdjuster.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/views_wiring.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/clipboard.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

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
  // A 100 x 80 picture (or the size given) shown at 100 % in a window at
  // (x, 0), with a 10 x 10 layer at (20, 30), selected and current.
  bp::WindowRef Open(int32_t x, layer** out, int32_t width = 100, int32_t height = 80) {
    canvas* c = NewPicture(height, width, nullptr, 0xFFFFFFFFu, false);
    pictures_.push_back(c);
    // The window shows the whole picture.
    const int32_t ww = std::max(300, width + 100), wh = std::max(200, height + 100);
    bp::WindowRef w = bp::NewWindow(bp::RegionRect{x, 0, x + ww, wh}, "", true, 0, true, true, 0);
    areas_.push_back(new BwrkPlatformEditArea(LongRect{0, 0, ww, wh}, c, w, false));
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

// A PNG of a 7 x 5 picture, half transparent red.
std::vector<uint8_t> png_bytes() {
  bp::cg::ArgbImage image{7, 5, std::vector<uint32_t>(35, 0x80FF0000u)};
  std::vector<uint8_t> out;
  EXPECT_TRUE(bp::cg::EncodePngBytes(image, &out));
  return out;
}

bp::DragItem flavour_item(uint32_t type, std::vector<uint8_t> data) {
  bp::DragItem item;
  item.flavors.push_back({type, 0, std::move(data)});
  return item;
}

// A file in the test's temporary folder, removed with the object.
struct TempFile {
  explicit TempFile(const std::string& name, const std::vector<uint8_t>& bytes)
      : path(::testing::TempDir() + name) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempFile() { ::unlink(path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::vector<uint8_t> uri_list() const {
    const std::string text = "file://" + path + "\r\n";
    return {text.begin(), text.end()};
  }
  std::string path;
};

int32_t layer_count(canvas* c) {
  int32_t n = 0;
  for (cruiser* f = first_child(c); f != nullptr; f = next_floater(f, &c->children)) ++n;
  return n;
}

TEST_F(DocDragDropTest, APictureFromAnotherProgramBecomesALayerCentredAtTheDrop) {
  bp::WindowRef w = Open(0, nullptr, 1000, 800);
  canvas* c = pictures_.back();
  bp::Drag drag;
  drag.items = {flavour_item(bp::kFlavorPNG, png_bytes())};
  drag.attributes = bp::kDragHasLeftSenderWindow;
  // The view point of the picture point (100, 80); the window is at (0, 0).
  const QDRect spot{80, 100, 81, 101};
  const QDRect view = EditAreaPictureRectToVisibleView(*areas_.back(), &spot);
  drag.h = view.left + 1;
  drag.v = view.top + 1;
  const QDPoint back =
      EditAreaViewToPicture(*areas_.back(), QDPoint{int16_t(drag.v), int16_t(drag.h)});
  ASSERT_EQ(back.h, 100);
  ASSERT_EQ(back.v, 80);
  EXPECT_EQ(bp::inject_drag_drop(w, &drag), 0);
  EXPECT_TRUE(drag.highlight_shown);
  ASSERT_EQ(layer_count(c), 2);
  cruiser* l = c->current_floater;
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l, last_child(c));
  // 7 x 5 centred on (100, 80): integer halves.
  EXPECT_EQ(l->bounds.left, 97);
  EXPECT_EQ(l->bounds.top, 78);
  EXPECT_EQ(l->bounds.right - l->bounds.left, 7);
  EXPECT_EQ(l->bounds.bottom - l->bounds.top, 5);
  EXPECT_TRUE(top_undo_entry_is(c, views::kUndoNewLayer, views::kUndoNewLayerCode));
  undo_command(false);
  EXPECT_EQ(layer_count(c), 1);
}

TEST_F(DocDragDropTest, PictureFilesBecomeLayersAndAnythingElseIsRefusedUnhighlighted) {
  bp::WindowRef w = Open(0, nullptr);
  canvas* c = pictures_.back();
  const TempFile picture("drop picture.png", png_bytes());
  const TempFile text("notes.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  std::vector<uint8_t> damaged = png_bytes();
  damaged.resize(30);
  const TempFile cut("cut.png", damaged);
  struct Case {
    const char* what;
    std::vector<bp::DragItem> items;
    bool highlighted;
    int16_t answer;
    int32_t layers_after;
  };
  std::vector<uint8_t> both = picture.uri_list();
  const std::vector<uint8_t> second = text.uri_list();
  both.insert(both.end(), second.begin(), second.end());
  const Case cases[] = {
      {"a picture file", {flavour_item(bp::kFlavorFileURIs, picture.uri_list())}, true, 0, 2},
      {"a picture and a text file", {flavour_item(bp::kFlavorFileURIs, both)}, false, 0, 2},
      {"a damaged picture",
       {flavour_item(bp::kFlavorFileURIs, cut.uri_list())},
       true,
       bp::kDragNotAcceptedErr,
       2},
      {"a picture in a program's drag with a text clipping",
       {flavour_item(bp::kFlavorPNG, png_bytes()), flavour_item(bp::kFlavorText, {'h', 'i'})},
       false,
       0,
       2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    bp::Drag drag;
    drag.items = k.items;
    drag.attributes = bp::kDragHasLeftSenderWindow;
    drag.h = 50;
    drag.v = 40;
    views::document_drag_tracking_handler(bp::kDragTrackingEnterHandler, w, nullptr, &drag);
    views::document_drag_tracking_handler(bp::kDragTrackingEnterWindow, w, nullptr, &drag);
    views::document_drag_tracking_handler(bp::kDragTrackingInWindow, w, nullptr, &drag);
    EXPECT_EQ(drag.highlight_shown, k.highlighted);
    // The drag manager delivers only drops a window accepted.
    if (k.highlighted) {
      EXPECT_EQ(views::document_drag_receive_handler(w, nullptr, &drag), k.answer);
    }
    EXPECT_EQ(layer_count(c), k.layers_after);
  }
  // The file's layer is centred at the drop, like a dropped picture.
  const QDPoint drop = EditAreaViewToPicture(*areas_.back(), QDPoint{40, 50});
  EXPECT_EQ(c->current_floater->bounds.left, drop.h - 3);
  EXPECT_EQ(c->current_floater->bounds.top, drop.v - 2);
}

TEST_F(DocDragDropTest, ALayerDraggedOverAWindowShowsItsOutlineUntilItLeaves) {
  layer* l = nullptr;
  Open(0, &l);
  canvas* source = pictures_.back();
  bp::WindowRef other = Open(400, nullptr);
  bp::Surface surface(300, 200);
  std::fill(surface.pixels(), surface.pixels() + 300 * 200, 0xFF808080u);
  areas_.back()->surface = &surface;
  areas_.back()->visible = QDRect{0, 0, 200, 300};
  const std::vector<uint32_t> before(surface.pixels(), surface.pixels() + 300 * 200);
  views::document_drag_state() = {source, 10, 10, {}};
  bp::Drag drag;
  drag.items = {layer_item()};
  drag.attributes = bp::kDragInsideSenderApplication | bp::kDragHasLeftSenderWindow;
  drag.h = 450;
  drag.v = 50;
  views::document_drag_tracking_handler(bp::kDragTrackingEnterWindow, other, nullptr, &drag);
  views::document_drag_tracking_handler(bp::kDragTrackingInWindow, other, nullptr, &drag);
  // The 10 x 10 layer's frame centred on (50, 50): its corner (45, 45) is
  // inverted, the next pixel of the grey pattern not, the middle untouched.
  const auto at = [&](int32_t h, int32_t v) { return surface.pixels()[v * 300 + h] & 0xFFFFFFu; };
  EXPECT_EQ(at(45, 45), 0x7F7F7Fu);
  EXPECT_EQ(at(46, 45), 0x808080u);
  EXPECT_EQ(at(46, 46), 0x7F7F7Fu);
  EXPECT_EQ(at(50, 50), 0x808080u);
  views::document_drag_tracking_handler(bp::kDragTrackingLeaveWindow, other, nullptr, &drag);
  EXPECT_EQ(std::vector<uint32_t>(surface.pixels(), surface.pixels() + 300 * 200), before);
  areas_.back()->surface = nullptr;
}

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
  views::document_drag_state() = {c, 60, 40, {}};
  drag.h = 60;
  drag.v = 40;
  EXPECT_EQ(bp::inject_drag_drop(w, &drag), 0);
  EXPECT_EQ(top_undo_entry(c), nullptr);
  EXPECT_EQ(l->bounds.left, 20);
  views::document_drag_state() = {c, 60, 40, {}};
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
  views::document_drag_state() = {source, 10, 10, {}};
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

TEST_F(DocDragDropTest, APictFileIsTakenAndReadPastItsHeader) {
  bp::WindowRef w = Open(0, nullptr);
  canvas* c = pictures_.back();
  // 512 bytes of the creator's header, then a picture framed 5 x 8.
  std::vector<uint8_t> file(512, 0xEE);
  const uint8_t picture[10] = {0, 10, 0, 0, 0, 0, 0, 5, 0, 8};
  file.insert(file.end(), picture, picture + 10);
  const TempFile pict("drawing.PICT", file);
  bp::Drag drag;
  drag.items = {flavour_item(bp::kFlavorFileURIs, pict.uri_list())};
  drag.h = 50;
  drag.v = 40;
  static std::vector<uint8_t> seen;
  seen.clear();
  bw::seams::install(DocumentQuickDrawServices{
      [](const uint8_t* data, size_t size, int32_t, int32_t, uint32_t*, int32_t) {
        seen.assign(data, data + size);
        return true;
      },
      nullptr});
  EXPECT_TRUE(views::drag_has_acceptable_items(drag));
  EXPECT_EQ(bp::inject_drag_drop(w, &drag), 0);
  bw::seams::install(DocumentQuickDrawServices{});
  EXPECT_EQ(seen, std::vector<uint8_t>(picture, picture + 10)) << "the picture without the header";
  ASSERT_EQ(layer_count(c), 2);
  EXPECT_EQ(c->current_floater->bounds.right - c->current_floater->bounds.left, 8);
}

void post(uint32_t kind, int32_t h, int32_t v) {
  bp::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  bp::PostPointerEvent(e);
}

TEST_F(DocDragDropTest, ALayerDraggedOutOfItsWindowIsCopiedOrMovedWhereItIsDropped) {
  layer* l = nullptr;
  Open(0, &l);
  canvas* source = pictures_.back();
  BwrkPlatformEditArea* source_area = areas_.back();
  Open(400, nullptr);
  canvas* target = pictures_.back();
  bp::SetMouseCoalescingEnabled(false);
  // A press on the layer's middle, picture (25, 35).
  const QDRect spot{35, 25, 36, 26};
  const QDRect view = EditAreaPictureRectToVisibleView(*source_area, &spot);
  LayerAdjusterClick click;
  click.view_point = {view.left + 1, view.top + 1};
  click.global_point = click.view_point;  // the window is at (0, 0)
  click.when = 5000;
  const auto run = [&](std::vector<std::pair<int32_t, int32_t>> path) {
    for (const auto& [h, v] : path) post(bp::kMouseDragged, h, v);
    post(bp::kMouseUp, path.back().first, path.back().second);
    click.when += 600;
    ASSERT_TRUE(layer_adjuster_click(source, click));
  };
  // Out of the window and onto the other document: a copy there, the
  // layer itself stays.
  run({{click.global_point.x + 30, click.global_point.y}, {450, 60}});
  EXPECT_EQ(layer_count(target), 2);
  EXPECT_EQ(l->bounds.left, 20);
  EXPECT_EQ(document_drag_state().source, nullptr);
  // Out and back in: the drop on its own window moves it by the distance
  // from the press.
  run({{click.global_point.x, 250}, {click.global_point.x + 7, click.global_point.y + 4}});
  EXPECT_EQ(l->bounds.left, 27);
  EXPECT_EQ(l->bounds.top, 34);
  EXPECT_EQ(layer_count(target), 2);
  EXPECT_FALSE(layer_adjuster_dragging_layers());
  bp::SetMouseCoalescingEnabled(true);
}

}  // namespace
}  // namespace doc_drag_drop_test
