// Shift Pattern: the wrap rules of the three pattern kinds against a
// model of where each pixel must land, the replayed line's normalisation
// and record, and the hand tool's Shift-drag as one undoable, recorded step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/Frisket.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/ShiftPattern.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ToolClassicEffectSeams.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace shift_pattern_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

constexpr int kW = 200, kH = 100;

int wrap(int v, int n) {
  return ((v % n) + n) % n;
}

class ShiftPatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(kH, kW, "/docs/art/shift.rif", 9);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, kH, kW};
    doc_->edit_area = &view_;
    doc_->wrap_on = 1;
    doc_->wrap_mode = kWrapRepeat;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    bp::reset_pointer_events_for_tests();
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

// Where the pixel at (x, y) must land for each case, worked out from the
// pattern's tiling rather than from the shift's own steps.
TEST_F(ShiftPatternTest, EachKindWrapsItsSeamsAsItsTilingDoes) {
  struct Case {
    const char* what;
    int16_t kind;
    int16_t offset;
    int dx, dy;
    int (*to_x)(int x, int y);
    int (*to_y)(int x, int y);
  };
  const Case cases[] = {
      {"more than half the width is the shorter way round", kWrapRepeat, 0, 150, 0,
       [](int x, int) { return wrap(x - 50, kW); }, [](int, int y) { return y; }},
      {"a full width is no shift", kWrapRepeat, 0, kW, -kH, [](int x, int) { return x; },
       [](int, int y) { return y; }},
      {"plain wrap both ways", kWrapRepeat, 0, -7, 13, [](int x, int) { return wrap(x - 7, kW); },
       [](int, int y) { return wrap(y + 13, kH); }},
      {"brick rows: the top rows come in at the bottom displaced", kWrapBrickRows, 50, 0, -10,
       [](int x, int y) { return y < 10 ? wrap(x + 50, kW) : x; },
       [](int, int y) { return wrap(y - 10, kH); }},
      {"brick rows: the bottom rows come in at the top displaced back", kWrapBrickRows, 50, 3, 10,
       [](int x, int y) { return y >= kH - 10 ? wrap(x + 3 - 50, kW) : wrap(x + 3, kW); },
       [](int, int y) { return wrap(y + 10, kH); }},
      {"brick columns: the left columns come in at the right displaced", kWrapBrickColumns, 30, -10,
       0, [](int x, int) { return wrap(x - 10, kW); },
       [](int x, int y) { return x < 10 ? wrap(y + 30, kH) : y; }},
  };
  for (const Case& c : cases) {
    doc_->wrap_mode = c.kind;
    doc_->wrap_shift = c.offset;
    const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
    ASSERT_TRUE(shift_plane_wrapped(doc_, kShiftColourPlane, c.dx, c.dy).ok()) << c.what;
    const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (after[size_t(c.to_y(x, y) * kW + c.to_x(x, y))] != before[size_t(y * kW + x)]) ++wrong;
    EXPECT_EQ(wrong, 0) << c.what;
  }
  // Without a depth plane there is nothing to shift.
  EXPECT_TRUE(shift_plane_wrapped(doc_, kShiftDepthPlane, 5, 5).ok());
}

TEST_F(ShiftPatternTest, AReplayedLineIsNormalisedDoneUnderUndoAndRecordedAgain) {
  bool ok = false;
  const std::vector<uint8_t> line = bwtest::ImportScriptText("shift_pattern dx -20 dy 5\n", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(line, (std::vector<uint8_t>{0, 144, 0, 0, 0, 0, 0, 12, 0xFF, 0xEC, 0, 5}));
  // The outlines no longer fit the moved image and go; the mask in the
  // top byte moves with the pixels.
  append_frisket(&doc_->friskets, frisket_init());
  const uint32_t marked = GetPicturePixel(colour_plane_of(doc_), 0, 0) & 0x00FFFFFFu;
  ASSERT_TRUE(WritePictureRow(colour_plane_of(doc_), 0, 0, 1, &marked));
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordShiftPattern);
  ASSERT_NE(decl, nullptr);
  ASSERT_TRUE(decl->entries.play(line.data(), line.size(), ScriptPlayback{}));
  const std::vector<uint8_t> again = Recorded();
  ASSERT_EQ(again.size(), 12u);
  EXPECT_EQ(int16_t(bp::LoadBE16(again.data() + 8)), 180);
  EXPECT_EQ(int16_t(bp::LoadBE16(again.data() + 10)), 5);
  EXPECT_EQ(bwtest::ExportScriptText(again), "shift_pattern dx 180 dy 5\n");
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  EXPECT_EQ(after[size_t(wrap(5, kH) * kW + wrap(180, kW))], marked);
  EXPECT_TRUE(list_is_empty(&doc_->friskets));
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(ShiftPatternTest, TheHandToolsShiftDragMovesThePatternAsOneRecordedStep) {
  auto track = tool_classic_effect_services().track_shift_pattern;
  ASSERT_NE(track, nullptr);
  DocEventContext press;
  press.document = doc_;
  press.view = &view_;
  press.where = press.global_where = {40, 60};
  press.modifiers = kModifierShift;
  // A document that is no pattern scrolls as before.
  doc_->wrap_on = 0;
  EXPECT_FALSE(track(&press));
  EXPECT_TRUE(Recorded().empty());
  doc_->wrap_on = 1;

  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  bp::SetMouseCoalescingEnabled(false);
  const int path[][2] = {{64, 41}, {70, 43}, {75, 47}};
  for (size_t i = 0; i < 3; ++i) {
    bp::PointerEvent e;
    e.kind = i == 2 ? bp::kMouseUp : bp::kMouseDragged;
    e.hasLocation = true;
    e.h = path[i][0];
    e.v = path[i][1];
    bp::PostPointerEvent(e);
  }
  ASSERT_TRUE(track(&press));
  bp::TakePendingMouseEvent(bp::kMouseUp);
  const std::vector<uint8_t> r = Recorded();
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(int16_t(bp::LoadBE16(r.data() + 8)), 15);
  EXPECT_EQ(int16_t(bp::LoadBE16(r.data() + 10)), 7);
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  EXPECT_EQ(after[size_t(7 * kW + 15)], before[0]);
  // One Undo takes the whole drag back.
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

}  // namespace
}  // namespace shift_pattern_test
