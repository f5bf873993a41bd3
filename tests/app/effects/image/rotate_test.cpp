// The three-shear rotation: the line shears, the angle's normal form, exact
// and quarter turns of a layer, and the document rotation with its one undo
// step and the "canvas_rotate" and "rotate" script commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/image/RotateDocument.h"
#include "app/effects/image/RotateLayer.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/shape_fixture.h"
#include "app/tools/TransformDialogs.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/CubicWeightTable.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"

namespace rotate_test {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<uint32_t> read_rect(TilePicture* p, int32_t top, int32_t left, int32_t rows,
                                int32_t cols) {
  std::vector<uint32_t> words(size_t(rows) * size_t(cols));
  for (int32_t y = 0; y < rows; ++y)
    ReadPictureRow(p, top + y, left, cols, words.data() + size_t(y) * size_t(cols));
  return words;
}

void fill_rect(TilePicture* p, int32_t top, int32_t left, int32_t rows, int32_t cols,
               uint32_t seed) {
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int32_t y = 0; y < rows; ++y) {
    for (auto& w : row) w = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFFu;
    WritePictureRow(p, top + y, left, cols, row.data());
  }
}

TEST(ShearRows, WholeOffsetsMoveLinesAndFillTheRest) {
  const uint32_t src[4] = {1, 2, 3, 4};
  struct Case {
    double offset;
    std::vector<uint32_t> expected;
  };
  const uint32_t f = 0xFF000000u;
  for (const Case& c :
       {Case{0, {1, 2, 3, 4, f, f}}, Case{2, {f, f, 1, 2, 3, 4}}, Case{-2, {3, 4, f, f, f, f}},
        Case{5, {f, f, f, f, f, 1}}, Case{9, {f, f, f, f, f, f}}}) {
    std::vector<uint32_t> out(6, 7);
    fximage::shear_pixel_row(src, 4, 6, c.offset, out.data(), f, false);
    EXPECT_EQ(out, c.expected) << "offset " << c.offset;
    std::vector<uint32_t> values(6, 7);
    fximage::shear_value_row(src, 4, 6, c.offset, values.data(), f);
    EXPECT_EQ(values, c.expected) << "offset " << c.offset;
  }
}

TEST(ShearRows, AHalfStepBlendsNeighboursAndOnlyTheEdgesTopBytes) {
  const uint32_t src[2] = {0x00000000u, 0x00FEFEFEu};
  std::vector<uint32_t> out(4);
  fximage::shear_pixel_row(src, 2, 4, 0.5, out.data(), 0xFF000000u, false);
  // Leading edge: the first pixel's colour, its top byte half the fill's.
  EXPECT_EQ(out[0], 0x7F000000u);
  EXPECT_EQ(out[1], 0x007F7F7Fu);
  EXPECT_EQ(out[2], 0x7FFEFEFEu);  // trailing edge
  EXPECT_EQ(out[3], 0xFF000000u);
  // Dry wet paint (0) blends as 0xFFFFFFFF, never as black.
  const uint32_t wet[2] = {0, 0x80808080u};
  fximage::shear_pixel_row(wet, 2, 4, 0.5, out.data(), 0, true);
  EXPECT_EQ(out[1], 0xBFBFBFBFu);
  const uint32_t depth[2] = {100, 200};
  fximage::shear_value_row(depth, 2, 4, 0.25, out.data(), 0);
  EXPECT_EQ(out, (std::vector<uint32_t>{100, 175, 200, 0}));
}

TEST(RotationAngle, NormalisesIntoMinusPiToPi) {
  struct Case {
    double in, out;
  };
  for (const Case& c : {Case{0, 0}, Case{kPi, kPi}, Case{-kPi, kPi}, Case{3 * kPi, kPi},
                        Case{-3 * kPi / 2, kPi / 2}, Case{5 * kPi / 2, kPi / 2}})
    EXPECT_NEAR(fximage::normalise_rotation_angle(c.in), c.out, 1e-9) << c.in;
  EXPECT_EQ(fximage::turned_size(300, 200, kPi / 2).width, 200);
  EXPECT_EQ(fximage::turned_size(300, 200, kPi / 2).height, 300);
  EXPECT_EQ(fximage::turned_size(400, 200, kPi / 4).width, 424);
  EXPECT_EQ(fximage::turned_size(400, 200, kPi / 4).height, 424);
  EXPECT_GT(fximage::turned_size(16382, 16382, kPi / 4).width, 16382);
}

