// Soften, Sharpen and Highpass as a command: the record and its text, the
// three operations on the canvas with one undo step and one record each, a
// soft layer that grows, replayed flags, and the runs that fail and record
// nothing.
#include "app/effects/image/ImageProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/controls/LegacySlider.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/dialogs/FocusFilter.h"
#include "app/effects/image/RotateDocument.h"
#include "app/effects/image/ScaleLayers.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "rip/CubicWeightTable.h"
#include "rip/PicDB.h"
#include "stylise_fixture.h"
#include "support/described_fields.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"

namespace image_processor_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

using stylise_test::plane_pixels;

class ImageProcessor : public stylise_test::StyliseDocument {
 protected:
  ImageProcessor()
      : StyliseDocument({.height = 40, .width = 50, .path = "/docs/art/ip.rif", .seed = 3}) {}
  static const sc::ScriptCommandDecl* Decl() {
    return sc::script_command_decl_of_type(sc::kRecordImageProcessor);
  }
};

TEST_F(ImageProcessor, TheLineReadsAndPrintsIntoAWholeRecord) {
  ASSERT_NE(Decl(), nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(sc::parse_script_fields(*Decl(),
                                    "image_processor operation 1 aperture_type 0 amount 3 "
                                    "highlight 0.5 shadow 1 sharpen_red 1 sharpen_green 0 "
                                    "sharpen_blue 1",
                                    &record),
            sc::ScriptTextError::kNone);
  // The length says 32 and the record is 32 bytes: the next one starts
  // where it says.
  ASSERT_EQ(record.size(), 32u);
  EXPECT_EQ(bp::LoadBE16(&record[0]), 304);
  EXPECT_EQ(bp::LoadBE32(&record[4]), 32u);
  EXPECT_EQ(bp::LoadBE16(&record[8]), 1);
  EXPECT_EQ(std::bit_cast<float>(bp::LoadBE32(&record[16])), 0.5f);
  EXPECT_EQ(bp::LoadBE16(&record[26]), 0);
  EXPECT_EQ(bp::LoadBE16(&record[30]), 0);
  std::string line;
  ASSERT_TRUE(sc::print_script_fields(*Decl(), record.data(), record.size(), &line));
  EXPECT_EQ(line,
            "image_processor operation 1 aperture_type 0 amount  3.00000 highlight  0.50000 "
            "shadow  1.00000 sharpen_red 1 sharpen_green 0 sharpen_blue 1");
  std::vector<uint8_t> refused;
  EXPECT_NE(
      sc::parse_script_fields(*Decl(), "image_processor operation 1 aperture_type 0", &refused),
      sc::ScriptTextError::kNone);
  EXPECT_TRUE(refused.empty());
}

// Each operation changes the noise, records itself once (two records in a
// row line up), and one Undo gives the canvas back.
TEST_F(ImageProcessor, EachOperationIsOneUndoStepAndOneRecord) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  for (int16_t operation : {0, 1, 2}) {
    fximage::image_processor_settings().amount = 2.0f;
    ASSERT_TRUE(fximage::run_image_processor(operation, false).ok()) << operation;
    EXPECT_NE(bwtest::PicturePixels(doc_), before) << operation;
    undo_command(false);
    EXPECT_EQ(bwtest::PicturePixels(doc_), before) << operation;
  }
  // The remembered operation is each run's for its length only.
  EXPECT_EQ(fximage::image_processor_settings().operation, 0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  for (int16_t i = 0; i < 3; ++i) {
    ASSERT_EQ(records[size_t(i)].size(), 32u);
    EXPECT_EQ(bp::LoadBE16(&records[size_t(i)][8]), uint16_t(i));
  }
}

TEST_F(ImageProcessor, AReplayedFlagOfTwoIsOne) {
  std::vector<uint8_t> record(32, 0);
  bp::StoreBE16(record.data(), 304);
  bp::StoreBE32(record.data() + 4, 32);
  bp::StoreBE16(record.data() + 8, 1);
  bp::StoreBE32(record.data() + 12, std::bit_cast<uint32_t>(2.0f));
  bp::StoreBE32(record.data() + 16, std::bit_cast<uint32_t>(1.0f));
  bp::StoreBE32(record.data() + 20, std::bit_cast<uint32_t>(1.0f));
  bp::StoreBE16(record.data() + 24, 2);
  bp::StoreBE16(record.data() + 28, 2);
  ASSERT_TRUE(Decl()->entries.play(record.data(), record.size(), {}));
  EXPECT_TRUE(fximage::image_processor_settings().sharpen_red);
  EXPECT_FALSE(fximage::image_processor_settings().sharpen_green);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(bp::LoadBE16(&records[0][24]), 1);
  EXPECT_EQ(bp::LoadBE16(&records[0][28]), 1);
}

// A soften on a layer blurs its transparency too and grows its bounds by
// the soften's margin (amount 3: 4 pixels).
TEST_F(ImageProcessor, ASoftLayerGrowsByTheMargin) {
  const QDRect bounds{10, 12, 30, 40};
  layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  fill_layer_rect(l,
                  QDRect{int16_t(l->content_v), int16_t(l->content_h), int16_t(l->content_v + 20),
                         int16_t(l->content_h + 28)},
                  0x00336699u, true, false);
  fximage::image_processor_settings().amount = 3.0f;
  ASSERT_TRUE(fximage::run_image_processor(0, false).ok());
  EXPECT_EQ(l->bounds.top, 6);
  EXPECT_EQ(l->bounds.left, 8);
  EXPECT_EQ(l->bounds.bottom, 34);
  EXPECT_EQ(l->bounds.right, 44);
  // The edge has turned partly transparent, its colour kept.
  const uint32_t edge = GetPicturePixel(l->colour_plane.GetPicture(), l->content_v, l->content_h);
  EXPECT_GT(edge >> 24, 0u);
  EXPECT_LT(edge >> 24, 255u);
  EXPECT_EQ(edge & 0x00FFFFFFu, 0x00336699u);
}

// The bounds a soften grew are the layer's own: a rotation or a scaling
// of the grown layer is undone to exactly those bounds, place and pixels,
// and redone and undone again the same.
TEST_F(ImageProcessor, AGrownLayerComesBackWholeFromATurnOrAScaling) {
  build_cubic_weight_table();
  const QDRect bounds{10, 12, 30, 40};
  layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  l->selected = 1;
  doc_->current_floater = l;
  fill_layer_rect(l,
                  QDRect{int16_t(bounds.top - l->origin_v), int16_t(bounds.left - l->origin_h),
                         int16_t(bounds.bottom - l->origin_v), int16_t(bounds.right - l->origin_h)},
                  0x00336699u, true, false);
  fximage::image_processor_settings().amount = 3.0f;
  ASSERT_TRUE(fximage::run_image_processor(0, false).ok());
  struct Shape {
    QDRect bounds, plane_rect;
    int16_t height, width, origin_h, origin_v, content_h, content_v;
    std::vector<uint32_t> pixels;
    bool operator==(const Shape& o) const {
      const auto same = [](const QDRect& a, const QDRect& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
      };
      return same(bounds, o.bounds) && same(plane_rect, o.plane_rect) && height == o.height &&
             width == o.width && origin_h == o.origin_h && origin_v == o.origin_v &&
             content_h == o.content_h && content_v == o.content_v && pixels == o.pixels;
    }
  };
  const auto shape_of = [l] {
    return Shape{l->bounds,   l->plane_rect, l->height,    l->width,       l->origin_h,
                 l->origin_v, l->content_h,  l->content_v, plane_pixels(l)};
  };
  const Shape grown = shape_of();
  ASSERT_EQ(grown.bounds.top, 6);
  ASSERT_EQ(grown.bounds.right, 44);
  const std::pair<const char*, std::function<Status()>> changes[] = {
      {"turn", [] { return fximage::rotate_selected_layers(30.0); }},
      {"scale", [] { return fximage::scale_selected_layers(150.0f, 50.0f); }},
      {"canvas turn", [] { return fximage::rotate_document(90.0, false); }},
  };
  for (const auto& [name, change] : changes) {
    ASSERT_TRUE(change().ok()) << name;
    EXPECT_FALSE(shape_of() == grown) << name;
    undo_command(false);
    EXPECT_TRUE(shape_of() == grown) << name;
    redo_command();
    undo_command(false);
    EXPECT_TRUE(shape_of() == grown) << name;
  }
}

// The focus aperture hands the rows to the elliptical-kernel engine: a
// soften or a sharpen equals the engine's own over the picture, under one
// undo entry, and is recorded once. Its sharpen changes all three colour
// channels whatever the channel boxes say.
TEST_F(ImageProcessor, TheFocusApertureRunsTheEllipticalKernel) {
  namespace fxd = bw::effectsdialogs;
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  fximage::ImageProcessorSettings& s = fximage::image_processor_settings();
  s.aperture_type = 1;
  s.amount = 2.0f;
  s.sharpen_red = s.sharpen_green = s.sharpen_blue = false;
  size_t recorded = 0;
  for (const auto& [operation, mode] : {std::pair<int16_t, int16_t>{0, fxd::kFocusSoften},
                                        std::pair<int16_t, int16_t>{1, fxd::kFocusSharpen}}) {
    SCOPED_TRACE(operation);
    ASSERT_TRUE(fximage::run_image_processor(operation, false).ok());
    fxd::FocusRun run;
    run.mode = mode;
    run.radius = 2.0f;
    std::vector<uint32_t> want;
    ASSERT_TRUE(fxd::focus_filter_image(run, before, 50, 40, &want));
    const std::vector<uint32_t> got = bwtest::PicturePixels(doc_);
    EXPECT_EQ(got, want);
    for (uint32_t channel : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) {
      size_t changed = 0;
      for (size_t i = 0; i < got.size(); ++i)
        changed += (got[i] & channel) != (before[i] & channel);
      EXPECT_GT(changed, got.size() / 4) << std::hex << channel;
    }
    EXPECT_EQ(Records().size(), ++recorded);
    undo_command(false);
    EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  }
}

// Describing a record for the script list makes its operation, aperture,
// amount, highlight and shadow current and leaves the channel flags; each
// field is described at its place.
TEST_F(ImageProcessor, DescribingARecordMakesItsFiveValuesCurrent) {
  std::vector<uint8_t> record;
  ASSERT_EQ(sc::parse_script_fields(*Decl(),
                                    "image_processor operation 2 aperture_type 1 amount 7.5 "
                                    "highlight 0.25 shadow 0.5 sharpen_red 0 sharpen_green 0 "
                                    "sharpen_blue 0",
                                    &record),
            sc::ScriptTextError::kNone);
  ASSERT_NE(Decl()->entries.describe, nullptr);
  static std::vector<sc::ScriptFieldDescription> seen;
  bwtest::capture_described_fields([](const sc::ScriptFieldDescription& f) { seen.push_back(f); });
  seen.clear();
  fximage::image_processor_settings() = {};
  ASSERT_TRUE(Decl()->entries.describe(record.data(), record.size(), 100));
  const fximage::ImageProcessorSettings& s = fximage::image_processor_settings();
  EXPECT_EQ(s.operation, 2);
  EXPECT_EQ(s.aperture_type, 1);
  EXPECT_EQ(s.amount, 7.5f);
  EXPECT_EQ(s.highlight, 0.25f);
  EXPECT_EQ(s.shadow, 0.5f);
  EXPECT_TRUE(s.sharpen_red && s.sharpen_green && s.sharpen_blue);
  const std::vector<std::pair<int16_t, int32_t>> want = {{460, 108}, {472, 110}, {459, 112},
                                                         {466, 116}, {467, 120}, {473, 124},
                                                         {474, 126}, {475, 128}};
  std::vector<std::pair<int16_t, int32_t>> got;
  for (const auto& f : seen) got.emplace_back(f.label, f.position);
  EXPECT_EQ(got, want);
  // A record of another length describes nothing and changes nothing.
  fximage::image_processor_settings() = {};
  EXPECT_FALSE(Decl()->entries.describe(record.data(), 28, 100));
  EXPECT_EQ(fximage::image_processor_settings().operation, 0);
  bwtest::capture_described_fields(nullptr);
}

// The layer's transparency and bounds stay when the layer is told to keep
// its transparency or the preference keeps every mask byte.
TEST_F(ImageProcessor, AKeptTransparencyNeitherBlursNorGrows) {
  const QDRect bounds{10, 12, 30, 40};
  layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  fill_layer_rect(l,
                  QDRect{int16_t(bounds.top - l->origin_v), int16_t(bounds.left - l->origin_h),
                         int16_t(bounds.bottom - l->origin_v), int16_t(bounds.right - l->origin_h)},
                  0x00336699u, true, false);
  const std::vector<uint32_t> before = plane_pixels(l);
  struct Case {
    bool preference, preserve;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.preference);
    general_preferences().set_u8(gp::kKeepMaskByte, c.preference ? 1 : 0);
    layer_switches().preserve_transparency = c.preserve ? 1 : 0;
    fximage::image_processor_settings().amount = 3.0f;
    ASSERT_TRUE(fximage::run_image_processor(0, false).ok());
    EXPECT_EQ(l->bounds.top, bounds.top);
    EXPECT_EQ(l->bounds.right, bounds.right);
    const std::vector<uint32_t> after = plane_pixels(l);
    for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i] >> 24, before[i] >> 24) << i;
    undo_command(false);
  }
  reset_general_preferences_record_for_tests();
  reset_layer_switches_for_tests();
}

