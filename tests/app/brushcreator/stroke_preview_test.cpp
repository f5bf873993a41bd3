#include "app/brushcreator/StrokePreview.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLPreviewButton.h"
#include "app/brushcreator/BLRandomizer.h"
#include "app/brushcreator/BLSliders.h"
#include "app/brushcreator/BLWindow.h"
#include "app/brushes/BrushControls.h"
#include "app/document/commands/FloaterTreeWalk.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/document/document_wiring.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/RecordStream.h"
#include "app/services/PixelMaps.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/tool_fixture.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "support/test_env.h"

namespace stroke_preview_test {
namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;
namespace tools = Quarn::Brushwerk::Tools;
namespace fs = std::filesystem;
namespace pf = bw::platform;

constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kStrk = bw::platform::FourCC("STRK");

// Paints the dab's colour wherever it covers, keeping the top byte.
// A 'STRK' of `count` points on a horizontal line through the centre,
// `declared` in its count word.
std::vector<uint8_t> Stroke(int16_t declared, int32_t count, int32_t half_width) {
  std::vector<uint8_t> out(2 + 32 * size_t(count), 0);
  bw::platform::StoreBE16(out.data(), uint16_t(declared));
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* p = out.data() + 2 + 32 * size_t(i);
    const int32_t x = count > 1 ? -half_width + 2 * half_width * i / (count - 1) : 0;
    bw::platform::StoreBE32(p, uint32_t(x * 65536));
    bw::platform::StoreBE32(p + 8, uint32_t(i));
    bw::platform::StoreBE32(p + 12, 65536);
  }
  return out;
}

class StrokePreviewTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    InstallResourceFlippers();
    tools::reset_paint_stroke_for_tests();
    tools::reset_stroke_library_for_tests();
    bw::platform::SetVirtualTickCount(0);
    install_document_services();
    install_brushengine_services();
    install_tools_services();
    engine_host_store().variant.advance = 0.1f;
    ASSERT_TRUE(enginetest::InstallRoundPenBrush(pens_, kRed));
    take_dab_build_snapshot();
    ASSERT_TRUE(tools::alloc_point_list());

    const std::string path =
        (fs::canonical(bwtest::FreshDir("stroke_preview")) / "Strokes").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0x7273726Cu, 0x515A5043u));
    file_ = open_resource_file(TVXStringUTF8(path.c_str()), true);
    ASSERT_GT(file_, 0);
  }
  void TearDown() override {
    if (file_ > 0) CloseResFile(file_);
    bw::platform::ClearVirtualTickCount();
    bw::seams::install(ServicesShellServices{});
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    tools::reset_paint_stroke_for_tests();
    tools::reset_stroke_library_for_tests();
    ResetResourceFlippers();
    ToolFixture::TearDown();
  }

  void PutStroke(int16_t id, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(
        write_resource_bytes(file_, uint32_t(bytes.size()), bytes.data(), kStrk, &id, "", true));
  }

  static uint32_t At(const PixMap* map, int32_t x, int32_t y) {
    const auto* pixels = static_cast<const uint32_t*>(map->base_address);
    return pixels[size_t(y) * size_t(pixmap_row_bytes(*map) / 4) + size_t(x)] & 0x00FFFFFFu;
  }
  static std::vector<uint32_t> Pixels(const PixMap* map) {
    const int32_t w = map->bounds.right, h = map->bounds.bottom;
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) out.push_back(At(map, x, y));
    return out;
  }

  int16_t file_ = -1;
  enginetest::OneRoundPenTable pens_;
};