class Rotate : public ::testing::Test {
 protected:
  void SetUp() override {
    build_cubic_weight_table();
    install_effectsimage_services();
  }
  void TearDown() override {
    set_current_picture(nullptr);
    for (canvas* c : made_) release_picture(c);
    reset_effectsimage_for_tests();
  }
  canvas* Document(int16_t height, int16_t width) {
    canvas* c = NewPicture(height, width, "rotate", 0xFFFFFFFF, false);
    if (c != nullptr) {
      made_.push_back(c);
      set_current_picture(c);
    }
    return c;
  }
  static layer* AddLayer(canvas* c, int16_t top, int16_t left, int16_t height, int16_t width) {
    layer* l = new_layer(height, width, 0xFF000000);
    l->origin_v = top;
    l->origin_h = left;
    l->bounds = QDRect{top, left, int16_t(top + height), int16_t(left + width)};
    append_child(c, l);
    return l;
  }
  std::vector<canvas*> made_;
};

TEST_F(Rotate, AHalfTurnIsExactAndNoTurnACopy) {
  layer* l = new_layer(7, 9, 0xFF000000);
  ASSERT_NE(l, nullptr);
  l->bounds = QDRect{0, 0, 7, 9};
  fill_rect(l->colour_plane.GetPicture(), 0, 0, 7, 9, 3);
  const std::vector<uint32_t> src = read_rect(l->colour_plane.GetPicture(), 0, 0, 7, 9);
  ASSERT_TRUE(l->depth_plane.Create(l, 9, 7, 0, kPixelInt32, 1, 0.0, 1000.0));
  fill_rect(l->depth_plane.GetPicture(), 0, 0, 7, 9, 8);
  const std::vector<uint32_t> depth = read_rect(l->depth_plane.GetPicture(), 0, 0, 7, 9);
  for (double angle : {kPi, -kPi, 0.0}) {
    Result<layer*> r = fximage::rotate_layer_by_shears(l, angle, nullptr, 0);
    ASSERT_TRUE(r.ok());
    layer* t = r.value();
    EXPECT_EQ(t->bounds.bottom - t->bounds.top, 7);
    EXPECT_EQ(t->bounds.right - t->bounds.left, 9);
    EXPECT_EQ(t->bounds.top, 0);
    EXPECT_EQ(t->bounds.left, 0);
    const std::vector<uint32_t> out =
        read_rect(t->colour_plane.GetPicture(), t->content_v, t->content_h, 7, 9);
    ASSERT_TRUE(t->depth_plane.IsValid());
    const std::vector<uint32_t> turned_depth =
        read_rect(t->depth_plane.GetPicture(), t->content_v, t->content_h, 7, 9);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 9; ++x) {
        const size_t from = angle == 0 ? size_t(y * 9 + x) : size_t((6 - y) * 9 + (8 - x));
        ASSERT_EQ(out[size_t(y * 9 + x)], src[from]) << angle << " at " << x << "," << y;
        ASSERT_EQ(turned_depth[size_t(y * 9 + x)], depth[from]) << angle << " at " << x << "," << y;
      }
    release_layer(t);
  }
  // No width: an empty layer over the whole picture.
  l->bounds = QDRect{0, 0, 7, 0};
  Result<layer*> empty = fximage::rotate_layer_by_shears(l, 1.0, nullptr, 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value()->width, 9);
  release_layer(empty.value());
  release_layer(l);
}

