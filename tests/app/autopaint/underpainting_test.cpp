// The underpainting's life cycle on a document of the real document model
// (saved copy, rerun from it, Apply as one undo step, Reset, Undo), its
// presets and slider conversions, and the pipeline's pieces (colour
// schemes, the edge geometry, the jagged outline).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/autopaint/Underpainting.h"
#include "app/autopaint/autopaint_wiring.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/classic/BrightnessContrastApply.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/WindowMenu.h"
#include "app/tools/tool_fixture.h"
#include "support/feature_rule.h"
#include "support/picture_pixels.h"

namespace {

using namespace bw::autopaint;

bool& clone_variant() {
  static bool on = false;
  return on;
}

class UnderpaintingTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    clone_variant() = false;
    bwtest::UseFeatureRule([](const char* key) {
      return std::string(key) == "AutoPaintingPresets" && clone_variant();
    });
    install_document_services();
    install_autopaint_services();
  }
  void TearDown() override {
    reset_autopaint_for_tests();
    ToolFixture::TearDown();
  }
  // A document of a gradient: every pixel differs from its neighbours.
  canvas* Gradient(int w, int h) {
    canvas* d = Document(w, h);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        row[size_t(x)] = 0xFF000000u | uint32_t((x * 5) & 0xFF) << 16 |
                         uint32_t((y * 7) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
      WritePictureRow(d->colour_plane.GetPicture(), y, 0, w, row.data());
    }
    // The effects act on a document in a view, over its target rectangle.
    d->edit_area = &edit_area_stand_in();
    d->target_rect = QDRect{0, 0, int16_t(h), int16_t(w)};
    return d;
  }
};

// A change saves a copy and processes; a second change starts again from
// the saved pixels; Apply leaves one undo step (341) whose Undo gives the
// original back and whose Redo the processed pixels.
TEST_F(UnderpaintingTest, DefaultVariantPendsRerunsAndAppliesAsOneUndoStep) {
  canvas* d = Gradient(40, 30);
  const std::vector<uint32_t> original = bwtest::PicturePixels(d);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  ASSERT_NE(dynamic_cast<UnderpaintingDefaultBehavior*>(b), nullptr);

  set_underpainting_hue(0x2000);
  EXPECT_TRUE(b->hasSavedCopy);
  EXPECT_DOUBLE_EQ(b->applied.hue, 0.125);

  set_underpainting_brightness(0x6000);  // 50 + 0.375 x 50 = 68.75
  EXPECT_DOUBLE_EQ(b->current.brightness, 68.75);
  const std::vector<uint32_t> once = bwtest::PicturePixels(d);
  EXPECT_NE(once, original);
  set_underpainting_brightness(-0x4000);
  set_underpainting_brightness(0x6000);
  EXPECT_EQ(bwtest::PicturePixels(d), once);

  const int32_t entries = list_count(&d->undo_list);
  apply_underpainting_command();
  EXPECT_FALSE(b->hasSavedCopy);
  EXPECT_EQ(list_count(&d->undo_list), entries + 1);
  auto* top = dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(d));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->command_id, kUndoUnderpainting);
  EXPECT_EQ(bwtest::PicturePixels(d), once);
  // Back to the defaults, the sliders too.
  EXPECT_DOUBLE_EQ(b->current.brightness, 50.0);
  EXPECT_EQ(underpainting_sliders().brightness, 0);

  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(d), original);
  redo_command();
  EXPECT_EQ(bwtest::PicturePixels(d), once);
}

// Reset gives the original back exactly; a change that keeps every
// setting at the applied percent does not run; Undo while Pending resets
// first.
TEST_F(UnderpaintingTest, ResetUndoAndSamePercentChanges) {
  canvas* d = Gradient(24, 16);
  const std::vector<uint32_t> original = bwtest::PicturePixels(d);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  set_underpainting_contrast(0x3000);
  ASSERT_TRUE(b->hasSavedCopy);
  EXPECT_NE(bwtest::PicturePixels(d), original);
  reset_underpainting_command();
  EXPECT_FALSE(b->hasSavedCopy);
  EXPECT_EQ(bwtest::PicturePixels(d), original);

  set_underpainting_hue(1);  // 0.0000153: 0 percent, as applied
  EXPECT_FALSE(b->hasSavedCopy);
  set_smart_blur_value(300);  // 0.0046: still 0 percent
  EXPECT_FALSE(b->hasSavedCopy);

  set_underpainting_brightness(0x7000);
  ASSERT_TRUE(b->hasSavedCopy);
  underpainting_undo_hook();
  EXPECT_FALSE(b->hasSavedCopy);
  EXPECT_EQ(bwtest::PicturePixels(d), original);
}

