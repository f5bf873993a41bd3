// The paint bucket end to end on real documents: the fill tool's click,
// drag and release, the fill modes, the records of a click and their replay.
#include "app/tools/PaintBucketFill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/databinding/PaletteServices.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/tools/FillTool.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/PaintBucketOptions.h"
#include "app/tools/ToolChoiceDoubleClicks.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/tools/tool_fixture.h"
#include "app/tools/tools_wiring.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

namespace tools = Quarn::Brushwerk::Tools;

constexpr uint32_t kFillTestWhite = 0xFFFFFF;
constexpr uint32_t kFillTestBlack = 0x000000;
constexpr uint32_t kFillTestRed = 0xFF0000;

// The records the fill writes, in stream order (big-endian as stored).
std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

void record_field(const void* data, int32_t size, int16_t kind) {
  const auto* p = static_cast<const uint8_t*>(data);
  auto put16 = [](const uint8_t* q) {
    uint16_t v;
    std::memcpy(&v, q, 2);
    recorded().push_back(uint8_t(v >> 8));
    recorded().push_back(uint8_t(v));
  };
  auto put32 = [](const uint8_t* q) {
    uint32_t v;
    std::memcpy(&v, q, 4);
    for (int shift = 24; shift >= 0; shift -= 8) recorded().push_back(uint8_t(v >> shift));
  };
  if (kind == 6) {  // the header: type, flags, length
    put16(p);
    put16(p + 2);
    put32(p + 4);
  } else if (kind == 1) {
    put16(p);
  } else if (kind == 3) {
    put32(p);
  } else {
    recorded().insert(recorded().end(), p, p + size);
  }
}

// The recorded records, one byte vector each.
std::vector<std::vector<uint8_t>> recorded_records() {
  std::vector<std::vector<uint8_t>> out;
  const std::vector<uint8_t>& b = recorded();
  for (size_t at = 0; at + 8 <= b.size();) {
    const uint32_t length = bw::platform::LoadBE32(b.data() + at + 4);
    if (length < 8 || at + length > b.size()) break;
    out.emplace_back(b.begin() + long(at), b.begin() + long(at + length));
    at += length;
  }
  return out;
}

std::vector<std::string> recorded_lines() {
  std::vector<std::string> lines;
  for (const auto& r : recorded_records()) {
    std::string text;
    lines.push_back(tools::print_paint_bucket_record(r.data(), r.size(), &text) ? text : "?");
  }
  return lines;
}

class PaintBucketFillTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    reset_tools_for_tests();
    register_tools_area_tools();
    recorded().clear();
    install_seam_member(&DocumentScriptServices::write_script_field, &record_field);
    engine_host_store().current_colour = kFillTestRed;
    engine_host_store().clone_source = nullptr;
    tools::GetToolManager().SelectTool(tools::kFillTool);
  }
  void TearDown() override {
    reset_tools_for_tests();
    engine_host_store().current_colour = 0;
    ToolFixture::TearDown();
  }

  // A white canvas whose view shows it at 1:1 from the view's origin.
  canvas* Canvas(int width, int height) {
    canvas* c = Document(width, height);
    c->picture_centre = {0, 0};
    c->view_origin = {0, 0};
    c->view_scale = 65536;
    const int32_t identity[4] = {65536, 0, 0, 65536};
    std::memcpy(c->view_matrix, identity, sizeof identity);
    set_canvas_view_transform(c);
    return c;
  }
  static uint32_t At(picture* p, int x, int y) {
    return GetPicturePixel(colour_plane_of(p), int16_t(y), int16_t(x));
  }
  static void Set(picture* p, int x, int y, uint32_t v) {
    ASSERT_TRUE(WritePictureRow(colour_plane_of(p), y, x, 1, &v));
  }
  // A column of colour `v` at x over the whole height.
  static void Column(picture* p, int x, uint32_t v) {
    for (int y = 0; y < p->height; ++y) Set(p, x, y, v);
  }
  static void Options(int tolerance, int feather, int antialias) {
    tools::PaintBucketState& s = tools::paint_bucket_state();
    tools::set_fill_tolerance(tolerance << 16);
    tools::set_fill_feather(feather << 16);
    s.antialias = int16_t(antialias);
  }
  // A click played back at a picture point.
  static void PlayedClick(canvas* document, int x, int y) {
    DocEventContext event;
    event.document = document;
    event.where = {y, x};
    event.flags = kToolEventPlayback;
    tools::get_current_tool_object()->MouseDown(event);
  }
};

