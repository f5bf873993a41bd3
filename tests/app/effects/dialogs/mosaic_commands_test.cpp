// Laying tiles along strokes, and the mosaic's script commands: their
// records, their text read back byte for byte, and what playing them does
// to the document and its undo.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/brushes/CurrentBrush.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/MosaicEdit.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/TileRen.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/model/VlrStore.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewOverlays.h"
#include "app/effects/classic/CanvasSize.h"
#include "app/effects/classic/DelegateSpaceBar.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/MosaicDialog.h"
#include "app/effects/dialogs/MosaicLaying.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/tools/DocEventContext.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace mosaic_commands_test {
namespace {

using namespace bw::effectsdialogs;
using namespace bw::scriptcore;
namespace bp = bw::platform;

constexpr int32_t kPx = 65536;

class MosaicCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    install_effectsdialogs_services();
    reset_effectsdialogs_for_tests();
    reset_vlr_store_for_tests();
    reset_mosaic_for_tests();
    reset_mosaic_edit_for_tests();
    reset_tile_renderer_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(60, 120, "/docs/art/mosaic.rif", 3);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 60, 120};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    doc_->paper_colour = 0xFFFFFFFFu;
    ASSERT_TRUE(alloc_tile_coverage(doc_));
    // No spread anywhere: every tile of a straight stroke is the same.
    int32_t* v = mosaic_settings().values;
    v[kStyleCutAngle] = v[kStyleLengthVariation] = v[kStyleWidthVariation] = 0;
    v[kStyleGroutVariation] = 0;
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    free_tile_renderer();
    reset_effectsdialogs_for_tests();
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  void ClearRecorded() { stream_->write_position = 0; }
  static bool Play(const std::vector<uint8_t>& r) {
    if (r.size() < 8) return false;
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  static std::vector<uint8_t> Line(const std::string& text, bool expect_ok = true) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_EQ(ok, expect_ok) << text;
    return bytes;
  }
  std::vector<MosaicTile*> Tiles() const {
    std::vector<MosaicTile*> out;
    ListLinks* head = &doc_->mosaic_lists[kMosaicTileRing];
    for (ListLinks* l = head->next; l != head; l = l->next) out.push_back(tile_of(l));
    return out;
  }
  // A straight stroke from (x0, y) to (x1, y), pen pressure q.
  int32_t Stroke(int32_t x0, int32_t x1, int32_t y, int32_t q = kPx) {
    tile_walker_start(doc_, {x0 * kPx, y * kPx});
    for (int32_t x = x0 + 5; x <= x1; x += 5) tile_walker_step({x * kPx, y * kPx}, q);
    return finish_tile_stroke(doc_);
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(MosaicCommandsTest, AStraightStrokeLaysEqualRectanglesAndOneRecord) {
  ASSERT_EQ(Stroke(5, 100, 30), 9);
  const std::vector<MosaicTile*> tiles = Tiles();
  ASSERT_EQ(tiles.size(), 9u);
  for (const MosaicTile* t : tiles) {
    ASSERT_EQ(t->shape->n, 4);
    // Length 8 shortened by 1/256 px, width 10 across.
    EXPECT_NEAR(t->shape->bounds[2] - t->shape->bounds[0], 8 * kPx - 256, 2);
    EXPECT_NEAR(t->shape->bounds[3] - t->shape->bounds[1], 10 * kPx, 2);
  }
  // Each gap is the grout lengthened by 1/256 px.
  EXPECT_NEAR(tiles[1]->shape->bounds[0] - tiles[0]->shape->bounds[2], 2 * kPx + 256, 2);
  const std::vector<uint8_t> r = Recorded();
  ASSERT_GE(r.size(), 12u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordLayTiles);
  EXPECT_EQ(bp::LoadBE32(r.data() + 4), r.size());
  size_t expected = 12;
  for (const MosaicTile* t : tiles) expected += 40 + 8 * size_t(t->shape->n + t->outline->n);
  EXPECT_EQ(r.size(), expected);
  EXPECT_EQ(bp::LoadBE32(r.data() + 8), 9u);

  undo_command(false);
  EXPECT_TRUE(Tiles().empty()) << "the stroke is one undo step";
  redo_command();
  EXPECT_EQ(Tiles().size(), 9u);
}

TEST_F(MosaicCommandsTest, PressureNarrowsTilesAndShortStrokesLayNothing) {
  mosaic_settings().values[kStylePressure] = kPx / 2;
  ASSERT_GT(Stroke(5, 40, 20, 0), 0);
  EXPECT_NEAR(Tiles()[0]->shape->bounds[3] - Tiles()[0]->shape->bounds[1], 5 * kPx, 2);
  ClearRecorded();
  const size_t before = Tiles().size();
  // Shorter than the first grout gap.
  tile_walker_start(doc_, {60 * kPx, 50 * kPx});
  tile_walker_step({61 * kPx, 50 * kPx}, kPx);
  EXPECT_EQ(finish_tile_stroke(doc_), 0);
  EXPECT_EQ(Tiles().size(), before);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(MosaicCommandsTest, DragSamplesAreThinnedAndSmoothedIntoAStroke) {
  std::vector<MosaicSample> samples;
  for (int i = 0; i <= 40; ++i)
    samples.push_back({{(10 + 2 * i) * kPx, 30 * kPx}, kPx, uint32_t(i * 4), true});
  samples.push_back({{90 * kPx, 30 * kPx}, kPx, 200, false});
  size_t at = 0;
  const int32_t laid = lay_tiles_stroke(doc_, [&](MosaicSample* s) {
    if (at >= samples.size()) return false;
    *s = samples[at++];
    return true;
  });
  EXPECT_EQ(laid, 8);
  EXPECT_EQ(Tiles().size(), 8u);
}

TEST_F(MosaicCommandsTest, LayTilesTextReadsBackByteForByte) {
  ASSERT_GT(Stroke(5, 60, 25), 0);
  // An off-grid vertex the two-decimal form cannot carry.
  tile_vertices(Tiles()[0]->shape)[1].x += 3;
  ClearRecorded();
  write_lay_tiles_record(doc_, Tiles());
  const std::vector<uint8_t> r = Recorded();
  const std::string text = bwtest::ExportScriptText(r);
  EXPECT_NE(text.find("lay_tiles tiles 5 length " + std::to_string(r.size())), std::string::npos);
  EXPECT_NE(text.find("end_lay_tiles"), std::string::npos);
  EXPECT_EQ(Line(text), r);

  // A hand-edited length: the record keeps the length of what it holds.
  std::string edited = text;
  const std::string old = "length " + std::to_string(r.size());
  edited.replace(edited.find(old), old.size(), "length 99");
  EXPECT_EQ(Line(edited), r);
}

TEST_F(MosaicCommandsTest, LinesAreHeldToTheirRangesOrRefused) {
  const std::string tile_head =
      "lay_tiles tiles 1 length 0\n"
      "  mosaic_tile color red 300 green 0 blue -4 width 10.00 length 8.00 pressure 0.50 "
      "grout 2.00 random_cut 0.00 random_width 0.00 random_length 0.00 random_grout 0.00 ";
  const std::string points =
      "    mosaic_tile_boundary_point x 1.00 y 1.00\n"
      "    mosaic_tile_boundary_point x 9.00 y 1.00\n"
      "    mosaic_tile_boundary_point x 9.00 y 9.00\n"
      "    mosaic_tile_boundary_point x 1.00 y 1.00\n";
  const std::vector<uint8_t> r =
      Line(tile_head + "n_pts 3 n_out_pts 1\n" + points + "end_lay_tiles\n");
  ASSERT_EQ(r.size(), 12u + 40 + 32);
  EXPECT_EQ(bp::LoadBE32(r.data() + 12), 0xFF0000u) << "red 300 is 255, blue -4 is 0";
  // Vertex counts no document can hold are refused.
  Line(tile_head + "n_pts 5000 n_out_pts 1\n" + points + "end_lay_tiles\n", false);
  // A block missing its end line is refused.
  Line(tile_head + "n_pts 3 n_out_pts 1\n" + points, false);

  const std::vector<uint8_t> e = Line(
      "erase_tiles tiles 2\n  tile_location x 3.50 y 4.25\n  tile_location x 0.00001 y "
      "-2.00\nend_erase_tiles\n");
  ASSERT_EQ(e.size(), 12u + 16);
  EXPECT_EQ(Line(bwtest::ExportScriptText(e)), e);
  const std::vector<uint8_t> c = Line(
      "color_tiles tiles 1\n  tile_location x 3.50 y 4.25 color red 1 green 2 blue 3\n"
      "end_color_tiles\n");
  ASSERT_EQ(c.size(), 12u + 12);
  EXPECT_EQ(bp::LoadBE32(c.data() + 20), 0x010203u);
  EXPECT_EQ(Line(bwtest::ExportScriptText(c)), c);
  for (const char* small :
       {"init_mosaic grout_color red 10 green 20 blue 30\n",
        "grout_color_change red 1 green 2 blue 3\n", "respect_edge is 1\n", "reset_mosaic\n",
        "rerender_mosaic\n", "render_tiles_into_mask\n", "alloc_fd\n"}) {
    const std::vector<uint8_t> s = Line(small);
    EXPECT_EQ(Line(bwtest::ExportScriptText(s)), s) << small;
  }
}

TEST_F(MosaicCommandsTest, PlayedRecordsChangeTheMosaicUnderUndo) {
  ASSERT_GT(Stroke(5, 60, 25), 0);
  const std::vector<uint8_t> laid = Recorded();
  const std::vector<MosaicTile*> tiles = Tiles();
  const TilePoint first = tile_location(tiles[0]);
  undo_command(false);
  ASSERT_TRUE(Tiles().empty());

  // Playing the stroke's record lays the same tiles and records them again.
  ClearRecorded();
  ASSERT_TRUE(Play(laid));
  EXPECT_EQ(Tiles().size(), tiles.size());
  EXPECT_EQ(Recorded(), laid);
  finish_undo_entry();

  // erase_tiles where no tile lies pushes nothing.
  void* mark = current_undo_mark();
  std::vector<uint8_t> nowhere =
      Line("erase_tiles tiles 1\n  tile_location x 110.00 y 5.00\nend_erase_tiles\n");
  ASSERT_TRUE(Play(nowhere));
  EXPECT_EQ(current_undo_mark(), mark);
  char line[160];
  std::snprintf(line, sizeof line,
                "color_tiles tiles 1\n  tile_location x %.5f y %.5f color red 0 green 0 blue 255\n"
                "end_color_tiles\n",
                first.x / 65536.0, first.y / 65536.0);
  ASSERT_TRUE(Play(Line(line)));
  finish_undo_entry();
  EXPECT_EQ(Tiles()[0]->colour, 0x0000FFu);
  const int cx = first.x >> 16, cy = first.y >> 16;
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), int16_t(cy), int16_t(cx)) & 0xFFFFFF, 0xFFu);
  undo_command(false);
  EXPECT_NE(Tiles()[0]->colour, 0x0000FFu);

  std::snprintf(line, sizeof line,
                "erase_tiles tiles 1\n  tile_location x %.5f y %.5f\nend_erase_tiles\n",
                first.x / 65536.0, first.y / 65536.0);
  ASSERT_TRUE(Play(Line(line)));
  finish_undo_entry();
  EXPECT_EQ(Tiles().size(), tiles.size() - 1);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), int16_t(cy), int16_t(cx)) & 0xFFFFFF, 0xFFFFFFu);

  // respect_edge with tiles present only beeps; reset takes every tile.
  const uint32_t beeps = BeepCount();
  ASSERT_TRUE(Play(Line("respect_edge is 1\n")));
  EXPECT_TRUE(mosaic_options().respect_edge);
  EXPECT_EQ(BeepCount(), beeps + 1);
  EXPECT_EQ(Tiles().size(), tiles.size() - 1);
  ASSERT_TRUE(Play(Line("reset_mosaic\n")));
  finish_undo_entry();
  EXPECT_TRUE(Tiles().empty());
  EXPECT_FALSE(mosaic_options().respect_edge);
  undo_command(false);
  EXPECT_EQ(Tiles().size(), tiles.size() - 1);
}

