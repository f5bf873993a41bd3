// Convert to Shape and the readers' path conversion: outlines with holes
// become shape layers with compound members, a traced selection becomes
// straight-sided shapes, and the command's record and undo.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/CurveFitting.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/PathConversion.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/ConvertToShape.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/shapes/ShapePoints.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace convert_to_shape_test {
namespace {

using namespace bw::effectsclassic;

std::vector<shape*> shape_layers(canvas* c) {
  std::vector<shape*> out;
  for_each_document_shape(c, [&](shape* s) { out.push_back(s); });
  return out;
}

int compound_count(shape* s) {
  int n = 0;
  for_each_compound_member(s, [&](shape*) { ++n; });
  return n;
}

class ConvertToShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    reset_curve_fitting_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(48, 64, "/docs/art/cts.rif", 5);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 48, 64};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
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
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  // Every pixel unselected but the rectangle.
  void SelectMask(const QDRect& r) {
    for (int16_t y = 0; y < 48; ++y)
      for (int16_t x = 0; x < 64; ++x) {
        const bool in = y >= r.top && y < r.bottom && x >= r.left && x < r.right;
        const uint32_t pixel = in ? 0x00808080u : 0xFF808080u;
        ASSERT_TRUE(PutPictureRow(doc_->colour_plane.GetPicture(), y, x, 1, &pixel));
      }
    doc_->marquee_rect = QDRect{0, 0, 48, 64};
    doc_->has_marquee = 1;
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(ConvertToShapeTest, TheLineHasNoFields) {
  bool ok = false;
  const std::vector<uint8_t> bytes = bwtest::ImportScriptText("convert_to_shape\n", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 229, 0, 0, 0, 0, 0, 8}));
  EXPECT_EQ(bwtest::ExportScriptText(bytes), "convert_to_shape\n");
  bwtest::ImportScriptText("convert_to_shape now\n", &ok);
  EXPECT_FALSE(ok);
}

// A hole inside its outline rides along as a compound member; one lying
// outside every converted outline is dropped, and counts for no name.
TEST_F(ConvertToShapeTest, HolesInsideBecomeCompoundMembersAndHolesOutsideAreDropped) {
  frisket* outer = seltest::square(4, 4, 30, kFrisketActive);
  append_frisket(&outer->children, seltest::square(10, 10, 8, kFrisketInverted));
  append_frisket(&outer->children, seltest::square(44, 30, 6, kFrisketInverted));
  append_frisket(&doc_->friskets, outer);
  frisket* other = seltest::square(40, 4, 10, kFrisketActive);
  append_frisket(&doc_->friskets, other);
  frisket* left_alone = seltest::square(50, 36, 6);
  append_frisket(&doc_->friskets, left_alone);

  ASSERT_TRUE(convert_selection_to_shape().ok());
  const std::vector<shape*> shapes = shape_layers(doc_);
  ASSERT_EQ(shapes.size(), 2u);
  int members = 0;
  for (shape* s : shapes) {
    EXPECT_EQ(s->point_count, 4);
    members += compound_count(s);
  }
  EXPECT_EQ(members, 1);
  EXPECT_EQ(document_shape_counter(doc_), 2);
  EXPECT_EQ(Recorded(), (std::vector<uint8_t>{0, 229, 0, 0, 0, 0, 0, 8}));
  // The friskets stay; undo takes the layers out again.
  EXPECT_FALSE(list_is_empty(&doc_->friskets));
  undo_command(false);
  EXPECT_TRUE(shape_layers(doc_).empty());
}

// Nothing selected: the selection mask is traced and its rectangle becomes
// a shape of straight sides only, every anchor on the rectangle's edge (the
// trace cuts each corner by half a pixel, so a side may come in two), and
// the traced outline does not stay.
TEST_F(ConvertToShapeTest, ATracedRectangleBecomesStraightSides) {
  SelectMask(QDRect{8, 6, 28, 46});
  ASSERT_TRUE(convert_selection_to_shape().ok());
  const std::vector<shape*> shapes = shape_layers(doc_);
  ASSERT_EQ(shapes.size(), 1u);
  const int n = shapes[0]->point_count;
  ASSERT_GE(n, 4);
  const ShapeOutlinePoint* p = shape_points(shapes[0]);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(p[i].c1x, p[i].x) << i;
    EXPECT_EQ(p[i].c1y, p[i].y) << i;
    EXPECT_EQ(p[i].c2x, p[i + 1].x) << i;
    EXPECT_EQ(p[i].c2y, p[i + 1].y) << i;
    const double x = p[i].x / 65536.0, y = p[i].y / 65536.0;
    const bool on_edge = std::fabs(x - 6) <= 0.5 || std::fabs(x - 46) <= 0.5 ||
                         std::fabs(y - 8) <= 0.5 || std::fabs(y - 28) <= 0.5;
    EXPECT_TRUE(on_edge) << x << "," << y;
  }
  EXPECT_EQ(p[n].x, p[0].x);
  EXPECT_TRUE(list_is_empty(&doc_->friskets));
  EXPECT_EQ(Recorded().size(), 8u);
}

TEST_F(ConvertToShapeTest, NothingSelectedAndNothingTracedChangesAndRecordsNothing) {
  SelectMask(QDRect{0, 0, 0, 0});
  ASSERT_TRUE(convert_selection_to_shape().ok());
  EXPECT_TRUE(shape_layers(doc_).empty());
  EXPECT_TRUE(Recorded().empty());
}

// The readers' conversion: plain paths and members of closed groups become
// layers on top and leave the list; an open group's members stay paths.
TEST_F(ConvertToShapeTest, PathsFromAFileBecomeShapesAndLeaveTheList) {
  ListLinks paths;
  list_init(&paths);
  append_frisket(&paths, seltest::square(2, 2, 10));
  append_frisket(&paths, seltest::group({seltest::square(20, 2, 10)}, false));
  append_frisket(&paths, seltest::group({seltest::square(40, 2, 10)}, true));
  EXPECT_EQ(convert_paths_to_shapes(&paths, doc_), 2);
  const std::vector<shape*> shapes = shape_layers(doc_);
  ASSERT_EQ(shapes.size(), 2u);
  for (shape* s : shapes) EXPECT_EQ(s->flags & 0x6u, 0u);
  int left = 0;
  for (ListLinks* l = paths.next; l != &paths; l = l->next) ++left;
  EXPECT_EQ(left, 2);  // the emptied closed group and the open one
  free_frisket_list(&paths);
}

}  // namespace
}  // namespace convert_to_shape_test
