#include "app/shapes/ShapeBlend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/shapes/ShapeBlendDialog.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePointAdd.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PackedColour.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

using namespace bw::scriptcore;

namespace shape_blend_test {
namespace {

namespace bp = bw::platform;
using shapes_test::polygon;
using shapes_test::px;
using shapes_test::write_script_fields_big_endian;
using shapes_test::written;

class ShapeBlend : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    c = d.doc;
    register_shape_layer_kind();
    register_shape_blend_commands();
    alloc_shape_work_buffers();
    write_script_fields_big_endian();
  }
  void TearDown() override {
    reset_shape_blend_for_tests();
    reset_script_command_specs_for_tests();
    reset_menus_for_tests();
  }
  shape* add(std::unique_ptr<shape> s, bool selected = true, cruiser_group* parent = nullptr) {
    shape* raw = s.release();
    raw->selected = selected ? 1 : 0;
    append_child(parent != nullptr ? parent : c, raw);
    compute_shape_bounds(raw);
    return raw;
  }
  static std::unique_ptr<shape> square(double left, double top, double side) {
    return polygon({{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}},
                   false);
  }

  doctest::Document d;
  canvas* c = nullptr;
};

LongPoint anchor(shape* s, int i) {
  return anchor_of(shape_points(s)[i]);
}

void expect_closing_copy(shape* s) {
  const ShapeOutlinePoint* p = shape_points(s);
  EXPECT_EQ(p[s->point_count].x, p[0].x);
  EXPECT_EQ(p[s->point_count].y, p[0].y);
}

TEST_F(ShapeBlend, TheSelectionMustBeTwoCompatibleLayersAtOneDepth) {
  EXPECT_EQ(check_blend_selection(nullptr), 1);
  EXPECT_EQ(check_blend_selection(c), 1);
  add(square(0, 0, 10));
  EXPECT_EQ(check_blend_selection(c), 1);
  add(square(20, 0, 10), false);
  EXPECT_EQ(check_blend_selection(c), 1);
  add(square(40, 0, 10));
  EXPECT_EQ(check_blend_selection(c), 0);
  add(polygon({{0, 0}, {5, 5}}, true));
  EXPECT_EQ(check_blend_selection(c), 2);
}

TEST_F(ShapeBlend, CompatibilityLooksAtMembersGroupsAndDepth) {
  shape* a = add(square(0, 0, 10));
  shape* b = add(square(20, 0, 10));
  shapes_test::add_member(a, square(2, 2, 2));
  EXPECT_EQ(check_blend_selection(c), 2);
  shapes_test::add_member(b, square(22, 2, 2));
  EXPECT_EQ(check_blend_selection(c), 0);
  // A shape in an open, unselected group sits one level deeper.
  cruiser_group* g = doctest::add_group(c, "g", true);
  add(square(40, 0, 10), true, g);
  EXPECT_EQ(check_blend_selection(c), 2);
}

TEST_F(ShapeBlend, SpacingFollowsTheRampAndPerspective) {
  struct Case {
    int16_t ramp;
    double perspective;
    double x;
    int32_t expected;
  };
  const Case cases[] = {
      {1, 1, 0.5, 32768},  {1, 1, 0.25, 16384},
      {2, 1, 0.25, 4096},  {3, 1, 0.25, 28672},
      {4, 1, 0.25, 10240}, {1, 10, 0.5, int32_t(std::log(5.5) / std::log(10.0) * 65536 + 0.5)},
  };
  for (const Case& k : cases) {
    blend_settings().ramp_kind = k.ramp;
    blend_settings().perspective = k.perspective;
    EXPECT_EQ(blend_spacing(k.x), k.expected) << k.ramp << " " << k.perspective;
  }
}

uint32_t hls_colour(int hue) {
  return hls_to_rgb((uint32_t(hue) << 24) | (255u << 16) | (128u << 8)) & 0xFFFFFF;
}
int hue_of(uint32_t colour) {
  return int(rgb_to_hls(colour) >> 24);
}

