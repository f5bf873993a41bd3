#include "app/brushes/BrushPublishing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"

namespace {

TEST(BrushPublishing, SizeAndOpacityTextsRoundHalfAway) {
  EXPECT_EQ(brush_size_text(12.5f), "13");
  EXPECT_EQ(brush_size_text(12.49f), "12");
  EXPECT_EQ(brush_size_text(-2.5f), "-3");
  EXPECT_EQ(brush_size_text(1.0e6f), "32767");
  EXPECT_EQ(brush_opacity_text(0.994f), "99");
  EXPECT_EQ(brush_opacity_text(0.995f), "100");
}

class Publishing : public ::testing::Test {
 protected:
  BrushDataSources* s = nullptr;
  void SetUp() override {
    s = &brush_data_sources();
    brush_variant& v = current_brush_variant();
    v = brush_variant{};
    v.radius = 12.5f;
    v.opacity = 0.994f;
  }
  void TearDown() override { bw::seams::install(BrushToolServices{}); }
  std::string text(const Quarn::Brushwerk::DataBinding::DataSource<TVXStringUTF8>& source) {
    return source.GetValue().UTF8CString();
  }
};

TEST_F(Publishing, PublishesSizeAndOpacity) {
  publish_current_variant();
  EXPECT_EQ(text(s->size_preview), "13");
  EXPECT_EQ(text(s->opacity_preview), "99");
  EXPECT_TRUE(s->opacity_enabled.GetValue());

  // Fixed opacity leaves the text and disables the control.
  current_brush_variant().fixed_opacity = 1;
  current_brush_variant().opacity = 0.5f;
  publish_current_variant();
  EXPECT_EQ(text(s->opacity_preview), "99");
  EXPECT_FALSE(s->opacity_enabled.GetValue());
}

TEST_F(Publishing, KindFlagsFollowTheVariant) {
  struct Case {
    int16_t stroke_type;
    int32_t dab_type;
    int16_t brush_source;
    int16_t pen_type;
    bool nozzle, grain, pattern;
  } cases[] = {
      {3, 13, 5, 4, true, false, false},  // image hose first
      {0, 13, 5, 4, false, true, false},  // a pattern that takes the grain
      {0, 13, 5, 1, false, false, true},  // rendered pattern, method without grain
      {0, 13, 3, 1, false, false, true},  {0, 13, 2, 1, false, false, false},  // not a pattern
      {0, 12, 5, 1, false, false, false}, {0, 2, 0, 4, false, true, false},    // grain
      {0, 25, 0, 4, false, false, false},  // blend types never take the grain
  };
  for (const Case& c : cases) {
    brush_variant& v = current_brush_variant();
    v.stroke_type = c.stroke_type;
    v.dab_type = c.dab_type;
    v.brush_source = c.brush_source;
    v.pen_type = c.pen_type;
    update_brush_tool_tooltip();
    EXPECT_EQ(s->nozzle_brush.GetValue(), c.nozzle) << c.dab_type << "/" << c.brush_source;
    EXPECT_EQ(s->grain_brush.GetValue(), c.grain);
    EXPECT_EQ(s->pattern_brush.GetValue(), c.pattern) << c.dab_type << "/" << c.brush_source;
  }
}

// The nib previews come from JPEG files with no alpha: the Brush tool's
// tip shows the selected variant's nib as an opaque picture.
std::vector<uint32_t>& tip_pixels() {
  static std::vector<uint32_t> pixels;
  return pixels;
}

TEST_F(Publishing, TheToolTipShowsTheSelectedNibOpaque) {
  BrushFrameworkServices pictures;
  pictures.picture_from_pixels = [](const uint32_t* pixels, int32_t width, int32_t height) {
    tip_pixels().assign(pixels, pixels + size_t(width) * size_t(height));
    return static_cast<Quarn::Brushwerk::Utility::NativePicture*>(nullptr);
  };
  bw::seams::install(pictures);
  CVariantSelector& selector = get_variant_selector();
  const auto kept_items = selector.items();
  const int16_t kept_selection = selector.selection();
  CVariantSelector::CVariantCellInfo cell;
  cell.name = "Nib";
  cell.small_picture.assign(size_t(kNibPreviewSize) * kNibPreviewSize, 0x00123456u);
  selector.items() = {cell};
  selector.select_item(0);
  tip_pixels().clear();

  update_brush_tool_tooltip();
  selector.items() = kept_items;
  selector.select_item(kept_selection);
  bw::seams::install(BrushFrameworkServices{});

  ASSERT_EQ(tip_pixels().size(), size_t(kNibPreviewSize) * kNibPreviewSize);
  EXPECT_EQ(tip_pixels().front(), 0xFF123456u);
  EXPECT_EQ(tip_pixels().back(), 0xFF123456u);
}

brush_variant& substituted() {
  static brush_variant v;
  return v;
}

TEST_F(Publishing, SubstitutionSourcesChangeTheSubstitutedVariant) {
  // Without a substituted tool's variant nothing changes.
  const float opacity = current_brush_variant().opacity;
  s->substitution_opacity.SetValue(32768);
  EXPECT_EQ(current_brush_variant().opacity, opacity);

  substituted() = brush_variant{};
  substituted().radius = 40.0f;
  set_substituted_variant(&substituted());
  s->substitution_radius.SetValue(int32_t(std::lround(std::log(10.0) * 65536.0)));
  EXPECT_NEAR(substituted().radius, 10.0f, 0.01f);
  substituted().radius = 40.0f;
  s->substitution_opacity.SetValue(16384);
  EXPECT_EQ(substituted().opacity, 0.25f);
  EXPECT_EQ(current_brush_variant().opacity, opacity);
  publish_current_variant();
  EXPECT_EQ(text(s->size_preview), "40");
  EXPECT_EQ(text(s->opacity_preview), "25");
}

TEST(BrushPublishingStart, AttachingTheListenersLeavesAnEmptyRecordEmpty) {
  current_brush_variant() = brush_variant{};
  reset_brush_publishing_for_tests();
  brush_data_sources();
  EXPECT_TRUE(variant_is_empty(current_brush_variant()));
}

}  // namespace