TEST_F(MosaicCommandsTest, InitAndResetWithoutTilesFillWithTheGrout) {
  void* mark = current_undo_mark();
  ASSERT_TRUE(Play(Line("reset_mosaic\n")));
  EXPECT_EQ(current_undo_mark(), mark) << "nothing to undo without tiles";
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 7, 7), 0xFFFFFFFFu);
  ClearRecorded();
  ASSERT_TRUE(Play(Line("init_mosaic grout_color red 0 green 128 blue 0\n")));
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 7, 7) & 0xFFFFFF, 0x008000u);
  EXPECT_EQ(doc_->paper_colour, 0xFF008000u);
  EXPECT_EQ(Recorded(), Line("init_mosaic grout_color red 0 green 128 blue 0\n"));
  undo_command(false);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 7, 7), 0xFFFFFFFFu);
}

TEST_F(MosaicCommandsTest, CanvasSizeMovesTheTilesWithTheImage) {
  ASSERT_GT(Stroke(5, 60, 25), 0);
  finish_undo_entry();
  const int32_t x0 = Tiles()[0]->shape->bounds[0], y0 = Tiles()[0]->outline->bounds[1];
  ASSERT_TRUE(bw::effectsclassic::change_canvas_size({7, 11, 0, 0}).ok());
  finish_undo_entry();
  EXPECT_EQ(Tiles()[0]->shape->bounds[0], x0 + 11 * kPx);
  EXPECT_EQ(Tiles()[0]->outline->bounds[1], y0 + 7 * kPx);
  // The painted tiles and the model agree after the move: a re-render
  // changes no pixel.
  const TilePoint at = tile_location(Tiles()[0]);
  const uint32_t before =
      GetPicturePixel(colour_plane_of(doc_), int16_t(at.y >> 16), int16_t(at.x >> 16));
  rerender_all_tiles(doc_, false);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), int16_t(at.y >> 16), int16_t(at.x >> 16)),
            before);
  undo_command(false);
  EXPECT_EQ(Tiles()[0]->shape->bounds[0], x0);
  redo_command();
  EXPECT_EQ(Tiles()[0]->outline->bounds[1], y0 + 7 * kPx);
}

