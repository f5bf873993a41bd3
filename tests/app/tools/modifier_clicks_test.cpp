#include "app/tools/ModifierClicks.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/LayerAdjuster.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoiceSeams.h"
#include "app/tools/wiring.h"
#include "platform/cursor.h"
#include "platform/tablet.h"

namespace modifierclickstest {

using namespace Quarn::Brushwerk::Tools;
using bw::platform::kModifierCapsLock;

struct Seen {
  std::vector<int16_t> cursors;
  int samples = 0;
  ToolHandle layer_handle = kNoHandle;
  ToolHandle selection_handle = kNoHandle;
  bool drags = 0;
};
Seen& seen() {
  static Seen s;
  return s;
}

class ModifierClicksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_tools_for_tests();
    reset_layer_adjuster_for_tests();
    seen() = Seen{};
    bw::platform::cursor_shown.connect([](int32_t id) { seen().cursors.push_back(int16_t(id)); });
    bw::seams::install(
        BrushToolColourServices{[](const DocEventContext*, bool) { ++seen().samples; }});
    ToolSelectionServices handles;
    handles.drag_layer_handle = [](const DocEventContext*) {
      seen().drags = true;
      return true;
    };
    handles.hit_test_layer_handles = [](const DocEventContext*) { return seen().layer_handle; };
    handles.hit_test_selection_handles = [](const DocEventContext*) {
      return seen().selection_handle;
    };
    bw::seams::install(handles);
  }
  void TearDown() override {
    bw::seams::install(BrushToolColourServices{});
    bw::seams::install(ToolSelectionServices{});
  }
  static DocEventContext With(uint32_t modifiers) {
    DocEventContext e;
    e.modifiers = modifiers;
    return e;
  }
};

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
  // On a layer handle the handle drag runs instead.
  seen().layer_handle = kHandleTopLeft;
  EXPECT_TRUE(HandleTemporaryToolClick(&tool, With(kModifierShift | kModifierOption)));
  EXPECT_TRUE(seen().drags);
  EXPECT_EQ(seen().samples, 1);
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
  // On a handle: the command column only without `temporary`.
  seen().layer_handle = kHandleTopOrBottom;
  choose_layer_handle_cursor(&tool, With(kModifierCommand));
  tool.temporary = 1;
  choose_layer_handle_cursor(&tool, With(kModifierCommand));
  EXPECT_EQ(tool.temporary, 0);
  EXPECT_EQ(seen().cursors, (std::vector<int16_t>{402, 204, 402, 224, 122, 119}));

  // Selection outlines.
  seen().cursors.clear();
  ChooseToolCursor(&tool, With(kModifierOption), true);
  ChooseToolCursor(&tool, With(kModifierOption), false);
  ChooseToolCursor(&tool, With(kModifierShift), true);
  ChooseToolCursor(&tool, With(kModifierShift), false);  // no change
  ChooseToolCursor(&tool, With(0), false);
  seen().selection_handle = kHandleBottomRight;
  ChooseToolCursor(&tool, With(kModifierCommand), false);
  EXPECT_EQ(seen().cursors, (std::vector<int16_t>{221, 405, 220, 216, 217}));
}

}  // namespace modifierclickstest