// A quarter turn counterclockwise: the pixel right of the centre goes
// above it. The shears of tan(pi/4) are not exactly 1, so only interior
// pixels are compared.
TEST_F(Rotate, AQuarterTurnMovesInteriorPixelsExactly) {
  layer* l = new_layer(10, 16, 0xFF000000);
  ASSERT_NE(l, nullptr);
  l->bounds = QDRect{0, 0, 10, 16};
  fill_rect(l->colour_plane.GetPicture(), 0, 0, 10, 16, 11);
  const std::vector<uint32_t> src = read_rect(l->colour_plane.GetPicture(), 0, 0, 10, 16);
  Result<layer*> r = fximage::rotate_layer_by_shears(l, kPi / 2, nullptr, 0);
  ASSERT_TRUE(r.ok());
  layer* t = r.value();
  ASSERT_EQ(t->width, 10);
  ASSERT_EQ(t->height, 16);
  const std::vector<uint32_t> out = read_rect(t->colour_plane.GetPicture(), 0, 0, 16, 10);
  int32_t matched = 0;
  for (int32_t y = 2; y < 14; ++y)
    for (int32_t x = 2; x < 8; ++x) {
      // out(x, y) = src(W - 1 - y, x) for a turn counterclockwise.
      matched += out[size_t(y * 10 + x)] == src[size_t(x * 16 + (15 - y))];
    }
  EXPECT_EQ(matched, 12 * 6);
  release_layer(t);
  release_layer(l);
}

TEST_F(Rotate, TheDocumentGrowsAndOneUndoGivesEverythingBack) {
  set_current_and_background_colors(0x000000, 0x123456);
  canvas* c = Document(200, 300);
  ASSERT_NE(c, nullptr);
  fill_rect(c->colour_plane.GetPicture(), 0, 0, 200, 300, 5);
  layer* l = AddLayer(c, 0, 0, 20, 30);
  fill_rect(l->colour_plane.GetPicture(), 0, 0, 20, 30, 9);
  mask_channel* channel = add_mask_channel(c, c, TVXStringUTF8("Alpha"));
  ASSERT_NE(channel, nullptr);
  const std::vector<uint32_t> canvas_before =
      read_rect(c->colour_plane.GetPicture(), 0, 0, 200, 300);
  const std::vector<uint32_t> layer_before = read_rect(l->colour_plane.GetPicture(), 0, 0, 20, 30);

  c->grid_settings.enabled = 1;
  c->grid_settings.centre_h = 0.25;
  const GoldenGridSettings grid_before = c->grid_settings;

  ASSERT_TRUE(fximage::rotate_document(90, false).ok());
  EXPECT_EQ(c->width, 200);
  EXPECT_EQ(c->height, 300);
  EXPECT_NE(c->grid_settings.centre_v, grid_before.centre_v);
  EXPECT_EQ(channel->width, 200);
  EXPECT_EQ(channel->height, 300);
  // Top-left before, bottom-left after a quarter turn counterclockwise.
  EXPECT_LE(l->bounds.left, 2);
  EXPECT_GE(l->bounds.bottom, 298);
  EXPECT_EQ(l->bounds.right - l->bounds.left, 20);
  EXPECT_EQ(l->bounds.bottom - l->bounds.top, 30);

  undo_command(false);
  EXPECT_EQ(c->width, 300);
  EXPECT_EQ(c->height, 200);
  EXPECT_EQ(c->grid_settings.centre_h, grid_before.centre_h);
  EXPECT_EQ(c->grid_settings.centre_v, grid_before.centre_v);
  EXPECT_EQ(c->grid_settings.angle, grid_before.angle);
  EXPECT_EQ(channel->width, 300);
  EXPECT_EQ(
      (std::vector<int16_t>{l->bounds.top, l->bounds.left, l->bounds.bottom, l->bounds.right}),
      (std::vector<int16_t>{0, 0, 20, 30}));
  EXPECT_EQ(read_rect(c->colour_plane.GetPicture(), 0, 0, 200, 300), canvas_before);
  EXPECT_EQ(read_rect(l->colour_plane.GetPicture(), l->bounds.top - l->origin_v,
                      l->bounds.left - l->origin_h, 20, 30),
            layer_before);
  redo_command();
  EXPECT_EQ(c->width, 200);
  undo_command(false);
  EXPECT_EQ(c->width, 300);
}

TEST_F(Rotate, AnEighthTurnFillsTheNewCornersWithTheBackground) {
  set_current_and_background_colors(0x000000, 0x123456);
  canvas* c = Document(200, 400);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(fximage::rotate_document(45, false).ok());
  EXPECT_EQ(c->width, 424);
  EXPECT_EQ(c->height, 424);
  EXPECT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), 0, 0), 0xFF123456u);
  EXPECT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), 423, 423), 0xFF123456u);
  EXPECT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), 212, 212) & 0x00FFFFFFu, 0xFFFFFFu);
}