// Closing any other undo step commits what is pending first.
TEST_F(UnderpaintingTest, ClosingAnUndoStepCommits) {
  canvas* d = Gradient(20, 20);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  set_underpainting_brightness(0x7000);
  ASSERT_TRUE(b->hasSavedCopy);
  const std::vector<uint32_t> processed = bwtest::PicturePixels(d);
  ASSERT_TRUE(save_rect_for_undo(d, QDRect{0, 0, 4, 4}, 1));
  finish_undo_entry();
  EXPECT_FALSE(b->hasSavedCopy);
  EXPECT_EQ(bwtest::PicturePixels(d), processed);
}

// A target no longer in the picture is not written: the pending state goes.
TEST_F(UnderpaintingTest, ATargetGoneIsNotWritten) {
  canvas* d = Gradient(20, 20);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  set_underpainting_brightness(0x7000);
  ASSERT_TRUE(b->hasSavedCopy);
  canvas* other = Doc(10, 10, 0xFF00FF00u, false);
  b->target = other;
  const std::vector<uint32_t> before = bwtest::PicturePixels(other);
  const int32_t entries = list_count(&d->undo_list);
  commit_underpainting();
  EXPECT_FALSE(b->hasSavedCopy);
  EXPECT_EQ(bwtest::PicturePixels(other), before);
  EXPECT_EQ(list_count(&d->undo_list), entries);
}

// Preset index 0 is the defaults; a stored preset is six big-endian
// doubles, and a record of another size is refused.
TEST_F(UnderpaintingTest, PresetsAndConversions) {
  (void)Gradient(8, 8);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  b->current = UnderpaintingSettings{10, 20, 0.3, 0.4, 0.5, 0.6};
  select_underpainting_style(0, "", true);
  EXPECT_DOUBLE_EQ(b->current.brightness, 50.0);
  EXPECT_DOUBLE_EQ(b->current.contrast, 50.0);
  EXPECT_DOUBLE_EQ(b->current.hue, 0.0);
  EXPECT_DOUBLE_EQ(b->current.smartBlur, 0.0);

  uint8_t bytes[49] = {};
  encode_underpainting_preset(UnderpaintingSettings{1, 2, 3, 4, 5, 6}, bytes);
  EXPECT_EQ(bytes[0], 0x3F);  // 1.0 big-endian
  EXPECT_EQ(bytes[1], 0xF0);
  UnderpaintingSettings s;
  EXPECT_FALSE(decode_underpainting_preset(bytes, 47, &s));
  EXPECT_FALSE(decode_underpainting_preset(bytes, 49, &s));
  EXPECT_DOUBLE_EQ(s.brightness, 50.0);
  ASSERT_TRUE(decode_underpainting_preset(bytes, 48, &s));
  EXPECT_DOUBLE_EQ(s.smartBlur, 6.0);

  EXPECT_EQ(percent_of(0.005), 0);  // ties to even
  EXPECT_EQ(percent_of(0.015), 2);
  EXPECT_EQ(bw::effectsclassic::brightness_contrast_from_percent(50), 0);
  EXPECT_EQ(bw::effectsclassic::brightness_contrast_from_percent(100), 65500);
  b->current.brightness = 75.0;
  sync_underpainting_sliders(false);
  EXPECT_EQ(underpainting_sliders().brightness, 32768);
}

// The clone variant leaves the current picture alone: a change waits for
// the flattened copy's rebuild.
TEST_F(UnderpaintingTest, CloneVariantWaitsForTheRebuild) {
  clone_variant() = true;
  canvas* d = Gradient(20, 20);
  const std::vector<uint32_t> original = bwtest::PicturePixels(d);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  ASSERT_NE(dynamic_cast<UnderpaintingCloneBehavior*>(b), nullptr);
  set_underpainting_brightness(0x7000);
  EXPECT_FALSE(b->hasSavedCopy);
  EXPECT_EQ(bwtest::PicturePixels(d), original);
  // Loading a style keeps the smart blur.
  b->current.smartBlur = 0.3;
  select_underpainting_style(0, "", false);
  EXPECT_DOUBLE_EQ(b->current.smartBlur, 0.3);
  EXPECT_DOUBLE_EQ(b->current.brightness, 50.0);
}