// With tolerance, feather and antialias 0 exactly the connected pixels of the
// clicked colour are filled, within the limit rectangle.
TEST_F(PaintBucketFillTest, RegionFillTakesConnectedSeedColourInsideTheLimit) {
  canvas* doc = Canvas(64, 64);
  Column(doc, 32, kFillTestBlack);
  Set(doc, 5, 5, 0xFEFEFE);  // near white, but not the seed colour
  Options(0, 0, 0);
  tools::PaintBucketState& s = tools::paint_bucket_state();
  s.limit = {0, 0, 40, 64};
  s.limit_set_by_script = true;
  PlayedClick(doc, 10, 10);
  EXPECT_EQ(s.what_to_fill, 2);
  EXPECT_EQ(s.match_kind, 1);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = At(doc, x, y) & 0xFFFFFF;
      uint32_t want = kFillTestWhite;
      if (x == 32)
        want = kFillTestBlack;
      else if (x == 5 && y == 5)
        want = 0xFEFEFE;
      else if (x < 32 && y < 40)
        want = kFillTestRed;
      ASSERT_EQ(p, want) << x << "," << y;
    }
  }
  // The canvas's mask bytes stay; the fill is one undo entry.
  EXPECT_EQ(At(doc, 0, 0) >> 24, 0xFFu);
  undo_command(false);
  EXPECT_EQ(At(doc, 0, 0) & 0xFFFFFF, kFillTestWhite);
  // Any of the three switches on matches by distance.
  Options(1, 0, 0);
  PlayedClick(doc, 10, 10);
  EXPECT_EQ(s.match_kind, 5);
  EXPECT_EQ(At(doc, 5, 5) & 0xFFFFFF, kFillTestRed);
}

// On a transparent layer area every connected non-opaque pixel is filled;
// opaque pixels look mid-grey and stop the fill unless the limit reaches 128.
TEST_F(PaintBucketFillTest, TransparentLayerAreaFillsNonOpaquePixels) {
  canvas* doc = Canvas(64, 64);
  for (int limit : {32, 128}) {
    layer* l = new_layer(64, 64, kTransparentFill);
    ASSERT_NE(l, nullptr);
    doc->current_floater = l;
    Column(l, 20, 0x00123456);  // opaque
    Set(l, 5, 7, 0x80ABCDEF);   // half transparent, any colour
    Options(limit, 0, 0);
    PlayedClick(doc, 3, 3);
    EXPECT_TRUE(tools::paint_bucket_click().transparent_seed == false);  // cleared afterwards
    EXPECT_EQ(At(l, 5, 7), kFillTestRed) << limit;  // whole opaque source pixels
    EXPECT_EQ(At(l, 40, 3) == kFillTestRed, limit >= 128) << limit;
    EXPECT_EQ(At(l, 20, 3), limit >= 128 ? kFillTestRed : 0x00123456u) << limit;
    doc->current_floater = nullptr;
    release_picture(l);
  }
}

