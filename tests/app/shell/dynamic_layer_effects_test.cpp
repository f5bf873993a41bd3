// An effect on a layer that draws itself (watercolour, liquid ink, text),
// through the wired process: the plug-in host turns the layer into an image
// layer, the effect works on its pixels, and one Undo gives the very layer
// back as it was, one Redo the effect's result again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/Negative.h"
#include "app/effects/dialogs/FocusCommands.h"
#include "app/effects/dialogs/FocusFilter.h"
#include "app/effects/image/DepthOfField.h"
#include "app/effects/image/GlassDistortion.h"
#include "app/effects/image/GlassDistortionCommand.h"
#include "app/effects/image/SurfaceTexture.h"
#include "app/effects/image/SurfaceTextureCommand.h"
#include "app/effects/image/ZoomBlur.h"
#include "app/text/FontCache.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "platform/os/fonts.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/wired_process.h"

namespace dynamic_layer_effects_test {
namespace {

// Empty for a layer with no pixels of its own.
std::vector<uint32_t> LayerPixels(cruiser* f) {
  auto* p = dynamic_cast<picture*>(f);
  if (p == nullptr) return {};
  std::vector<uint32_t> px(size_t(p->width) * size_t(p->height));
  for (int32_t y = 0; y < p->height; ++y)
    ReadPictureRow(colour_plane_of(p), y, 0, p->width, &px[size_t(y) * size_t(p->width)]);
  return px;
}

// The layer's pixels with the negative inside the rectangle the effect
// worked on, which must hold all of the layer's paint.
std::vector<uint32_t> Negated(std::vector<uint32_t> px, const layer& l) {
  const QDRect r = l.paint_target_rect;
  EXPECT_LT(r.top, r.bottom);
  EXPECT_LT(r.left, r.right);
  const uint32_t blank = px.front();
  for (int32_t y = 0; y < l.height; ++y)
    for (int32_t x = 0; x < l.width; ++x) {
      uint32_t& p = px[size_t(y) * size_t(l.width) + size_t(x)];
      if (y >= r.top && y < r.bottom && x >= r.left && x < r.right)
        bw::effectsclassic::negative_row(&p, 1, false);
      else
        EXPECT_EQ(p, blank) << "paint outside the effect's rectangle at " << x << "," << y;
    }
  return px;
}

// A pattern no conversion could make by chance.
void PaintPattern(picture* p) {
  std::vector<uint32_t> row(size_t(p->width));
  for (int32_t y = 0; y < p->height; ++y) {
    for (int32_t x = 0; x < p->width; ++x)
      row[size_t(x)] = 0x80000000u | uint32_t(x * 7) << 16 | uint32_t(y * 5) << 8 | uint32_t(x ^ y);
    WritePictureRow(colour_plane_of(p), y, 0, p->width, row.data());
  }
}

class DynamicLayerEffects : public ::testing::Test {
 protected:
  void SetUp() override { bwtest::WireProcess(); }
  void TearDown() override { End(); }
  // A current 48 x 40 noise document in an edit area.
  void Begin() {
    doc_ = bwtest::NoisePicture(40, 48, "/docs/art/dyn.rif", 9);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 40, 48};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
  }
  void End() {
    set_current_picture(nullptr);
    if (doc_ != nullptr) {
      doc_->edit_area = nullptr;
      release_picture(doc_);
      doc_ = nullptr;
    }
  }
  void MakeCurrent(cruiser* f) {
    ASSERT_NE(f, nullptr);
    append_child(doc_, f);
    doc_->current_floater = f;
    f->selected = 1;
  }
  int UndoEntries() const { return list_count(&doc_->undo_list); }

