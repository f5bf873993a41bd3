// The drawing modes and their fields, the mode, mask colour and clearing
// script commands, the feather amount and the selection list's scroll steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "app/document/model/Picture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "platform/os/endian.h"
#include "platform/toolbox/dialogs.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/data_source_log.h"
#include "support/recorded_field_bytes.h"

using namespace bw::scriptcore;

namespace selection_draw_modes_test {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using seltest::kPx;

// SelectDabMethod's count when the case began, and the choices since.
int64_t& dab_methods_before() {
  static int64_t n = 0;
  return n;
}
int64_t dab_method_choices() {
  return dab_method_selections() - dab_methods_before();
}

// The recording, as stored bytes.
std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
void record_piece(const void* data, int32_t size, int16_t kind) {
  bwtest::AppendRecordedFieldBytes(&recorded(), data, size, kind);
}
void record_simple(int16_t type) {
  const uint8_t h[8] = {uint8_t(type >> 8), uint8_t(type), 0, 0, 0, 0, 0, 8};
  recorded().insert(recorded().end(), h, h + 8);
}

// A line read through its declaration's fields.
std::vector<uint8_t> parse(const std::string& text) {
  const ScriptCommandDecl* decl = script_command_decl_named(text.substr(0, text.find(' ')));
  EXPECT_NE(decl, nullptr) << text;
  std::vector<uint8_t> record;
  if (decl != nullptr) {
    EXPECT_EQ(parse_script_fields(*decl, text, &record), ScriptTextError::kNone) << text;
  }
  return record;
}

class SelectionDrawModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    register_selection_script_commands();
    recorded().clear();
    dab_methods_before() = dab_method_selections();
    install_seam_member(&DocumentScriptServices::write_script_field, &record_piece);
    install_seam_member(&DocumentScriptServices::record_simple_command, &record_simple);
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_document_seams_for_tests();
    reset_selection_draw_modes_for_tests();
  }
  bool play(const std::vector<uint8_t>& record) {
    const uint16_t type = LoadBE16(record.data());
    const ScriptCommandDecl* decl =
        type == 5 || type == 6
            ? script_command_decl_of_parameter(int16_t(LoadBE16(record.data() + 2)))
            : script_command_decl_of_type(int16_t(type));
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(record.data(), record.size(), ScriptPlayback{});
  }
  uint32_t mask_at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(SelectionDrawModesTest, ModesSetTheLimitAndChooseThePlottingProceduresAgain) {
  bwtest::DataSourceLog log;
  const struct {
    int16_t mode;
    uint8_t limit, active, inside;
    int16_t shown;
    int choices;
  } cases[] = {
      {2, 2, 1, 1, 2, 1},
      {1, 1, 1, 0, 1, 1},
      {7, 1, 1, 0, 1, 0},  // outside 0..2: only published
      {0, 0, 1, 0, 0, 1},  // the selection stays active
  };
  for (const auto& k : cases) {
    dab_methods_before() = dab_method_selections();
    apply_frisket_draw_mode(c, k.mode);
    EXPECT_EQ(c->selection_draw_mode, k.limit) << k.mode;
    EXPECT_EQ(c->selection_active, k.active) << k.mode;
    EXPECT_EQ(c->draw_inside, k.inside) << k.mode;
    EXPECT_EQ(current_frisket_draw_mode(), k.shown) << k.mode;
    EXPECT_EQ(log.values[kDrawModeDataSource], k.shown) << k.mode;
    EXPECT_EQ(dab_method_choices(), k.choices) << k.mode;
  }
}

TEST_F(SelectionDrawModesTest, ScriptLinesOfTheModeAndTheMaskReadPlayAndRecord) {
  const std::vector<uint8_t> mode = parse("frisket_draw_mode 7");
  ASSERT_EQ(mode.size(), 10u);
  EXPECT_EQ(LoadBE16(mode.data()), uint16_t(kRecordFrisketDrawMode));
  EXPECT_EQ(LoadBE16(mode.data() + 8), 2);  // held to 0..2
  ASSERT_TRUE(play(mode));
  EXPECT_EQ(current_frisket_draw_mode(), 2);
  EXPECT_EQ(recorded(), mode);

  recorded().clear();
  const std::vector<uint8_t> colour = parse("mask_color red 255 green 0 blue 0");
  ASSERT_EQ(colour.size(), 12u);
  EXPECT_EQ(LoadBE16(colour.data() + 2), uint16_t(kParameterMaskColour));
  ASSERT_TRUE(play(colour));
  EXPECT_EQ(mask_colour(), 0x00FF0000u);
  EXPECT_EQ(recorded(), colour);

  recorded().clear();
  const std::vector<uint8_t> transparent = parse("transparent_mask checked");
  ASSERT_FALSE(transparent.empty());
  ASSERT_TRUE(play(transparent));
  EXPECT_EQ(current_frisket_draw_mode(), 2);
  EXPECT_EQ(mask_colour(), 0x00FF0000u);
  EXPECT_TRUE(recorded().empty());
}