// --- The dialog, driven without a display -------------------------------------

class MosaicDialogTest : public MosaicCommandsTest {
 protected:
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    bp::reset_pointer_events_for_tests();
    reset_mosaic_dialog_for_tests();
    MosaicCommandsTest::TearDown();
  }
  // A press at (h, v) with these modifiers, dragged through the points and
  // released at the last.
  void Drag(MosaicEventDelegate& d, int32_t h, int32_t v, std::vector<std::pair<int, int>> path,
            uint32_t modifiers = 0) {
    // Every sample counts here, as a pen's do.
    bp::SetMouseCoalescingEnabled(false);
    for (size_t i = 0; i < path.size(); ++i) {
      bp::PointerEvent e;
      e.kind = i + 1 == path.size() ? bp::kMouseUp : bp::kMouseDragged;
      e.hasLocation = true;
      e.h = path[i].first;
      e.v = path[i].second;
      bp::PostPointerEvent(e);
    }
    DocEventContext c;
    c.document = doc_;
    c.view = &view_;
    c.window = reinterpret_cast<DocumentWindow*>(&window_);
    c.where = c.global_where = c.picture_where = {v, h};
    c.modifiers = modifiers;
    d.HandleEvent(c);
    // The release stays queued for the view, which takes it.
    bp::TakePendingMouseEvent(bp::kMouseUp);
  }
  static std::vector<std::pair<int, int>> Path(int x0, int x1, int y) {
    std::vector<std::pair<int, int>> out;
    for (int x = x0; x <= x1; x += 2) out.emplace_back(x, y);
    return out;
  }
  int window_ = 0;
};

