// Auto Clone: the grid of pieces an area is split into, the script line,
// and replays through the engine's dab plotting that paint exactly their
// count on an area that fits, and their share per piece on one split
// 2 x 3; a refused run records nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/document/document_wiring.h"
#include "app/document/model/Floater.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/AutoClone.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/tool_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "rip/Lists.h"
#include "support/app_alerts.h"
#include "support/script_text_bytes.h"

namespace auto_clone_test {
namespace {

using namespace bw::effectsdialogs;
using namespace bw::scriptcore;
namespace bp = bw::platform;

TEST(AutoClonePieces, SplitsTheLongerSideUntilThePiecesFit) {
  struct Case {
    int16_t width, height;
    int32_t across, down;
    int32_t most_pixels;  // a piece fits at this many pixels or fewer
    int32_t rows, columns;
  } cases[] = {
      {100, 100, 1, 1, 1 << 20, 1, 1},
      {720, 480, 3, 2, 360 * 480, 1, 2},
      {720, 480, 3, 2, 240 * 240, 2, 3},
      {720, 480, 3, 2, 10, 2, 3},  // no tiles for more pieces: kept
      {480, 720, 2, 3, 240 * 360, 2, 2},
  };
  static int32_t most = 0;
  for (const Case& c : cases) {
    most = c.most_pixels;
    const AutoClonePieces p = auto_clone_pieces(
        QDRect{0, 0, c.height, c.width}, c.across, c.down, [](const QDRect& r, QDRect* out) {
          *out = r;
          return (r.bottom - r.top) * (r.right - r.left) <= most;
        });
    EXPECT_EQ(p.rows, c.rows) << c.width << "x" << c.height << " " << c.most_pixels;
    EXPECT_EQ(p.columns, c.columns) << c.width << "x" << c.height << " " << c.most_pixels;
  }
}

constexpr EnginePixel kRed = 0x00FF0000;

void PaintCovered(merge_run* run, dab_state* state) {
  auto* pixels = reinterpret_cast<uint32_t*>(run->destination);
  for (int i = 0; i < run->count; ++i)
    if (run->coverage[i] != 0)
      pixels[i] = (pixels[i] & 0xFF000000u) | (state->dab_colour & 0xFFFFFFu);
}

// A 720 x 480 white document (3 x 2 tiles) and a round red pen of radius 3
// through the engine, with a recording session.
class AutoCloneTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    install_document_services();
    install_brushengine_services();
    install_tools_services();
    install_effectsclassic_services();
    install_effectsdialogs_services();
    reset_effectsdialogs_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    engine_host_variables& h = engine_host_store();
    brush_variant& v = h.variant;
    v.pen_type = kPenOpacity;
    v.opacity = v.grain = v.max_grain = v.resat = v.thinness = 1.0f;
    v.radius = 3.0f;
    v.min_radius_fraction = 1.0f;
    h.current_colour = kRed;
    h.dab.dab_colour = kRed;
    h.dab.z_drawing_mask = 1;
    h.dab_proc = stamp_dab_on_layer;
    h.stroke_plane_flag = 1;
    pens_.InstallIn(h);
    ASSERT_TRUE(alloc_dab_thread_state());
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = PaintCovered;
    document_ = Document(720, 480);
    ASSERT_NE(document_, nullptr);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
    bp::SetVirtualTickCount(0);
  }
  void TearDown() override {
    bp::ClearVirtualTickCount();
    close_record_stream(stream_);
    delete stream_;
    reset_effectsdialogs_for_tests();
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    ToolFixture::TearDown();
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
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  int RedPixels() const {
    int n = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 720; ++x)
        n += (GetPicturePixel(colour_plane_of(document_), int16_t(y), int16_t(x)) & 0xFFFFFFu) ==
             kRed;
    return n;
  }

  enginetest::OneRoundPenTable pens_;
  canvas* document_ = nullptr;
  record_stream* stream_ = nullptr;
};

TEST_F(AutoCloneTest, TheLineIsACountAndReadsBack) {
  const std::vector<uint8_t> r = Line("auto_clone 500\n");
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordAutoClone);
  EXPECT_EQ(bp::LoadBE32(r.data() + 8), 500u);
  EXPECT_EQ(bwtest::ExportScriptText(r), "auto_clone 500\n");
  bool ok = true;
  bwtest::ImportScriptText("auto_clone 500 more\n", &ok);
  EXPECT_FALSE(ok);
}

TEST_F(AutoCloneTest, AReplayPaintsItsCountOrItsShareOfEachPiece) {
  ASSERT_TRUE(Play(Line("auto_clone 500\n")));
  EXPECT_TRUE(record().alerts.empty()) << record().alerts[0];
  EXPECT_EQ(Recorded(), Line("auto_clone 500\n"));
  EXPECT_GT(RedPixels(), 0);
  // Tile memory for three tiles: the area and every coarser split are too
  // large, so it is painted in the 2 x 3 pieces its tiles allow.
  stream_->write_position = 0;
  auto_clone_limits().tile_memory = 3 * kAutoCloneTileBytes;
  ASSERT_TRUE(Play(Line("auto_clone 500\n")));
  EXPECT_EQ(Recorded(), Line("auto_clone 498\n"));
}