// A drag under 16 view pixels both ways is a plain click (whole target); a
// wider drag keeps the symmetric rectangle about the click.
TEST_F(PaintBucketFillTest, DragLimitsTheRegionOnlyFromSixteenPixels) {
  canvas* doc = Canvas(64, 64);
  Options(0, 0, 0);
  Click(doc, {{10, 10}, {12, 13}});
  EXPECT_EQ(tools::paint_bucket_state().limit, (tools::FillRect{0, 0, 64, 64}));
  EXPECT_EQ(At(doc, 63, 63) & 0xFFFFFF, kFillTestRed);

  canvas* fresh = Canvas(64, 64);
  // Down at (v 20, h 30), dragged to (v 23, h 40): 20 wide, 6 high.
  Click(fresh, {{20, 30}, {23, 40}});
  EXPECT_EQ(tools::paint_bucket_state().limit, (tools::FillRect{17, 20, 23, 40}));
  EXPECT_EQ(At(fresh, 20, 17) & 0xFFFFFF, kFillTestRed);
  EXPECT_EQ(At(fresh, 39, 22) & 0xFFFFFF, kFillTestRed);
  EXPECT_EQ(At(fresh, 40, 20) & 0xFFFFFF, kFillTestWhite);
  EXPECT_EQ(At(fresh, 30, 23) & 0xFFFFFF, kFillTestWhite);
  EXPECT_FALSE(tools::paint_bucket_click().frame_shown);
}

// A click on the lock-out colour fills and records nothing; a clone-source
// fill without a clone source shows alert 52 and leaves the pixels.
TEST_F(PaintBucketFillTest, LockOutAndMissingCloneSourceChangeNothing) {
  canvas* doc = Canvas(32, 32);
  const uint64_t before = PixelHash(doc);
  tools::PaintBucketState& s = tools::paint_bucket_state();
  s.lock_out = true;
  s.lock_out_colour = kFillTestWhite;
  Click(doc, {{4, 4}});
  EXPECT_EQ(PixelHash(doc), before);
  EXPECT_TRUE(recorded().empty());

  s.lock_out = false;
  // A group as the current layer: the click does nothing.
  cruiser_group* group = new_layer_group();
  ASSERT_NE(group, nullptr);
  doc->current_floater = group;
  Click(doc, {{4, 4}});
  EXPECT_EQ(PixelHash(doc), before);
  EXPECT_TRUE(recorded().empty());
  doc->current_floater = nullptr;
  release_cruiser(group);

  s.fill_source = 2;
  Click(doc, {{4, 4}});
  EXPECT_EQ(PixelHash(doc), before);
  EXPECT_EQ(record().alerts, std::vector<int16_t>{tools::kAlertFillWithoutCloneSource});
}

// In mode 1 the clicked pixel's mask byte decides: below 128 the selection is
// filled, 128 (half inside) or more counts as outside.
TEST_F(PaintBucketFillTest, SelectionModeHalfInsideCountsAsOutside) {
  canvas* doc = Canvas(16, 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) Set(doc, x, y, 0x00FFFFFF);  // selected
  Set(doc, 12, 12, 0x80FFFFFF);                              // half selected
  doc->marquee_rect = {0, 0, 8, 8};
  doc->marquee_shown = 1;
  doc->selection_active = 1;
  doc->has_marquee = 1;
  Click(doc, {{12, 12}});
  EXPECT_EQ(tools::paint_bucket_state().what_to_fill, 1);
  EXPECT_EQ(At(doc, 2, 2) & 0xFFFFFF, kFillTestWhite);  // inside stays
  EXPECT_EQ(At(doc, 14, 2) & 0xFFFFFF, kFillTestRed);   // outside filled
  EXPECT_EQ(At(doc, 14, 2) >> 24, 0xFFu);               // the mask stays
  const uint32_t half = At(doc, 12, 12) & 0xFFFFFF;
  EXPECT_NE(half, kFillTestWhite);
  EXPECT_NE(half, kFillTestRed);

  canvas* other = Canvas(16, 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) Set(other, x, y, 0x00FFFFFF);
  other->marquee_rect = {0, 0, 8, 8};
  other->marquee_shown = 1;
  other->selection_active = 1;
  other->has_marquee = 1;
  Click(other, {{2, 2}});
  EXPECT_EQ(At(other, 2, 2) & 0xFFFFFF, kFillTestRed);
  EXPECT_EQ(At(other, 14, 2) & 0xFFFFFF, kFillTestWhite);
}

