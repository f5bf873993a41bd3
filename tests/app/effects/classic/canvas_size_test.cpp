// Canvas Size: the planes re-made at the new size with the old pixels moved
// by (left, top), paper borders, layers and mask channels moving with the
// image, one undo step, and the "canvas_size" and "crop" lines and records.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/CanvasSize.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/views/views_wiring.h"
#include "platform/os/endian.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace canvas_size_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace bv = bw::views;

constexpr int16_t kW = 100, kH = 50;

class CanvasSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(kH, kW, "/docs/art/cs.rif", 9);
    ASSERT_NE(doc_, nullptr);
    doc_->paper_colour = 0x00123456u;
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, kH, kW};
    doc_->edit_area = &view_;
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
    doc_->edit_area = nullptr;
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
    if (r.size() < 8) return false;
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  uint32_t Pixel(int y, int x) const {
    return GetPicturePixel(doc_->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(CanvasSizeTest, GrowingMovesThePixelsAndTheLayersAndUndoGivesThemBack) {
  layer* l = new_layer_for_rect(doc_, QDRect{5, 5, 15, 25}, 0x00336699u);
  l->bounds = QDRect{5, 5, 15, 25};
  append_child(doc_, l);
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* mask = current_channel_plane(doc_);
  ASSERT_NE(mask, nullptr);
  std::vector<uint8_t> bytes(kW);
  for (int x = 0; x < kW; ++x) bytes[size_t(x)] = uint8_t(x + 1);
  ASSERT_TRUE(PutPictureRowBytes(mask, 3, 0, kW, bytes.data()));
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  doc_->picture_centre = LongPoint{50 * 65536, 25 * 65536};
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{10, 20, 30, 40}).ok());
  // The view does not jump: it shows what it showed, now 20 right, 10 down.
  EXPECT_EQ(doc_->picture_centre.x, 70 * 65536);
  EXPECT_EQ(doc_->picture_centre.y, 35 * 65536);
  TilePicture* grown = current_channel_plane(doc_);
  ASSERT_NE(grown, nullptr);
  std::vector<uint8_t> row(160);
  ASSERT_TRUE(GetPictureRowBytes(grown, 13, 0, 160, row.data(), false));
  EXPECT_EQ(row[20], 1);
  EXPECT_EQ(row[119], 100);
  ASSERT_EQ(doc_->width, 160);
  ASSERT_EQ(doc_->height, 90);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(Pixel(y + 10, x + 20), before[size_t(y) * kW + size_t(x)]) << y << "," << x;
  for (const auto& [y, x] : {std::pair{0, 0}, {9, 50}, {60, 159}, {89, 0}, {30, 19}, {30, 120}})
    EXPECT_EQ(Pixel(y, x), 0xFF123456u) << y << "," << x;
  EXPECT_EQ(l->bounds.top, 15);
  EXPECT_EQ(l->bounds.left, 25);
  EXPECT_EQ(Recorded(), Line("canvas_size add_top 10 add_left 20 add_bottom 30 add_right 40\n"));

  undo_command(false);
  EXPECT_EQ(doc_->width, kW);
  EXPECT_EQ(doc_->height, kH);
  EXPECT_EQ(doc_->picture_centre.x, 50 * 65536);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(l->bounds.top, 5);
  EXPECT_EQ(l->bounds.left, 5);
  ASSERT_TRUE(GetPictureRowBytes(current_channel_plane(doc_), 3, 0, kW, row.data(), false));
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(row[99], 100);
}

