#include "app/tools/ModifierClicks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/selection/LayerAdjuster.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/SelectionToolRules.h"
#include "app/tools/Tool.h"
#include "app/tools/tools_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/tablet.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace modifierclickstest {

using namespace Quarn::Brushwerk::Tools;
using bw::platform::kModifierCapsLock;

struct HandleDrag {
  int handle;
  LayerHandleDrag drag;
  DocEventContext event;  // a copy of the press the drag was given
};

struct Seen {
  std::vector<int16_t> cursors;
  int samples = 0;
  std::vector<HandleDrag> drags;
};
Seen& seen() {
  static Seen s;
  return s;
}

// Shapes whose outline is the box (10, 10)-(40, 30) and whose handle drags
// are only noted.
class BoxShapes : public ShapeKind {
 public:
  IntRect outline_bounds(const shape*) override {
    return IntRect{10 << 16, 10 << 16, 40 << 16, 30 << 16};
  }
  void drag_handle(const void* event, int handle, LayerHandleDrag drag) override {
    seen().drags.push_back(HandleDrag{handle, drag, *static_cast<const DocEventContext*>(event)});
  }
};

class ModifierClicksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_tools_for_tests();
    reset_layer_adjuster_for_tests();
    seen() = Seen{};
    bw::platform::cursor_shown.connect([](int32_t id) { seen().cursors.push_back(int16_t(id)); });
    bw::seams::install(
        BrushToolColourServices{[](const DocEventContext*, bool) { ++seen().samples; }});
  }
  void TearDown() override {
    bw::seams::install(BrushToolColourServices{});
    reset_floater_kinds_for_tests();
  }
  static DocEventContext With(uint32_t modifiers) {
    DocEventContext e;
    e.modifiers = modifiers;
    return e;
  }
  static DocEventContext At(canvas* doc, int32_t h, int32_t v, uint32_t modifiers) {
    DocEventContext e = With(modifiers);
    e.document = doc;
    e.where = {v, h};
    e.global_where = {v + 100, h + 200};
    return e;
  }
};

// A selected shape whose handles sit on its outline box, shown at 100 %.
class LayerHandleClicksTest : public ModifierClicksTest {
 protected:
  void SetUp() override {
    ModifierClicksTest::SetUp();
    register_shape_kind(std::make_unique<BoxShapes>());
    ASSERT_TRUE(seltest::show_small_document(d_.doc, &view_, QDRect{0, 0, 48, 64}));
    shape_ = doctest::add_shape(d_.doc, "box", true);
    shape_->kind = kFloaterShape;
    doctest::set_bounds(shape_, 10, 10, 31, 41);
    SetCurrentFloater(d_.doc, shape_);
  }
  void TearDown() override {
    d_.doc->current_floater = nullptr;
    ModifierClicksTest::TearDown();
  }
  doctest::Document d_;
  EditArea view_;
  shape* shape_ = nullptr;
};

TEST_F(LayerHandleClicksTest, APressOnAHandleRunsTheCurrentLayersDragFirst) {
  struct Case {
    int32_t h, v;
    uint32_t modifiers;
    HandleDrag expected;
  };
  // Shift+option would sample a colour anywhere else; Command picks rotate
  // at a corner and skew at a side. The squares reach 3 pixels before and 4
  // after their point.
  const Case cases[] = {
      {10, 10, kModifierShift | kModifierOption, {2, LayerHandleDrag::kScale, {}}},
      {43, 33, 0, {6, LayerHandleDrag::kScale, {}}},
      {40, 10, kModifierCommand, {4, LayerHandleDrag::kRotate, {}}},
      {25, 30, kModifierCommand, {7, LayerHandleDrag::kSkew, {}}},
      {7, 20, kModifierCommand, {1, LayerHandleDrag::kSkew, {}}},
  };
  for (const Case& c : cases) {
    seen().drags.clear();
    CTool tool;
    const DocEventContext click = At(d_.doc, c.h, c.v, c.modifiers);
    EXPECT_TRUE(HandleTemporaryToolClick(&tool, click)) << c.h << "," << c.v;
    EXPECT_EQ(tool.tracking, 1);
    ASSERT_EQ(seen().drags.size(), 1u) << c.h << "," << c.v;
    EXPECT_EQ(seen().drags[0].handle, c.expected.handle);
    EXPECT_EQ(seen().drags[0].drag, c.expected.drag);
    // The kind's drag follows the pointer from the press.
    EXPECT_EQ(seen().drags[0].event.where.h, c.h);
    EXPECT_EQ(seen().drags[0].event.global_where.v, c.v + 100);
  }
  EXPECT_EQ(seen().samples, 0);
  // Off the squares (one pixel too far right, the box's middle), a hidden
  // shape, and a script's playback: no drag.
  seen().drags.clear();
  CTool tool;
  EXPECT_TRUE(
      HandleTemporaryToolClick(&tool, At(d_.doc, 14, 10, kModifierShift | kModifierOption)));
  EXPECT_EQ(seen().samples, 1);
  HandleTemporaryToolClick(&tool, At(d_.doc, 25, 20, 0));
  DocEventContext replay = At(d_.doc, 10, 10, 0);
  replay.flags = kToolEventPlayback;
  HandleTemporaryToolClick(&tool, replay);
  shape_->flags |= kFloaterHidden;
  HandleTemporaryToolClick(&tool, At(d_.doc, 10, 10, 0));
  EXPECT_TRUE(seen().drags.empty());
}