TEST_F(MosaicDialogTest, OpeningFillsTheCanvasWithGroutAsOneUndoStep) {
  const ResFileRefNum app = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app, 0);
  static int runs = 0;
  runs = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kMosaicDialog);
    EXPECT_NE(dialog.FindChoice(11), nullptr);
    EXPECT_EQ(dialog.Find(14)->text, "Tiles: 0");
    ++runs;
    return bp::ModalDialogResult::kConfirmed;
  });
  const uint32_t before = GetPicturePixel(colour_plane_of(doc_), 9, 9);
  doc_->paper_colour = 0xFF808080u;
  ASSERT_TRUE(make_mosaic(-1, -1).ok());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 9, 9) & 0xFFFFFF, 0x808080u);
  undo_command(false);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 9, 9), before);
  // Still no tiles: opening again starts the mosaic again.
  ASSERT_TRUE(make_mosaic(-1, -1).ok());
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 9, 9) & 0xFFFFFF, 0x808080u);
  CloseResFile(app);
}

TEST_F(MosaicDialogTest, LayModeDragsLayTilesAndShiftErasesThem) {
  MosaicEventDelegate d;
  mosaic_settings().values[kStyleWidth] = 0;
  Drag(d, 10, 30, Path(12, 80, 30));
  EXPECT_TRUE(Tiles().empty()) << "width 0 lays nothing";
  mosaic_settings().values[kStyleWidth] = 10 * kPx;
  MarkDocumentChanged(doc_, false);
  Drag(d, 10, 30, Path(12, 80, 30));
  EXPECT_TRUE(DocumentIsChanged(doc_));
  const size_t laid = Tiles().size();
  ASSERT_GT(laid, 4u);
  ClearRecorded();
  Drag(d, 10, 30, Path(12, 40, 30), kModifierShift);
  EXPECT_LT(Tiles().size(), laid);
  EXPECT_GT(Tiles().size(), 0u);
  const std::vector<uint8_t> r = Recorded();
  ASSERT_GE(r.size(), 12u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordEraseTiles);
  EXPECT_EQ(bp::LoadBE32(r.data() + 8), laid - Tiles().size());
  undo_command(false);
  EXPECT_EQ(Tiles().size(), laid) << "the erasing drag is one undo step";
}

