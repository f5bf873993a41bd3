// The GIF and JPEG options dialogs: the models' choices and what OK stores,
// the threshold slider's ends, the quality presets, the previews, and the
// dialogs run over the shipped layouts 194 and 196 with a runner that
// hits items as a person would.
#include "app/views/dialogs/SaveOptionsDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/gif/GifFormat.h"
#include "app/formats/jpeg/JpegFormat.h"
#include "app/formats/registry/FormatRegistry.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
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
    TVXStringUTF8 path;
    path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
    resources_ = OpenResFileAtPath(path, kResPermRead, true);
    ASSERT_GT(resources_, 0);
    document_.reset(Picture(40, 30, 0x00336699u));
    ASSERT_NE(document_, nullptr);
    Hits() = {};
    bp::SetModalDialogRunner(&Respond);
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    document_.reset();
    if (resources_ > 0) CloseResFile(resources_);
    reset_formatregistry_for_tests();
    reset_gif_files_for_tests();
    reset_jpeg_files_for_tests();
  }
  // What the person does: the items hit in turn (texts typed first), then
  // OK (1) or Cancel (2); each run of the dialog takes the next list.
  struct Visit {
    std::vector<int16_t> items;
    std::vector<std::pair<int16_t, std::string>> texts;
    int16_t end = 1;
  };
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

TEST_F(SaveOptionsDialogs, GifPreviewShowsThePaletteMappedPicture) {
  GifOptionsDialog model(document_.get(), GifSaveOptions{}, false);
  ASSERT_TRUE(model.has_preview());
  model.refresh_preview(282, 282);
  const SavePreviewArea& p = model.preview();
  EXPECT_EQ(p.width, 40);
  EXPECT_EQ(p.height, 30);
  ASSERT_EQ(p.pixels.size(), 40u * 30u);
  // One colour: the palette holds it, at the histogram's 5-bit precision,
  // and every pixel takes it.
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(int((p.pixels[0] >> shift) & 0xFF), int((0x336699u >> shift) & 0xFF), 4);
  EXPECT_EQ(p.pixels.front(), p.pixels.back());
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

TEST_F(SaveOptionsDialogs, JpegPreviewComesBackThroughTheCodec) {
  JpegSaveOptions options;
  options.quality = 0.9f;
  JpegOptionsDialog model(document_.get(), options);
  model.refresh_preview(282, 282);
  const SavePreviewArea& p = model.preview();
  ASSERT_EQ(p.pixels.size(), 40u * 30u);
  const uint32_t v = p.pixels[size_t(15) * 40 + 20];
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(int((v >> shift) & 0xFF), int((0x336699u >> shift) & 0xFF), 4) << shift;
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