TEST_F(LayerHandleClicksTest, TheCursorFollowsTheHandleUnderThePointer) {
  struct Case {
    int32_t h, v;
    uint32_t modifiers;
    int16_t cursor;
  };
  const Case cases[] = {
      {10, 30, 0, 120},
      {10, 20, 0, 118},
      {10, 10, 0, 117},
      {25, 10, 0, 119},
      {40, 10, 0, 116},
      {40, 20, 0, 118},
      {40, 30, 0, 121},
      {25, 30, 0, 119},
      {10, 10, kModifierCommand, kCursorRotate},
      {40, 20, kModifierCommand, kCursorSkewHorizontal},
      {25, 30, kModifierCommand, kCursorSkewVertical},
      {25, 20, 0, kCursorLayerAdjuster},
  };
  CTool tool;
  for (const Case& c : cases) {
    seen().cursors.clear();
    choose_layer_handle_cursor(&tool, At(d_.doc, c.h, c.v, c.modifiers));
    ASSERT_FALSE(seen().cursors.empty());
    EXPECT_EQ(seen().cursors.back(), c.cursor) << c.h << "," << c.v;
  }
  // A temporary click's Command is the adjuster's own: the plain column,
  // and the flag is used up.
  tool.temporary = 1;
  choose_layer_handle_cursor(&tool, At(d_.doc, 25, 30, kModifierCommand));
  EXPECT_EQ(seen().cursors.back(), kCursorResizeVertical);
  EXPECT_EQ(tool.temporary, 0);
  // Not selected: the shape shows no handles.
  shape_->selected = 0;
  seen().cursors.clear();
  choose_layer_handle_cursor(&tool, At(d_.doc, 10, 10, 0));
  EXPECT_EQ(seen().cursors, std::vector<int16_t>{kCursorLayerAdjuster});
}

TEST_F(ModifierClicksTest, TemporaryClickRunsTheLayerAdjuster) {
  // A layer under the click shows what the adjuster did.
  doctest::Document d;
  EditArea view;
  ASSERT_TRUE(seltest::show_small_document(d.doc, &view, QDRect{0, 0, 48, 64}));
  layer* l = new_layer_for_rect(d.doc, QDRect{0, 0, 20, 20}, 0);
  l->bounds = QDRect{0, 0, 20, 20};
  append_child(d.doc, l);
  seen().cursors.clear();
  DocEventContext click = With(kModifierCommand | kModifierOption);
  click.document = d.doc;
  click.where = {5, 5};
  CTool tool;
  // Command+option with `temporary` set: the adjuster sees option alone and
  // duplicates: its copy cursor, and the layer's copy is current.
  tool.temporary = 1;
  EXPECT_TRUE(HandleTemporaryToolClick(&tool, click));
  EXPECT_EQ(tool.temporary, 0);
  EXPECT_EQ(tool.tracking, 1);
  EXPECT_EQ(seen().cursors.front(), kCursorLayerDuplicate);
  ASSERT_EQ(doctest::children(d.doc).size(), 2u);
  EXPECT_NE(d.doc->current_floater, l);
  // Shift+option samples a colour and leaves the layers alone (caps lock
  // changes nothing).
  seen().cursors.clear();
  click.modifiers = kModifierShift | kModifierOption | kModifierCapsLock;
  EXPECT_TRUE(HandleTemporaryToolClick(&tool, click));
  EXPECT_EQ(seen().samples, 1);
  EXPECT_EQ(doctest::children(d.doc).size(), 2u);
  EXPECT_TRUE(seen().cursors.empty());
  d.doc->current_floater = nullptr;
}

TEST_F(ModifierClicksTest, OptionClickSamplesOnlyWithOptionAlone) {
  CTool tool;
  EXPECT_FALSE(option_click_samples_colour(&tool, With(kModifierOption | kModifierShift)));
  EXPECT_EQ(seen().samples, 0);
  EXPECT_TRUE(option_click_samples_colour(&tool, With(kModifierOption | kModifierCapsLock)));
  EXPECT_EQ(seen().samples, 1);
  EXPECT_EQ(tool.tracking, 1);
}

