// Text layers over the platform's font list (DejaVu Sans must be there), in
// a document of known resolution, with the text kind registered.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/services/Alerts.h"
#include "app/text/FontCache.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "app/text/text_wiring.h"
#include "foundation/VXFontList.h"
#include "platform/os/fonts.h"
#include "rip/rip_wiring.h"
#include "support/canvas_ptr.h"

namespace text_layer_fixture {

inline constexpr char kSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr float kResolution = 150.0f;

inline TVXStringUTF8 Utf8(const char* s) {
  TVXStringUTF8 t;
  t.SetUTF8(s);
  return t;
}

class TextLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bw::platform::OpenFontFace(kSansFile, 0) < 0) GTEST_SKIP() << "no DejaVu Sans";
    install_text_services();
    ASSERT_TRUE(text_engine_startup());
    doc_.reset(NewPicture(400, 600, "", 0x00FFFFFF, false));
    ASSERT_NE(doc_, nullptr);
    doc_->resolution = kResolution;
  }
  void TearDown() override {
    for (text_cruiser* t : layers_) release_cruiser(t);
    layers_.clear();
    doc_.reset();
    reset_floater_kinds_for_tests();
    reset_text_for_tests();
    reset_font_list_for_tests();
    reset_rip_for_tests();
  }

  // A layer at the whole-pixel point, released by the fixture.
  text_cruiser* NewLayer(int32_t h, int32_t v, const char* text = nullptr) {
    text_cruiser* t = new_text_layer(LongPoint{h << 16, v << 16}, doc_.get(), nullptr);
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return nullptr;
    layers_.push_back(t);
    if (text != nullptr) t->text_attributes->SetText(Utf8(text));
    return t;
  }
  text_cruiser* Keep(text_cruiser* t) {
    if (t != nullptr) layers_.push_back(t);
    return t;
  }

  bwtest::CanvasPtr doc_;
  std::vector<text_cruiser*> layers_;
};

}  // namespace text_layer_fixture