// Slot 1 (all zeros) makes the target flat at its own mean colour; -3 and
// the separator 8 are not schemes and change nothing.
TEST_F(UnderpaintingTest, ColourSchemes) {
  canvas* d = Gradient(30, 20);
  const std::vector<uint32_t> original = bwtest::PicturePixels(d);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  for (int16_t bad : {int16_t(-3), int16_t(8)}) {
    set_underpainting_color_scheme(bad);
    EXPECT_EQ(b->colorScheme, 0);
    EXPECT_FALSE(b->hasSavedCopy);
  }
  apply_color_scheme(*b, d, QDRect{0, 0, 20, 30}, -3, false);
  EXPECT_EQ(bwtest::PicturePixels(d), original);
  set_underpainting_color_scheme(1);
  EXPECT_TRUE(b->hasSavedCopy);
  const std::vector<uint32_t> flat = bwtest::PicturePixels(d);
  for (uint32_t p : flat) ASSERT_EQ(p, flat[0]);
  EXPECT_NE(flat[0], original[0]);
}

// The rectangular edge effect keeps the inner area and fades the border to
// the paper; an amount whose percent is 0 does nothing.
TEST_F(UnderpaintingTest, RectangularEdgeFadesTheBorder) {
  canvas* d = Gradient(80, 60);
  d->paper_colour = 0xFFFFFFFFu;
  const std::vector<uint32_t> original = bwtest::PicturePixels(d);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  b->edgeAmount = 0.005;  // 0 percent
  set_edge_effect_type(kEdgeRectangular);
  EXPECT_EQ(bwtest::PicturePixels(d), original);
  reset_underpainting_command();
  set_edge_effect_type(kEdgeNone);

  set_edge_amount(65536);
  set_edge_effect_type(kEdgeRectangular);
  ASSERT_TRUE(b->hasSavedCopy);
  const std::vector<uint32_t> px = bwtest::PicturePixels(d);
  // Inset 15 (a quarter of 60): the corner is paper, the centre kept (the
  // soften kernel's tail reaches it by a level at most), the edge between.
  EXPECT_EQ(px[0] & 0xFFFFFFu, 0xFFFFFFu);
  const size_t centre = size_t(30 * 80 + 40);
  for (int shift : {0, 8, 16})
    EXPECT_LE(std::abs(int((px[centre] >> shift) & 0xFF) - int((original[centre] >> shift) & 0xFF)),
              1);
  const size_t edge = size_t(30 * 80 + 15);
  EXPECT_GT(px[edge] & 0xFF, original[edge] & 0xFF);
  EXPECT_LT(px[edge] & 0xFF, 0xFFu);
  EXPECT_EQ(underpainting_sliders().lastAppliedEdge, 65536);
  EXPECT_EQ(d->selection_active, 0);
}

TEST(UnderpaintingEdge, GeometryAndTheJaggedOutline) {
  EXPECT_EQ(edge_inset(1.0, 400, 300), 75);
  EXPECT_EQ(edge_soften_radius(75), 75);
  EXPECT_EQ(edge_soften_radius(edge_inset(1.0, 4000, 3000)), 181);
  EXPECT_EQ(percent_of(0.005), 0);
  EXPECT_EQ(edge_seed(0.25), 16384);

  auto outline = [](double amount) {
    EdgeRandom r(uint32_t(edge_seed(amount)), 0);
    std::vector<OutlinePoint> points(45);
    jagged_outline(r, QDRect{20, 30, 120, 230}, 25, points.data());
    return points;
  };
  const std::vector<OutlinePoint> a = outline(0.25);
  const std::vector<OutlinePoint> again = outline(0.25);
  const std::vector<OutlinePoint> other = outline(0.26);
  ASSERT_EQ(a.size(), 45u);
  bool differs = false;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, again[i].x);
    EXPECT_EQ(a[i].y, again[i].y);
    differs = differs || a[i].x != other[i].x || a[i].y != other[i].y;
  }
  EXPECT_TRUE(differs);
  // Corners at 0, 11, 22, 33 and the closing one; the first side runs down
  // the left edge, jittered across it (x) by at most half the amplitude.
  EXPECT_EQ(a[0].x, 30.0);
  EXPECT_EQ(a[0].y, 20.0);
  EXPECT_EQ(a[11].y, 120.0);
  EXPECT_EQ(a[22].x, 230.0);
  EXPECT_EQ(a[44].x, 30.0);
  EXPECT_EQ(a[44].y, 20.0);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_LE(std::abs(a[size_t(i)].x - 30.0), 12.5);
    EXPECT_GT(a[size_t(i)].y, a[size_t(i - 1)].y);
  }
}