// The preview plays about its centre, paints its checkerboard and the
// stroke, and leaves the painting core as it found it.
TEST_F(StrokePreviewTest, RendersItsCheckerAndStrokeAndRestoresTheCore) {
  PutStroke(5, Stroke(40, 40, 30));
  canvas* user = Document(60, 60);
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(tools::resolve_stroke_target());
  tools::CapturedPointList& list = tools::captured_point_list();
  list.points[0].x = 0x12345;
  list.count = 7;
  const tools::StrokePoint* buffer = list.points.data();
  tools::stroke_mode_state().playback_mode = false;
  const int16_t res_file = CurResFile();
  engine_host_store().current_variant->delayed_diffuse = 1;
  const bool recording = script_recording_suspended();
  random_next();
  random_next_b();
  const RandomStateA random_a = random_state_a;
  const RandomStateB random_b = random_state_b;

  bc::StrokePreview preview(100, 50, 72.0f, 0xFFFFFFFFu);
  preview.SetBackground(0xE6E6E6, 0xCCCCCC, 11);
  preview.SetStroke(5, file_, nullptr, true, 1);
  EXPECT_EQ(preview.Origin(), (QDPoint{25, 50}));
  EXPECT_EQ(preview.GetStrokePointCount(), 40);
  preview.Render();

  EXPECT_EQ(get_current_picture(), user);
  EXPECT_EQ(tools::paint_stroke_state().stroke_picture, user);
  EXPECT_EQ(tools::paint_stroke_state().target, user);
  EXPECT_EQ(engine_host_store().stroke_canvas, user);
  EXPECT_EQ(list.points.data(), buffer);
  EXPECT_EQ(list.points[0].x, 0x12345);
  EXPECT_EQ(list.count, 7);
  EXPECT_FALSE(tools::stroke_mode_state().playback_mode);
  EXPECT_EQ(CurResFile(), res_file);
  EXPECT_EQ(engine_host_store().current_variant->delayed_diffuse, 1);
  EXPECT_EQ(script_recording_suspended(), recording);
  EXPECT_EQ(random_state_a.state, random_a.state);
  EXPECT_EQ(random_state_b.state, random_b.state);

  EXPECT_TRUE(preview.Painted());
  const PixMap* map = preview.GetPixmap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map, preview.GetPixmap());  // cached
  EXPECT_EQ(map->bounds.right, 100);
  EXPECT_EQ(map->bounds.bottom, 50);
  // Checker of 11: the first square is one pixel short each way.
  EXPECT_EQ(At(map, 0, 0), 0xE6E6E6u);
  EXPECT_EQ(At(map, 9, 9), 0xE6E6E6u);
  EXPECT_EQ(At(map, 10, 0), 0xCCCCCCu);
  EXPECT_EQ(At(map, 20, 0), 0xCCCCCCu);
  EXPECT_EQ(At(map, 21, 0), 0xE6E6E6u);
  EXPECT_EQ(At(map, 10, 10), 0xE6E6E6u);
  // The stroke runs through the centre row from 20 to 80.
  EXPECT_EQ(At(map, 50, 25), kRed);
  EXPECT_EQ(At(map, 25, 25), kRed);
  EXPECT_NE(At(map, 50, 40), kRed);
  // The user's document was not painted.
  EXPECT_EQ(GetPicturePixel(user->colour_plane.GetPicture(), 25, 30) & 0xFFFFFFu, 0xFFFFFFu);
}

// A missing stroke plays the point list the stroke input holds; with an
// empty list nothing is painted, not even the background.
TEST_F(StrokePreviewTest, AMissingStrokeFallsBackToThePointList) {
  ASSERT_NE(Document(40, 40), nullptr);
  tools::captured_point_list().count = 0;
  bc::StrokePreview preview(40, 20, 72.0f, 0xFFFFFFFFu);
  preview.SetBackground(0x000000, 0x000000, 4);
  preview.SetStroke(9, file_, nullptr, true, 1);
  EXPECT_EQ(preview.GetStrokePointCount(), 0);
  preview.Render();
  ASSERT_NE(preview.GetPixmap(), nullptr);
  EXPECT_EQ(At(preview.GetPixmap(), 0, 0), 0xFFFFFFu);  // paper only
}

// A stroke that claims more points than the buffer, or more than its bytes
// hold, is cut: it plays without reading or writing past either.
TEST_F(StrokePreviewTest, AnOverlongOrShortStrokeIsBounded) {
  ASSERT_NE(Document(40, 40), nullptr);
  PutStroke(6, Stroke(1300, 1300, 30));
  PutStroke(7, Stroke(500, 20, 30));  // claims 500, holds 20
  for (int16_t id : {6, 7}) {
    bc::StrokePreview preview(100, 40, 72.0f, 0xFFFFFFFFu);
    preview.SetStroke(id, file_, nullptr, true, 1);
    preview.Render();
    ASSERT_NE(preview.GetPixmap(), nullptr) << id;
    EXPECT_EQ(At(preview.GetPixmap(), 50, 20), kRed) << id;
  }
  EXPECT_EQ(tools::captured_point_list().count, 0);
}