// An interactive click records its options, the limit and the click; the
// records replayed on a fresh copy give the same pixels.
TEST_F(PaintBucketFillTest, ClickRecordsReplayToTheSamePixels) {
  canvas* doc = Canvas(64, 64);
  Column(doc, 30, kFillTestBlack);
  Set(doc, 8, 9, 0xF0F0F0);
  Click(doc, {{9, 8}});
  const std::vector<std::string> lines = recorded_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "paint_bucket_options_5 layer 0 with 0 tolerance 32 feather 0 antialias 1");
  EXPECT_EQ(lines[1], "paint_bucket_limit_rect top 0 left 0 bottom 64 right 64");
  EXPECT_EQ(lines[2], "paint_bucket_click_3 x 8 y 9");
  const uint64_t painted = PixelHash(doc);
  const std::vector<std::vector<uint8_t>> records = recorded_records();

  tools::reset_paint_bucket_for_tests();
  tools::paint_bucket_state().tolerance = 99;  // the replay sets its own
  canvas* copy = Canvas(64, 64);
  Column(copy, 30, kFillTestBlack);
  Set(copy, 8, 9, 0xF0F0F0);
  tools::GetToolManager().SelectTool(tools::kDropperTool);
  for (const auto& r : records) ASSERT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  EXPECT_EQ(PixelHash(copy), painted);
  // The fill tool was only the temporary tool.
  EXPECT_EQ(tools::GetToolManager().GetCurrentTool()->tool_id, tools::kDropperTool);
}

// The old click record fills by the outline rule with tolerance, feather and
// antialias 0 afterwards; a point on no selection only beeps.
TEST_F(PaintBucketFillTest, OldClickRecordResetsMatchingAndBeepsOffSelection) {
  canvas* doc = Canvas(16, 16);
  Set(doc, 3, 3, kFillTestBlack);
  std::vector<uint8_t> r;
  ASSERT_EQ(tools::parse_paint_bucket_line("paint_bucket_click x 1 y 1", &r),
            LayerScriptError::kNone);
  ASSERT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  const tools::PaintBucketState& s = tools::paint_bucket_state();
  EXPECT_EQ(s.tolerance + s.feather + s.antialias, 0);
  EXPECT_EQ(At(doc, 15, 15) & 0xFFFFFF, kFillTestRed);
  EXPECT_EQ(At(doc, 3, 3) & 0xFFFFFF, kFillTestBlack);
  EXPECT_EQ(recorded_lines().back(), "paint_bucket_click x 1 y 1");

  // Mode 1 without outlines and with the marquee hidden: a beep, no fill.
  tools::paint_bucket_state().what_to_fill = 1;
  canvas* other = Canvas(16, 16);
  const uint64_t before = PixelHash(other);
  const uint32_t beeps = BeepCount();
  ASSERT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  EXPECT_EQ(PixelHash(other), before);
  EXPECT_EQ(BeepCount(), beeps + 1);
}