TEST_F(CanvasSizeTest, ShrinkingIsRecordedAsACropAndMixedAmountsAsCanvasSize) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{-10, -10, -10, -10}).ok());
  ASSERT_EQ(doc_->width, 80);
  ASSERT_EQ(doc_->height, 30);
  EXPECT_EQ(Pixel(0, 0), before[size_t(10) * kW + 10]);
  EXPECT_EQ(Pixel(29, 79), before[size_t(39) * kW + 89]);
  std::vector<uint8_t> expected = Line("crop cut_top 10 cut_left 10 cut_bottom 10 cut_right 10\n");
  EXPECT_EQ(Recorded(), expected);
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{5, -5, 0, 0}).ok());
  EXPECT_EQ(doc_->width, 75);
  EXPECT_EQ(doc_->height, 35);
  const std::vector<uint8_t> mixed =
      Line("canvas_size add_top 5 add_left -5 add_bottom 0 add_right 0\n");
  expected.insert(expected.end(), mixed.begin(), mixed.end());
  EXPECT_EQ(Recorded(), expected);
  // The mixed line reads back to the same record (no amount held to 0).
  EXPECT_EQ(bp::LoadBE16(mixed.data() + 10), uint16_t(-5));
}

TEST_F(CanvasSizeTest, ACutRemovesTheLayersAndFrisketsLeftOutsideAndUndoBringsThemBack) {
  layer* kept = new_layer_for_rect(doc_, QDRect{20, 20, 30, 40}, 0x00336699u);
  kept->bounds = QDRect{20, 20, 30, 40};
  append_child(doc_, kept);
  // Wholly in the left border that the cut takes away.
  layer* gone = new_layer_for_rect(doc_, QDRect{0, 0, 50, 8}, 0x00996633u);
  gone->bounds = QDRect{0, 0, 50, 8};
  append_child(doc_, gone);
  append_frisket(&doc_->friskets, seltest::square(2, 2, 5));
  append_frisket(&doc_->friskets, seltest::square(30, 15, 10));
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{-10, -10, -10, -10}).ok());
  ASSERT_EQ(doc_->width, 80);
  ASSERT_EQ(doc_->height, 30);
  ASSERT_EQ(list_count(&doc_->children), 1);
  EXPECT_EQ(floater_of(doc_->children.next), kept);
  EXPECT_EQ(kept->bounds.top, 10);
  EXPECT_EQ(kept->bounds.left, 10);
  ASSERT_EQ(list_count(&doc_->friskets), 1);
  EXPECT_EQ(frisket_of(doc_->friskets.next)->bounds[0], 20 * seltest::kPx);

  undo_command(false);
  ASSERT_EQ(list_count(&doc_->children), 2);
  EXPECT_EQ(floater_of(doc_->children.next->next), gone);
  EXPECT_EQ(gone->bounds.left, 0);
  EXPECT_EQ(kept->bounds.left, 20);
  EXPECT_EQ(list_count(&doc_->friskets), 2);
  redo_command();
  EXPECT_EQ(doc_->width, 80);
  EXPECT_EQ(list_count(&doc_->children), 1);
  EXPECT_EQ(list_count(&doc_->friskets), 1);
}

