// The GIF and JPEG options dialogs: the models' choices and what OK stores,
// the threshold slider's ends, the quality presets, the previews, and the
// dialogs run over the shipped layouts 194 and 196 with a runner that
// hits items as a person would.
#include "app/views/dialogs/SaveOptionsDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/gif/GifFormat.h"
#include "app/formats/jpeg/JpegFormat.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/views/dialogs/SavePreviewCtrls.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
#include "support/picture_pixels.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace save_options_dialogs_test {

namespace bp = bw::platform;

canvas* Picture(int32_t w, int32_t h, uint32_t colour) {
  canvas* c = NewPicture(h, w, "", 0xFFFFFFFFu, false);
  std::vector<uint32_t> row(size_t(w), colour);
  for (int32_t y = 0; y < h && c != nullptr; ++y)
    WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
  return c;
}

// Every pixel a different colour: red along, green down, blue both ways.
canvas* Ramp(int32_t w, int32_t h) {
  canvas* c = NewPicture(h, w, "", 0xFFFFFFFFu, false);
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h && c != nullptr; ++y) {
    for (int32_t x = 0; x < w; ++x)
      row[size_t(x)] = 0xFF000000u | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 |
                       uint32_t((x + y) * 255 / (w + h));
    WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
  }
  return c;
}

void PostMouse(uint32_t kind, int32_t h, int32_t v) {
  bp::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  bp::PostPointerEvent(e);
}

TEST(GifThresholdSlider, EndsAndSteps) {
  struct Case {
    int32_t slider;
    uint32_t threshold;
  };
  // 0 is the lowest threshold, never none; the top end stays the highest.
  for (const Case& c : std::vector<Case>{{0, 0x01000000u},
                                         {256, 0x01000000u},
                                         {16448, 0x40000000u},
                                         {65535, 0xFF000000u},
                                         {65536, 0xFF000000u}}) {
    SCOPED_TRACE(c.slider);
    EXPECT_EQ(gif_threshold_from_slider(c.slider), c.threshold);
  }
  EXPECT_EQ(gif_threshold_slider_value(0x40000000u), 16448);
  EXPECT_EQ(gif_threshold_slider_value(0xFF000000u), kGifThresholdSliderMaximum);
}

TEST(JpegPresets, QualitiesChooseTheirItems) {
  struct Case {
    float quality;
    int16_t item;
  };
  for (const Case& c : std::vector<Case>{
           {0.8f, 4}, {0.81f, 3}, {0.25f, 6}, {0.65f, 5}, {0.3f, 5}, {0.0f, 6}, {1.0f, 3}}) {
    SCOPED_TRACE(c.quality);
    EXPECT_EQ(jpeg_quality_preset(c.quality), c.item);
  }
}

class SaveOptionsDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_gif_files_for_tests();
    reset_jpeg_files_for_tests();
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    document_.reset(Picture(40, 30, 0x00336699u));
    ASSERT_NE(document_, nullptr);
    Hits() = {};
    bp::SetModalDialogRunner(&Respond);
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    Then() = nullptr;
    document_.reset();
    if (resources_ > 0) CloseResFile(resources_);
    reset_formatregistry_for_tests();
    reset_gif_files_for_tests();
    reset_jpeg_files_for_tests();
    reset_save_preview_ctrls_for_tests();
  }
  // What the person does: the items hit in turn (texts typed first), then
  // OK (1) or Cancel (2); each run of the dialog takes the next list.
  struct Visit {
    std::vector<int16_t> items;
    std::vector<std::pair<int16_t, std::string>> texts;
    int16_t end = 1;
  };
  // What the person does after the items of the next visit (null: nothing).
  static std::function<void(bp::ModalDialog&)>& Then() {
    static std::function<void(bp::ModalDialog&)> then;
    return then;
  }
  static std::vector<Visit>& Hits() {
    static std::vector<Visit> hits;
    return hits;
  }
  static std::vector<bp::ModalDialog>& Seen() {
    static std::vector<bp::ModalDialog> seen;
    return seen;
  }
  static bp::ModalDialogResult Respond(bp::ModalDialog& dialog) {
    if (Hits().empty()) return bp::ModalDialogResult::kCancelled;
    const Visit visit = Hits().front();
    Hits().erase(Hits().begin());
    for (const auto& [item, text] : visit.texts) dialog.Find(item)->text = text;
    for (int16_t item : visit.items) {
      bp::DialogItem* d = dialog.Find(item);
      if (d == nullptr || !d->enabled) continue;
      if (d->kind == bp::DialogItemKind::kCheckBox) d->checked = !d->checked;
      bp::NotifyDialogItemHit(dialog, item);
    }
    if (Then()) std::exchange(Then(), nullptr)(dialog);
    Seen().push_back(dialog);
    return visit.end == 1 ? bp::ModalDialogResult::kConfirmed : bp::ModalDialogResult::kCancelled;
  }

  int16_t resources_ = 0;
  bwtest::CanvasPtr document_;
};

