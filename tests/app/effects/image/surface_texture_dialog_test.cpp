// The Apply Surface Texture dialog: the light sphere's projection both
// ways, adding, deleting and moving lights within the light set's limits,
// Cancel putting everything back, the preview (the document untouched, its
// mean gradient the one OK's run uses), the Using pop-up's channels, the
// light colour swatch and a palette's colour, and OK applying one undo step that records the
// lights it used.
#include "app/effects/image/SurfaceTextureDialog.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/StylisePasses.h"
#include "app/effects/image/SurfaceTexture.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/effects/image/stylise_fixture.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/picture_pixels.h"

namespace surface_texture_dialog_test {
namespace {

namespace bp = bw::platform;

constexpr bp::RegionRect kSphere{16, 16, 176, 176};

TEST(SurfaceLightSphere, ProjectionBothWays) {
  int32_t h = 0, v = 0;
  const float viewer[3] = {0, 0, 1};
  fximage::surface_marker_centre(viewer, kSphere, &h, &v);
  EXPECT_EQ(h, 16 + 159 / 2);
  EXPECT_EQ(v, 16 + 159 / 2);
  // A press goes to a direction whose marker lands where it was pressed.
  for (const auto& [ph, pv] : {std::pair{40, 60}, std::pair{130, 50}, std::pair{96, 170}}) {
    float d[3];
    fximage::surface_sphere_direction(ph, pv, kSphere, d);
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 1e-5);
    fximage::surface_marker_centre(d, kSphere, &h, &v);
    EXPECT_NEAR(h, ph, 1) << ph << "," << pv;
    EXPECT_NEAR(v, pv, 1) << ph << "," << pv;
  }
  // Outside the disc: the rim at radius 0.99, towards the press.
  float d[3];
  fximage::surface_sphere_direction(16 + 159 + 40, 16 + 159 / 2, kSphere, d);
  EXPECT_NEAR(std::sin(std::acos(double(d[2])) / 2.0), 0.99, 1e-5);
  EXPECT_GT(d[0], 0.0f);
  EXPECT_NEAR(d[1], 0.0f, 1e-2);
}

TEST(SurfaceLightSphere, LightEditsKeepTheSetWithinItsLimits) {
  Renderer::CEmap lights;
  lights.init_lightvec();
  int16_t selected = 0;
  const float up[3] = {0, 1, 1};
  ASSERT_TRUE(fximage::add_surface_light(lights, up, &selected));
  EXPECT_FALSE(fximage::delete_surface_light(lights, &selected));  // the last light stays
  EXPECT_EQ(lights.light_count, 1);
  while (lights.light_count < Renderer::kMaxEmapLights)
    ASSERT_TRUE(fximage::add_surface_light(lights, up, &selected));
  EXPECT_FALSE(fximage::add_surface_light(lights, up, &selected));
  EXPECT_EQ(selected, Renderer::kMaxEmapLights - 1);
  ASSERT_TRUE(fximage::delete_surface_light(lights, &selected));
  EXPECT_EQ(selected, lights.light_count - 1);  // the selection moves to the new last

  lights.init_lightvec();
  const float warm[3] = {1.0f, 0.5f, 0.25f};
  lights.add_light(0.8f, up, warm, 9);
  lights.add_light(1.0f, up, warm, 2);
  selected = 0;
  fximage::set_surface_light_preset(lights, &selected, 2);  // right
  ASSERT_EQ(lights.light_count, 2);
  EXPECT_EQ(selected, 1);
  EXPECT_FLOAT_EQ(lights.lights[1].brightness, 0.8f);
  EXPECT_EQ(lights.lights[1].concentration, 9);
  EXPECT_FLOAT_EQ(lights.lights[1].colour[2], 0.25f);
  // The set keeps the preset's direction as given, (4, 0, 4).
  EXPECT_FLOAT_EQ(lights.lights[1].direction[0], lights.lights[1].direction[2]);
  EXPECT_FLOAT_EQ(lights.lights[1].direction[1], 0.0f);
  EXPECT_EQ(lights.lights[0].concentration, 2);
}

class SurfaceTextureDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(24, 30, "/docs/art/std.rif", 7);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 24, 30};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
    fximage::surface_texture_settings().source = fximage::kSurfaceFromLuminance;
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    reset_effectsimage_for_tests();
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(SurfaceTextureDialog, CancelPutsTheLightsAndSettingsBack) {
  const Renderer::CEmap before = fximage::surface_light_set();
  const fximage::SurfaceTextureSettings settings = fximage::surface_texture_settings();
  const std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    d.click_h = 30;  // off every marker: a new light
    d.click_v = 100;
    bp::NotifyDialogItemHit(d, 12);
    bp::NotifyDialogItemHit(d, 22);  // a preset moves it
    d.Find(15)->text = "0.50";       // exposure
    bp::NotifyDialogItemHit(d, 15);
    d.Find(8)->text = "1.50";  // amount
    bp::NotifyDialogItemHit(d, 8);
    EXPECT_EQ(fximage::surface_light_set().light_count, 2);
    EXPECT_FLOAT_EQ(fximage::surface_light_set().exposure, 0.5f);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::apply_surface_texture_command(true).cancelled());
  const Renderer::CEmap& after = fximage::surface_light_set();
  ASSERT_EQ(after.light_count, before.light_count);
  EXPECT_EQ(std::memcmp(after.lights, before.lights, sizeof before.lights), 0);
  EXPECT_EQ(after.exposure, before.exposure);
  EXPECT_EQ(fximage::surface_texture_settings().amount, settings.amount);
  EXPECT_EQ(bwtest::PicturePixels(doc_), pixels);
  EXPECT_EQ(stream_->write_position, 0);
}

