#include "app/document/layers/LayerCreation.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/FormatSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/services/Alerts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/document/layers/Flatten.h"
#include "app/document/picture_fixture.h"
#include "app/document/tree_fixture.h"

using namespace bw::scriptcore;

using namespace doctest;

namespace {

std::string rect_text(const QDRect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
         "," + std::to_string(r.right);
}

struct Recorded {
  // The operations of the entries undo keeps for the current document,
  // oldest first.
  static std::vector<int16_t> undo_codes() {
    std::vector<int16_t> out;
    for (undo_stack_entry* e : doctest::undo_entries(get_current_picture()))
      out.push_back(e->command_id);
    return out;
  }
  static inline std::vector<uint8_t> script;
  static inline std::vector<int16_t> alerts;
};

class LayerCreationTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_layer_creation_for_tests();
    reset_flatten_for_tests();
    Recorded::script.clear();
    Recorded::alerts.clear();
    record_script_into(&Recorded::script);
    set_shown_message_watcher([](int16_t n) { Recorded::alerts.push_back(n); });
    doc_ = Doc(300, 400, 0xFFFFFFFF);
    ASSERT_NE(doc_, nullptr);
  }
  static int16_t ScriptWord(size_t offset) {
    int16_t v;
    std::memcpy(&v, &Recorded::script[offset], 2);
    return v;
  }
  canvas* doc_ = nullptr;
};

TEST_F(LayerCreationTest, NewLayerWithoutSelectionCoversTheCanvas) {
  layer* below = add_layer(doc_, "Layer 3");
  layer* l = new_floater_command(false, false, 0xFF000000);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(rect_text(l->bounds), rect_text(QDRect{0, 0, 300, 400}));
  EXPECT_EQ(l->origin_h, -50);
  EXPECT_EQ(l->origin_v, -50);
  EXPECT_EQ(l->kind, kFloaterPixel);
  EXPECT_EQ(l->layer_opacity, 0xFFFF);
  EXPECT_EQ(l->masking_options[1], 1);
  EXPECT_EQ(next_floater(below, &doc_->children), l);  // on top
  EXPECT_EQ(l->name.ToStdString(), "Layer 4");
  EXPECT_EQ(Recorded::undo_codes(), std::vector<int16_t>{kRecordCreateFloater});
  // Header {288, 0, 16} and x, y, width, height.
  ASSERT_EQ(Recorded::script.size(), 16u);
  EXPECT_EQ(ScriptWord(0), kRecordCreateFloater);
  EXPECT_EQ(ScriptWord(2), 0);
  EXPECT_EQ(ScriptWord(12), 400);
  EXPECT_EQ(ScriptWord(14), 300);
}

TEST_F(LayerCreationTest, WatercolourLayer) {
  layer* l = new_floater_at(doc_, 10, 20, 30, 40, true, false, 0xFF000000, false, false, true);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->kind, kFloaterWaterColour);
  EXPECT_EQ(l->composite_method, 1);
  ASSERT_TRUE(l->wet_plane.IsValid());
  EXPECT_EQ(GetPictureFillValue(l->wet_plane.GetPicture()), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(l->wet_plane, 60, 70), 0xFFFFFFFFu);
  EXPECT_EQ(rect_text(l->bounds), rect_text(QDRect{20, 10, 60, 40}));
  EXPECT_TRUE(Recorded::undo_codes().empty());
  EXPECT_EQ(l->name.ToStdString(), "Watercolor Layer 1");
}

TEST_F(LayerCreationTest, AboveTheCurrentFloater) {
  cruiser_group* g = add_group(doc_, "g", true);
  layer* a = add_layer(g, "a");
  layer* b = add_layer(g, "b");
  layer* top = add_layer(doc_, "top");
  doc_->current_floater = a;
  layer* l = new_floater_at(doc_, 0, 0, 10, 10, false, true, 0xFF000000, false, false, false);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(next_floater(a, &g->children), l);
  EXPECT_EQ(next_floater(l, &g->children), b);
  EXPECT_EQ(find_layer_parent(doc_, l), g);
  EXPECT_EQ(find_layer_parent(doc_, top), doc_);
  // A pixel layer inside a pixel layer with children: above that parent.
  layer* child = add_layer(top, "child");
  doc_->current_floater = child;
  layer* m = new_floater_at(doc_, 0, 0, 10, 10, false, true, 0xFF000000, false, false, false);
  EXPECT_EQ(next_floater(top, &doc_->children), m);
  // Without a current floater: at the bottom.
  doc_->current_floater = nullptr;
  layer* n = new_floater_at(doc_, 0, 0, 10, 10, false, true, 0xFF000000, false, false, false);
  EXPECT_EQ(first_child(doc_), n);
  layer other;
  EXPECT_EQ(find_layer_parent(doc_, &other), nullptr);
}