TEST_F(SaveOptionsDialogs, GifWithoutASelectionOffersNoTransparency) {
  GifSaveOptions options;
  options.transparency = true;
  options.colour_bits = 6;
  Seen().clear();
  Hits() = {Visit{{kGifItemTransparency, 7, kGifItemDither, kGifItemInterlace}, {}, 1}};
  ASSERT_EQ(run_gif_options_dialog(document_.get(), options), kOptionsOk);
  ASSERT_EQ(Seen().size(), 1u);
  const bp::ModalDialog& shown = Seen().front();
  EXPECT_FALSE(shown.Find(kGifItemTransparency)->enabled);
  EXPECT_FALSE(shown.Find(kGifItemTransparency)->checked);
  EXPECT_TRUE(shown.Find(kGifItemDelay)->hidden) << "no animation controls";
  EXPECT_TRUE(shown.Find(kGifItemColoursFirst + 3)->checked) << "5 bits: item 7";
  EXPECT_FALSE(options.transparency);
  EXPECT_EQ(options.colour_bits, 5);
  EXPECT_TRUE(options.dither);
  EXPECT_TRUE(options.interlace);

  // Cancel stores nothing.
  Hits() = {Visit{{kGifItemColourSet, kGifItemNearest}, {}, 2}};
  EXPECT_EQ(run_gif_options_dialog(document_.get(), options), kOptionsCancelled);
  EXPECT_EQ(options.colour_bits, 5);
  EXPECT_TRUE(options.dither);
  EXPECT_EQ(run_gif_options_dialog(nullptr, options), kOptionsCancelled);
}

TEST_F(SaveOptionsDialogs, GifModelChoices) {
  GifSaveOptions start;
  GifOptionsDialog model(document_.get(), start, true);
  model.hit(kGifItemColourSet);
  EXPECT_TRUE(model.checked(kGifItemColourSet));
  EXPECT_TRUE(model.options().use_colour_set);
  model.hit(kGifItemColoursFirst);  // 4 colours
  EXPECT_FALSE(model.options().use_colour_set);
  EXPECT_EQ(model.options().colour_bits, 2);
  // A radio pair chooses; hitting the chosen one keeps it.
  model.hit(kGifItemDither);
  model.hit(kGifItemDither);
  EXPECT_TRUE(model.options().dither);
  // The animation offers transparency without a selection.
  EXPECT_TRUE(model.enabled(kGifItemTransparency));
  EXPECT_FALSE(model.enabled(kGifItemGrey));
  model.hit(kGifItemTransparency);
  EXPECT_TRUE(model.enabled(kGifItemGrey));
  model.hit(kGifItemBackground);
  EXPECT_FALSE(model.options().grey_transparent_colour);
  model.set_threshold_slider(0);
  EXPECT_EQ(model.options().transparency_threshold, 0x01000000u);
  model.hit(kGifItemDisposalFirst + 2);
  EXPECT_TRUE(model.checked(kGifItemDisposalFirst + 2));
}

TEST_F(SaveOptionsDialogs, GifAnimationNumbers) {
  struct Case {
    const char* delay;
    bool loop;
    const char* count;
    bool ok;
    int16_t bad;
    uint16_t stored_count;
  };
  const std::vector<Case> cases = {
      {"12", false, "7", true, 0, 0},  // loop off: 0 whatever the field says
      {"12", true, "7", true, 0, 7},
      {"32768", false, "0", false, kGifItemDelay, 0},
      {"x", false, "0", false, kGifItemDelay, 0},
      {"5", true, "", false, kGifItemLoopCount, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay + std::string(" ") + c.count);
    GifSaveOptions start;
    start.loop = c.loop;
    start.loop_count = 3;
    GifOptionsDialog model(document_.get(), start, true);
    model.set_delay_text(c.delay);
    model.set_loop_text(c.count);
    GifSaveOptions out;
    int16_t bad = 0;
    EXPECT_EQ(model.confirm(&out, &bad), c.ok);
    EXPECT_EQ(bad, c.bad);
    if (c.ok) {
      EXPECT_EQ(out.frame_delay, 12);
      EXPECT_EQ(out.loop_count, c.stored_count);
    }
  }
}

