// Select > Float on a real document: a cut without the option key, a copy
// with it, and nothing without a selection.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/document/model/Picture.h"
#include "app/document/tree_fixture.h"
#include "app/menus/CommandRecords.h"
#include "app/menus/CommandTable.h"
#include "app/menus/OtherCommands.h"
#include "app/menus/menus_wiring.h"
#include "rip/PicDB.h"

namespace select_float_command_test {

using namespace Quarn::Brushwerk::Menus;

// An 8 x 6 canvas whose pixel (x, y) is colour x * 16 + y, nothing selected.
class SelectFloatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    register_application_command_records();
    c = d.doc;
    c->width = 8;
    c->height = 6;
    c->bounds = QDRect{0, 0, 6, 8};
    c->paper_colour = 0x00FFFFFFu;
    ASSERT_TRUE(c->colour_plane.Create(c, 8, 6, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint32_t v = 0xFF000000u | uint32_t(x * 16 + y);
        ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &v));
      }
  }
  void TearDown() override { reset_menus_for_tests(); }
  static bool Enabled(const char* key) {
    CommandEnableRecord r{true, 0, 0, key};
    run_command_enabler(r);
    return r.enable;
  }
  void SelectRect() {
    c->target_rect = QDRect{1, 2, 3, 5};
    c->rect_selection = 1;
    c->selection_active = 1;
  }
  void Float(int16_t modifiers) {
    const CommandRecord* r = find_command_record("MenuSelect|Float");
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->available);
    CommandCall call;
    call.name = "MenuSelect|Float";
    call.command = 138;
    call.value = modifiers;
    r->handler(call);
  }
  uint32_t At(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) & 0xFFFFFF;
  }
  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(SelectFloatTest, FloatCutsTheSelectionIntoANewLayerAndEndsTheSelection) {
  SelectRect();
  Float(0);
  auto* l = dynamic_cast<layer*>(c->current_floater);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->bounds.left, 2);
  EXPECT_EQ(l->bounds.top, 1);
  EXPECT_EQ(l->bounds.right, 5);
  EXPECT_EQ(At(2, 1), 0xFFFFFFu);  // cut: paper where the selection was
  EXPECT_EQ(At(5, 1), uint32_t(5 * 16 + 1));
  EXPECT_EQ(c->selection_active, 0);
}

TEST_F(SelectFloatTest, WithTheOptionKeyTheSourceKeepsItsPixels) {
  SelectRect();
  Float(0x0800);
  ASSERT_NE(dynamic_cast<layer*>(c->current_floater), nullptr);
  EXPECT_EQ(At(2, 1), uint32_t(2 * 16 + 1));
}

TEST_F(SelectFloatTest, WithoutASelectionNothingFloats) {
  Float(0);
  EXPECT_EQ(c->current_floater, nullptr);
  EXPECT_TRUE(list_is_empty(&c->children));
  EXPECT_EQ(At(2, 1), uint32_t(2 * 16 + 1));
}

TEST_F(SelectFloatTest, FloatCopyFloatsWithTheSourceKeepingItsPixels) {
  register_canvas_and_other_commands();
  SelectRect();
  const CommandHandler* h = get_do_handler_for_key("MenuOther|Float_Copy");
  ASSERT_NE(h, nullptr);
  (*h)(CommandCall{"MenuOther|Float_Copy", kNoCommandId, nullptr, 0, 0, 1});
  ASSERT_NE(dynamic_cast<layer*>(c->current_floater), nullptr);
  EXPECT_EQ(At(2, 1), uint32_t(2 * 16 + 1));
}

TEST_F(SelectFloatTest, FloatWaitsForASelectionAndForALayerWhosePixelsFloat) {
  register_canvas_and_other_commands();
  EXPECT_FALSE(Enabled("MenuSelect|Float"));
  SelectRect();
  EXPECT_TRUE(Enabled("MenuSelect|Float"));
  EXPECT_TRUE(Enabled("MenuOther|Float_Copy"));
  layer* wet = doctest::add_layer(c, "wet", true);
  wet->kind = kFloaterWaterColour;
  c->current_floater = wet;
  EXPECT_FALSE(Enabled("MenuSelect|Float"));
  EXPECT_FALSE(Enabled("MenuOther|Float_Copy"));
  c->current_floater = nullptr;
}

}  // namespace select_float_command_test