std::array<int, 4> Sides(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

// A margin layer, transparent but for an opaque block over canvas rect r.
layer* BlockLayer(canvas* doc, const QDRect& r) {
  layer* l = new_layer_for_rect(doc, r, 0xFF000000u);
  const std::vector<uint32_t> row(size_t(r.right - r.left), 0x00336699u);
  for (int y = r.top; y < r.bottom; ++y)
    WritePictureRow(l->colour_plane.GetPicture(), y - l->origin_v, r.left - l->origin_h,
                    r.right - r.left, row.data());
  update_layer_bounds(l, false);
  append_child(doc, l);
  return l;
}

bool Opaque(layer* l, int y, int x) {
  const int py = y - l->origin_v, px = x - l->origin_h;
  if (py < 0 || px < 0 || py >= l->height || px >= l->width) return false;
  return (GetPicturePixel(l->colour_plane.GetPicture(), int16_t(py), int16_t(px)) >> 24) == 0;
}

TEST_F(CanvasSizeTest, TheCurrentLayerOrEachMemberOfAGroupIsFramedOnItsOwnBounds) {
  layer* l = BlockLayer(doc_, QDRect{10, 10, 30, 40});
  ASSERT_EQ(Sides(l->bounds), Sides({10, 10, 30, 40}));
  SetCurrentFloater(doc_, l);
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{-2, -3, -4, -5}).ok());
  EXPECT_EQ(doc_->width, kW);
  EXPECT_EQ(doc_->height, kH);
  EXPECT_EQ(Sides(l->bounds), Sides({12, 13, 26, 35}));
  EXPECT_TRUE(Opaque(l, 12, 13));
  EXPECT_TRUE(Opaque(l, 25, 34));
  EXPECT_FALSE(Opaque(l, 11, 20));
  EXPECT_FALSE(Opaque(l, 20, 35));
  EXPECT_EQ(Recorded(), Line("crop cut_top 2 cut_left 3 cut_bottom 4 cut_right 5\n"));
  undo_command(false);
  EXPECT_EQ(Sides(l->bounds), Sides({10, 10, 30, 40}));
  EXPECT_TRUE(Opaque(l, 10, 10));
  EXPECT_TRUE(Opaque(l, 29, 39));

  // A group: each member cut at its own edges, the group's bounds following.
  cruiser_group* g = new_layer_group();
  unlink_floater(l);
  append_child(g, l);
  layer* other = BlockLayer(doc_, QDRect{5, 50, 15, 70});
  unlink_floater(other);
  append_child(g, other);
  append_child(doc_, g);
  update_group_bounds(g);
  SetCurrentFloater(doc_, g);
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{0, -1, 0, -1}).ok());
  EXPECT_EQ(Sides(l->bounds), Sides({10, 11, 30, 39}));
  EXPECT_EQ(Sides(other->bounds), Sides({5, 51, 15, 69}));
  EXPECT_EQ(Sides(g->bounds), Sides({5, 11, 30, 69}));
  // A shape has no pixels to frame: nothing changes, nothing is recorded.
  const size_t recorded = Recorded().size();
  SetCurrentFloater(doc_, doctest::add_shape(doc_, "outline"));
  EXPECT_TRUE(change_canvas_size(CanvasAmounts{5, 5, 5, 5}).ok());
  EXPECT_EQ(doc_->width, kW);
  EXPECT_EQ(Recorded().size(), recorded);
  // A layer cut away entirely is refused and left as it was.
  SetCurrentFloater(doc_, l);
  EXPECT_FALSE(change_canvas_size(CanvasAmounts{-10, 0, -10, 0}).ok());
  EXPECT_EQ(Sides(l->bounds), Sides({10, 11, 30, 39}));
}

// Mask bytes over a canvas rectangle, one value per place, so that a mask
// shifted by a pixel reads differently.
void PatternMask(layer* l, const QDRect& r) {
  LayerMask* m = static_cast<LayerMask*>(l->mask_entry);
  const QDRect at = channel_origin(m);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const auto v = uint8_t((y * 7 + x * 3) % 250);
      write_channel_bytes(m, int16_t(y - at.top), int16_t(x - at.left), 1, &v);
    }
}

std::vector<uint8_t> MaskBytes(layer* l, const QDRect& r) {
  std::vector<uint8_t> out;
  LayerMask* m = static_cast<LayerMask*>(l->mask_entry);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(layer_mask_value(m, x, y));
  return out;
}