TEST_F(SelectionDrawModesTest, ThePickerChoosesTheMaskColourAndACancelKeepsIt) {
  set_mask_colour(0x00102030);
  recorded().clear();
  bw::platform::ScriptColorPickerAnswer(bw::platform::RGBColor16{0xFFFF, 0x8080, 0x0000});
  ASSERT_TRUE(choose_mask_colour());
  EXPECT_EQ(mask_colour(), 0x00FF8000u);
  EXPECT_FALSE(bw::platform::LastScriptedColorPrompt().empty());
  EXPECT_EQ(recorded().size(), 12u);  // the new colour is recorded as parameter 64

  bw::platform::ScriptColorPickerAnswer(std::nullopt);
  EXPECT_FALSE(choose_mask_colour());
  EXPECT_EQ(mask_colour(), 0x00FF8000u);
  EXPECT_FALSE(choose_mask_colour()) << "no picker and no answer";
  bw::platform::reset_dialogs_for_tests();
}

TEST_F(SelectionDrawModesTest, ClearingDeletesSelectedFrisketsOrEverythingWhenOutlined) {
  append_frisket(&c->friskets, seltest::square(2, 2, 5, kFrisketSelected));
  append_frisket(&c->friskets, seltest::square(20, 2, 5));
  ASSERT_TRUE(clear_current_friskets());
  EXPECT_EQ(list_count(&c->friskets), 1);
  EXPECT_TRUE(recorded().empty());

  c->frisket_outlines_shown = 1;
  ASSERT_TRUE(clear_current_friskets());
  EXPECT_TRUE(list_is_empty(&c->friskets));
  EXPECT_EQ(c->frisket_outlines_shown, 0);
  ASSERT_EQ(recorded().size(), 8u);
  EXPECT_EQ(LoadBE16(recorded().data()), uint16_t(kRecordClearFriskets));
}

TEST_F(SelectionDrawModesTest, TheFeatherAmountGoesToActivePathsAndRendersTheMaskAgain) {
  frisket* active = seltest::square(10, 10, 20, kFrisketActive | kFrisketSelected);
  frisket* idle = seltest::square(40, 10, 5, kFrisketSelected);
  frisket* member = seltest::square(2, 30, 6, kFrisketActive | kFrisketSelected);
  frisket* g = seltest::group({member}, true, kFrisketActive);
  append_frisket(&c->friskets, active);
  append_frisket(&c->friskets, idle);
  append_frisket(&c->friskets, g);
  set_frisket_feather_amount(5 * kPx);
  EXPECT_EQ(active->feather_radius, 5 * kPx);
  EXPECT_EQ(member->feather_radius, 5 * kPx);
  EXPECT_EQ(g->feather_radius, 0);
  EXPECT_EQ(idle->feather_radius, 0);
  EXPECT_EQ(mask_at(20, 20), 0u);  // rendered again
  EXPECT_EQ(c->marquee_shown, 1);

  bwtest::AppAlerts alerts;
  c->frisket_outlines_shown = 1;
  set_frisket_feather_amount(3 * kPx);
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kAlertFeatherWhileOutlined});
  EXPECT_EQ(frisket_feather_amount(), 0);
  EXPECT_EQ(active->feather_radius, 5 * kPx);
}

TEST(SelectionListScroll, StepsAreClampedAndPagesAreAtLeastTwoRows) {
  const struct {
    int16_t part;
    int32_t value, maximum, rows, want;
  } cases[] = {
      {23, 0, 3, 10, 2},                                        // a page of max / 2 = 1 raised to 2
      {23, 2, 3, 10, 3},                                        // clamped to the maximum
      {22, 1, 3, 10, 0},                                        // and to 0
      {23, 0, 40, 5, 5},                                        // the visible rows
      {21, 4, 40, 5, 5}, {20, 0, 40, 5, 0}, {99, 7, 40, 5, 7},  // another part changes nothing
  };
  for (const auto& k : cases)
    EXPECT_EQ(selection_list_scroll_value(k.part, k.value, k.maximum, k.rows), k.want)
        << k.part << " " << k.value;
}

}  // namespace selection_draw_modes_test
