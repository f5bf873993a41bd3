// Create Drop Shadow: the elliptical kernel, the span-sum blur against a
// direct mean, the shadow group in the layer's place under one undo step
// (groups at any depth, the collapse), the dialog's opacity percentages and
// the record's text.
#include "app/effects/image/DropShadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace drop_shadow_test {
namespace {

namespace bp = bw::platform;
using fximage::ShadowSpan;

TEST(ShadowKernel, PointsRowsAndBounds) {
  std::vector<ShadowSpan> spans;
  QDRect b{0, 0, 0, 0};
  int32_t n = 0;
  ASSERT_TRUE(fximage::shadow_kernel(0.0f, 2.0f, 0.45f, &spans, &b, &n));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.bottom, 1);
  EXPECT_EQ(b.right, 1);
  ASSERT_TRUE(fximage::shadow_kernel(20.0f, 0.0f, 0.01f, &spans, &b, &n));
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].lo, -20);
  EXPECT_EQ(spans[0].count, 41);
  EXPECT_EQ(n, 41);
  // Thinness 1 is a circle at any angle (a radius no lattice point lies on).
  int32_t circle = 0;
  ASSERT_TRUE(fximage::shadow_kernel(6.5f, 0.0f, 1.0f, &spans, &b, &circle));
  for (float angle : {0.7f, 2.0f, 3.1f}) {
    ASSERT_TRUE(fximage::shadow_kernel(6.5f, angle, 1.0f, &spans, &b, &n));
    EXPECT_EQ(n, circle) << angle;
  }
}

TEST(DropShadowDialog, OpacityPercentages) {
  EXPECT_EQ(fximage::shadow_opacity_percent(40960), 63);
  EXPECT_EQ(fximage::shadow_opacity_from_percent(63), 41287);
  EXPECT_EQ(fximage::shadow_opacity_from_percent(100), 65535);
}

class DropShadow : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(40, 40, "/docs/art/ds.rif", 9);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 40, 40};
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
    reset_effectsimage_for_tests();
  }
  // An opaque square layer in the document's list (or the group's).
  layer* Square(const QDRect& bounds, cruiser_group* into = nullptr) {
    layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
    l->bounds = bounds;
    if (into != nullptr)
      append_child(into, l);
    else
      append_child(doc_, l);
    fill_layer_rect(l,
                    QDRect{int16_t(l->content_v), int16_t(l->content_h),
                           int16_t(l->content_v + bounds.bottom - bounds.top),
                           int16_t(l->content_h + bounds.right - bounds.left)},
                    0x00336699u, true, false);
    return l;
  }
  std::vector<cruiser*> Children(cruiser* of) const {
    std::vector<cruiser*> out;
    ListLinks* head = of == nullptr ? &doc_->children : &static_cast<cruiser_group*>(of)->children;
    for (ListLinks* l = head->next; l != head; l = l->next) out.push_back(floater_of(l));
    return out;
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

// The blur's span sums equal a direct mean over the kernel (rows clamped
// into the layer, columns beyond it empty), colour kept.
TEST_F(DropShadow, TheSpanSumsEqualADirectMean) {
  layer* l = new_layer(23, 31, 0xFF000000u);
  ASSERT_NE(l, nullptr);
  std::vector<uint32_t> before(size_t(23 * 31));
  uint32_t seed = 12345;
  for (int16_t y = 0; y < 23; ++y) {
    for (int16_t x = 0; x < 31; ++x) {
      seed = seed * 1103515245u + 12345u;
      before[size_t(y * 31 + x)] = (seed >> 8 & 0xFF000000u) | uint32_t(x * 7 + y);
    }
    WritePictureRow(colour_plane_of(l), y, 0, 31, before.data() + y * 31);
  }
  const float radius = 4.5f, angle = 0.7f, thinness = 0.5f;
  ASSERT_TRUE(
      fximage::blur_transparency_elliptic(l, QDRect{0, 0, 23, 31}, radius, angle, thinness).ok());
  std::vector<ShadowSpan> spans;
  QDRect b{0, 0, 0, 0};
  int32_t n = 0;
  ASSERT_TRUE(fximage::shadow_kernel(radius, angle, thinness, &spans, &b, &n));
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t x = 0; x < 31; ++x) {
      int32_t total = 0;
      for (const ShadowSpan& s : spans) {
        const int32_t ry = std::clamp(y + s.row, 0, 22);
        for (int32_t c = x + s.lo; c < x + s.lo + s.count; ++c)
          total += c < 0 || c >= 31 ? 255 : int32_t(before[size_t(ry * 31 + c)] >> 24);
      }
      const uint32_t want = (before[size_t(y * 31 + x)] & 0xFFFFFFu) | uint32_t((total + n / 2) / n)
                                                                           << 24;
      ASSERT_EQ(GetPicturePixel(colour_plane_of(l), int16_t(y), int16_t(x)), want) << x << "," << y;
    }
  release_cruiser(l);
}

