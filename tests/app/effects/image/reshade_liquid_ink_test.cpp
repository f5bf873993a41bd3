// A lighting change shades every liquid-ink layer of the document again, at
// any depth of groups, once each, and leaves the other kinds alone.
#include "app/effects/image/ReshadeLiquidInk.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/wetmedia/ImpastoLightingDialog.h"
#include "support/picture_pixels.h"

namespace reshade_liquid_ink_test {
namespace {

// Which floaters a kind was asked to shade, and over what.
struct WatchingWetKind : WetLayerKind {
  std::vector<cruiser*>* shaded = nullptr;
  bool whole_area = true;
  void shade_rect(cruiser* floater, const QDRect* rect) override {
    shaded->push_back(floater);
    whole_area = whole_area && rect == nullptr;
  }
};

class ReshadeLiquidInk : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    auto ink = std::make_unique<WatchingWetKind>();
    ink->shaded = &ink_shaded_;
    ink_ = ink.get();
    register_wet_layer_kind(kFloaterLiquidInk, std::move(ink));
    auto water = std::make_unique<WatchingWetKind>();
    water->shaded = &water_shaded_;
    register_wet_layer_kind(kFloaterWaterColour, std::move(water));
    doc_ = bwtest::NoisePicture(20, 20, "/docs/art/ink.rif", 3);
    ASSERT_NE(doc_, nullptr);
    set_current_picture(doc_);
  }
  void TearDown() override {
    // Back to pixel layers before they are released as such.
    for (layer* l : made_) l->kind = kFloaterPixel;
    set_current_picture(nullptr);
    release_picture(doc_);
    reset_floater_kinds_for_tests();
    reset_effectsimage_for_tests();
  }
  layer* Layer(int16_t kind, cruiser_group* into) {
    layer* l = new_layer_for_rect(doc_, QDRect{0, 0, 10, 10}, kTransparentFill);
    append_child(into, l);
    l->kind = kind;
    made_.push_back(l);
    return l;
  }

  canvas* doc_ = nullptr;
  WatchingWetKind* ink_ = nullptr;
  std::vector<cruiser*> ink_shaded_, water_shaded_;
  std::vector<layer*> made_;
};

TEST_F(ReshadeLiquidInk, ALightingChangeShadesEachInkLayerOnceAtAnyDepth) {
  Layer(kFloaterPixel, doc_);
  layer* top = Layer(kFloaterLiquidInk, doc_);
  cruiser_group* outer = new_layer_group();
  append_child(doc_, outer);
  Layer(kFloaterWaterColour, outer);
  cruiser_group* inner = new_layer_group();
  append_child(outer, inner);
  layer* deep = Layer(kFloaterLiquidInk, inner);
  layer* after = Layer(kFloaterLiquidInk, doc_);

  impasto_lighting_changed(doc_);
  EXPECT_EQ(ink_shaded_, (std::vector<cruiser*>{top, deep, after}));
  EXPECT_TRUE(ink_->whole_area);
  EXPECT_TRUE(water_shaded_.empty());
}

TEST_F(ReshadeLiquidInk, WithoutInkLayersOrADocumentNothingIsShaded) {
  Layer(kFloaterPixel, doc_);
  Layer(kFloaterWaterColour, doc_);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  fximage::reshade_liquid_ink_layers();
  set_current_picture(nullptr);
  fximage::reshade_liquid_ink_layers();
  EXPECT_TRUE(ink_shaded_.empty());
  EXPECT_TRUE(water_shaded_.empty());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

}  // namespace
}  // namespace reshade_liquid_ink_test
