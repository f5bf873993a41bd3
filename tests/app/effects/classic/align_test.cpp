// Align: the script line, the rectangle the selected layers are lined up in
// (pixel layers by their visible pixels, shapes in 16.16), undo, and the
// dialog's choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/classic/Align.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/shapes/ShapeGeometry.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace align_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

class AlignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    reset_effectsclassic_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(80, 100, "/docs/art/align.rif", 3);
    ASSERT_NE(doc_, nullptr);
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    bp::SetModalDialogRunner(nullptr);
    set_current_picture(nullptr);
    release_picture(doc_);
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static std::vector<uint8_t> Line(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  layer* AddLayer(const QDRect& bounds, uint32_t fill) {
    layer* l = new_layer_for_rect(doc_, bounds, fill);
    l->bounds = bounds;
    l->selected = 1;
    append_child(doc_, l);
    return l;
  }

  canvas* doc_ = nullptr;
  record_stream* stream_ = nullptr;
};

TEST_F(AlignTest, TheLineReadsPrintsAndHoldsItsRange) {
  EXPECT_EQ(Line("align h_just 3 v_just 3\n"),
            (std::vector<uint8_t>{0, 172, 0, 0, 0, 0, 0, 12, 0, 3, 0, 3}));
  EXPECT_EQ(bwtest::ExportScriptText(Line("align h_just 9 v_just -2\n")),
            "align h_just 3 v_just 0\n");
  bool ok = true;
  bwtest::ImportScriptText("align h_just 1\n", &ok);
  EXPECT_FALSE(ok);
}

// Left and bottom: an opaque layer, a layer whose only visible pixels are
// a block inside it, a fully transparent one (measured by its rectangle)
// and a shape at a fractional place.
TEST_F(AlignTest, LeftAndBottomLineUpEveryKindByItsOwnBounds) {
  layer* opaque = AddLayer(QDRect{10, 20, 30, 40}, 0x00102030u);
  layer* sparse = AddLayer(QDRect{40, 50, 70, 90}, 0xFF000000u);
  const uint32_t ink = 0x00FF0000u;
  for (int16_t y = 5; y < 10; ++y)
    for (int16_t x = 10; x < 20; ++x)
      ASSERT_TRUE(PutPictureRow(colour_plane_of(sparse), int16_t(y + sparse->content_v),
                                int16_t(x + sparse->content_h), 1, &ink));
  layer* clear = AddLayer(QDRect{2, 30, 12, 34}, 0xFF000000u);
  int32_t content[4];
  ASSERT_TRUE(layer_content_bounds(sparse, content));
  EXPECT_EQ((std::vector<int32_t>(content, content + 4)), (std::vector<int32_t>{60, 45, 70, 50}));
  EXPECT_FALSE(layer_content_bounds(clear, content));

  ASSERT_TRUE(Play(Line("align h_just 0 v_just 2\n")));
  // The rectangle: left 20 (the opaque layer), bottom 50 (the sparse block).
  EXPECT_EQ(opaque->bounds.left, 20);
  EXPECT_EQ(opaque->bounds.bottom, 50);
  EXPECT_EQ(sparse->bounds.left, 50 - 40);  // its block now starts at 20
  EXPECT_EQ(sparse->bounds.bottom, 70);     // its block ends at 50
  EXPECT_EQ(clear->bounds.left, 20);
  EXPECT_EQ(clear->bounds.bottom, 50);
  EXPECT_EQ(Recorded(), Line("align h_just 0 v_just 2\n"));
  undo_command(false);
  EXPECT_EQ(opaque->bounds.left, 20);
  EXPECT_EQ(opaque->bounds.top, 10);
  EXPECT_EQ(sparse->bounds.left, 50);
  EXPECT_EQ(clear->bounds.top, 2);
}

TEST_F(AlignTest, ShapesMoveInSixteenSixteenAndNoneMovesNothing) {
  layer* l = AddLayer(QDRect{0, 0, 10, 10}, 0x00000000u);
  shape* s = make_shape_object(doc_, QDRect{20, 30, 40, 50}, kShapeKindRectangle, 4, -1);
  ASSERT_NE(s, nullptr);
  s->stroke_width = 0;
  translate_shape(s, LongPoint{0x8000, 0});  // half a pixel across
  s->selected = 1;
  append_child(doc_, s);
  compute_shape_bounds(s);

  ASSERT_TRUE(Play(Line("align h_just 3 v_just 3\n")));
  EXPECT_EQ(l->bounds.left, 0);
  EXPECT_TRUE(top_undo_entry_is(doc_, kUndoPrepared, kRecordAlign));
  EXPECT_EQ(Recorded(), Line("align h_just 3 v_just 3\n"));

  ASSERT_TRUE(Play(Line("align h_just 2 v_just 3\n")));
  // Right edges meet at the shape's 50.5; the layer moves by whole pixels.
  EXPECT_EQ(s->outline_bounds[2], 50 * 65536 + 0x8000);
  EXPECT_EQ(l->bounds.right, 51);
}

// The dialog's choice buttons act as one group per direction; OK runs and
// records the choice, and the choice is kept for the next run.
TEST_F(AlignTest, TheDialogChoosesOnePerDirection) {
  AddLayer(QDRect{0, 0, 10, 10}, 0x00000000u);
  AddLayer(QDRect{20, 30, 40, 50}, 0x00000000u);
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    EXPECT_EQ(d.resource_id, kAlignDialog);
    bp::NotifyDialogItemHit(d, 5);  // right
    bp::NotifyDialogItemHit(d, 8);  // middle
    bp::NotifyDialogItemHit(d, 9);  // bottom wins over middle
    int checked = 0;
    for (const bp::DialogItem& item : d.items) checked += item.checked ? 1 : 0;
    EXPECT_EQ(checked, 2);
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(do_align().ok());
  EXPECT_EQ(align_h_just(), kAlignEnd);
  EXPECT_EQ(align_v_just(), kAlignEnd);
  EXPECT_EQ(Recorded(), Line("align h_just 2 v_just 2\n"));
  bp::SetModalDialogRunner([](bp::ModalDialog&) { return bp::ModalDialogResult::kCancelled; });
  EXPECT_TRUE(do_align().cancelled());
  EXPECT_EQ(Recorded(), Line("align h_just 2 v_just 2\n"));
}

}  // namespace
}  // namespace align_test