TEST_F(LayerCreationTest, ScriptLines) {
  struct Case {
    const char* line;
    ScriptLineError error;
  } cases[] = {
      {"create_floater x 1 y -2 width 30 height 40\n", ScriptLineError::kNone},
      {"create_floater x 1 y 2 width 0 height 40", ScriptLineError::kOutOfRange},
      {"create_floater x 1 y 2 width 32768 height 40", ScriptLineError::kOutOfRange},
      {"create_floater x -32768 y 2 width 3 height 4", ScriptLineError::kOutOfRange},
      {"create_floater x 1 y 2 width 3", ScriptLineError::kLineEndedEarly},
      {"create_floater x 1 y two width 3 height 4", ScriptLineError::kNotANumber},
      {"create_floater x 1 y 2 height 3 width 4", ScriptLineError::kWrongKeyword},
      {"create_floater x 1 y 2 width 3 height 4 extra", ScriptLineError::kTextLeft},
      // Rectangles no layer plane can hold (margin and canvas origin included).
      {"create_floater x 32000 y 2 width 1000 height 4", ScriptLineError::kOutOfRange},
      {"create_floater x -32767 y 2 width 3 height 4", ScriptLineError::kOutOfRange},
      {"create_floater x 1 y 2 width 32767 height 4", ScriptLineError::kOutOfRange},
      {"create_floater x 1 y 2 width 32540 height 4", ScriptLineError::kOutOfRange},
      {"create_floater x 1 y -32600 width 3 height 10", ScriptLineError::kOutOfRange},
      {"create_floater x 1 y 2 width 32539 height 4", ScriptLineError::kNone},
      {"create_water_color x 0 y 0 width 5 height 6", ScriptLineError::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CreateFloaterRecord r;
    r.x = 99;
    EXPECT_EQ(parse_create_floater_line(c.line, &r), c.error);
    if (c.error != ScriptLineError::kNone) {
      EXPECT_EQ(r.x, 99);  // nothing written
    }
  }
  CreateFloaterRecord r;
  ASSERT_EQ(parse_create_floater_line("create_water_color x -5 y 7 width 10 height 20", &r),
            ScriptLineError::kNone);
  EXPECT_EQ(print_create_floater(r), "create_water_color x -5 y 7 width 10 height 20\n");
  uint8_t bytes[kCreateFloaterRecordBytes];
  encode_create_floater(r, bytes);
  EXPECT_EQ(bytes[0], 0x01);  // 288, big-endian
  EXPECT_EQ(bytes[1], 0x20);
  CreateFloaterRecord back;
  ASSERT_TRUE(decode_create_floater(bytes, sizeof bytes, &back));
  EXPECT_TRUE(back.watercolour);
  EXPECT_EQ(back.x, -5);
  EXPECT_EQ(back.height, 20);
  EXPECT_FALSE(decode_create_floater(bytes, 15, &back));
  EXPECT_EQ(parse_convert_to_floater_line("convert_to_floater\n"), ScriptLineError::kNone);
  EXPECT_EQ(parse_convert_to_floater_line("convert_to_floater now"), ScriptLineError::kTextLeft);
}

TEST_F(LayerCreationTest, PlaybackUsesTheRecordedRectangle) {
  add_layer(doc_, "current");
  doc_->current_floater = first_child(doc_);
  // A selection elsewhere plays no part.
  doc_->marquee_shown = 1;
  doc_->marquee_rect = QDRect{1, 1, 2, 2};
  CreateFloaterRecord r{false, 15, 25, 35, 45};
  ASSERT_TRUE(play_create_floater(r));
  auto* l = static_cast<layer*>(last_child(doc_));
  EXPECT_EQ(rect_text(l->bounds), rect_text(QDRect{25, 15, 70, 50}));
  doc_->current_floater = nullptr;
}

// A line that parses but, with this canvas, would need a plane wider than
// 16-bit tiles allow: refused at playback, nothing added.
TEST_F(LayerCreationTest, PlaybackRefusesALayerWiderThanAPlane) {
  CreateFloaterRecord r;
  ASSERT_EQ(parse_create_floater_line("create_floater x -32532 y 1535 width 200 height 30", &r),
            ScriptLineError::kNone);
  EXPECT_FALSE(play_create_floater(r));
  EXPECT_EQ(first_child(doc_), nullptr);
  EXPECT_EQ(last_picture_error(), PictureError::kBadSize);
  // The widest that fits with this 400-pixel canvas is made, its sides positive.
  r.x = static_cast<int16_t>(-(kMaxLayerSide - 400 - 2 * kLayerMargin));
  ASSERT_TRUE(play_create_floater(r));
  auto* l = static_cast<layer*>(last_child(doc_));
  EXPECT_EQ(l->width, kMaxLayerSide);
  EXPECT_GT(l->height, 0);
}

TEST_F(LayerCreationTest, ConvertMakesOneUndoEntryOfTheFirstKind) {
  static int shapes_converted = 0;
  shapes_converted = 0;
  struct Shapes : ShapeKind {
    bool convert_to_pixels(cruiser*) override {
      ++shapes_converted;
      return true;
    }
  };
  register_shape_kind(std::make_unique<Shapes>());
  shape* one_point = add_shape(doc_, "one", true);
  one_point->point_count = 1;
  one_point->flags |= kFloaterShapeFilled;
  shape* s = add_shape(doc_, "s", true);
  s->point_count = 3;
  s->flags |= kFloaterShapeFilled;
  cruiser_group* g = add_group(doc_, "g", false, true);
  add_layer(g, "inside");
  doc_->current_floater = s;
  commit_selected_shapes();
  EXPECT_EQ(Recorded::undo_codes(), std::vector<int16_t>{195});
  EXPECT_EQ(shapes_converted, 1);
  EXPECT_EQ(last_child(doc_)->kind, kFloaterPixel);  // the group collapsed in place
  EXPECT_EQ(last_child(doc_)->name.ToStdString(), "g");
  EXPECT_EQ(first_child(doc_), one_point);
  ASSERT_EQ(Recorded::script.size(), 8u);
  EXPECT_EQ(ScriptWord(0), kRecordConvertToFloater);
  doc_->current_floater = nullptr;
}

TEST_F(LayerCreationTest, FailedConversionAlertsAndGoesOn) {
  auto* w = new water_color_layer();
  w->kind = kFloaterWaterColour;
  w->selected = 1;
  append_child(doc_, w);
  doc_->current_floater = w;
  commit_selected_shapes();
  EXPECT_EQ(Recorded::alerts, std::vector<int16_t>{kAlertConversionFailed});
  doc_->current_floater = nullptr;
}

std::vector<uint8_t> pict_of(int width, int height) {
  std::vector<uint8_t> p(10, 0);
  p[6] = uint8_t(height >> 8);
  p[7] = uint8_t(height);
  p[8] = uint8_t(width >> 8);
  p[9] = uint8_t(width);
  return p;
}

TEST_F(LayerCreationTest, PictureSizeLimits) {
  static int drawn = 0;
  drawn = 0;
  install_seam_member(&DocumentQuickDrawServices::draw_pict,
                      [](const uint8_t*, size_t, int32_t, int32_t, uint32_t*, int32_t) {
                        ++drawn;
                        return false;  // unreadable past its size: refused openly
                      });
  EXPECT_EQ(layer_from_pict(pict_of(4001, 4000)), nullptr);
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(layer_from_pict(pict_of(4000, 4000)), nullptr);
  EXPECT_EQ(drawn, 1);  // accepted by size, then drawn
  EXPECT_EQ(layer_from_pict(pict_of(1, 50)), nullptr);
  EXPECT_EQ(layer_from_pict(std::vector<uint8_t>(5, 0)), nullptr);
}

TEST_F(LayerCreationTest, PictureDrawnIntoALayer) {
  install_seam_member(
      &DocumentQuickDrawServices::draw_pict,
      [](const uint8_t*, size_t, int32_t first, int32_t rows, uint32_t* px, int32_t row_pixels) {
        for (int32_t r = 0; r < rows; ++r)
          for (int32_t x = 0; x < row_pixels; ++x)
            if (x == 1) px[r * row_pixels + x] = 0x00000000u | uint32_t(first + r);
        return true;
      });
  layer* l = layer_from_pict(pict_of(3, 2));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(rect_text(l->bounds), rect_text(QDRect{0, 0, 2, 3}));
  EXPECT_EQ(Pixel(l->colour_plane, 1 - l->origin_v, 1 - l->origin_h), 1u);
  EXPECT_EQ(Pixel(l->colour_plane, 0 - l->origin_v, 0 - l->origin_h), 0x00FFFFFFu);
  EXPECT_EQ(l->masking_options[1], 0);
  EXPECT_EQ(l->name.ToStdString(), "Picture");
  release_cruiser(l);
}

}  // namespace