TEST_F(ShapeBlend, ColoursMixPerChannelOrAroundTheHueCircleInTheChosenDirection) {
  EXPECT_EQ(interpolate_colour(0x000000, 0xFF0010, 32768), 0x800008u);
  const uint32_t from = hls_colour(250), to = hls_colour(10);
  blend_settings().colour_space = 2;
  for (int32_t f = 0; f <= 65536; f += 4096) {
    const int h = hue_of(interpolate_colour(from, to, f));
    EXPECT_TRUE(h >= 245 || h <= 15) << f << " " << h;
  }
  EXPECT_LE(hue_of(interpolate_colour(from, to, 40960)), 6);
  blend_settings().colour_space = 3;
  EXPECT_NEAR(hue_of(interpolate_colour(from, to, 32768)), 130, 3);
  // Both hue spaces go through the packed integer model: a colour blended
  // with itself comes back as that model gives it back, channel for channel.
  for (int16_t space : {2, 3}) {
    blend_settings().colour_space = space;
    for (uint32_t c : {0xFF8000u, 0x10FF20u, 0xC04020u, 0x0080FFu, 0x204080u})
      EXPECT_EQ(interpolate_colour(c, c, 16384), hls_to_rgb(rgb_to_hls(c)) & 0xFFFFFF)
          << space << " " << std::hex << c;
  }
}

TEST_F(ShapeBlend, SplittingAStraightAndACurvedSegment) {
  shape* s = add(square(0, 0, 64));
  ASSERT_TRUE(split_shape_segment(s, 0, 16384));
  ASSERT_EQ(s->point_count, 5);
  EXPECT_EQ(anchor(s, 1).x, px(16));
  EXPECT_EQ(anchor(s, 1).y, 0);
  EXPECT_EQ(shape_points(s)[0].c2x, px(8));
  EXPECT_EQ(shape_points(s)[1].c1x, px(40));
  EXPECT_EQ(shape_points(s)[1].c2x, px(64));
  EXPECT_EQ(segment_kind(shape_points(s)[1]), 1);
  EXPECT_EQ(anchor(s, 2).x, px(64));
  // The closing side of a closed path splits too.
  ASSERT_TRUE(split_shape_segment(s, 4, 32768));
  EXPECT_EQ(anchor(s, 5).y, px(32));
  expect_closing_copy(s);

  shape* curve = add(polygon({{0, 0}, {100, 0}}, true));
  ShapeOutlinePoint* p = shape_points(curve);
  p[0].c1x = 0;
  p[0].c1y = px(100);
  p[0].c2x = px(100);
  p[0].c2y = px(100);
  ASSERT_TRUE(split_shape_segment(curve, 0, 32768));
  EXPECT_EQ(anchor(curve, 1).x, px(50));
  EXPECT_EQ(anchor(curve, 1).y, px(75));
  EXPECT_EQ(shape_points(curve)[0].c2y, px(75));
  EXPECT_EQ(anchor(curve, 2).x, px(100));
  EXPECT_EQ(segment_kind(shape_points(curve)[2]), 0);
  EXPECT_NEAR(segment_length(s, 0), 16.0, 1e-9);
  EXPECT_NEAR(path_length(s), 256.0, 1e-9);
}

TEST_F(ShapeBlend, AligningStartsAClosedPathAtItsLowestPoint) {
  struct Case {
    std::vector<shapes_test::Pt> corners;
    LongPoint start;
  };
  const Case cases[] = {
      // Bottom-left first, either way round: the middle of the bottom edge.
      {{{0, 40}, {60, 40}, {60, 0}, {0, 0}}, {px(30), px(40)}},
      {{{0, 40}, {0, 0}, {60, 0}, {60, 40}}, {px(30), px(40)}},
      // Top-left then top-right: the bottom is first met at its right corner.
      {{{0, 0}, {60, 0}, {60, 40}, {0, 40}}, {px(60), px(40)}},
  };
  for (const Case& k : cases) {
    auto made = polygon({k.corners[0], k.corners[1], k.corners[2], k.corners[3]}, false);
    align_path_start(made.get());
    EXPECT_EQ(anchor(made.get(), 0).x, k.start.x);
    EXPECT_EQ(anchor(made.get(), 0).y, k.start.y);
    expect_closing_copy(made.get());
  }
  auto open = polygon({{0, 0}, {0, 40}, {60, 40}}, true);
  align_path_start(open.get());
  EXPECT_EQ(open->point_count, 3);
  EXPECT_EQ(anchor(open.get(), 0).y, 0);
}

TEST_F(ShapeBlend, MatchingArcLengthsGivesBothPathsOnePointCount) {
  auto a = square(0, 0, 40);
  auto b = polygon({{0, 0}, {40, 0}, {20, 40}}, false);
  match_arc_lengths(a.get(), b.get());
  EXPECT_EQ(a->point_count, b->point_count);
  EXPECT_GT(a->point_count, 4);
  expect_closing_copy(a.get());
  expect_closing_copy(b.get());
  auto same = square(100, 0, 40);
  auto copy = square(0, 0, 40);
  match_arc_lengths(copy.get(), same.get());
  EXPECT_EQ(copy->point_count, 4);
  EXPECT_EQ(same->point_count, 4);
}