// The preview works on copies: the target stays byte for byte in every
// mode, and the preview differs from the unprocessed pixels.
TEST_F(ImageProcessor, ThePreviewLeavesTheTargetAsItWas) {
  fximage::ImageProcessorSettings s;
  s.amount = 4.0f;
  const std::vector<uint32_t> canvas_before = bwtest::PicturePixels(doc_);
  fximage::ImageProcessorPreview preview;
  ASSERT_TRUE(fximage::image_processor_preview(s, 16, &preview));
  EXPECT_EQ(preview.width, 16);
  EXPECT_EQ(preview.height, 16);
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);

  const QDRect bounds{5, 5, 35, 45};
  layer* l = new_layer_for_rect(doc_, bounds, 0x40336699u);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelLayerBound), nullptr);
  const std::vector<uint32_t> layer_before = plane_pixels(l);
  ASSERT_TRUE(fximage::image_processor_preview(s, 16, &preview));
  EXPECT_EQ(preview.pixels[0], 0x404040u);  // the transparency as grey
  EXPECT_EQ(plane_pixels(l), layer_before);

  doc_->current_floater = nullptr;
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* channel = current_channel_plane(doc_);
  ASSERT_NE(channel, nullptr);
  std::vector<uint8_t> bytes(50);
  for (int16_t y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) bytes[size_t(x)] = uint8_t((x * 37 + y * 11) & 0xFF);
    PutPictureRowBytes(channel, y, 0, 50, bytes.data());
  }
  ASSERT_TRUE(fximage::image_processor_preview(s, 16, &preview));
  for (int16_t y = 0; y < 40; ++y) {
    GetPictureRowBytes(channel, y, 0, 50, bytes.data(), false);
    for (int x = 0; x < 50; ++x) ASSERT_EQ(bytes[size_t(x)], uint8_t((x * 37 + y * 11) & 0xFF));
  }
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);
}