// The image is the same whatever the number of painting threads.
TEST_F(StrokePreviewTest, RendersAlikeAtAnyThreadCount) {
  PutStroke(5, Stroke(60, 60, 60));
  ASSERT_NE(Document(40, 40), nullptr);
  std::vector<std::vector<uint32_t>> images;
  const int threads = omp_get_max_threads();
  for (int n : {1, 4}) {
    omp_set_num_threads(n);
    bc::StrokePreview preview(160, 43, 72.0f, 0xFFFFFFFFu);
    preview.SetBackground(0xE6E6E6, 0xCCCCCC, 11);
    preview.SetStroke(5, file_, nullptr, true, 1);
    preview.Render();
    ASSERT_NE(preview.GetPixmap(), nullptr);
    images.push_back(Pixels(preview.GetPixmap()));
  }
  omp_set_num_threads(threads);
  EXPECT_EQ(images[0], images[1]);
}

// A player that runs so late that it stops early marks the preview with two
// red diagonals across the whole image.
TEST_F(StrokePreviewTest, AStrokeGivenUpOnShowsTheRedCross) {
  PutStroke(5, Stroke(100, 100, 10));
  ASSERT_NE(Document(40, 40), nullptr);
  static uint32_t now = 0;
  now = 0;
  bw::seams::install(ServicesShellServices{[] {
    now += 100;
    bw::platform::SetVirtualTickCount(now);
    return false;
  }});
  bc::StrokePreview preview(40, 40, 72.0f, 0xFFFFFFFFu);
  preview.SetBackground(0x0000FF, 0x0000FF, 10);
  preview.SetStroke(5, file_, nullptr, true, 1);
  preview.Render();
  EXPECT_FALSE(preview.Painted());
  const PixMap* map = preview.GetPixmap();
  ASSERT_NE(map, nullptr);
  for (int32_t x : {0, 5, 19, 39}) {
    EXPECT_EQ(At(map, x, x), kRed) << x;
    EXPECT_EQ(At(map, x, 39 - x), kRed) << x;
  }
  EXPECT_EQ(At(map, 5, 20), 0x0000FFu);
  // Without a budget the same stroke plays to its end.
  preview.SetTimeBudget(0);
  preview.Render();
  EXPECT_TRUE(preview.Painted());
}

// Wet variants paint into a wet layer of their own in each new preview
// document; a liquid-ink layer takes the checkerboard in its planes.
TEST_F(StrokePreviewTest, WetVariantsGetTheirLayer) {
  PutStroke(5, Stroke(10, 10, 10));
  ASSERT_NE(Document(40, 40), nullptr);
  brush_variant& v = *engine_host_store().current_variant;
  bc::StrokePreview preview(40, 20, 72.0f, 0xFFFFFFFFu);
  preview.SetBackground(0xE6E6E6, 0xCCCCCC, 11);
  preview.SetStroke(5, file_, nullptr, true, 1);

  v.dab_type = 19;
  for (int pass = 0; pass < 2; ++pass) {
    preview.Render();
    ASSERT_NE(preview.Document(), nullptr);
    EXPECT_NE(find_layer_of_kind(preview.Document(), 4, nullptr), nullptr) << pass;
  }
  v.dab_type = 14;
  preview.Render();
  auto* ink = dynamic_cast<picture*>(find_layer_of_kind(preview.Document(), 5, nullptr));
  ASSERT_NE(ink, nullptr);
  // Its colour and ink-colour planes (the markers' plane, which a new ink
  // layer does not have, is left unmade).
  EXPECT_FALSE(ink->wet_paint_plane_2.IsValid());
  for (TilePictureRef* plane : {&ink->colour_plane, &ink->wet_plane}) {
    ASSERT_TRUE(plane->IsValid());
    EXPECT_EQ(GetPicturePixel(plane->GetPicture(), ink->content_v, ink->content_h) & 0xFFFFFFu,
              0xE6E6E6u);
    EXPECT_EQ(GetPicturePixel(plane->GetPicture(), ink->content_v, int16_t(ink->content_h + 10)) &
                  0xFFFFFFu,
              0xCCCCCCu);
  }
  v.dab_type = 0;
}

