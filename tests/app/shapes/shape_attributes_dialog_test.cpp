#include "app/shapes/ShapeAttributesDialog.h"

#include <gtest/gtest.h>

#include <functional>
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
#include "app/shapes/ShapePropertyBar.h"
#include "platform/display/dialog_window.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "shape_fixture.h"

namespace shapes_test {
namespace {

namespace bp = bw::platform;

// The user's part: items hit in order, as the desktop runner passes them
// (a click in the middle of the item; the text typed into an edit item
// first; a slider pressed on its thumb, or beside its bar, and let go at a
// point), then how the dialog ends; what each item showed afterwards is
// kept.
enum class Act { kClick, kType, kSlide, kPressBeside };
struct Step {
  Act act;
  int16_t item;
  std::string text;
  int32_t to_h = 0;  // kSlide: where the mouse is let go, from the bar's left
};
struct Responder {
  std::vector<Step> steps;
  bp::ModalDialogResult end = bp::ModalDialogResult::kConfirmed;
  bp::ModalDialog shown;              // the items at the start
  bp::ModalDialog last;               // the items at the end
  std::vector<int32_t> slider_shown;  // each slide's value before it
  std::vector<int32_t> slid_to;       // and after it
  bp::Surface drawn{1, 1};            // the user items as drawn at the end
  std::function<void()> before_end;   // looks at the document meanwhile
};
Responder& responder() {
  static Responder r;
  return r;
}

void post_mouse_up(int32_t h, int32_t v) {
  bp::PointerEvent e;
  e.kind = bp::kMouseUp;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  bp::PostPointerEvent(e);
}

bp::ModalDialogResult respond(bp::ModalDialog& dialog) {
  Responder& r = responder();
  auto* model = static_cast<ShapeAttributesDialog*>(dialog.item_hit_data);
  r.shown = dialog;
  for (const Step& s : r.steps) {
    bp::DialogItem* item = dialog.Find(s.item);
    if (item == nullptr || !item->enabled) continue;
    dialog.click_h = (item->bounds.left + item->bounds.right) / 2;
    dialog.click_v = (item->bounds.top + item->bounds.bottom) / 2;
    if (s.act == Act::kType) item->text = s.text;
    if (s.act == Act::kClick && item->kind == bp::DialogItemKind::kCheckBox)
      item->checked = !item->checked;
    if (s.act == Act::kSlide || s.act == Act::kPressBeside) {
      const LegacySlider* slider = model->slider(s.item);
      EXPECT_NE(slider, nullptr);
      if (slider == nullptr) continue;
      r.slider_shown.push_back(*slider->value);
      if (s.act == Act::kSlide) {
        dialog.click_h = (slider->thumb.left + slider->thumb.right) / 2;
        dialog.click_v = (slider->thumb.top + slider->thumb.bottom) / 2;
        post_mouse_up(slider->track.left + s.to_h, dialog.click_v);
      } else {
        dialog.click_h = item->bounds.left + 2;
      }
      bp::NotifyDialogItemHit(dialog, s.item);
      r.slid_to.push_back(*slider->value);
      continue;
    }
    bp::NotifyDialogItemHit(dialog, s.item);
  }
  r.last = dialog;
  if (r.before_end) r.before_end();
  const bp::RegionRect whole = shape_attribute_item_bounds(0);
  r.drawn = bp::Surface(whole.right, whole.bottom);
  for (bp::DialogItem& item : dialog.items) {
    if (item.draw == nullptr) continue;
    bp::DialogCanvas canvas{&r.drawn, item.bounds};
    item.draw(dialog.item_hit_data, dialog, item.number, canvas);
  }
  return r.end;
}

Step click(int16_t item) {
  return {Act::kClick, item, {}};
}
Step type(int16_t item, std::string text) {
  return {Act::kType, item, std::move(text)};
}
// Let go `to_h` pixels right of the bar's left end (past either end: that
// end).
Step slide(int16_t item, int32_t to_h) {
  return {Act::kSlide, item, {}, to_h};
}
Step press_beside(int16_t item) {
  return {Act::kPressBeside, item, {}};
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
    bp::reset_pointer_events_for_tests();
    bp::SetModalDialogRunner(&respond);
    install_seam_member(
        &DocumentScriptServices::write_script_field, [](const void* data, int32_t size, int16_t) {
          const auto* p = static_cast<const uint8_t*>(data);
          recorded_dialog_bytes().insert(recorded_dialog_bytes().end(), p, p + size);
        });
  }
  void TearDown() override {
    reset_shape_property_bar_for_tests();
    bp::SetModalDialogRunner(nullptr);
    bp::reset_pointer_events_for_tests();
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
  // A press beside the width slider's bar is no change either.
  responder().steps = {press_beside(kAttrItemStrokeWidth), type(kAttrItemName, "renamed")};
  EXPECT_TRUE(run_shape_attributes_dialog(false));
  const bp::ModalDialog& shown = responder().shown;
  EXPECT_EQ(responder().slider_shown, std::vector<int32_t>{0});
  EXPECT_EQ(responder().slid_to, std::vector<int32_t>{0});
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
  // The opacity slider let go past its right end shows 65536 and stores
  // 65535.
  responder().steps = {click(kAttrItemFilled), slide(kAttrItemStrokeOpacity, 10000),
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
  EXPECT_EQ(responder().slid_to, std::vector<int32_t>{0x10000});
  std::vector<int16_t> expected(kShapeAttributeCount, 0);
  for (ShapeAttribute on : {kAttrStrokeOpacity, kAttrCap, kAttrFilled, kAttrName})
    expected[size_t(on)] = 1;
  EXPECT_EQ(recorded_flags(), expected);
}

TEST_F(ShapeAttributesDialogTest, CancelPutsEveryShapeBackAndLeavesNoUndoStep) {
  shape* a = add(px(2), "one");
  shape* b = add(px(5), "two");
  undo_stack_entry* before = top_undo_entry(c);
  responder().steps = {slide(kAttrItemStrokeWidth, 200), click(kAttrItemStroked),
                       click(kAttrItemEvenOdd), slide(kAttrItemFlatness, 100)};
  responder().end = bp::ModalDialogResult::kCancelled;
  // The changes reach the shapes while the dialog is up.
  responder().before_end = [a, b] {
    const int32_t width = responder().slid_to.at(0);
    EXPECT_GT(width, px(5));
    for (shape* s : {a, b}) {
      EXPECT_EQ(s->stroke_width, width);
      EXPECT_NE(s->flags & kShapeEvenOdd, 0u);
      EXPECT_EQ(s->flags & kFloaterShapeStroked, 0u);
    }
  };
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

TEST_F(ShapeAttributesDialogTest, TheUserItemsDrawWhatIsCommonAndWhatIsActive) {
  shape* a = add(px(2), "one");
  shape* b = add(px(2), "two");
  a->stroke_colour = 0x102030;
  b->stroke_colour = 0x405060;
  a->fill_colour = b->fill_colour = 0x20A040;
  a->cap_join = 0x01;
  b->cap_join = 0x21;
  EXPECT_TRUE(run_shape_attributes_dialog(false));
  const bp::Surface& drawn = responder().drawn;
  const auto pixel = [&](int32_t x, int32_t y) {
    return drawn.pixels()[size_t(y) * size_t(drawn.width()) + size_t(x)] & 0xFFFFFF;
  };
  const auto corner = [](int16_t item, int32_t in) {
    const bp::RegionRect r = shape_attribute_item_bounds(item);
    return std::pair{r.left + in, r.top + in};
  };
  const auto centre = [](int16_t item) {
    const bp::RegionRect r = shape_attribute_item_bounds(item);
    return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  // A visible stroke without a fill: the stroke's swatch is active (orange
  // inside its frame), the fill's is not.
  auto [sx, sy] = corner(kAttrItemStrokeSwatch, 1);
  EXPECT_EQ(pixel(sx, sy), 0xFFB400u);
  auto [fx, fy] = corner(kAttrItemFillSwatch, 1);
  EXPECT_EQ(pixel(fx, fy), 0xFFFFFFu);
  // The common fill colour fills its swatch; the differing strokes cross
  // theirs from the inner corner.
  auto [cx, cy] = centre(kAttrItemFillSwatch);
  EXPECT_EQ(pixel(cx, cy), 0x20A040u);
  auto [ix, iy] = corner(kAttrItemStrokeSwatch, 3);
  EXPECT_EQ(pixel(ix, iy), 0x000000u);
  EXPECT_EQ(pixel(ix, iy + 5), 0xFFFFFFu);
  // The common cap (1) has the red frame; the joins differ, so none has.
  for (int16_t item = kAttrItemCapFirst; item < kAttrItemStrokeWidth; ++item) {
    auto [x, y] = corner(item, 0);
    EXPECT_EQ(pixel(x, y) == 0xFF0000u, item == kAttrItemCapFirst + 1) << item;
  }
  // The slider items show their bars.
  const bp::RegionRect width = shape_attribute_item_bounds(kAttrItemStrokeWidth);
  bool painted = false;
  for (int32_t x = width.left; x < width.right; ++x)
    painted = painted || pixel(x, (width.top + width.bottom) / 2) != 0xFFFFFFu;
  EXPECT_TRUE(painted);
}

// The colour picker as the colour area supplies it: its two colours and the
// one it edits; setting them tells the shapes, as the colour area's changes
// do.
struct FakePicker {
  uint32_t stroke = 0x111111;
  uint32_t fill = 0x222222;
  bool fill_edited = true;
  std::vector<bool> edits;  // each choice of the edited colour
};
FakePicker& picker() {
  static FakePicker p;
  return p;
}
void install_fake_picker() {
  picker() = FakePicker{};
  set_shape_colour_slots({[] { return picker().stroke; }, [] { return picker().fill; },
                          [](uint32_t stroke, uint32_t fill) {
                            picker().stroke = stroke;
                            picker().fill = fill;
                            on_primary_colour_changed(stroke);
                            on_secondary_colour_changed(fill);
                          },
                          [] { return picker().fill_edited; },
                          [](bool fill) {
                            picker().fill_edited = fill;
                            picker().edits.push_back(fill);
                          }});
}

TEST_F(ShapeAttributesDialogTest, ThePickerEditsTheActiveSwatchAndGetsItsColoursBack) {
  install_fake_picker();
  shape* a = add(px(2), "one");
  shape* b = add(px(2), "two");
  for (shape* s : {a, b}) {
    s->stroke_colour = 0x102030;
    s->fill_colour = 0x20A040;
  }
  // The stroke's swatch is active at first; a click makes the fill's.
  responder().steps = {click(kAttrItemFillSwatch)};
  responder().before_end = [&] {
    EXPECT_EQ(picker().stroke, 0x102030u);
    EXPECT_EQ(picker().fill, 0x20A040u);
    EXPECT_TRUE(picker().fill_edited);
    // The picker's secondary colour changes the fill live; its primary is
    // not the active swatch's and changes nothing.
    on_secondary_colour_changed(0x0000FF);
    on_primary_colour_changed(0xFF0000);
    for (shape* s : {a, b}) {
      EXPECT_EQ(s->fill_colour, 0x0000FFu);
      EXPECT_EQ(s->stroke_colour, 0x102030u);
    }
  };
  EXPECT_TRUE(run_shape_attributes_dialog(false));
  std::vector<int16_t> expected(kShapeAttributeCount, 0);
  expected[size_t(kAttrFillColour)] = 1;
  EXPECT_EQ(recorded_flags(), expected);
  // The picker has its colours and its edited slot back.
  EXPECT_EQ(picker().stroke, 0x111111u);
  EXPECT_EQ(picker().fill, 0x222222u);
  EXPECT_TRUE(picker().fill_edited);
  EXPECT_EQ(picker().edits, (std::vector<bool>{false, true, true}));
  // Nothing listens any more: a change of the picker is no shape's.
  on_secondary_colour_changed(0x00FF00);
  EXPECT_EQ(a->fill_colour, 0x0000FFu);
}

TEST_F(ShapeAttributesDialogTest, ColoursStoredAsTheDefaultsStayInThePicker) {
  install_fake_picker();
  shape* a = add(px(2), "one");
  a->stroke_colour = 0x102030;
  a->fill_colour = 0x20A040;
  responder().steps = {click(kAttrItemStoreDefaults)};
  EXPECT_TRUE(run_shape_attributes_dialog(false));
  EXPECT_EQ(picker().stroke, 0x102030u);
  EXPECT_EQ(picker().fill, 0x20A040u);
  EXPECT_TRUE(picker().fill_edited);
}

TEST_F(ShapeAttributesDialogTest, OnTheDesktopAnUnansweredDialogDrawsAndCancels) {
  shape* a = add(px(2), "one");
  undo_stack_entry* before = top_undo_entry(c);
  bp::SetModalDialogRunner(&bp::run_desktop_modal_dialog);
  EXPECT_FALSE(run_shape_attributes_dialog(false));
  EXPECT_EQ(a->stroke_width, px(2));
  EXPECT_EQ(top_undo_entry(c), before);
  EXPECT_TRUE(slider_list().empty());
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
  responder().steps = {slide(kAttrItemStrokeWidth, 60), type(kAttrItemName, "ignored")};
  EXPECT_TRUE(run_shape_attributes_dialog(true));
  EXPECT_EQ(responder().shown.title, "Default Shape Attributes");
  EXPECT_EQ(responder().shown.Find(kAttrItemStoreDefaults), nullptr);
  EXPECT_FALSE(responder().shown.Find(kAttrItemName)->enabled);
  EXPECT_EQ(a->stroke_width, px(2));
  ASSERT_EQ(responder().slid_to.size(), 1u);
  EXPECT_GT(responder().slid_to[0], 0);
  EXPECT_EQ(shape_settings().i32(44), responder().slid_to[0]);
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