// The rectangle passes: opacity mixes, a layer takes whole pixels, the hole
// of the outside fill stays.
TEST_F(PaintBucketFillTest, RectanglePassesMixAndKeepTheHole) {
  canvas* doc = Canvas(16, 16);
  ASSERT_TRUE(tools::fill_rect(doc, doc, {2, 2, 4, 40}, 0.5, tools::kUndoPaintBucket));
  const uint32_t half = At(doc, 3, 3) & 0xFFFFFF;
  EXPECT_EQ(half >> 16, 0xFFu);
  EXPECT_NEAR(double(half & 0xFF), 127.5, 1.0);
  EXPECT_EQ(At(doc, 15, 3) & 0xFFFFFF, half);  // clipped to the picture
  EXPECT_EQ(At(doc, 3, 4) & 0xFFFFFF, kFillTestWhite);
  finish_undo_entry();

  layer* l = new_layer(8, 8, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->origin_h = 12;  // half off the canvas
  doc->current_floater = l;
  ASSERT_TRUE(
      tools::fill_outside_rect(doc, l, {0, 0, 8, 8}, {2, 2, 4, 4}, tools::kUndoPaintBucket));
  EXPECT_EQ(At(l, 0, 0), kFillTestRed);      // opaque source
  EXPECT_EQ(At(l, 2, 2), kTransparentFill);  // the hole
  EXPECT_EQ(At(l, 5, 0), kTransparentFill);  // beyond the canvas
  finish_undo_entry();
  doc->current_floater = nullptr;
  release_picture(l);
}

// Dialog 121: the lock-out colour is taken from the current colour, OK stores
// the values and records the threshold; Cancel changes nothing.
TEST_F(PaintBucketFillTest, OptionsDialogStoresOnOkOnly) {
  tools::PaintBucketOptionsDialog d;
  EXPECT_FALSE(d.lock_out());
  d.hit(tools::kFillOptionsTakeColour);
  EXPECT_TRUE(d.lock_out());
  EXPECT_EQ(d.lock_out_colour(), kFillTestRed);
  d.set_threshold(70000);
  EXPECT_EQ(d.threshold(), 65536);
  EXPECT_FALSE(tools::paint_bucket_state().lock_out);  // nothing yet
  d.confirm();
  EXPECT_TRUE(tools::paint_bucket_state().lock_out);
  EXPECT_EQ(tools::paint_bucket_state().mask_threshold_byte, 255);
  EXPECT_EQ(recorded_lines(), std::vector<std::string>{"mask_threshold_slider 100 percent"});

  // Through the toolbox's double click, with the window answering.
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, tools::kFillOptionsDialog);
    dialog.Find(tools::kFillOptionsThreshold)->text = "32768";
    dialog.Find(tools::kFillOptionsLockOut)->checked = false;
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  EXPECT_TRUE(Quarn::Brushwerk::DataBinding::RunToolDoubleClickById(29));
  EXPECT_FALSE(tools::paint_bucket_state().lock_out);
  EXPECT_EQ(tools::paint_bucket_state().mask_threshold, 32768);
  bw::platform::SetModalDialogRunner(
      [](bw::platform::ModalDialog&) { return bw::platform::ModalDialogResult::kCancelled; });
  EXPECT_FALSE(tools::run_fill_options_dialog());
  EXPECT_EQ(tools::paint_bucket_state().mask_threshold, 32768);
  bw::platform::SetModalDialogRunner(nullptr);
}

// The selection tools' double click selects what the view shows of the
// canvas (clipped to it) and, with a selection, drops it.
TEST_F(PaintBucketFillTest, TheSelectionToolsDoubleClickSelectsTheViewOrDropsTheSelection) {
  canvas* c = Canvas(200, 100);
  EditArea& area = edit_area_stand_in();
  area.document = c;
  c->edit_area = &area;
  // At 100 % from the picture's origin, a view wider than the picture.
  area.visible = QDRect{0, 0, 60, 300};
  bool is_rect = false;
  tools::tool_double_click(3);
  ASSERT_TRUE(has_active_selection(c, &is_rect));
  EXPECT_TRUE(is_rect);
  const QDRect& r = c->target_rect;
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  // The view's rows, to the pixel that covers its edge; the columns
  // clipped to the canvas.
  EXPECT_GE(r.bottom, 60);
  EXPECT_LE(r.bottom, 61);
  EXPECT_EQ(r.right, 200);
  tools::tool_double_click(4);
  EXPECT_FALSE(has_active_selection(c, nullptr));
  c->edit_area = nullptr;
  area.document = nullptr;
}