TEST(UnderpaintingEdge, GeneratorSteps) {
  EdgeRandom r(0, 0);
  // s1 = 214013, s2 = 0x9E3779B9: (s1 ^ s2) & 0xFFFF.
  EXPECT_EQ(r.next(), (214013u ^ 0x9E3779B9u) & 0xFFFFu);
  EdgeRandom q(5, 7);
  for (int i = 0; i < 100; ++i) {
    const float v = q.between(-0.5f, 0.5f);
    EXPECT_GE(v, -0.5f);
    EXPECT_LE(v, 0.5f);
  }
}

}  // namespace

namespace {

using namespace bw::autopaint;
namespace pf = bw::platform;

// The colour-scheme menu keeps its eight items and lists the open
// documents after a separator, anew at every Window menu rebuild.
TEST_F(UnderpaintingTest, TheColourSchemeMenuListsTheOpenDocuments) {
  pf::MenuRef menu = pf::NewMenu(kDefaultColorSchemeMenu, "Color Scheme");
  for (int i = 1; i <= 8; ++i) pf::AppendMenuItemText(menu, "Scheme " + std::to_string(i));
  pf::InsertMenu(menu, -1);
  canvas* a = Gradient(8, 8);
  canvas* b = Gradient(8, 8);
  a->file_name.SetUTF8("Portrait.rif");
  b->file_name.SetUTF8("Field (2).rif");
  auto& windows = bw::views::document_windows_state().documents;
  windows.push_back({a, nullptr, false});
  windows.push_back({b, nullptr, false});
  for (int pass = 0; pass < 2; ++pass) {
    Quarn::Brushwerk::Menus::window_menu_documents_rebuilt();
    ASSERT_EQ(pf::CountMenuItems(menu), 11);
    EXPECT_EQ(pf::GetMenuItemText(menu, 8), "Scheme 8");
    EXPECT_EQ(pf::GetMenuItemText(menu, 10), "Portrait.rif");
    EXPECT_EQ(pf::GetMenuItemText(menu, 11), "Field (2).rif");
  }
  windows.clear();
  GetUnderpaintingUI()->RebuildColorSchemeMenu();
  EXPECT_EQ(pf::CountMenuItems(menu), 8);
  pf::DisposeMenu(menu);
}

}  // namespace

namespace {

using namespace bw::autopaint;

// A pending change becomes one undo step before its document is left,
// closed or saved; another document's events leave it pending.
TEST_F(UnderpaintingTest, LeavingClosingOrSavingCommitsThePendingChange) {
  canvas* d = Gradient(20, 16);
  canvas* other = Gradient(8, 8);
  set_current_picture(d);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  const std::vector<std::pair<const char*, void (*)(canvas*)>> events = {
      {"leaving", [](canvas* c) { bw::views::current_document_leaving(c); }},
      {"closing", [](canvas* c) { bw::views::document_window_closing(c, nullptr); }},
      {"saving", [](canvas* c) { bw::fileio::document_saving(c); }},
  };
  for (const auto& [name, emit] : events) {
    SCOPED_TRACE(name);
    set_underpainting_hue(0x2000);
    ASSERT_TRUE(b->hasSavedCopy);
    const int32_t entries = list_count(&d->undo_list);
    emit(other);
    EXPECT_TRUE(b->hasSavedCopy);
    emit(d);
    EXPECT_FALSE(b->hasSavedCopy);
    EXPECT_EQ(list_count(&d->undo_list), entries + 1);
    set_underpainting_hue(0);
  }
}

// Select None and Reselect open no undo entry: the pending change becomes
// its own undo step before either changes the selection, and stays as
// processed inside the selection it was made in.
TEST_F(UnderpaintingTest, SelectNoneAndReselectCommitThePendingChangeFirst) {
  canvas* d = Gradient(24, 20);
  set_current_picture(d);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  ASSERT_TRUE(make_rect_selection(d, QDRect{2, 3, 12, 15}, 0, false));
  const std::vector<std::pair<const char*, void (*)(canvas*)>> steps = {
      {"select none", &select_none}, {"reselect", &reselect_selection}};
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    set_underpainting_brightness(0x6000);
    ASSERT_TRUE(b->hasSavedCopy);
    // The colour only: the top bytes are the mask the step changes.
    const auto colours = [d] {
      std::vector<uint32_t> p = bwtest::PicturePixels(d);
      for (uint32_t& px : p) px &= 0x00FFFFFFu;
      return p;
    };
    const std::vector<uint32_t> processed = colours();
    const int32_t entries = list_count(&d->undo_list);
    step(d);
    EXPECT_FALSE(b->hasSavedCopy);
    EXPECT_EQ(list_count(&d->undo_list), entries + 1);
    EXPECT_EQ(current_undo_entry(d)->command_id, 341);
    EXPECT_EQ(colours(), processed);
  }
}

}  // namespace