// A drag in the dialog's preview moves the square it shows over the
// target, held inside it; Escape during the drag puts the square back.
TEST_F(ImageProcessor, ADragInThePreviewMovesThePartShown) {
  // A target larger than the preview's square, in the fixture's view.
  ASSERT_NO_FATAL_FAILURE(UseNoiseDocument(200, 240));
  fximage::image_processor_settings().amount = 3.0f;
  // The preview over the square moved by (10, 6) from the middle.
  static std::vector<uint32_t> expected;
  fximage::ImageProcessorPreview moved;
  int32_t pan_h = 10, pan_v = 6;
  fximage::ImageProcessorSettings s = fximage::image_processor_settings();
  s.operation = 0;
  ASSERT_TRUE(fximage::image_processor_preview(s, 128, &pan_h, &pan_v, &moved));
  expected = moved.pixels;
  int32_t far_h = 1000, far_v = -1000;
  ASSERT_TRUE(fximage::image_processor_preview(s, 128, &far_h, &far_v, &moved));
  EXPECT_EQ(far_h, 240 - 128 - 56);  // held at the target's edges
  EXPECT_EQ(far_v, -36);

  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::Surface surface(300, 200);
    bp::DialogCanvas canvas{&surface, d.Find(3)->bounds};
    const auto shown = [&] {
      std::vector<uint32_t> out;
      for (int32_t y = 16; y < 144; ++y)
        for (int32_t x = 16; x < 144; ++x) out.push_back(surface.pixel(x, y) & 0xFFFFFFu);
      return out;
    };
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    const std::vector<uint32_t> middle = shown();
    d.click_modifiers = 0;
    d.click_h = d.click_v = 40;
    stylise_test::QueueDrag({{30, 34}, {30, 34}});
    bp::NotifyDialogItemHit(d, 3);
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    const std::vector<uint32_t> after = shown();
    // Inside the frame the square's processed pixels, moved with the drag.
    for (int32_t y = 1; y < 127; y += 21)
      for (int32_t x = 1; x < 127; x += 21)
        EXPECT_EQ(after[size_t(y) * 128 + size_t(x)],
                  expected[size_t(y) * 128 + size_t(x)] & 0xFFFFFFu);
    EXPECT_NE(after, middle);
    stylise_test::QueueEscape();
    stylise_test::QueueDrag({{0, 0}, {0, 0}});
    bp::NotifyDialogItemHit(d, 3);
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    EXPECT_EQ(shown(), after);
    return bp::ModalDialogResult::kCancelled;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(fximage::run_image_processor(0, true).cancelled());
  bp::SetModalDialogRunner(nullptr);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

// Sharpen's amount, highlight and shadow are sliders over the fields' old
// ranges; a drag remakes the preview while the thumb is down, and OK keeps
// where they were left.
TEST_F(ImageProcessor, TheValuesAreSlidersThatPreviewAsTheyMove) {
  fximage::ImageProcessorSettings& s = fximage::image_processor_settings();
  s.amount = 2.0f;
  s.highlight = 0.5f;
  s.shadow = 0.5f;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    for (int16_t item : {4, 7, 8}) EXPECT_EQ(d.Find(item)->kind, bp::DialogItemKind::kUserItem);
    const std::vector<LegacySlider*>& all = slider_list();
    EXPECT_GE(all.size(), 3u);
    if (all.size() < 3) return bp::ModalDialogResult::kCancelled;
    LegacySlider* amount = all[all.size() - 3];
    LegacySlider* highlight = all[all.size() - 2];
    EXPECT_EQ(*amount->value, 2 * 65536);
    EXPECT_EQ(amount->maximum, 100 * 65536);
    EXPECT_EQ(highlight->maximum, 65536);
    bp::Surface surface(520, 200);
    bp::DialogCanvas canvas{&surface, d.Find(3)->bounds};
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    const auto shown = [&] {
      std::vector<uint32_t> out;
      for (int32_t y = 17; y < 17 + 38; ++y)
        for (int32_t x = 17; x < 17 + 48; ++x) out.push_back(surface.pixel(x, y));
      return out;
    };
    const std::vector<uint32_t> before = shown();
    const auto drag = [&](LegacySlider* slider, int16_t item, int32_t by) {
      const int32_t h = slider_thumb_x(*slider, slider->position), v = slider->thumb.top + 1;
      d.click_modifiers = 0;
      d.click_h = h;
      d.click_v = v;
      stylise_test::QueueDrag({{h + by, v}, {h + by, v}});
      bp::NotifyDialogItemHit(d, item);
    };
    drag(amount, 4, 900);
    EXPECT_NE(shown(), before);  // drawn again during the drag
    drag(highlight, 7, -900);
    return bp::ModalDialogResult::kConfirmed;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(fximage::run_image_processor(1, true).ok());
  bp::SetModalDialogRunner(nullptr);
  EXPECT_EQ(s.amount, 100.0f);
  EXPECT_EQ(s.highlight, 0.0f);
  EXPECT_EQ(s.shadow, 0.5f);
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
}

// The kernels cannot stop, but a cancel during them undoes the whole run
// and records nothing.
TEST_F(ImageProcessor, ACancelUndoesTheRunAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  bwtest::ProgressWatch watch;
  watch.cancel = [&] { return watch.checks >= 3; };
  fximage::image_processor_settings().amount = 6.0f;
  EXPECT_TRUE(fximage::run_image_processor(0, false).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
}

}  // namespace
}  // namespace image_processor_test
