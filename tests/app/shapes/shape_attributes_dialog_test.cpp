#include "app/shapes/ShapeAttributesDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandTable.h"
#include "app/menus/LayerMenuCommands.h"
#include "app/shapes/ShapeAttributeScripts.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "platform/endian.h"
#include "platform/modal_dialog.h"
#include "shape_fixture.h"

namespace shapes_test {
namespace {

namespace bp = bw::platform;

// The user's part: items hit in order (with the text typed into an edit
// item first), then how the dialog ends; what each item showed afterwards
// is kept.
struct Step {
  int16_t item;
  std::string text;
  bool has_text = false;
};
struct Responder {
  std::vector<Step> steps;
  bp::ModalDialogResult end = bp::ModalDialogResult::kConfirmed;
  bp::ModalDialog shown;  // the items at the start
  bp::ModalDialog last;   // the items at the end
};
Responder& responder() {
  static Responder r;
  return r;
}

bp::ModalDialogResult respond(bp::ModalDialog& dialog) {
  Responder& r = responder();
  r.shown = dialog;
  for (const Step& s : r.steps) {
    bp::DialogItem* item = dialog.Find(s.item);
    if (item == nullptr || !item->enabled) continue;
    if (s.has_text) item->text = s.text;
    bp::NotifyDialogItemHit(dialog, s.item);
  }
  r.last = dialog;
  return r.end;
}

Step click(int16_t item) {
  return {item, {}, false};
}
Step type(int16_t item, std::string text) {
  return {item, std::move(text), true};
}

std::vector<uint8_t>& recorded_dialog_bytes() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

class ShapeAttributesDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    register_shape_layer_kind();
    build_default_shape_settings(shape_settings());
    responder() = Responder{};
    recorded_dialog_bytes().clear();
    bp::SetModalDialogRunner(&respond);
    install_seam_member(
        &DocumentScriptServices::write_script_field, [](const void* data, int32_t size, int16_t) {
          const auto* p = static_cast<const uint8_t*>(data);
          recorded_dialog_bytes().insert(recorded_dialog_bytes().end(), p, p + size);
        });
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    reset_shape_attributes_for_tests();
    reset_shape_defaults_for_tests();
  }
  shape* add(int32_t width, const char* name) {
    shape* s = polygon({{10, 10}, {30, 10}, {30, 30}}, false).release();
    s->selected = 1;
    s->stroke_width = width;
    s->flags |= kFloaterShapeStroked;
    s->name.AssignUTF8(name);
    append_child(c, s);
    compute_shape_bounds(s);
    return s;
  }
  static std::string name_of(const shape* s) { return s->name.UTF8CString(); }
  // The presence flags of the recorded set_shape_attr (host order).
  static std::vector<int16_t> recorded_flags() {
    std::vector<int16_t> flags(kShapeAttributeCount, -1);
    if (recorded_dialog_bytes().size() < 8 + 2 * size_t(kShapeAttributeCount)) return {};
    std::memcpy(flags.data(), recorded_dialog_bytes().data() + 8, 2 * flags.size());
    return flags;
  }

  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(ShapeAttributesDialogTest, MixedValuesShowAsNothingAndStayAsTheyWereOnOk) {
  shape* a = add(px(2), "one");
  shape* b = add(px(5), "two");
  responder().steps = {type(kAttrItemName, "renamed")};
  EXPECT_TRUE(run_shape_attributes_dialog(false));
  const bp::ModalDialog& shown = responder().shown;
  EXPECT_EQ(shown.Find(kAttrItemStrokeWidth)->text, "0");
  EXPECT_TRUE(shown.Find(kAttrItemStroked)->checked);
  EXPECT_EQ(shown.Find(kAttrItemName)->text, "Untitled");
  EXPECT_EQ(a->stroke_width, px(2));
  EXPECT_EQ(b->stroke_width, px(5));
  // A new name typed over differing names renames nothing.
  EXPECT_EQ(name_of(a), "one");
  EXPECT_EQ(name_of(b), "two");
  EXPECT_EQ(recorded_flags(), std::vector<int16_t>(kShapeAttributeCount, 0));
}

TEST_F(ShapeAttributesDialogTest, LiveChangesReachEveryShapeAndOkRecordsExactlyThose) {
  shape* a = add(px(2), "same");
  shape* b = add(px(5), "same");
  a->flags |= kFloaterShapeFilled;
  a->stroke_opacity = b->stroke_opacity = 0x4000;
  responder().steps = {click(kAttrItemFilled), type(kAttrItemStrokeOpacity, "65536"),
                       click(kAttrItemCapFirst),  // already the common cap: no change
                       click(kAttrItemCapFirst + 2), type(kAttrItemName, "both")};
  responder().end = bp::ModalDialogResult::kConfirmed;
  EXPECT_TRUE(run_shape_attributes_dialog(false));
  for (shape* s : {a, b}) {
    EXPECT_NE(s->flags & kFloaterShapeFilled, 0u);
    EXPECT_EQ(s->stroke_opacity, 0xFFFF);
    EXPECT_EQ(s->cap_join & 0x0F, 2);
    EXPECT_EQ(name_of(s), "both");
  }
  std::vector<int16_t> expected(kShapeAttributeCount, 0);
  for (ShapeAttribute on : {kAttrStrokeOpacity, kAttrCap, kAttrFilled, kAttrName})
    expected[size_t(on)] = 1;
  EXPECT_EQ(recorded_flags(), expected);
}

TEST_F(ShapeAttributesDialogTest, CancelPutsEveryShapeBackAndLeavesNoUndoStep) {
  shape* a = add(px(2), "one");
  shape* b = add(px(5), "two");
  undo_stack_entry* before = top_undo_entry(c);
  responder().steps = {type(kAttrItemStrokeWidth, std::to_string(px(9))), click(kAttrItemStroked),
                       click(kAttrItemEvenOdd), type(kAttrItemFlatness, std::to_string(px(40)))};
  responder().end = bp::ModalDialogResult::kCancelled;
  EXPECT_FALSE(run_shape_attributes_dialog(false));
  EXPECT_EQ(a->stroke_width, px(2));
  EXPECT_EQ(b->stroke_width, px(5));
  for (shape* s : {a, b}) {
    EXPECT_NE(s->flags & kFloaterShapeStroked, 0u);
    EXPECT_EQ(s->flags & kShapeEvenOdd, 0u);
    EXPECT_EQ(s->flatness, 0);
  }
  EXPECT_EQ(top_undo_entry(c), before);
  EXPECT_TRUE(recorded_dialog_bytes().empty());
}

TEST_F(ShapeAttributesDialogTest, AnEmptyNameTurnsOkOff) {
  add(px(2), "one");
  responder().steps = {type(kAttrItemName, "")};
  responder().end = bp::ModalDialogResult::kConfirmed;
  EXPECT_FALSE(run_shape_attributes_dialog(false));
  EXPECT_TRUE(responder().shown.Find(kAttrItemOk)->enabled);
  EXPECT_FALSE(responder().last.Find(kAttrItemOk)->enabled);
}

TEST_F(ShapeAttributesDialogTest, TheDefaultsDialogStoresOnOkAndChangesNoShape) {
  shape* a = add(px(2), "one");
  responder().steps = {type(kAttrItemStrokeWidth, std::to_string(px(6))),
                       type(kAttrItemName, "ignored")};
  EXPECT_TRUE(run_shape_attributes_dialog(true));
  EXPECT_EQ(responder().shown.title, "Default Shape Attributes");
  EXPECT_EQ(responder().shown.Find(kAttrItemStoreDefaults), nullptr);
  EXPECT_FALSE(responder().shown.Find(kAttrItemName)->enabled);
  EXPECT_EQ(a->stroke_width, px(2));
  EXPECT_EQ(shape_settings().i32(44), px(6));
}

TEST_F(ShapeAttributesDialogTest, NothingOpensWhileAnotherModalOperationHoldsTheMenus) {
  add(px(2), "one");
  Quarn::Brushwerk::Menus::menu_flags().menus_disabled = true;
  const uint32_t shown = bp::ShownDialogCount();
  EXPECT_FALSE(run_shape_attributes_dialog(false));
  Quarn::Brushwerk::Menus::menu_flags().menus_disabled = false;
  EXPECT_EQ(bp::ShownDialogCount(), shown);
  EXPECT_EQ(top_undo_entry(c), nullptr);
}

TEST_F(ShapeAttributesDialogTest, TheMenuCommandEditsTheSelectedShapesOnlyFromAShapeLayer) {
  namespace menus = Quarn::Brushwerk::Menus;
  register_shape_attributes_command();
  const menus::CommandRecord* command =
      menus::find_command_record("MenuShapes|Set_Shape_Attributes");
  ASSERT_NE(command, nullptr);
  shape* a = add(px(2), "one");
  layer* pixels = doctest::add_layer(c, "pixels");
  struct Case {
    cruiser* current;
    const char* title;
  } cases[] = {{a, "Shape Attributes"}, {pixels, "Default Shape Attributes"}};
  for (const Case& k : cases) {
    c->current_floater = k.current;
    menus::CommandCall call;
    call.valid = 1;
    command->handler(call);
    EXPECT_EQ(responder().shown.title, k.title);
  }
}

TEST_F(ShapeAttributesDialogTest, TheLayerOptionsOfAShapeLayerEditTheSelectedShapes) {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_layer_menu_commands();
  register_shape_attributes_command();
  const menus::CommandRecord* options = menus::find_command_record("MenuLayers|Options");
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(options->handler);
  shape* a = add(px(2), "one");
  layer* pixels = doctest::add_layer(c, "pixels");
  set_current_picture(c);
  menus::CommandCall call;
  // A pixel layer has no options: nothing opens.
  c->current_floater = pixels;
  uint32_t shown = bp::ShownDialogCount();
  options->handler(call);
  EXPECT_EQ(bp::ShownDialogCount(), shown);
  // A shape layer's options are the attributes of the selected shapes, not
  // the defaults.
  c->current_floater = a;
  options->handler(call);
  EXPECT_EQ(bp::ShownDialogCount(), shown + 1);
  EXPECT_EQ(responder().shown.title, "Shape Attributes");
  // A shortcut typed into the Brush Creator opens nothing.
  call.valid = 0;
  shown = bp::ShownDialogCount();
  options->handler(call);
  EXPECT_EQ(bp::ShownDialogCount(), shown);
  set_current_picture(nullptr);
}

}  // namespace
}  // namespace shapes_test