TEST_F(SurfaceTextureDialog, OkAppliesOneStepAndRecordsTheLightsUsed) {
  const std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::NotifyDialogItemHit(d, 21);  // the one light from the right
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(fximage::apply_surface_texture_command(true).ok());
  EXPECT_NE(bwtest::PicturePixels(doc_), pixels);
  ASSERT_EQ(stream_->write_position, 30 + 34);
  const uint8_t* r = stream_->block.data();
  EXPECT_EQ(bw::platform::LoadBE16(r), 156);
  EXPECT_NE(bw::platform::LoadBE32(r + 16), 0u);  // the measured normaliser, not 0
  const auto real = [r](size_t at) { return std::bit_cast<float>(bw::platform::LoadBE32(r + at)); };
  EXPECT_GT(real(34 + 6), 0.0f);  // from the right
  EXPECT_FLOAT_EQ(real(34 + 6), real(34 + 14));
  EXPECT_FLOAT_EQ(real(34 + 10), 0.0f);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), pixels);
}

// The swatch asks the picker for the selected light's colour; a picked
// colour goes into that light, a cancelled pick changes nothing, and Cancel
// gives the light its colour back.
TEST_F(SurfaceTextureDialog, TheSwatchColoursTheSelectedLight) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::ScriptColorPickerAnswer(bp::RGBColor16{255 * 257, 0, 128 * 257});
    bp::NotifyDialogItemHit(d, 17);
    const Renderer::emap_light& l = fximage::surface_light_set().lights[0];
    EXPECT_FLOAT_EQ(l.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(l.colour[1], 0.0f);
    EXPECT_FLOAT_EQ(l.colour[2], 128.0f / 255.0f);
    bp::ScriptColorPickerAnswer(std::nullopt);
    bp::NotifyDialogItemHit(d, 17);
    EXPECT_FLOAT_EQ(fximage::surface_light_set().lights[0].colour[0], 1.0f);
    EXPECT_FLOAT_EQ(fximage::surface_light_set().lights[0].colour[1], 0.0f);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::apply_surface_texture_command(true).cancelled());
  EXPECT_FALSE(bp::LastScriptedColorPrompt().empty());
  const Renderer::emap_light& l = fximage::surface_light_set().lights[0];
  EXPECT_FLOAT_EQ(l.colour[1], 1.0f);
}