TEST(MosaicColourSample, TheHueRangeIsTheCircleLessItsLargestUnsampledRun) {
  struct Case {
    std::vector<int> sampled;
    std::vector<int> in, out;
  };
  const Case cases[] = {
      {{10, 20}, {10, 15, 20}, {9, 21, 128}},
      {{250, 5}, {250, 255, 0, 5}, {6, 249, 128}},  // round past 255
      {{40}, {40}, {39, 41}},
      {{0, 100, 150}, {0, 50, 100, 150}, {151, 255}},
      {{}, {}, {0, 128}},  // no hue sampled admits none
  };
  for (const Case& k : cases) {
    MosaicColourSample sample;
    for (const int h : k.sampled) sample.hues[size_t(h)] = true;
    derive_hue_range(&sample);
    for (const int h : k.in) EXPECT_TRUE(hue_in_range(sample, h)) << h;
    for (const int h : k.out) EXPECT_FALSE(hue_in_range(sample, h)) << h;
  }
}

TEST_F(MosaicDialogTest, WithTheSpaceBarHeldAPressMovesTheViewAndLaysNothing) {
  MosaicEventDelegate d;
  mosaic_settings().values[kStyleWidth] = 10 * kPx;
  bp::set_key_down(bp::kSpaceBarKeyCode, true);
  Drag(d, 10, 30, Path(12, 80, 30), kModifierCommand);
  Drag(d, 10, 30, Path(12, 80, 30), kModifierCommand | kModifierOption);
  EXPECT_TRUE(Tiles().empty());
  EXPECT_TRUE(Recorded().empty());
  // What the pointer shows over the document, by the keys held.
  namespace fx = bw::effectsclassic;
  EXPECT_EQ(fx::space_bar_cursor(kModifierCommand, 2), fx::kZoomInCursor);
  EXPECT_EQ(fx::space_bar_cursor(kModifierCommand | kModifierOption, 2), fx::kZoomOutCursor);
  EXPECT_EQ(fx::space_bar_cursor(kModifierOption, 2), fx::kGrabberCursor);
  bp::set_key_down(bp::kSpaceBarKeyCode, false);
  EXPECT_EQ(fx::space_bar_cursor(kModifierCommand, 2), 2);
  Drag(d, 10, 30, Path(12, 80, 30));
  EXPECT_FALSE(Tiles().empty());
}