TEST_F(CanvasSizeTest, ALayerMaskKeepsItsPlaceOnTheImageThroughEveryReframeAndUndo) {
  const QDRect block{10, 10, 30, 40};
  layer* l = BlockLayer(doc_, block);
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 255));
  PatternMask(l, block);
  const QDRect probe{8, 8, 32, 42};
  const std::vector<uint8_t> before = MaskBytes(l, probe);
  auto* m = static_cast<LayerMask*>(l->mask_entry);
  const std::array<int, 4> layer_bounds = Sides(m->layer_bounds), mask_rect = Sides(m->mask_rect);
  // The layer framed: grown on two edges, cut on the others.
  SetCurrentFloater(doc_, l);
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{3, -2, -4, 5}).ok());
  EXPECT_EQ(MaskBytes(l, probe), before);
  undo_command(false);
  EXPECT_EQ(MaskBytes(l, probe), before);
  EXPECT_EQ(Sides(m->layer_bounds), layer_bounds);
  EXPECT_EQ(Sides(m->mask_rect), mask_rect);
  // The canvas grown: the layer and its mask move by (left, top) together
  // (the mask may grow over the canvas as it moves, its bytes stay).
  SetCurrentFloater(doc_, nullptr);
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{6, 4, 0, 0}).ok());
  EXPECT_EQ(MaskBytes(l, QDRect{14, 12, 38, 46}), before);
  undo_command(false);
  EXPECT_EQ(MaskBytes(l, probe), before);
}

PictureAnnotation* Annotate(picture* host, const QDRect& points) {
  PictureAnnotation* a = annotation_init();
  a->rect = points;
  a->text = TVXStringUTF8("note");
  add_annotation(host, a);
  return a;
}

std::array<int, 4> FirstAnnotation(const picture* host) {
  if (list_is_empty(&host->annotations)) return {};
  return Sides(reinterpret_cast<const PictureAnnotation*>(host->annotations.next)->rect);
}

TEST_F(CanvasSizeTest, AnnotationsStayOnThePixelsTheyPointAtThroughUndoAndRedo) {
  Annotate(doc_, QDRect{5, 6, 40, 90});
  layer* l = BlockLayer(doc_, QDRect{10, 10, 30, 40});
  // In the layer's own coordinates: canvas (12, 15) to (20, 30).
  Annotate(l, QDRect{int16_t(12 - l->origin_v), int16_t(15 - l->origin_h),
                     int16_t(20 - l->origin_v), int16_t(30 - l->origin_h)});
  const auto on_canvas = [&] {
    const std::array<int, 4> r = FirstAnnotation(l);
    return std::array<int, 4>{r[0] + l->origin_v, r[1] + l->origin_h, r[2] + l->origin_v,
                              r[3] + l->origin_h};
  };
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{10, 20, 30, 40}).ok());
  EXPECT_EQ(FirstAnnotation(doc_), (std::array<int, 4>{15, 26, 50, 110}));
  EXPECT_EQ(on_canvas(), (std::array<int, 4>{22, 35, 30, 50}));
  undo_command(false);
  EXPECT_EQ(FirstAnnotation(doc_), (std::array<int, 4>{5, 6, 40, 90}));
  EXPECT_EQ(on_canvas(), (std::array<int, 4>{12, 15, 20, 30}));
  // Redo moves the layer (and so its note) forward again, not back once more.
  redo_command();
  EXPECT_EQ(FirstAnnotation(doc_), (std::array<int, 4>{15, 26, 50, 110}));
  EXPECT_EQ(on_canvas(), (std::array<int, 4>{22, 35, 30, 50}));
  EXPECT_EQ(Sides(l->bounds), Sides({20, 30, 40, 60}));
  undo_command(false);
  EXPECT_EQ(on_canvas(), (std::array<int, 4>{12, 15, 20, 30}));
  // A layer framed keeps its note on the same canvas pixels.
  SetCurrentFloater(doc_, l);
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{-1, -2, 0, 3}).ok());
  EXPECT_EQ(on_canvas(), (std::array<int, 4>{12, 15, 20, 30}));
  EXPECT_EQ(FirstAnnotation(doc_), (std::array<int, 4>{5, 6, 40, 90}));
  undo_command(false);
  EXPECT_EQ(on_canvas(), (std::array<int, 4>{12, 15, 20, 30}));
}