TEST_F(Rotate, ATurnBeyondTheLargestPictureIsRefused) {
  canvas* c = Document(12000, 12000);
  ASSERT_NE(c, nullptr);
  const Status refused = fximage::rotate_document(45, false);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(c->width, 12000);
}

TEST_F(Rotate, TheScriptCommandsReadPrintAndPlay) {
  using bw::scriptcore::ScriptTextError;
  const bw::scriptcore::ScriptCommandDecl* canvas_decl =
      bw::scriptcore::script_command_decl_of_type(bw::scriptcore::kRecordCanvasRotate);
  const bw::scriptcore::ScriptCommandDecl* layer_decl =
      bw::scriptcore::script_command_decl_of_type(bw::scriptcore::kRecordRotate);
  ASSERT_NE(canvas_decl, nullptr);
  ASSERT_NE(layer_decl, nullptr);
  struct Case {
    const bw::scriptcore::ScriptCommandDecl* decl;
    const char* text;
    int16_t type;
    float angle;
    const char* printed;
  };
  for (const Case& k : {Case{canvas_decl, "canvas_rotate -30", 339, -30.0f, "canvas_rotate -30.00"},
                        Case{layer_decl, "rotate 400", 44, 360.0f, "rotate 360.00"}}) {
    std::vector<uint8_t> record;
    ASSERT_EQ(bw::scriptcore::parse_script_fields(*k.decl, k.text, &record),
              ScriptTextError::kNone);
    ASSERT_EQ(record.size(), 12u);
    EXPECT_EQ(int16_t(bw::platform::LoadBE16(&record[0])), k.type);
    EXPECT_EQ(bw::platform::LoadBE16(&record[2]), 0);
    EXPECT_EQ(bw::platform::LoadBE32(&record[4]), 12u);
    EXPECT_EQ(std::bit_cast<float>(bw::platform::LoadBE32(&record[8])), k.angle);
    std::string line;
    ASSERT_TRUE(bw::scriptcore::print_script_fields(*k.decl, record.data(), record.size(), &line));
    EXPECT_EQ(line, k.printed);
  }
  std::vector<uint8_t> none;
  EXPECT_NE(bw::scriptcore::parse_script_fields(*canvas_decl, "canvas_rotate", &none),
            ScriptTextError::kNone);
  EXPECT_TRUE(none.empty());

  std::vector<uint8_t> record;
  ASSERT_EQ(bw::scriptcore::parse_script_fields(*canvas_decl, "canvas_rotate 90", &record),
            ScriptTextError::kNone);
  canvas* c = Document(10, 20);
  ASSERT_NE(c, nullptr);
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(s, nullptr);
  s->flags |= kStreamWriting | kStreamRecording;
  EXPECT_TRUE(canvas_decl->entries.play(record.data(), record.size(), {}));
  const std::vector<uint8_t> recorded(s->block.begin(), s->block.begin() + s->write_position);
  finish_record_stream(s);
  delete s;
  EXPECT_EQ(c->width, 10);
  EXPECT_EQ(c->height, 20);
  EXPECT_EQ(recorded, record);
}

// The quarter turn clockwise of the Canvas menu records its angle once.
TEST_F(Rotate, TheMenusQuarterTurnRecordsItsAngle) {
  canvas* c = Document(20, 30);
  ASSERT_NE(c, nullptr);
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(s, nullptr);
  s->flags |= kStreamWriting | kStreamRecording;
  EXPECT_EQ(Quarn::Brushwerk::Menus::run_effect_entry_point("rotate_canvas_by", {270.0, 1}),
            Quarn::Brushwerk::Menus::EntryOutcome::kDone);
  const std::vector<uint8_t> recorded(s->block.begin(), s->block.begin() + s->write_position);
  finish_record_stream(s);
  delete s;
  EXPECT_EQ(c->width, 20);
  ASSERT_EQ(recorded.size(), 12u);
  const bw::scriptcore::ScriptCommandDecl* decl =
      bw::scriptcore::script_command_decl_of_type(bw::scriptcore::kRecordCanvasRotate);
  std::string line;
  ASSERT_TRUE(bw::scriptcore::print_script_fields(*decl, recorded.data(), recorded.size(), &line));
  EXPECT_EQ(line, "canvas_rotate 270.00");
}

