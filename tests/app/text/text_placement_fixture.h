// A placement over DejaVu Sans (pinned by path, so results do not follow
// Fontconfig's choice), an owner that records what it is told, and helpers
// to lay out a text given as a plain string ('\r' for a line break).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/services/Alerts.h"
#include "app/text/DTCurveTransformation.h"
#include "app/text/FontCache.h"
#include "app/text/TextPlacement.h"
#include "app/text/text_wiring.h"
#include "platform/os/fonts.h"
#include "rip/ScanConverter.h"
#include "rip/rip_wiring.h"
#include "tests/support/sans_font.h"

namespace text_placement_fixture {

inline constexpr const char* kSansFile = bwtest::kSansFontFile;

class RecordingOwner : public TextPlacementOwner {
 public:
  uint8_t GetCurveStyle() const override { return style; }
  const DTMatrix* GetDisplayTransform() const override { return has_display ? &display : nullptr; }
  float GetDisplayScale() const override {
    return has_display ? dt_matrix_scale_factor(display) : 1.0f;
  }
  int32_t GetViewZoom() const override { return 0; }
  void InvalidateRect(const DTRect& r) override { invalidated.push_back(r); }

  uint8_t style = 0;
  bool has_display = false;
  DTMatrix display{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  std::vector<DTRect> invalidated;
};

// The effect parameters set straight into the fields, so these tests do not
// rest on the effect setters.
class TestPlacement : public CTextPlacement {
 public:
  using CTextPlacement::CTextPlacement;
  void SetEffects(int16_t text_method, uint32_t shadow_fill, float shadow_opacity,
                  int16_t shadow_method, DTPoint shadow_offset) {
    text_composite_method_ = text_method;
    shadow_fill_ = shadow_fill;
    shadow_opacity_ = shadow_opacity;
    shadow_composite_method_ = shadow_method;
    shadow_offset_ = shadow_offset;
  }
};

inline std::vector<int16_t>& shown_alerts() {
  static std::vector<int16_t> alerts;
  return alerts;
}

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_text_services();
    face_ = bw::platform::OpenFontFace(kSansFile, 0);
    if (face_ < 0) GTEST_SKIP() << "DejaVu Sans is not installed";
    font_ = MakeFont(face_);
    list_.SetDefaultFont(font_.get());
    cache_ = std::make_unique<CFontCache>(&list_, &converter_);
    record_ = font_cache_find_by_font(cache_.get(), font_.get());
    ASSERT_NE(record_, nullptr);
    shown_alerts().clear();
    set_shown_message_watcher([](int16_t n) { shown_alerts().push_back(n); });
    // Made as the text object makes it.
    placement_ = std::make_unique<TestPlacement>(&owner_, record_, &fill_, &curve_);
    placement_->SetOrigin(DTPoint{0.0f, 0.0f});
    ASSERT_TRUE(placement_->SetMarkerMode(2));
    ASSERT_TRUE(placement_->SetAlignment(1));
    placement_->RestartBlink();
    owner_.invalidated.clear();
  }
  void TearDown() override {
    set_shown_message_watcher(nullptr);
    placement_.reset();
    cache_.reset();
    font_.Reset();
    bw::seams::install(GlyphOutlineServices{});
    reset_text_for_tests();
    reset_rip_for_tests();
  }

  // A font whose walk fails for every character.
  class NoOutlineFont : public TVXFont {
   public:
    VXStatus GetGlyphOutline(const TVXGlyphCallbacks&, uint16_t, float*, void*) override {
      return kVXErrNoGlyphOutline;
    }
  };

  // A font entry of the face; without outlines when `outlines` is false.
  static TVXFontHolder MakeFont(int32_t face, bool outlines = true) {
    TVXFont* f = outlines ? new TVXFont : new NoOutlineFont;
    bwtest::describe_font(f, outlines ? "DejaVu Sans" : "No Outlines", face);
    TVXFontHolder holder;
    holder.Adopt(f);
    return holder;
  }

  bool SetText(const std::string& text) {
    std::vector<uint16_t> codes;
    for (char c : text) codes.push_back(c == '\r' ? kLineBreakCode : uint16_t(uint8_t(c)));
    return placement_->SetGlyphCodes(codes.data(), uint32_t(codes.size()));
  }
  CPlacedGlyph* G(uint32_t i) const { return placement_->Glyph(i); }

  int32_t face_ = -1;
  TVXFontHolder font_;
  TFontList list_;
  CScanConverter converter_;
  std::unique_ptr<CFontCache> cache_;
  CFont* record_ = nullptr;
  RecordingOwner owner_;
  DTCurveTransformation curve_;
  uint32_t fill_ = 0x00102030;
  std::unique_ptr<TestPlacement> placement_;
};

}  // namespace text_placement_fixture