TEST_F(ShapeBlend, OneStepMakesAShapeHalfwayBetweenTheEnds) {
  blend_settings().steps = 1;
  blend_settings().arc_length = false;
  shape* a = add(square(0, 0, 40));
  shape* b = add(square(100, 20, 40));
  a->stroke_width = px(4);
  b->stroke_width = px(2);
  a->flags = b->flags = kFloaterShapeStroked | kFloaterShapeFilled;
  a->fill_opacity = 0;
  b->fill_opacity = 0xFFFF;
  cruiser_group* g = make_blend_group(c, b, a);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->name.ToStdString(), "Blend 1");
  const std::vector<cruiser*> steps = doctest::children(g);
  ASSERT_EQ(steps.size(), 1u);
  auto* half = static_cast<shape*>(steps[0]);
  EXPECT_EQ(anchor(half, 0).x, px(50));
  EXPECT_EQ(anchor(half, 0).y, px(10));
  EXPECT_EQ(anchor(half, 2).x, px(90));
  EXPECT_EQ(half->stroke_width, px(3));
  EXPECT_EQ(half->fill_opacity, 32767);
  release_cruiser(g);
  cruiser_group* second = make_blend_group(c, b, a);
  EXPECT_EQ(second->name.ToStdString(), "Blend 2");
  release_cruiser(second);
}

TEST_F(ShapeBlend, AFilledEndFadesIntoAStrokedOneAndBothEndsStayAsTheyWere) {
  blend_settings().steps = 3;
  blend_settings().arc_length = false;
  shape* filled = add(square(0, 0, 40));
  shape* stroked = add(square(100, 0, 40));
  filled->flags = kFloaterShapeFilled;
  filled->fill_colour = 0x00FF00;
  filled->stroke_width = px(9);
  stroked->flags = kFloaterShapeStroked;
  stroked->stroke_width = px(8);
  stroked->stroke_colour = 0x0000FF;
  stroked->fill_colour = 0x123456;
  // From the filled end (b) towards the stroked one (a).
  cruiser_group* g = make_blend_group(c, filled, stroked);
  ASSERT_NE(g, nullptr);
  int32_t width = 0;
  uint16_t opacity = 0xFFFF;
  for (cruiser* f : doctest::children(g)) {
    auto* s = static_cast<shape*>(f);
    EXPECT_EQ(s->flags & (kFloaterShapeFilled | kFloaterShapeStroked),
              kFloaterShapeFilled | kFloaterShapeStroked);
    EXPECT_EQ(s->stroke_colour, 0x0000FFu);
    EXPECT_EQ(s->fill_colour, 0x00FF00u);
    EXPECT_GT(s->stroke_width, width);
    EXPECT_LT(s->fill_opacity, opacity);
    width = s->stroke_width;
    opacity = s->fill_opacity;
  }
  release_cruiser(g);
  EXPECT_EQ(filled->flags, kFloaterShapeFilled);
  EXPECT_EQ(filled->stroke_width, px(9));
  EXPECT_EQ(stroked->flags, kFloaterShapeStroked);
  EXPECT_EQ(stroked->fill_colour, 0x123456u);
  EXPECT_EQ(stroked->fill_opacity, 0xFFFF);
}

TEST_F(ShapeBlend, WithoutArcLengthPointsPairOverTheSmallerCount) {
  blend_settings().steps = 1;
  blend_settings().arc_length = false;
  shape* few = add(polygon({{0, 0}, {40, 0}, {20, 40}}, false));
  shape* many = add(polygon({{0, 0}, {40, 0}, {40, 40}, {20, 60}, {0, 40}}, false));
  for (auto [from, to] : {std::pair{few, many}, std::pair{many, few}}) {
    cruiser_group* g = make_blend_group(c, from, to);
    ASSERT_NE(g, nullptr);
    auto* step = static_cast<shape*>(doctest::children(g)[0]);
    EXPECT_EQ(step->point_count, from->point_count);
    EXPECT_EQ(anchor(step, 2).x, (anchor(from, 2).x + anchor(to, 2).x) / 2);
    expect_closing_copy(step);
    release_cruiser(g);
  }
}