namespace {

TEST_F(LayerCreationTest, LayerToPictDrawsOverThePaper) {
  static std::vector<uint32_t> rows;
  rows.clear();
  install_seam_member(&DocumentQuickDrawServices::encode_pict,
                      [](int32_t height, int32_t width, bool (*row)(void*, int32_t, uint32_t*),
                         void* context, std::vector<uint8_t>* out) {
                        std::vector<uint32_t> line(static_cast<size_t>(width));
                        for (int32_t y = 0; y < height; ++y) {
                          if (!row(context, y, line.data())) return false;
                          rows.insert(rows.end(), line.begin(), line.end());
                        }
                        out->assign(16, 1);
                        return true;
                      });
  set_current_paper_colour(0x00ABCDEF);
  layer* l = new_floater_at(doc_, 10, 10, 4, 2, false, false, 0xFF000000, false, false, false);
  ASSERT_NE(l, nullptr);
  const uint32_t red = 0x00FF0000;
  WritePictureRow(l->colour_plane.GetPicture(), 10 - l->origin_v, 11 - l->origin_h, 1, &red);
  const std::vector<uint8_t> pict = layer_to_pict(l);
  EXPECT_EQ(pict.size(), 16u);
  // Bounds shrink to the content: one pixel, drawn over the paper.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0] & 0x00FFFFFF, 0x00FF0000u);
  set_current_paper_colour(0x606060);
}

}  // namespace