TEST_F(SaveOptionsDialogs, GifAnimationDialogStaysOnABadNumber) {
  GifSaveOptions options;
  Hits() = {Visit{{}, {{kGifItemDelay, "99999"}}, 1},
            Visit{{kGifItemLoop}, {{kGifItemDelay, "8"}, {kGifItemLoopCount, "4"}}, 1}};
  Seen().clear();
  EXPECT_TRUE(run_gif_animation_options_dialog(document_.get(), options));
  ASSERT_EQ(Seen().size(), 2u);
  EXPECT_FALSE(Seen()[0].Find(kGifItemDelay)->hidden);
  EXPECT_TRUE(Seen()[1].Find(kGifItemDelay)->select_text);
  EXPECT_EQ(options.frame_delay, 8);
  EXPECT_TRUE(options.loop);
  EXPECT_EQ(options.loop_count, 4);
}

// Colour bits and dithering decide what the GIF preview shows: the palette
// has at most 2^bits colours, dithering mixes them differently, and a
// single colour comes back at the histogram's 5-bit precision.
TEST_F(SaveOptionsDialogs, GifPreviewFollowsItsOptions) {
  bwtest::CanvasPtr ramp(Ramp(64, 48));
  CGIFPreviewCtrl& ctrl = gif_preview_ctrl();
  ctrl.SetPreviewOptions(8, false, 5, false, false, true, 0x01000000u);
  EXPECT_FALSE(ctrl.has_preview()) << "no document";
  ctrl.SetDocument(ramp.get());
  const auto colours = [&ctrl] {
    std::set<uint32_t> seen(ctrl.preview_pixels().begin(), ctrl.preview_pixels().end());
    return seen.size();
  };
  ctrl.SetPreviewOptions(1, false, 5, false, false, true, 0x01000000u);
  ASSERT_EQ(ctrl.preview_pixels().size(), 64u * 48u);
  EXPECT_LE(colours(), 2u);
  ctrl.SetPreviewOptions(8, false, 5, false, false, true, 0x01000000u);
  EXPECT_GT(colours(), 16u);
  EXPECT_EQ(ctrl.colour_bits(), 8);
  ctrl.SetPreviewOptions(2, false, 5, false, false, true, 0x01000000u);
  const std::vector<uint32_t> nearest = ctrl.preview_pixels();
  ctrl.SetPreviewOptions(2, false, 5, true, false, true, 0x01000000u);
  EXPECT_TRUE(ctrl.dither());
  EXPECT_LE(colours(), 4u);
  EXPECT_NE(ctrl.preview_pixels(), nearest) << "dithering mixes the four colours";

  ctrl.SetDocument(document_.get());
  EXPECT_FALSE(ctrl.has_preview()) << "a new document waits for its options";
  ctrl.SetPreviewOptions(6, false, 5, false, false, true, 0x01000000u);
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(int((ctrl.preview_pixel(0, 0) >> shift) & 0xFF), int((0x336699u >> shift) & 0xFF),
                4);
  EXPECT_EQ(ctrl.preview_pixel(0, 0), ctrl.preview_pixel(39, 29));
  EXPECT_EQ(ctrl.preview_pixel(40, 0), 0xFFFFFFFFu) << "outside the picture";
}