TEST_F(ShapeBlend, BuildingPutsOneSelectedGroupBeforeEachPair) {
  blend_settings().steps = 3;
  shape* a = add(square(0, 0, 40));
  shape* b = add(polygon({{100, 0}, {140, 0}, {120, 40}}, false));
  shape* e = add(square(200, 0, 40));
  a->name = "a";
  b->name = "b";
  e->name = "e";
  const size_t undo_before = doctest::undo_entries(c).size();
  ASSERT_TRUE(build_blend(c).ok());
  const std::vector<cruiser*> layers = doctest::children(c);
  EXPECT_EQ(doctest::names(layers), "Blend 1,a,Blend 2,b,e");
  for (cruiser* g : {layers[0], layers[2]}) {
    ASSERT_EQ(g->kind, kFloaterGroup);
    EXPECT_EQ(g->selected, 1);
    const std::vector<cruiser*> steps = doctest::children(g);
    ASSERT_EQ(steps.size(), 3u);
    // Arc length matched the triangle to the square's corners.
    EXPECT_EQ(static_cast<shape*>(steps[0])->point_count,
              static_cast<shape*>(steps[2])->point_count);
    for (cruiser* s : steps) EXPECT_EQ(shape_orientation(static_cast<shape*>(s)), 1);
  }
  EXPECT_EQ(b->point_count, 3);
  EXPECT_EQ(doctest::undo_entries(c).size(), undo_before + 1);
  undo_command(false);
  EXPECT_EQ(doctest::names(doctest::children(c)), "a,b,e");
  redo_command();
  EXPECT_EQ(doctest::names(doctest::children(c)), "Blend 1,a,Blend 2,b,e");
}

const ScriptCommandDecl& blend_decl() {
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordBlend);
  EXPECT_NE(decl, nullptr);
  return *decl;
}

std::vector<std::string> print(const std::vector<uint8_t>& record) {
  std::vector<std::string> lines;
  EXPECT_TRUE(blend_decl().entries.print(record.data(), record.size(), &lines));
  return lines;
}

TEST_F(ShapeBlend, TheRecordHoldsAFloatPerspectiveAndReadsBackFromItsText) {
  std::vector<uint8_t> record;
  ASSERT_EQ(parse_script_fields(blend_decl(),
                                "blend perspective 1.00000 count 3 ramp_kind 2 color_space 3 "
                                "arc_length 0 align_starts 1",
                                &record),
            ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 22u);
  EXPECT_EQ(bw::platform::LoadBE16(record.data()), 209);
  EXPECT_EQ(bw::platform::LoadBE32(record.data() + 4), 22u);
  EXPECT_EQ(bw::platform::LoadBE32(record.data() + 8), 0x3F800000u);
  EXPECT_EQ(bw::platform::LoadBE16(record.data() + 12), 3);
  const std::vector<std::string> lines = print(record);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "blend perspective  1.00000 count 3 ramp_kind 2 color_space 3 arc_length 0 "
            "align_starts 1");
  std::vector<uint8_t> again;
  ASSERT_EQ(parse_script_fields(blend_decl(), lines[0], &again), ScriptTextError::kNone);
  EXPECT_EQ(again, record);
  // Out-of-range values are held to their ranges.
  std::vector<uint8_t> held;
  ASSERT_EQ(parse_script_fields(blend_decl(),
                                "blend perspective 500 count 0 ramp_kind 9 color_space 1 "
                                "arc_length 1 align_starts 1",
                                &held),
            ScriptTextError::kNone);
  EXPECT_EQ(bw::platform::LoadBEFloat(held.data() + 8), 100.0f);
  EXPECT_EQ(bw::platform::LoadBE16(held.data() + 12), 1);
  EXPECT_EQ(bw::platform::LoadBE16(held.data() + 14), 4);
  std::vector<uint8_t> bad;
  EXPECT_NE(parse_script_fields(blend_decl(), "blend perspective 1 count 3", &bad),
            ScriptTextError::kNone);
  EXPECT_TRUE(bad.empty());
}