TEST_F(CanvasSizeTest, TheCropToolsRectangleCutsTheCanvasAndAnEmptyOneNothing) {
  EXPECT_FALSE(crop_canvas_to(doc_, QDRect{0, 0, 0, 0}));
  EXPECT_TRUE(Recorded().empty());
  ASSERT_TRUE(crop_canvas_to(doc_, QDRect{5, 10, 45, 90}));
  EXPECT_EQ(doc_->width, 80);
  EXPECT_EQ(doc_->height, 40);
  EXPECT_EQ(Recorded(), Line("crop cut_top 5 cut_left 10 cut_bottom 5 cut_right 10\n"));
}

TEST_F(CanvasSizeTest, ASizeOutOfRangeChangesAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  for (const CanvasAmounts& a : {CanvasAmounts{-25, 0, -25, 0}, CanvasAmounts{0, -100, 0, 0},
                                 CanvasAmounts{0, 16000, 0, 300}}) {
    EXPECT_FALSE(change_canvas_size(a).ok());
    EXPECT_EQ(doc_->width, kW);
    EXPECT_EQ(doc_->height, kH);
  }
  EXPECT_TRUE(change_canvas_size(CanvasAmounts{}).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(CanvasSizeTest, TheLinesReadPrintAndPlay) {
  struct Case {
    const char* line;
    const char* printed;
  };
  for (const Case& c : {Case{"canvas_size add_top 1 add_left 2 add_bottom 3 add_right 4\n",
                             "canvas_size add_top 1 add_left 2 add_bottom 3 add_right 4\n"},
                        Case{"crop cut_top 1 cut_left 2 cut_bottom 3 cut_right 4\n",
                             "crop cut_top 1 cut_left 2 cut_bottom 3 cut_right 4\n"},
                        Case{"crop cut_top -1 cut_left 2 cut_bottom 3 cut_right 4\n",
                             "crop cut_top 0 cut_left 2 cut_bottom 3 cut_right 4\n"}})
    EXPECT_EQ(bwtest::ExportScriptText(Line(c.line)), c.printed) << c.line;
  EXPECT_EQ(Line("crop cut_top 1 cut_left 2 cut_bottom 3 cut_right 4\n"),
            (std::vector<uint8_t>{1, 9, 0, 0, 0, 0, 0, 16, 0, 1, 0, 2, 0, 3, 0, 4}));
  bool ok = true;
  bwtest::ImportScriptText("crop cut_top 1 cut_left 2\n", &ok);
  EXPECT_FALSE(ok);
  ASSERT_TRUE(Play(Line("crop cut_top 1 cut_left 2 cut_bottom 3 cut_right 4\n")));
  EXPECT_EQ(doc_->width, kW - 6);
  EXPECT_EQ(doc_->height, kH - 4);
  ASSERT_TRUE(Play(Line("canvas_size add_top 4 add_left 6 add_bottom 0 add_right 0\n")));
  EXPECT_EQ(doc_->width, kW);
  EXPECT_EQ(doc_->height, kH);
}

// The older dialog of edge amounts, chosen while "SimpleCanvasSize" is off.
class WithoutSimpleDialog : public Quarn::Brushwerk::Feature {
 public:
  bool IsEnabled(const std::string& key) const override {
    return key != "SimpleCanvasSize" && Feature::IsEnabled(key);
  }
};

TEST_F(CanvasSizeTest, TheDialogAsksTheAmountsAndKeepsOneRow) {
  replace_feature_set(std::make_unique<WithoutSimpleDialog>());
  static const char* typed[4];
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kCanvasSizeDialog);
    for (int16_t i = 0; i < 4; ++i) dialog.Find(int16_t(5 + i))->text = typed[i];
    return bp::ModalDialogResult::kConfirmed;
  });
  struct Case {
    const char* fields[4];
    CanvasAmounts expected;
  };
  for (const Case& c : {Case{{"-200", "0", "0", "0"}, CanvasAmounts{-49, 0, 0, 0}},
                        Case{{"3", "-60", "0", "-60"}, CanvasAmounts{3, -39, 0, -60}},
                        Case{{"1", "2", "3", "4"}, CanvasAmounts{1, 2, 3, 4}}}) {
    for (int i = 0; i < 4; ++i) typed[i] = c.fields[i];
    CanvasAmounts got;
    ASSERT_TRUE(run_canvas_size_dialog(&got)) << c.fields[0];
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.bottom, c.expected.bottom);
    EXPECT_EQ(got.right, c.expected.right);
  }
  // Through the menu's entry point: the canvas grows and the run is recorded.
  typed[0] = "0", typed[1] = "0", typed[2] = "5", typed[3] = "0";
  EXPECT_EQ(Quarn::Brushwerk::Menus::run_effect_entry_point("change_canvas_size", {0, 0, 0}),
            Quarn::Brushwerk::Menus::EntryOutcome::kDone);
  EXPECT_EQ(doc_->height, kH + 5);
  EXPECT_EQ(Recorded(), Line("canvas_size add_top 0 add_left 0 add_bottom 5 add_right 0\n"));
  bp::SetModalDialogRunner([](bp::ModalDialog&) { return bp::ModalDialogResult::kCancelled; });
  CanvasAmounts got;
  EXPECT_FALSE(run_canvas_size_dialog(&got));
  reset_feature_set_for_tests();
}