  canvas* doc_ = nullptr;
  EditArea view_;
};

TEST_F(DynamicLayerEffects, AnEffectConvertsTheLayerAndOneUndoGivesItBack) {
  struct Case {
    const char* what;
    std::function<cruiser*(canvas*)> make;
  };
  const QDRect rect{4, 6, 30, 40};
  const Case cases[] = {
      {"watercolour",
       [&](canvas* d) -> cruiser* {
         layer* l = document_wet_media_services().new_watercolor_layer(d, &rect);
         if (l != nullptr) PaintPattern(l);
         return l;
       }},
      {"liquid ink",
       [&](canvas* d) -> cruiser* {
         layer* l = document_wet_media_services().new_liquid_ink_layer(d, &rect);
         if (l != nullptr) PaintPattern(l);
         return l;
       }},
      {"text",
       [&](canvas* d) -> cruiser* {
         if (bw::platform::OpenFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0) < 0)
           return nullptr;
         if (!text_engine_startup()) return nullptr;
         d->resolution = 150.0f;
         text_cruiser* t = new_text_layer(LongPoint{6 << 16, 30 << 16}, d, nullptr);
         if (t != nullptr) {
           TVXStringUTF8 text;
           text.SetUTF8("Ab");
           t->text_attributes->SetText(text);
         }
         return t;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Begin());
    cruiser* original = c.make(doc_);
    if (original == nullptr && std::string(c.what) == "text") {
      End();
      continue;  // no font to set the text in
    }
    MakeCurrent(original);
    const int16_t kind = original->kind;
    const std::vector<uint32_t> original_pixels = LayerPixels(original);
    const std::vector<uint32_t> canvas_pixels = bwtest::PicturePixels(doc_);

    // What the conversion alone makes, to know what the effect must make.
    ASSERT_NE(document_plugin_host_services().commit_dynamic_layers, nullptr);
    document_plugin_host_services().commit_dynamic_layers(original);
    cruiser* converted = doc_->current_floater;
    ASSERT_NE(converted, original);
    ASSERT_EQ(converted->kind, kFloaterPixel);
    const std::vector<uint32_t> plain = LayerPixels(converted);
    ASSERT_NE(std::count(plain.begin(), plain.end(), plain.front()), std::ptrdiff_t(plain.size()));
    undo_command(true);
    ASSERT_EQ(doc_->current_floater, original);
    const int entries = UndoEntries();

    ASSERT_TRUE(bw::effectsclassic::do_negative(true).ok());
    cruiser* result = doc_->current_floater;
    ASSERT_NE(result, original);
    ASSERT_EQ(result->kind, kFloaterPixel);
    const std::vector<uint32_t> expected = Negated(plain, *dynamic_cast<layer*>(result));
    EXPECT_EQ(LayerPixels(result), expected);
    EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_pixels);
    EXPECT_EQ(UndoEntries(), entries + 1);

    undo_command(false);
    ASSERT_EQ(doc_->current_floater, original);
    EXPECT_EQ(original->kind, kind);
    EXPECT_EQ(first_child(doc_), original);
    EXPECT_EQ(LayerPixels(original), original_pixels);
    EXPECT_EQ(UndoEntries(), entries);

    redo_command();
    result = doc_->current_floater;
    ASSERT_NE(result, original);
    EXPECT_EQ(result->kind, kFloaterPixel);
    EXPECT_EQ(LayerPixels(result), expected);
    End();
  }
}

// The effects that run their own pass rather than the row kernel: on a
// watercolour layer each converts it, and the conversion and the effect are
// one undo step (one Undo gives the watercolour layer back, one Redo the
// effect's pixels).
TEST_F(DynamicLayerEffects, EveryOwnPassEffectUndoesWithItsConversion) {
  using namespace fximage;
  struct Case {
    const char* what;
    std::function<Status()> run;
  };
  const Case cases[] = {
      {"depth of field", [] { return run_variable_blur(false); }},
      {"zoom blur", [] { return run_zoom_blur(false); }},
      {"surface texture",
       [] {
         surface_texture_settings().source = kSurfaceFromLuminance;
         return run_apply_surface_texture(0, nullptr);
       }},
      {"glass distortion",
       [] {
         glass_distortion_settings().source = kSurfaceFromLuminance;
         return run_glass_distortion();
       }},
      {"soften",
       [] { return bw::effectsdialogs::do_focus_command(bw::effectsdialogs::kFocusSoften, true); }},
  };
  const QDRect rect{4, 6, 30, 40};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Begin());
    layer* original = document_wet_media_services().new_watercolor_layer(doc_, &rect);
    ASSERT_NE(original, nullptr);
    PaintPattern(original);
    MakeCurrent(original);
    const std::vector<uint32_t> original_pixels = LayerPixels(original);
    const int entries = UndoEntries();

    const Status done = c.run();
    ASSERT_TRUE(done.ok()) << done.code;
    cruiser* result = doc_->current_floater;
    ASSERT_NE(result, original);
    ASSERT_EQ(result->kind, kFloaterPixel);
    const std::vector<uint32_t> effect = LayerPixels(result);
    EXPECT_EQ(UndoEntries(), entries + 1);

    undo_command(false);
    ASSERT_EQ(doc_->current_floater, original);
    EXPECT_EQ(original->kind, kFloaterWaterColour);
    EXPECT_EQ(LayerPixels(original), original_pixels);
    EXPECT_EQ(UndoEntries(), entries);

    redo_command();
    ASSERT_NE(doc_->current_floater, original);
    EXPECT_EQ(LayerPixels(doc_->current_floater), effect);
    End();
  }
}

}  // namespace
}  // namespace dynamic_layer_effects_test