// A colour made current in a palette while the dialog is up (a press on the
// palette window, routed past the dialog) colours the selected light only
// (here the second, added by a click on the sphere); a press on the dialog
// itself is left to the dialog, and OK records that colour.
TEST_F(SurfaceTextureDialog, APaletteColourGoesToTheSelectedLight) {
  const stylise_test::PaletteBehindDialog palette;
  ASSERT_EQ(fximage::surface_light_set().light_count, 1);
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    d.click_h = 60;
    d.click_v = 130;
    bp::NotifyDialogItemHit(d, 12);
    EXPECT_EQ(fximage::surface_light_set().light_count, 2);
    stylise_test::PaletteBehindDialog::PressBoth(d);
    const Renderer::emap_light& first = fximage::surface_light_set().lights[0];
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(first.colour[i], 1.0f);
    const Renderer::emap_light& l = fximage::surface_light_set().lights[1];
    EXPECT_FLOAT_EQ(l.colour[0], 0.0f);
    EXPECT_FLOAT_EQ(l.colour[1], 0xAA / 255.0f);
    EXPECT_FLOAT_EQ(l.colour[2], 0x55 / 255.0f);
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(fximage::apply_surface_texture_command(true).ok());
  ASSERT_EQ(stream_->write_position, 34 + 2 * 30);
  // Each light's 30 bytes after the 34 of the header; its colour three
  // reals from its byte 18.
  const auto real = [this](int light, size_t at) {
    return std::bit_cast<float>(
        bw::platform::LoadBE32(stream_->block.data() + 34 + 30 * light + at));
  };
  EXPECT_FLOAT_EQ(real(0, 18), 1.0f);
  EXPECT_FLOAT_EQ(real(1, 18), 0.0f);
  EXPECT_FLOAT_EQ(real(1, 22), 0xAA / 255.0f);
  EXPECT_FLOAT_EQ(real(1, 26), 0x55 / 255.0f);
}

// A click on the sphere away from the markers adds a light there; once the
// set is full it adds nothing and beeps.
TEST_F(SurfaceTextureDialog, AClickOnTheFullSphereBeepsAndAddsNothing) {
  static int16_t counts[2];
  static uint32_t beeps[2];
  reset_beep_count_for_tests();
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    Renderer::CEmap& lights = fximage::surface_light_set();
    const auto click = [&d](int32_t h, int32_t v, int i) {
      d.click_h = h;
      d.click_v = v;
      bp::NotifyDialogItemHit(d, 12);
      counts[i] = fximage::surface_light_set().light_count;
      beeps[i] = BeepCount();
    };
    click(60, 130, 0);
    // More lights on the one just added, so the next click is away from all.
    int16_t selected = 0;
    const Renderer::emap_light added = lights.lights[lights.light_count - 1];
    while (fximage::add_surface_light(lights, added.direction, &selected)) {
    }
    click(130, 130, 1);
    return bp::ModalDialogResult::kCancelled;
  });
  const int16_t before = fximage::surface_light_set().light_count;
  ASSERT_LT(before, Renderer::kMaxEmapLights - 1);
  EXPECT_TRUE(fximage::apply_surface_texture_command(true).cancelled());
  EXPECT_EQ(counts[0], before + 1);
  EXPECT_EQ(beeps[0], 0u);
  EXPECT_EQ(counts[1], Renderer::kMaxEmapLights);
  EXPECT_EQ(beeps[1], 1u);
}

TEST_F(SurfaceTextureDialog, PreviewGivesTheRunItsNormaliserAndUsingListsTheChannels) {
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  select_channel(doc_, get_channel_entry_at(doc_, 0));
  const std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
  bw::effectsclassic::EffectTarget t;
  Status status;
  ASSERT_TRUE(bw::effectsclassic::resolve_effect_target(false, &t, &status));
  fximage::surface_texture_settings().softness = 2 << 16;
  fximage::EffectPreview preview;
  int32_t pan_h = 0, pan_v = 0;
  ASSERT_TRUE(fximage::render_surface_texture_preview(t, 128, &pan_h, &pan_v, &preview));
  EXPECT_EQ(bwtest::PicturePixels(doc_), pixels);
  EXPECT_EQ(preview.width, 30);
  EXPECT_EQ(preview.height, 24);
  const float measured = fximage::surface_texture_settings().slope_normaliser;
  EXPECT_GT(measured, 0.0f);
  fximage::surface_texture_settings().slope_normaliser = 0.0f;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    const bp::DialogChoice* c = d.FindChoice(5);
    // Four sources (no clone source: its two dimmed), a separator, the
    // document's one channel.
    EXPECT_EQ(c->texts.size(), 6u);
    EXPECT_EQ(c->enabled, (std::vector<bool>{true, false, true, false, false, true}));
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(fximage::apply_surface_texture_command(true).ok());
  ASSERT_GE(stream_->write_position, 34);
  EXPECT_EQ(std::bit_cast<float>(bw::platform::LoadBE32(stream_->block.data() + 16)), measured);
}

}  // namespace
}  // namespace surface_texture_dialog_test