// A window that showed its whole picture shows the whole grown canvas (and
// the cropped one), within the display; one scrolled over a larger picture
// keeps its size. The window once kept its old size and the view its old
// picture.
class CanvasSizeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    install_views_services();
    bp::SetHeadlessDisplays({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 0, 0, 1.0f, true}});
  }
  void TearDown() override {
    bv::reset_document_windows_for_tests();
    reset_views_for_tests();
    bp::reset_windows_for_tests();
  }
  static canvas* Open(int16_t width, int16_t height) {
    NewDocumentSettings s;
    s.width = width;
    s.height = height;
    canvas* c = bv::create_document(s, 0xFFFFFFFFu, 0, "grow.rif");
    EXPECT_NE(c, nullptr);
    return c;
  }
  static bp::RegionRect Bounds(canvas* c) {
    return reinterpret_cast<bp::WindowRef>(c->document_window)->bounds;
  }
  // The picture rectangle the view shows, in picture pixels.
  static QDRect Shown(canvas* c) { return canvas_view_rect_to_picture(c, c->view_bounds); }
};

TEST_F(CanvasSizeWindowTest, TheWindowFollowsTheCanvasItShowedWhole) {
  canvas* c = Open(300, 200);
  ASSERT_NE(c, nullptr);
  const bp::RegionRect before = Bounds(c);
  const QDRect shown_before = Shown(c);
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{100, 100, 100, 100}).ok());
  ASSERT_EQ(c->width, 500);
  const bp::RegionRect after = Bounds(c);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, before.right - before.left + 200);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 200);
  const QDRect shown = Shown(c);
  EXPECT_EQ(shown.left - shown_before.left, 0) << "the whole canvas is in view";
  EXPECT_EQ(shown.right - shown.left, shown_before.right - shown_before.left + 200);
  // Cropped back, the window fits the picture again.
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{-100, -100, -100, -100}).ok());
  EXPECT_EQ(Bounds(c), before);
  // Grown on the right only, the view still starts at the picture's left.
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{0, 0, 0, 100}).ok());
  EXPECT_EQ(Bounds(c).right - Bounds(c).left, before.right - before.left + 100);
  EXPECT_EQ(Shown(c).left, shown_before.left);
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{0, 0, 0, -100}).ok());
  // Grown past the display, the window stops at its edge.
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{0, 0, 2000, 2000}).ok());
  EXPECT_LE(Bounds(c).right, 1280);
  EXPECT_LE(Bounds(c).bottom, 1024);
  const bp::RegionRect big = Bounds(c);
  // Scrolled over a picture larger than it, the window keeps its size.
  ASSERT_TRUE(change_canvas_size(CanvasAmounts{0, 0, 100, 100}).ok());
  EXPECT_EQ(Bounds(c), big);
}

}  // namespace
}  // namespace canvas_size_test