// The guide lines "#" and "$" lay over the view, by colour.
std::map<uint32_t, int>& guide_lines() {
  static std::map<uint32_t, int> lines;
  return lines;
}
void count_guide_line(void*, DoublePoint, DoublePoint, uint32_t colour, int32_t) {
  ++guide_lines()[colour];
}

TEST_F(MosaicDialogTest, HashAndDollarLayTheShapesAndOutlinesOverTheView) {
  const ResFileRefNum app = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app, 0);
  {
    MosaicEventDelegate d;
    mosaic_settings().values[kStyleWidth] = 10 * kPx;
    Drag(d, 10, 30, Path(12, 80, 30));
  }
  const size_t tiles = Tiles().size();
  ASSERT_GT(tiles, 0u);
  static canvas* document = nullptr;
  document = doc_;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    const auto key = [&](char k) {
      bp::EventRecord e;
      e.what = bp::kKeyDownEvent;
      e.message = uint8_t(k);
      int16_t item = 0;
      EXPECT_TRUE(dialog.filter(dialog.item_hit_data, dialog, e, &item));
      guide_lines().clear();
      effect_overlay_drawing(document, nullptr, &count_guide_line);
      return guide_lines();
    };
    const std::map<uint32_t, int> shapes = key('#');
    EXPECT_EQ(shapes.size(), 1u);
    EXPECT_GT(shapes.count(0xFF00FFu), 0u);
    const std::map<uint32_t, int> both = key('$');
    EXPECT_EQ(both.size(), 2u);
    EXPECT_GT(both.count(0x00C0FFu), 0u);
    EXPECT_TRUE(key('#').count(0xFF00FFu) == 0);
    EXPECT_TRUE(key('$').empty());
    key('#');  // left on: closing the dialog takes them away
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(make_mosaic(-1, -1).ok());
  guide_lines().clear();
  effect_overlay_drawing(doc_, nullptr, &count_guide_line);
  EXPECT_TRUE(guide_lines().empty());
  EXPECT_EQ(Tiles().size(), tiles);
  CloseResFile(app);
}

TEST_F(MosaicDialogTest, RecolourPassesAndTheKeysActOnTiles) {
  ASSERT_GT(Stroke(5, 60, 25), 1);
  MosaicEventDelegate d;
  mosaic_dialog_state().mode = kMosaicRecolour;
  mosaic_dialog_state().colour_action = kRecolourLighten;
  const std::vector<MosaicTile*> tiles = Tiles();
  for (MosaicTile* t : tiles) t->colour = 0x000000;
  const int y = int(tile_location(tiles[0]).y >> 16);
  const int x0 = int(tile_location(tiles[0]).x >> 16), x1 = int(tile_location(tiles[1]).x >> 16);
  // Over the first tile, onto the second and back: the first is lightened twice.
  Drag(d, x0, y, {{x0 + 1, y}, {x1, y}, {x0, y}, {x0, y}});
  EXPECT_EQ(tiles[0]->colour,
            mosaic_action_colour(kRecolourLighten, mosaic_action_colour(kRecolourLighten, 0)));
  EXPECT_EQ(tiles[1]->colour, mosaic_action_colour(kRecolourLighten, 0));
  EXPECT_EQ(mosaic_action_colour(kRecolourLighten, 0), 0x191919u);

  ASSERT_TRUE(mosaic_dialog_key(doc_, 'a'));
  for (MosaicTile* t : Tiles()) EXPECT_EQ(t->flags & 1, 1);
  ClearRecorded();
  set_current_color(0xFF0000, false);
  ASSERT_TRUE(mosaic_dialog_key(doc_, 'c'));
  for (MosaicTile* t : Tiles()) EXPECT_EQ(t->colour, 0xFF0000u);
  EXPECT_EQ(bp::LoadBE16(Recorded().data()), kRecordColorTiles);
  undo_command(false);
  EXPECT_NE(Tiles()[0]->colour, 0xFF0000u);
  ASSERT_TRUE(mosaic_dialog_key(doc_, 'd'));
  for (MosaicTile* t : Tiles()) EXPECT_EQ(t->flags & 1, 0);
  EXPECT_FALSE(mosaic_dialog_key(doc_, 'q'));
}