// The randomizer's relatives (every parameter drawn, half the range each
// way) of a dab brush, a watercolour and a liquid ink paint their previews
// like any variant: whatever values inside the parameters' ranges they get.
TEST_F(StrokePreviewTest, RandomRelativesPaintTheirPreviews) {
  PutStroke(5, Stroke(20, 20, 16));
  ASSERT_NE(Document(40, 40), nullptr);
  brush_variant& v = *engine_host_store().current_variant;
  bc::StrokePreview preview(40, 20, 72.0f, 0xFFFFFFFFu);
  preview.SetBackground(0xE6E6E6, 0xCCCCCC, 11);
  preview.SetStroke(5, file_, nullptr, true, 1);
  bc::reset_brush_creator_random_for_tests();
  for (const int16_t dab : {int16_t(0), int16_t(19), int16_t(14)}) {
    v.dab_type = dab;
    const brush_variant base = v;
    for (int32_t seed = 1; seed <= 6; ++seed) {
      bc::brush_creator_random().SetSeed(seed * 7919);
      bc::RandomizeVariant(bc::RandomizeSettings(&base, 59, 0.5f), &v);
      preview.Render();
      EXPECT_TRUE(preview.Painted()) << dab << " " << seed;
    }
    v = base;
  }
  v.dab_type = 0;
  bc::reset_brush_creator_random_for_tests();
}

// The main preview renders only when the variant would paint differently
// (sizes from 14 up paint alike), paints its dab image with the shaded
// divider, and leaves the user's variant as it was.
TEST_F(StrokePreviewTest, TheMainPreviewRendersOnlyForAVariantThatPaintsDifferently) {
  PutStroke(5, Stroke(40, 40, 100));
  ASSERT_NE(Document(40, 40), nullptr);
  pf::WindowRef window =
      pf::NewWindow(pf::RegionRect{0, 0, 400, 600}, "creator", true, 0, true, false, 0);
  auto* root = new bc::BLWindow(window);
  root->SetActive(true, false);
  auto* main = new bc::BLMainPreview(QDRect{486, 10, 576, 369});
  root->AddSubview(main);
  ASSERT_NE(main->Preview(), nullptr);
  main->Preview()->SetStroke(5, file_, nullptr, true, 1);
  auto run = [root] {
    for (int i = 0; i < 10; ++i) {
      root->DrawUpdate();
      if (pf::pending_event_loop_timer_count() == 0) break;
      pf::fire_due_event_loop_timers();
    }
  };
  brush_variant& current = *engine_host_store().current_variant;
  current.radius = 40.0f;
  main->RequestPreview();
  EXPECT_EQ(bc::BLPreviewButton::RenderQueue().size(), 1u);
  run();
  EXPECT_TRUE(bc::BLPreviewButton::RenderQueue().empty());
  EXPECT_EQ(current.radius, 40.0f);
  EXPECT_EQ(main->Variant().radius, 40.0f);
  ASSERT_NE(main->Preview()->GetPixmap(), nullptr);
  EXPECT_EQ(main->Preview()->GetPixmap()->bounds.right, 277);
  EXPECT_TRUE(main->Preview()->Painted());
  const PixelBlockRef dab = pixel_block_of(main->DabImage(), 4);
  ASSERT_NE(dab.data, nullptr);
  EXPECT_EQ(dab.bounds.right, 80);
  const auto* dab_pixels = reinterpret_cast<const uint32_t*>(dab.data);
  EXPECT_EQ(dab_pixels[79], 0x999999u);
  EXPECT_EQ(dab_pixels[87 * 80 + 79], 0x999999u + (81 * 87 / 88) * 0x010101u);

  current.radius = 60.0f;
  main->RequestPreview();
  EXPECT_TRUE(bc::BLPreviewButton::RenderQueue().empty());
  current.radius = 10.0f;
  main->RequestPreview();
  EXPECT_EQ(bc::BLPreviewButton::RenderQueue().size(), 1u);
  delete root;
  pf::DisposeWindow(window);
  bc::BLPreviewButton::ResetForTests();
  bc::BLBrushController::GetInstance().ResetForTests();
}