TEST_F(AutoCloneTest, AClickEndsTheRunAfterTheDabInHandAndIsSwallowed) {
  bp::EventRecord click;
  click.what = bp::kMouseDownEvent;
  bp::PostEvent(click);
  bp::EventRecord up;
  up.what = bp::kMouseUpEvent;
  bp::PostEvent(up);
  ASSERT_TRUE(auto_clone_command().ok());
  EXPECT_EQ(Recorded(), Line("auto_clone 1\n"));
  EXPECT_EQ(bp::PendingEventCount(), 0u);
}

TEST_F(AutoCloneTest, ARefusedRunRecordsNothing) {
  ASSERT_TRUE(Play(Line("auto_clone 0\n")));
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(RedPixels(), 0);
}

TEST_F(AutoCloneTest, WetVariantsAndImageHosesNeedTheirOwnLayerOrNozzle) {
  engine_host_variables& h = engine_host_store();
  // A wet method paints only on a watercolour layer: on the canvas, refused.
  h.variant.pen_type = 22;
  ASSERT_TRUE(Play(Line("auto_clone 50\n")));
  ASSERT_FALSE(record().alerts.empty());
  EXPECT_EQ(record().alerts.back(), 51);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(RedPixels(), 0);
  h.variant.pen_type = kPenOpacity;
  // An image hose without a nozzle asks to load one; declined, nothing.
  bwtest::AppAlerts alerts({136}, false);
  alerts.answer = 2;
  h.variant.stroke_type = kStrokeImageHose;
  ASSERT_TRUE(Play(Line("auto_clone 50\n")));
  EXPECT_EQ(alerts.run_ids(), std::vector<int16_t>{136});
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(RedPixels(), 0);
}

// A plug-in layer redraws itself over dabs: without a host to make it pixels
// the run is refused aloud; with one, a replay converts it unasked and paints.
TEST_F(AutoCloneTest, APlugInLayerIsPaintedOnlyOnceItIsPixels) {
  layer* l = new_layer_for_rect(document_, QDRect{0, 0, 480, 720}, 0x00FFFFFFu);
  ASSERT_NE(l, nullptr);
  append_child(document_, l);
  l->kind = kFloaterPlugin;
  document_->current_floater = l;
  ASSERT_TRUE(Play(Line("auto_clone 50\n")));
  ASSERT_FALSE(record().alerts.empty());
  EXPECT_EQ(record().alerts.back(), 573);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(l->kind, kFloaterPlugin);

  install_seam_member(&DocumentPluginHostServices::commit_dynamic_layers, [](cruiser* f) {
    if (f != nullptr) f->kind = kFloaterPixel;
  });
  ASSERT_TRUE(Play(Line("auto_clone 50\n")));
  EXPECT_EQ(l->kind, kFloaterPixel);
  EXPECT_FALSE(Recorded().empty());
  install_seam_member(&DocumentPluginHostServices::commit_dynamic_layers, nullptr);
  document_->current_floater = nullptr;
}

// What the current layer needs before dabs: a group ends the run without a
// word; a shape, a plug-in layer and a placed picture still drawn through
// its transform become pixels first, and that conversion undoes with the
// dabs as one step; other image layers are painted as they are.
TEST_F(AutoCloneTest, EachLayerKindIsPaintedConvertedOrLeft) {
  struct Case {
    const char* what;
    int16_t kind;
    uint8_t reference;
    int8_t reference_kind;
    bool converted, painted;
  } cases[] = {
      {"group", kFloaterGroup, 0, 0, false, false},
      {"shape", kFloaterShape, 0, 0, true, true},
      {"plug-in", kFloaterPlugin, 0, 0, true, true},
      {"placed picture", kFloaterPixel, 1, 1, true, true},
      {"reference flag alone", kFloaterPixel, 1, 0, false, true},
      {"image layer", kFloaterPixel, 0, 0, false, true},
  };
  static int conversions = 0;
  // The host's conversion: its own undo entry, the layer left as pixels.
  install_seam_member(&DocumentPluginHostServices::commit_dynamic_layers, [](cruiser* f) {
    canvas* d = get_current_picture();
    if (f == nullptr || d == nullptr || !save_rect_for_undo(d, QDRect{0, 0, 1, 1}, 1)) return;
    finish_undo_entry();
    ++conversions;
    f->kind = kFloaterPixel;
    if (auto* l = dynamic_cast<layer*>(f)) l->reference = 0, l->reference_kind = 0;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layer* l = new_layer_for_rect(document_, QDRect{0, 0, 480, 720}, 0x00FFFFFFu);
    ASSERT_NE(l, nullptr);
    append_child(document_, l);
    l->kind = c.kind;
    l->reference = c.reference;
    l->reference_kind = c.reference_kind;
    document_->current_floater = l;
    conversions = 0;
    stream_->write_position = 0;
    record().alerts.clear();
    const int32_t entries = list_count(&document_->undo_list);
    ASSERT_TRUE(Play(Line("auto_clone 50\n")));
    EXPECT_TRUE(record().alerts.empty()) << record().alerts[0];
    EXPECT_EQ(conversions, c.converted ? 1 : 0);
    EXPECT_EQ(Recorded().empty(), !c.painted);
    EXPECT_EQ(list_count(&document_->undo_list), entries + (c.painted ? 1 : 0));
    document_->current_floater = nullptr;
  }
  install_seam_member(&DocumentPluginHostServices::commit_dynamic_layers, nullptr);
}

}  // namespace
}  // namespace auto_clone_test