// Radius 0: the silhouette, moved by the offsets, with one empty row and
// column; the group runs shadow then source, takes the source's selection,
// and one Undo puts the source back in its place.
TEST_F(DropShadow, TheShadowGroupTakesTheLayersPlace) {
  layer* below = Square(QDRect{0, 0, 4, 4});
  layer* s = Square(QDRect{5, 5, 15, 15});
  s->selected = 1;
  doc_->current_floater = s;
  fximage::DropShadowSettings& set = fximage::drop_shadow_settings();
  set.radius = 0.0f;
  set.dx = 2;
  set.dy = 3;
  ASSERT_TRUE(fximage::run_drop_shadow(false).ok());
  const std::vector<cruiser*> top = Children(nullptr);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0], below);
  ASSERT_EQ(top[1]->kind, kFloaterGroup);
  EXPECT_EQ(top[1]->selected, 1);
  EXPECT_EQ(s->selected, 0);
  EXPECT_EQ(doc_->current_floater, top[1]);
  const std::vector<cruiser*> inside = Children(top[1]);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[1], s);
  auto* shadow = dynamic_cast<layer*>(inside[0]);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->layer_opacity, 40960);
  EXPECT_EQ(shadow->bounds.top, 8);
  EXPECT_EQ(shadow->bounds.left, 7);
  EXPECT_EQ(shadow->bounds.bottom, 19);
  EXPECT_EQ(shadow->bounds.right, 18);
  TilePicture* plane = colour_plane_of(shadow);
  EXPECT_EQ(GetPicturePixel(plane, 0, 0), 0x00000000u);
  EXPECT_EQ(GetPicturePixel(plane, 9, 9), 0x00000000u);
  EXPECT_EQ(GetPicturePixel(plane, 10, 5), 0xFF000000u);
  EXPECT_EQ(GetPicturePixel(plane, 5, 10), 0xFF000000u);

  undo_command(false);
  const std::vector<cruiser*> back = Children(nullptr);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], below);
  EXPECT_EQ(back[1], s);
}

// A group gives every layer inside it, at any depth, its own group in its
// place; one record is written, whose text reads back to it.
TEST_F(DropShadow, AGroupShadowsEveryLayerInside) {
  cruiser_group* outer = new_layer_group();
  append_child(doc_, outer);
  layer* a = Square(QDRect{2, 2, 8, 8}, outer);
  cruiser_group* inner = new_layer_group();
  append_child(outer, inner);
  layer* b = Square(QDRect{10, 10, 16, 16}, inner);
  doc_->current_floater = outer;
  fximage::drop_shadow_settings().radius = 2.0f;
  ASSERT_TRUE(fximage::run_drop_shadow(false).ok());
  const std::vector<cruiser*> in_outer = Children(outer);
  ASSERT_EQ(in_outer.size(), 2u);
  EXPECT_EQ(Children(in_outer[0]).back(), a);
  const std::vector<cruiser*> in_inner = Children(inner);
  ASSERT_EQ(in_inner.size(), 1u);
  EXPECT_EQ(Children(in_inner[0]).back(), b);

  const std::vector<uint8_t> record(stream_->block.begin(),
                                    stream_->block.begin() + stream_->write_position);
  ASSERT_EQ(record.size(), 28u);
  EXPECT_EQ(bwtest::ExportScriptText(record),
            "create_drop_shadow dx 5 dy 7 collapse 0 opacity 0.625 radius  2.000 angle    2.00 "
            "thinness 0.450\n");
  undo_command(false);
  EXPECT_EQ(Children(outer)[0], a);
  EXPECT_EQ(Children(inner)[0], b);
}

// A recorded opacity of 1 is 65535; a collapsed shadow is one layer in the
// source's place, and a large radius (beyond the dialog's 100) blurs within
// a window sized to its kernel.
TEST_F(DropShadow, ReplayedRecordsCollapseAndTakeLargeRadii) {
  layer* s = Square(QDRect{5, 5, 9, 9});
  doc_->current_floater = s;
  bool ok = false;
  const std::vector<uint8_t> record = bwtest::ImportScriptText(
      "create_drop_shadow dx 1 dy 1 collapse 1 opacity 1.0 radius 120 angle 0 thinness 0.05\n",
      &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(record.size(), 28u);
  EXPECT_EQ(bp::LoadBE16(record.data() + 14), 65535);
  const bw::scriptcore::ScriptCommandDecl* decl =
      bw::scriptcore::script_command_decl_of_type(bw::scriptcore::kRecordCreateDropShadow);
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), {}));
  const std::vector<cruiser*> top = Children(nullptr);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_NE(top[0], s);
  EXPECT_EQ(top[0]->kind, kFloaterPixel);
  undo_command(false);
  ASSERT_EQ(Children(nullptr).size(), 1u);
  EXPECT_EQ(Children(nullptr)[0], s);
}

// A click on a label puts the keyboard in its field with the whole text
// selected; a click on any other item leaves the focus where it was.
TEST_F(DropShadow, ALabelsClickSelectsItsField) {
  layer* l = Square(QDRect{10, 10, 20, 20});
  doc_->current_floater = l;
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
    struct Case {
      int16_t label, field;
    };
    for (const Case& c : {Case{10, 3}, Case{11, 4}, Case{18, 5}, Case{14, 6}, Case{16, 7},
                          Case{17, 8}, Case{9, 8}}) {
      for (bw::platform::DialogItem& item : d.items) item.select_text = false;
      bw::platform::NotifyDialogItemHit(d, c.label);
      EXPECT_EQ(d.focus, c.field) << c.label;
      EXPECT_EQ(d.Find(c.field)->select_text, c.label != 9) << c.label;
    }
    return bw::platform::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::run_drop_shadow(true).cancelled());
  bw::platform::SetModalDialogRunner(nullptr);
}

}  // namespace
}  // namespace drop_shadow_test