// A colour set of two colours or more that makes the palette decides its
// size, and the control's bits follow it (with no document too); the
// preview then holds no more colours than that palette.
TEST_F(SaveOptionsDialogs, GifPreviewBitsFollowTheColourSet) {
  struct Case {
    size_t set_colours;
    int16_t bits;
  };
  std::vector<uint8_t> block;
  uint8_t* address = nullptr;
  const auto use_set = [&](size_t n) {
    block.assign(28 * n, 0);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t colour = uint32_t(i * 997u) & 0xFFFFFFu;
      std::memcpy(block.data() + 28 * i + 4, &colour, 4);
    }
    address = block.data();
    engine_host_store().colour_set = &address;
    engine_host_store().colour_set_index = int16_t(n);
  };
  bwtest::CanvasPtr ramp(Ramp(64, 48));
  CGIFPreviewCtrl& ctrl = gif_preview_ctrl();
  for (const Case& c :
       {Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{5, 3}, Case{17, 5}, Case{256, 8}, Case{300, 8}}) {
    SCOPED_TRACE(c.set_colours);
    use_set(c.set_colours);
    ctrl.SetDocument(nullptr);
    ctrl.SetPreviewOptions(9, true, 5, false, false, true, 0x01000000u);
    EXPECT_EQ(ctrl.colour_bits(), c.bits) << "without a document";
    ctrl.SetDocument(ramp.get());
    ctrl.SetPreviewOptions(9, true, 5, false, false, true, 0x01000000u);
    EXPECT_EQ(ctrl.colour_bits(), c.bits);
    const std::set<uint32_t> seen(ctrl.preview_pixels().begin(), ctrl.preview_pixels().end());
    EXPECT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), size_t{1} << c.bits);
  }
  // Without the set asked for, or with a set too small to make a palette,
  // the bits stay as chosen.
  use_set(5);
  ctrl.SetPreviewOptions(6, false, 5, false, false, true, 0x01000000u);
  EXPECT_EQ(ctrl.colour_bits(), 6);
  use_set(1);
  ctrl.SetPreviewOptions(9, true, 5, false, false, true, 0x01000000u);
  EXPECT_EQ(ctrl.colour_bits(), 9);
  engine_host_store().colour_set = nullptr;
  engine_host_store().colour_set_index = 0;
}

// The JPEG preview comes back through the codec at the control's quality:
// a high one stays much closer to the picture than a low one, and the
// shared settings are left as they were.
TEST_F(SaveOptionsDialogs, JpegPreviewFollowsItsQuality) {
  bwtest::CanvasPtr ramp(Ramp(64, 48));
  const std::vector<uint32_t> source = bwtest::PicturePixels(ramp.get());
  CJPEGPreviewCtrl& ctrl = jpeg_preview_ctrl();
  ctrl.SetDocument(ramp.get());
  const auto error = [&] {
    int64_t sum = 0;
    EXPECT_EQ(ctrl.preview_pixels().size(), source.size());
    for (size_t i = 0; i < source.size() && i < ctrl.preview_pixels().size(); ++i)
      for (int shift : {16, 8, 0})
        sum += std::abs(int((source[i] >> shift) & 255) -
                        int((ctrl.preview_pixels()[i] >> shift) & 255));
    return sum;
  };
  ctrl.SetPreviewOptions(1.0f, 0.0f);
  const int64_t fine = error();
  ctrl.SetPreviewOptions(0.02f, 0.0f);
  const int64_t coarse = error();
  EXPECT_LT(fine * 3, coarse) << fine << " " << coarse;
  EXPECT_FLOAT_EQ(ctrl.quality(), 0.02f);
  EXPECT_FLOAT_EQ(jpeg_save_options().quality, 0.65f);
}