TEST_F(ShapeBlend, RecordingAndPlaybackCarryTheSettings) {
  blend_settings().perspective = 2.5;
  blend_settings().steps = 2;
  blend_settings().align_starts = false;
  record_blend();
  const std::vector<uint8_t> record = encode_blend_record();
  EXPECT_EQ(written(), record);
  reset_shape_blend_for_tests();
  add(square(0, 0, 40));
  add(square(100, 0, 40));
  written().clear();
  ASSERT_TRUE(blend_decl().entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(blend_settings().perspective, 2.5);
  EXPECT_EQ(blend_settings().steps, 2);
  EXPECT_FALSE(blend_settings().align_starts);
  EXPECT_EQ(doctest::children(doctest::children(c)[0]).size(), 2u);
  EXPECT_EQ(written(), record);
  std::vector<uint8_t> short_record(record.begin(), record.end() - 2);
  EXPECT_FALSE(blend_decl().entries.play(short_record.data(), short_record.size(), {}));
}

// The user's part of the dialog: the items hit (text typed first), then how
// it ends; what the dialog showed on opening is kept.
struct Hit {
  int16_t item;
  const char* text;
};
struct Responder {
  std::vector<Hit> hits;
  bp::ModalDialogResult end = bp::ModalDialogResult::kConfirmed;
  bp::ModalDialog shown;
};
Responder& responder() {
  static Responder r;
  return r;
}

bp::ModalDialogResult respond(bp::ModalDialog& dialog) {
  Responder& r = responder();
  r.shown = dialog;
  for (const Hit& h : r.hits) {
    bp::DialogItem* item = dialog.Find(h.item);
    if (item == nullptr) continue;
    if (h.text != nullptr) item->text = h.text;
    if (item->kind == bp::DialogItemKind::kCheckBox) item->checked = !item->checked;
    bp::NotifyDialogItemHit(dialog, h.item);
  }
  return r.end;
}

class ShapeBlendDialog : public ShapeBlend {
 protected:
  void SetUp() override {
    ShapeBlend::SetUp();
    responder() = Responder{};
    bp::SetModalDialogRunner(&respond);
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    ShapeBlend::TearDown();
  }
};

TEST_F(ShapeBlendDialog, OpensWithBothBoxesCheckedAndStoresAConfirmedChoice) {
  blend_settings().arc_length = false;
  blend_settings().align_starts = false;
  blend_settings().colour_space = 3;
  responder().hits = {{kBlendItemSteps, "7"},
                      {kBlendItemPerspective, "0.5"},
                      {kBlendItemFirstRamp + 3, nullptr},
                      {kBlendItemFirstSpace + 1, nullptr},
                      {kBlendItemAlignStarts, nullptr}};
  ASSERT_TRUE(blend_dialog());
  const bp::ModalDialog& shown = responder().shown;
  EXPECT_EQ(shown.resource_id, 303);
  EXPECT_EQ(shown.items.size(), 19u);
  EXPECT_TRUE(shown.Find(kBlendItemArcLength)->checked);
  EXPECT_TRUE(shown.Find(kBlendItemAlignStarts)->checked);
  EXPECT_TRUE(shown.Find(kBlendItemFirstSpace + 2)->checked);
  EXPECT_EQ(shown.Find(kBlendItemSteps)->text, "10");
  const BlendSettings& s = blend_settings();
  EXPECT_EQ(s.steps, 7);
  EXPECT_EQ(s.perspective, 0.5);
  EXPECT_EQ(s.ramp_kind, 4);
  EXPECT_EQ(s.colour_space, 2);
  EXPECT_TRUE(s.arc_length);
  EXPECT_FALSE(s.align_starts);
}

TEST_F(ShapeBlendDialog, AnInvalidFieldOrCancelLeavesTheSettingsAlone) {
  struct Case {
    Hit hit;
    bp::ModalDialogResult end;
  };
  const Case cases[] = {
      {{kBlendItemSteps, "0"}, bp::ModalDialogResult::kConfirmed},
      {{kBlendItemSteps, "2.5"}, bp::ModalDialogResult::kConfirmed},
      {{kBlendItemPerspective, "101"}, bp::ModalDialogResult::kConfirmed},
      {{kBlendItemPerspective, "x"}, bp::ModalDialogResult::kConfirmed},
      {{kBlendItemSteps, "5"}, bp::ModalDialogResult::kCancelled},
  };
  for (const Case& k : cases) {
    blend_settings().align_starts = false;
    responder().hits = {k.hit};
    responder().end = k.end;
    EXPECT_FALSE(blend_dialog()) << k.hit.text;
    EXPECT_EQ(blend_settings().steps, 10) << k.hit.text;
    EXPECT_FALSE(blend_settings().align_starts) << k.hit.text;
  }
}

TEST_F(ShapeBlendDialog, TheCommandReportsABadSelectionBeforeAnyDialog) {
  add(square(0, 0, 40));
  const uint32_t shown = bp::ShownDialogCount();
  EXPECT_EQ(run_blend_command(c), 1);
  EXPECT_EQ(bp::ShownDialogCount(), shown);
  add(square(100, 0, 40));
  responder().hits = {{kBlendItemSteps, "2"}};
  ASSERT_TRUE(Quarn::Brushwerk::Menus::ExecuteCommandByKey("MenuShapes|Blend"));
  EXPECT_EQ(doctest::children(c).size(), 3u);
  EXPECT_EQ(written(), encode_blend_record());
}

}  // namespace
}  // namespace shape_blend_test