// The toolbox's double clicks dispatch by number (remapped in the compact
// toolbox) and by name.
TEST_F(PaintBucketFillTest, DoubleClicksDispatchByNumberAndName) {
  // The front view shows a 200 x 100 picture at 200 % in a 100 x 60 view.
  canvas* c = Canvas(200, 100);
  c->view_width = 100;
  c->view_height = 60;
  c->view_origin = {50 << 16, 30 << 16};
  set_canvas_view_scale(c, 2 * 65536);
  edit_area_stand_in().document = c;
  static int view_changes = 0;
  view_changes = 0;
  canvas_view_changed.connect([](canvas*) { ++view_changes; });
  // The picture's centre lands on the view's centre.
  const auto centred = [c] {
    const QDPoint at = picture_fixed_to_view_int(c->view_transform, LongPoint{100 << 16, 50 << 16});
    return at.h == 50 && at.v == 30;
  };
  tools::tool_double_click(30);  // the magnifier: 1:1, centred
  EXPECT_EQ(c->view_scale, 65536);
  EXPECT_TRUE(centred());
  EXPECT_EQ(view_changes, 1);
  tools::tool_double_click(32);  // rotation 0: nothing
  tools::tool_double_click(5);   // no action
  EXPECT_EQ(view_changes, 1);
  tools::tool_double_click_by_name("Pan Tool");  // fitted into the view, centred
  tools::tool_double_click_by_name("No Such Tool");
  EXPECT_EQ(c->view_scale, 65536 / 2);
  EXPECT_TRUE(centred());
  EXPECT_EQ(view_changes, 2);
  // The rotate tool straightens a rotated view.
  c->rotation = 25736;  // about 22.5 degrees
  c->view_matrix[1] = 25080;
  tools::tool_double_click(32);
  EXPECT_EQ(c->rotation, 0);
  EXPECT_EQ(c->view_matrix[0], 65536);
  EXPECT_EQ(c->view_matrix[1], 0);
  EXPECT_EQ(view_changes, 3);
  set_compact_toolbox(true);
  set_canvas_view_scale(c, 2 * 65536);
  tools::tool_double_click(5);  // compact button 5: the magnifier
  tools::tool_double_click(7);  // outside the compact table
  EXPECT_EQ(c->view_scale, 65536);
  EXPECT_EQ(view_changes, 4);
  edit_area_stand_in().document = nullptr;
}

// The fill source's preview: the colour, the middle of the gradient, and
// nothing for other messages or a source that cannot be had.
TEST_F(PaintBucketFillTest, SourcePreviewDrawsTheCurrentSource) {
  std::vector<uint32_t> buffer(4 * 3, 0);
  const QDRect rect{10, 20, 13, 24};
  EXPECT_FALSE(tools::draw_fill_source_preview(buffer.data(), 4, rect, 1));
  ASSERT_TRUE(tools::draw_fill_source_preview(buffer.data(), 4, rect, tools::kFillPreviewDraw));
  EXPECT_EQ(buffer, std::vector<uint32_t>(12, kFillTestRed));

  tools::paint_bucket_state().fill_source = 1;
  EXPECT_FALSE(tools::draw_fill_source_preview(buffer.data(), 4, rect, tools::kFillPreviewDraw));
  ToolMaterialServices src;
  src.render_gradient_row = [](uint32_t*, int32_t, int32_t, int32_t) {};
  src.render_gradient_thumbnail = [](uint32_t* pixels, int32_t columns, int32_t rows) {
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < columns; ++x) pixels[y * columns + x] = uint32_t((y << 8) | x);
  };
  bw::seams::install(src);
  ASSERT_TRUE(tools::draw_fill_source_preview(buffer.data(), 4, rect, tools::kFillPreviewDraw));
  EXPECT_EQ(buffer[0], uint32_t((30 << 8) | 30));  // the middle of 64 x 64
  EXPECT_EQ(buffer[11], uint32_t((32 << 8) | 33));
  bw::seams::install(ToolMaterialServices{});

  tools::paint_bucket_state().fill_source = 2;  // no clone source
  EXPECT_FALSE(tools::draw_fill_source_preview(buffer.data(), 4, rect, tools::kFillPreviewDraw));
}