// Each dialog binds its one control to its preview item and the document;
// a press in the preview pans a picture larger than it, and the dialog's
// end lets the control go.
TEST_F(SaveOptionsDialogs, TheDialogsShowTheirControlsWhichADragPans) {
  bwtest::CanvasPtr large(Ramp(900, 700));
  bp::reset_pointer_events_for_tests();
  bp::SetMouseCoalescingEnabled(false);
  struct Bound {
    const CPreviewCtrl* bound = nullptr;
    int16_t item = 0;
    bool previewed = false;
    int32_t scroll_before = 0, scroll_after = 0;
  };
  const auto drag = [](CSavePreviewCtrl& ctrl, Bound* seen) {
    return [&ctrl, seen](bp::ModalDialog& dialog) {
      seen->bound = ctrl.dialog() != nullptr ? &ctrl : nullptr;
      seen->item = ctrl.item();
      seen->previewed = ctrl.has_preview();
      seen->scroll_before = ctrl.scroll_h();
      const QDRect& view = ctrl.view_rect();
      dialog.click_h = (view.left + view.right) / 2;
      dialog.click_v = (view.top + view.bottom) / 2;
      PostMouse(bp::kMouseDragged, dialog.click_h + 40, dialog.click_v);
      PostMouse(bp::kMouseUp, dialog.click_h + 40, dialog.click_v);
      bp::NotifyDialogItemHit(dialog, ctrl.item());
      seen->scroll_after = ctrl.scroll_h();
    };
  };
  Bound gif, jpeg;
  GifSaveOptions options;
  Hits() = {Visit{{}, {}, 1}};
  Then() = drag(gif_preview_ctrl(), &gif);
  ASSERT_EQ(run_gif_options_dialog(large.get(), options), kOptionsOk);
  EXPECT_EQ(gif.bound, &gif_preview_ctrl());
  EXPECT_EQ(gif.item, kGifItemPreview);
  EXPECT_TRUE(gif.previewed);
  EXPECT_EQ(gif.scroll_after, gif.scroll_before + 40) << "dragged right by 40";
  EXPECT_EQ(gif_preview_ctrl().dialog(), nullptr) << "let go with the dialog";
  EXPECT_FALSE(gif_preview_ctrl().has_preview());
  EXPECT_EQ(gif_preview_ctrl().document(), nullptr);

  JpegSaveOptions jpeg_options;
  Hits() = {Visit{{}, {}, 2}};
  Then() = drag(jpeg_preview_ctrl(), &jpeg);
  ASSERT_EQ(run_jpeg_options_dialog(large.get(), jpeg_options), kOptionsCancelled);
  EXPECT_EQ(jpeg.bound, &jpeg_preview_ctrl());
  EXPECT_EQ(jpeg.item, kJpegItemPreview);
  EXPECT_TRUE(jpeg.previewed);
  EXPECT_EQ(jpeg.scroll_after, jpeg.scroll_before + 40);
  EXPECT_EQ(jpeg_preview_ctrl().document(), nullptr);
  bp::SetMouseCoalescingEnabled(true);
  bp::reset_pointer_events_for_tests();
}

TEST_F(SaveOptionsDialogs, JpegPresetsSlidersAndOk) {
  JpegSaveOptions options;
  options.quality = 0.8f;
  Seen().clear();
  Hits() = {Visit{{kJpegItemPresetFirst, kJpegItemProgressive, kJpegItemCern}, {}, 1}};
  ASSERT_EQ(run_jpeg_options_dialog(document_.get(), options), kOptionsOk);
  EXPECT_TRUE(Seen().front().Find(kJpegItemPresetFirst)->checked);
  EXPECT_FLOAT_EQ(options.quality, 1.0f);
  EXPECT_TRUE(options.progressive);
  EXPECT_TRUE(options.cern_map);

  JpegOptionsDialog model(document_.get(), options);
  model.set_quality_slider(int32_t(0.5f * 65536));
  EXPECT_EQ(model.preset(), kJpegItemPresetFirst + 2);
  model.set_smoothing_slider(70000);
  EXPECT_FLOAT_EQ(model.confirm().smoothing, 1.0f);
  EXPECT_FLOAT_EQ(model.confirm().quality, 0.5f);
}

TEST_F(SaveOptionsDialogs, SaveAsFindsTheDialogsOnTheFormats) {
  register_image_format(gif_image_format());
  register_image_format(jpeg_image_format());
  install_save_options_dialogs();
  const ImageFormat* gif = image_format_for_code(kSaveGif);
  const ImageFormat* jpeg = image_format_for_code(kSaveJpeg);
  ASSERT_NE(gif, nullptr);
  ASSERT_NE(jpeg, nullptr);
  ASSERT_NE(gif->ask_save_options, nullptr);
  ASSERT_NE(jpeg->ask_save_options, nullptr);
  EXPECT_EQ(gif_animation_options_dialog(), &run_gif_animation_options_dialog);
  // The JPEG one asks only under the older save panel's switch.
  Hits() = {Visit{{kJpegItemPresetFirst}, {}, 1}};
  EXPECT_EQ(jpeg->ask_save_options(*document_), kSaveOptionsDialogNotShown);
  EXPECT_FLOAT_EQ(jpeg_save_options().quality, 0.65f);
  // The GIF one stores into the shared settings.
  Hits() = {Visit{{kGifItemColoursFirst}, {}, 1}};
  EXPECT_EQ(gif->ask_save_options(*document_), kSaveOptionsDialogOk);
  EXPECT_EQ(gif_save_options().colour_bits, 2);
  Hits() = {};
  EXPECT_EQ(gif->ask_save_options(*document_), kSaveOptionsDialogCancelled);
}

}  // namespace save_options_dialogs_test