// Typing 270 turns by -90, the same quarter turn as 90_CW; Cancel turns
// nothing.
TEST_F(Rotate, TheDialogBringsTheAngleIntoAHalfTurnEitherWay) {
  canvas* c = Document(200, 300);
  ASSERT_NE(c, nullptr);
  static const char* typed = nullptr;
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    if (typed == nullptr) return bw::platform::ModalDialogResult::kCancelled;
    dialog.Find(kRotateDialogAngleItem)->text = typed;
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  typed = nullptr;
  EXPECT_TRUE(fximage::run_rotate_canvas_dialog().cancelled());
  EXPECT_EQ(c->width, 300);
  typed = "270";
  EXPECT_TRUE(fximage::run_rotate_canvas_dialog().ok());
  bw::platform::SetModalDialogRunner(nullptr);
  EXPECT_EQ(fximage::rotation_angle(), -90.0f);
  EXPECT_EQ(c->width, 200);
  EXPECT_EQ(c->height, 300);
}

// Selected pixel layers turn about the current layer's centre, each keeping
// its size; selected shapes turn by their points about the mean of their
// centres. Playing "rotate" turns them and records itself once.
TEST_F(Rotate, SelectedLayersTurnAboutTheCurrentLayersCentre) {
  canvas* c = Document(300, 400);
  ASSERT_NE(c, nullptr);
  layer* current = AddLayer(c, 100, 100, 20, 40);  // centre (120, 110)
  layer* other = AddLayer(c, 100, 200, 10, 10);    // centre (205, 105)
  fill_rect(current->colour_plane.GetPicture(), 0, 0, 20, 40, 4);
  fill_rect(other->colour_plane.GetPicture(), 0, 0, 10, 10, 6);
  current->selected = other->selected = 1;
  c->current_floater = current;
  const auto centre = [](const layer* l) {
    return std::pair<double, double>{(l->bounds.left + l->bounds.right) / 2.0,
                                     (l->bounds.top + l->bounds.bottom) / 2.0};
  };
  ASSERT_TRUE(fximage::rotate_selected_layers(90).ok());
  EXPECT_NEAR(centre(current).first, 120, 1);
  EXPECT_NEAR(centre(current).second, 110, 1);
  EXPECT_NEAR(current->bounds.bottom - current->bounds.top, 40, 1);
  // (85, -5) from the centre turns to (-5, -85).
  EXPECT_NEAR(centre(other).first, 115, 1);
  EXPECT_NEAR(centre(other).second, 25, 1);
  undo_command(false);
  EXPECT_EQ(centre(other).first, 205);
  EXPECT_EQ(centre(current).second, 110);

  using shapes_test::px;
  shape* a = shapes_test::add_shape_layer(
      c, shapes_test::polygon({{20, 10}, {40, 10}, {40, 30}, {20, 30}}, false));
  shape* b = shapes_test::add_shape_layer(
      c, shapes_test::polygon({{60, 30}, {80, 30}, {80, 50}, {60, 50}}, false));
  current->selected = other->selected = 0;
  a->selected = b->selected = 1;
  c->current_floater = a;
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(s, nullptr);
  s->flags |= kStreamWriting | kStreamRecording;
  std::vector<uint8_t> record;
  const bw::scriptcore::ScriptCommandDecl* decl =
      bw::scriptcore::script_command_decl_of_type(bw::scriptcore::kRecordRotate);
  ASSERT_EQ(bw::scriptcore::parse_script_fields(*decl, "rotate 90", &record),
            bw::scriptcore::ScriptTextError::kNone);
  EXPECT_TRUE(decl->entries.play(record.data(), record.size(), {}));
  const std::vector<uint8_t> recorded(s->block.begin(), s->block.begin() + s->write_position);
  finish_record_stream(s);
  delete s;
  EXPECT_EQ(recorded, record);
  // About (50, 30): the corner at (20, 10) goes to (30, 60), within the
  // rounding of the turn's 16.16 products.
  EXPECT_NEAR(shape_points(a)[0].x, px(30), 2);
  EXPECT_NEAR(shape_points(a)[0].y, px(60), 2);
  EXPECT_NEAR(shape_points(b)[2].x, px(70), 2);
  EXPECT_NEAR(shape_points(b)[2].y, px(0), 2);
  EXPECT_EQ(centre(other).first, 205);
}

