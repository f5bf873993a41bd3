// Snapshots of a text layer exchanged for undo and redo: the attribute
// snapshot alternates between the two states, the curve snapshot gives the
// layer its baseline back.
#include <gtest/gtest.h>

#include <vector>

#include "app/document/undo/UndoEntry.h"
#include "app/text/TextSnapshots.h"
#include "text_tool_fixture.h"

namespace text_snapshots_test {
namespace {

using text_tool_fixture::TextToolTest;
using TextSnapshotsTest = TextToolTest;

TEST_F(TextSnapshotsTest, UndoAndRedoOfASizeChangeAlternateThroughTheSnapshot) {
  TextAttributes* a = layer_->text_attributes;
  a->SetPointSize(24.0f);
  set_text_point_size_setting(36 << 16);
  commit_text_point_size();
  ASSERT_FLOAT_EQ(a->pointSize, 36.0f);
  undo_command(false);
  EXPECT_FLOAT_EQ(a->pointSize, 24.0f);
  redo_command();
  EXPECT_FLOAT_EQ(a->pointSize, 36.0f);
  undo_command(false);
  EXPECT_FLOAT_EQ(a->pointSize, 24.0f);
}

TEST_F(TextSnapshotsTest, ASwapExchangesEveryAttribute) {
  TextAttributes* a = layer_->text_attributes;
  TextAttributeSnapshot before;
  take_text_attribute_snapshot(layer_, &before);
  a->SetAngle(0.5f);
  a->SetTracking(0.25f);
  a->SetShadowState(2);
  a->SetTextColor(0x00123456);
  a->SetShadowBlur(3.0f);
  a->SetShadowCompositeMethod(5);
  a->SetOrigin(DTPoint{120.0f, 90.0f});
  TextAttributeSnapshot swapped = before;
  swap_text_attribute_snapshot(layer_, &swapped);
  EXPECT_FLOAT_EQ(a->angle, before.angle);
  EXPECT_FLOAT_EQ(a->tracking, before.tracking);
  EXPECT_EQ(a->shadowState, before.shadowState);
  EXPECT_EQ(a->textColor, before.textColor);
  EXPECT_FLOAT_EQ(a->shadowBlur, before.shadowBlur);
  EXPECT_EQ(a->shadowCompositeMethod, before.shadowCompositeMethod);
  EXPECT_FLOAT_EQ(a->GetOrigin().x, before.origin_x);
  // The snapshot now holds the changed state.
  EXPECT_FLOAT_EQ(swapped.angle, 0.5f);
  EXPECT_EQ(swapped.textColor, 0x00123456u);
  EXPECT_EQ(swapped.shadowCompositeMethod, 5);
  EXPECT_FLOAT_EQ(swapped.origin_x, 120.0f);
}

TEST_F(TextSnapshotsTest, TheCurveSnapshotGivesTheBaselineBack) {
  TextAttributes* a = layer_->text_attributes;
  ASSERT_TRUE(a->SetCurveStyle(1));
  TextCurveSnapshot s;
  take_text_curve_snapshot(layer_, &s);
  ASSERT_TRUE(s.has_block);
  const std::vector<uint8_t> original = s.block;
  ASSERT_TRUE(a->SetCurveCentering(0.5f));
  std::vector<uint8_t> changed(a->GetCurveDataSize());
  a->GetCurveData(changed.data());
  ASSERT_NE(changed, original);

  swap_text_curve_snapshot(layer_, &s);
  std::vector<uint8_t> now(a->GetCurveDataSize());
  a->GetCurveData(now.data());
  EXPECT_EQ(now, original);
  EXPECT_EQ(s.block, changed);

  // A snapshot without a block changes nothing.
  TextCurveSnapshot empty;
  swap_text_curve_snapshot(layer_, &empty);
  a->GetCurveData(now.data());
  EXPECT_EQ(now, original);
}

}  // namespace
}  // namespace text_snapshots_test