TEST_F(MosaicDialogTest, ClearingAllTilesAsksFirst) {
  ASSERT_GT(Stroke(5, 60, 25), 0);
  const size_t laid = Tiles().size();
  bwtest::AppAlerts alerts({kClearTilesAlert});
  alerts.answer = 1;
  ClearRecorded();
  run_mosaic_option(doc_, kOptionClearAll);
  EXPECT_EQ(Tiles().size(), laid);
  EXPECT_TRUE(Recorded().empty());
  alerts.answer = 2;
  run_mosaic_option(doc_, kOptionClearAll);
  EXPECT_TRUE(Tiles().empty());
  EXPECT_EQ(Recorded(), Line("reset_mosaic\n"));
  undo_command(false);
  EXPECT_EQ(Tiles().size(), laid);
  ASSERT_EQ(alerts.runs.size(), 2u);
}

// The clone colour is read from the source's frame as tiles are laid: the
// box writes the movie's frame as it stands (the grout the opening laid)
// and reads it again, and with no movie it only switches the setting.
TEST_F(MosaicDialogTest, TheCloneColourBoxReloadsTheCurrentMovieFrame) {
  const ResFileRefNum app = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app, 0);
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    dialog.item_hit(dialog.item_hit_data, dialog, 15);
    return bp::ModalDialogResult::kConfirmed;
  });
  doc_->paper_colour = 0xFF808080u;
  const uint8_t clone_colour = current_brush_variant().clone_sample;
  const uint32_t noise = GetPicturePixel(colour_plane_of(doc_), 9, 9);
  ASSERT_TRUE(make_mosaic(-1, -1).ok());
  EXPECT_NE(GetPicturePixel(colour_plane_of(doc_), 9, 9), noise);
  EXPECT_NE(current_brush_variant().clone_sample, clone_colour);
  EXPECT_TRUE(DocumentIsChanged(doc_)) << "the grout is unsaved; no movie: nothing written";
  undo_command(false);

  ASSERT_EQ(GetPicturePixel(colour_plane_of(doc_), 9, 9), noise);
  ASSERT_TRUE(
      make_movie_of_document(doc_, (bwtest::FreshDir("mosaic-movie") / "m.frm").string(), 3, 2, 1)
          .ok());
  ASSERT_TRUE(make_mosaic(-1, -1).ok());
  EXPECT_EQ(current_brush_variant().clone_sample, clone_colour);
  const uint32_t grout = GetPicturePixel(colour_plane_of(doc_), 9, 9);
  EXPECT_NE(grout, noise);
  EXPECT_FALSE(DocumentIsChanged(doc_));
  EXPECT_TRUE(frame_stack_composite_on_write());
  canvas* stored = NewPicture(60, 120, "", 0xFFFFFFFFu, false);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(frame_stack_read_frame(doc_->frame_stack, 0, stored));
  EXPECT_EQ(GetPicturePixel(colour_plane_of(stored), 9, 9), grout);
  release_picture(stored);
  EXPECT_TRUE(close_frame_stack_document(doc_).ok());
  reset_frame_stacks_for_tests();
  CloseResFile(app);
}

}  // namespace
}  // namespace mosaic_commands_test