// The nameless record 14 fills a canvas rectangle with its value, plainly
// (flags 0) or through the selection; it has no text form.
TEST_F(PaintBucketFillTest, CanvasFillRecordFillsItsRectangle) {
  canvas* doc = Canvas(8, 8);
  Set(doc, 2, 2, 0x00FFFFFF);  // selected
  auto record = [](int16_t flags) {
    std::vector<uint8_t> r(20, 0);
    bw::platform::StoreBE16(r.data(), 14);
    bw::platform::StoreBE16(r.data() + 2, uint16_t(flags));
    bw::platform::StoreBE32(r.data() + 4, 20);
    bw::platform::StoreBE32(r.data() + 8, kFillTestRed);
    const int16_t rect[4] = {1, 1, 3, 300};  // held to the canvas
    for (int i = 0; i < 4; ++i) bw::platform::StoreBE16(r.data() + 12 + 2 * i, uint16_t(rect[i]));
    return r;
  };
  const std::vector<uint8_t> through = record(1);
  ASSERT_TRUE(tools::play_paint_bucket_record(through.data(), through.size()));
  EXPECT_EQ(At(doc, 2, 2), kFillTestRed);  // selected: filled, mask kept
  EXPECT_EQ(At(doc, 1, 1), 0xFFFFFFFFu);   // not selected
  const std::vector<uint8_t> plain = record(0);
  ASSERT_TRUE(tools::play_paint_bucket_record(plain.data(), plain.size()));
  EXPECT_EQ(At(doc, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(At(doc, 7, 2), 0xFFFF0000u);
  EXPECT_EQ(At(doc, 1, 3), 0xFFFFFFFFu);
  std::string text = "x";
  EXPECT_TRUE(tools::print_paint_bucket_record(plain.data(), plain.size(), &text));
  EXPECT_TRUE(text.empty());
}

// Mode 0 (from the old options record) fills the whole canvas.
TEST_F(PaintBucketFillTest, WholeCanvasMode) {
  canvas* whole = Canvas(16, 16);
  Set(whole, 8, 8, kFillTestBlack);
  for (const char* line :
       {"paint_bucket_options what 3 with 1 direction 8", "paint_bucket_click x 1 y 1"}) {
    std::vector<uint8_t> r;
    ASSERT_EQ(tools::parse_paint_bucket_line(line, &r), LayerScriptError::kNone);
    ASSERT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  }
  EXPECT_EQ(tools::paint_bucket_state().what_to_fill, 0);
  EXPECT_EQ(At(whole, 8, 8) & 0xFFFFFF, kFillTestRed);
  EXPECT_EQ(At(whole, 15, 15) & 0xFFFFFF, kFillTestRed);
}

// Mode 3 (layer option 1): the connected pixels whose top byte exceeds the
// mask threshold take the source scaled by that byte, made opaque.
TEST_F(PaintBucketFillTest, ThresholdModeFillsByTheMaskByte) {
  canvas* doc = Canvas(16, 16);
  layer* l = new_layer(16, 16, 0x00FFFFFF);  // opaque white: top byte 0
  ASSERT_NE(l, nullptr);
  doc->current_floater = l;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) Set(l, x, y, x == 3 ? 0xFF000000u : 0x80000000u);
  tools::paint_bucket_state().layer_option = 1;
  tools::set_mask_threshold(0x4000);  // byte 63
  Click(doc, {{5, 1}});
  EXPECT_EQ(tools::paint_bucket_state().what_to_fill, 3);
  EXPECT_EQ(At(l, 3, 5), kFillTestRed);                                 // 255: the source
  EXPECT_EQ(At(l, 1, 5), uint32_t((0xFF * (0x80 * 257)) >> 16) << 16);  // scaled by 128
  EXPECT_EQ(At(l, 5, 5), At(l, 1, 5));   // connected past the 255 column
  EXPECT_EQ(At(l, 10, 5), 0x00FFFFFFu);  // top byte 0: not above the threshold
  doc->current_floater = nullptr;
  release_picture(l);
}

}  // namespace