// Each handle and click-mode cursor has its art among the shipped resources,
// or the user would see the plain arrow over a handle.
TEST_F(ModifierClicksTest, EveryHandleAndClickCursorHasArt) {
  const ResFileRefNum app_resources = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app_resources, 0);
  for (const int32_t id : std::initializer_list<int32_t>{
           kCursorLassoPlain, kCursorResizeTopRight, kCursorResizeTopLeft, kCursorResizeHorizontal,
           kCursorResizeVertical, kCursorResizeBottomLeft, kCursorResizeBottomRight,
           kCursorSkewVertical, kCursorSkewHorizontal, kCursorSampleColour, kCursorSelection,
           kCursorRotate, kCursorLassoAdd, kCursorLassoSubtract, kCursorLayerAdjuster,
           kCursorLayerDuplicate, kCursorSelectionSubtract}) {
    bw::platform::Handle art = Get1Resource(bw::platform::LoadBE32("CURS"), int16_t(id));
    ASSERT_NE(art, nullptr) << "no art for cursor " << id;
    EXPECT_EQ(bw::platform::GetHandleSize(art), bw::platform::Size(68)) << id;
    ReleaseResource(art);
  }
  CloseResFile(app_resources);
}

TEST_F(ModifierClicksTest, HandleCursorTables) {
  struct Case {
    ToolHandle handle;
    int16_t plain, command;
  };
  const Case cases[] = {
      {kHandleTopLeft, 117, 217},     {kHandleTopRight, 116, 217},
      {kHandleBottomLeft, 120, 217},  {kHandleBottomRight, 121, 217},
      {kHandleLeftOrRight, 118, 123}, {kHandleTopOrBottom, 119, 122},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handle_cursor(c.handle, false), c.plain);
    EXPECT_EQ(handle_cursor(c.handle, true), c.command);
  }
  CTool tool;
  // Layer handles: off a handle.
  tool.temporary = 1;
  choose_layer_handle_cursor(&tool, With(kModifierCommand | kModifierOption));
  EXPECT_EQ(tool.temporary, 0);
  choose_layer_handle_cursor(&tool, With(kModifierShift | kModifierOption));
  choose_layer_handle_cursor(&tool, With(kModifierOption));
  choose_layer_handle_cursor(&tool, With(0));
  EXPECT_EQ(seen().cursors, (std::vector<int16_t>{402, 204, 402, 224}));

  // Selection outlines.
  seen().cursors.clear();
  ChooseToolCursor(&tool, With(kModifierOption), true);
  ChooseToolCursor(&tool, With(kModifierOption), false);
  ChooseToolCursor(&tool, With(kModifierShift), true);
  ChooseToolCursor(&tool, With(kModifierShift), false);  // no change
  ChooseToolCursor(&tool, With(0), false);
  EXPECT_EQ(seen().cursors, (std::vector<int16_t>{221, 405, 220, 216}));
}

// The selection's handles are those of the active friskets' boxes in the
// event's view, in the order they are drawn; over one the cursor is its
// handle's.
TEST_F(ModifierClicksTest, SelectionHandlesAreTheActiveFrisketsBoxes) {
  seltest::SelectionDocument d;
  EditArea view;
  ASSERT_TRUE(seltest::show_small_document(d.doc, &view, QDRect{0, 0, 48, 64}));
  append_frisket(&d.doc->friskets, seltest::square(10, 10, 20, kFrisketActive));
  append_frisket(&d.doc->friskets, seltest::square(40, 10, 4));  // inactive
  struct Case {
    int32_t h, v;
    ToolHandle handle;
  };
  const Case cases[] = {
      {10, 10, kHandleTopLeft},     {10, 20, kHandleLeftOrRight}, {10, 30, kHandleBottomLeft},
      {20, 30, kHandleTopOrBottom}, {30, 30, kHandleBottomRight}, {30, 20, kHandleLeftOrRight},
      {30, 10, kHandleTopRight},    {20, 10, kHandleTopOrBottom}, {20, 20, kNoHandle},
      {40, 10, kNoHandle},
  };
  for (const Case& c : cases) {
    DocEventContext e = At(d.doc, c.h, c.v, 0);
    e.view = &view;
    EXPECT_EQ(hit_test_selection_handles(e), c.handle) << c.h << ", " << c.v;
  }
  EXPECT_EQ(hit_test_selection_handles(At(d.doc, 30, 30, 0)), kNoHandle);  // no view
  DocEventContext corner = At(d.doc, 30, 30, kModifierCommand);
  corner.view = &view;
  CTool tool;
  seen().cursors.clear();
  ChooseToolCursor(&tool, corner, false);
  EXPECT_EQ(seen().cursors, (std::vector<int16_t>{217}));
  free_frisket_list(&d.doc->friskets);
}

}  // namespace modifierclickstest