// One drag of the Brush Creator's size slider that changes the size tells
// the brush-control palette's size control, sets the variant's size and
// records exactly one size command.
TEST_F(StrokePreviewTest, ASizeSliderDragRecordsOneSizeCommand) {
  static int size_records = 0;
  size_records = 0;
  DocumentScriptServices recording;
  recording.write_script_field = [](const void* data, int32_t size, int16_t kind) {
    if (kind != 6 || size != 8) return;
    int16_t flags = 0;
    std::memcpy(&flags, static_cast<const uint8_t*>(data) + 2, 2);
    if (flags == bc::kBrushSizeCommand) ++size_records;
  };
  bw::seams::install(recording);
  pf::WindowRef window =
      pf::NewWindow(pf::RegionRect{100, 200, 500, 400}, "creator", true, 0, true, false, 0);
  auto* root = new bc::BLWindow(window);
  auto* slider = new bc::BLBrushSizeSlider(QDRect{10, 20, 30, 320});
  root->AddSubview(slider);
  ASSERT_NE(slider->GetLegacySlider(), nullptr);
  EXPECT_EQ(slider->GetBoundValue(), &brush_control_state().size);
  brush_control_state().size = 0;
  const QDRect& track = slider->GetLegacySlider()->track;
  const QDPoint at{int16_t((track.top + track.bottom) / 2), int16_t(track.right - 2)};
  pf::set_last_mouse_location(100 + at.h, 200 + at.v);
  pf::EventRecord press;
  press.what = pf::kMouseDown;
  press.h = at.h;
  press.v = at.v;
  EXPECT_TRUE(root->Click(press));
  EXPECT_GT(brush_control_state().size, 0);
  EXPECT_EQ(size_records, 1);
  EXPECT_GT(engine_host_store().current_variant->radius, 1.0f);
  delete root;
  pf::DisposeWindow(window);
  bw::seams::install(DocumentScriptServices{});
}

// The shipped strokes fit the previews that play them, with room for the
// largest brush each preview paints with.
TEST(ShippedStrokes, FitTheirPreviews) {
  InstallResourceFlippers();
  const int16_t file = open_resource_file(
      TVXStringUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").string().c_str()), false);
  ASSERT_GT(file, 0);
  const struct {
    int16_t id;
    int32_t width, height, brush;
  } previews[] = {{1, 160, 43, 7}, {2, 160, 43, 7}, {3, 277, 88, 14}, {4, 135, 24, 4}};
  for (const auto& p : previews) {
    std::vector<uint8_t> bytes(2 + 32 * 1200);
    read_resource_by_id(file, uint32_t(bytes.size()), bytes.data(), kStrk, p.id);
    const int16_t count = int16_t(bw::platform::LoadBE16(bytes.data()));
    EXPECT_GE(count, 24) << p.id;
    EXPECT_LE(count, 400) << p.id;
    for (int16_t i = 0; i < count; ++i) {
      const uint8_t* point = bytes.data() + 2 + 32 * size_t(i);
      const double x = int32_t(bw::platform::LoadBE32(point)) / 65536.0;
      const double y = int32_t(bw::platform::LoadBE32(point + 4)) / 65536.0;
      ASSERT_LE(std::abs(x), p.width / 2 - p.brush) << p.id << " point " << i;
      ASSERT_LE(std::abs(y), p.height / 2 - p.brush) << p.id << " point " << i;
    }
  }
  CloseResFile(file);
  ResetResourceFlippers();
}

TEST(WetEraser, OnlyTheEraserWithAWetMethod) {
  brush_variant v;
  const struct {
    int16_t dab_type;
    int16_t pen_type;
    bool wet;
  } cases[] = {{4, 22, true}, {4, 24, true}, {4, 21, false}, {4, 25, false}, {3, 22, false}};
  for (const auto& c : cases) {
    v.dab_type = c.dab_type;
    v.pen_type = c.pen_type;
    EXPECT_EQ(bc::IsWetEraserVariant(v), c.wet) << c.dab_type << "/" << c.pen_type;
  }
}

}  // namespace
}  // namespace stroke_preview_test