TEST_F(Rotate, ALayerTurnsWithItsBoundsOutlineAndKeepsItsTransparency) {
  canvas* c = Document(300, 400);
  ASSERT_NE(c, nullptr);
  layer* l = AddLayer(c, 100, 100, 20, 40);                  // centre (120, 110); clear
  fill_rect(l->colour_plane.GetPicture(), 0, 0, 20, 20, 4);  // left half opaque
  l->selected = 1;
  c->current_floater = l;
  const auto opaque = [](layer* p) {
    int32_t n = 0;
    for (uint32_t w : read_rect(p->colour_plane.GetPicture(), 0, 0, p->height, p->width))
      n += (w >> 24) == 0 ? 1 : 0;
    return n;
  };
  // In canvas pixels: {left, top, right, bottom} of the layer's one outline.
  const auto outline = [](layer* p) {
    EXPECT_EQ(list_count(&p->friskets), 1);
    const frisket* f = frisket_of(p->friskets.next);
    const auto px = [](int32_t v, int16_t origin) { return v / 65536.0 + origin; };
    return std::vector<double>{px(f->bounds[0], p->origin_h), px(f->bounds[1], p->origin_v),
                               px(f->bounds[2], p->origin_h), px(f->bounds[3], p->origin_v)};
  };
  ASSERT_TRUE(fximage::rotate_selected_layers(90).ok());
  const std::vector<double> turned = outline(l);
  EXPECT_NEAR(turned[2] - turned[0], 20, 1);
  EXPECT_NEAR(turned[3] - turned[1], 40, 1);
  EXPECT_NEAR((turned[0] + turned[2]) / 2, 120, 1);
  EXPECT_NEAR((turned[1] + turned[3]) / 2, 110, 1);
  EXPECT_NEAR(opaque(l), 400, 40);  // the clear half stays clear

  undo_command(false);
  EXPECT_EQ(outline(l), (std::vector<double>{100, 100, 140, 120}));
  EXPECT_EQ(opaque(l), 400);
}

// A text layer drawn into a pixel layer in its place, as the text area's
// conversion does.
struct PixelText : TextKind {
  bool convert_to_pixels(cruiser* f) override {
    canvas* c = get_current_picture();
    layer* l = new_layer_for_rect(c, f->bounds, kTransparentFill);
    if (l == nullptr) return false;
    l->bounds = f->bounds;
    fill_layer_rect(
        l,
        QDRect{int16_t(f->bounds.top - l->origin_v), int16_t(f->bounds.left - l->origin_h),
               int16_t(f->bounds.bottom - l->origin_v), int16_t(f->bounds.right - l->origin_h)},
        0x00112233u, true, false);
    insert_child_after(c, f, l);
    unlink_floater(f);
    release_cruiser(f);
    return true;
  }
};

// A text layer is asked about and becomes pixels before the document
// turns; declining the question leaves everything as it was.
TEST_F(Rotate, TextBecomesPixelsBeforeTheDocumentTurns) {
  register_text_kind(std::make_unique<PixelText>());
  canvas* c = Document(200, 300);
  ASSERT_NE(c, nullptr);
  auto* text = new text_cruiser();
  text->bounds = QDRect{0, 0, 20, 30};
  append_child(c, text);
  static bool asked = false;
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog&) {
    asked = true;
    return bw::platform::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::rotate_document(90, true).cancelled());
  bw::platform::SetModalDialogRunner(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_EQ(c->width, 300);
  EXPECT_EQ(first_child(c), text);

  ASSERT_TRUE(fximage::rotate_document(90, false).ok());
  EXPECT_EQ(c->width, 200);
  cruiser* turned = first_child(c);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->kind, kFloaterPixel);
  EXPECT_EQ(turned->bounds.bottom - turned->bounds.top, 30);
  EXPECT_LE(turned->bounds.left, 2);
  EXPECT_GE(turned->bounds.bottom, 298);
  reset_floater_kinds_for_tests();
  reset_dynamic_layer_confirm_for_tests();
}

}  // namespace
}  // namespace rotate_test
