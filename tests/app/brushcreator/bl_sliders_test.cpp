#include "app/brushcreator/BLSliders.h"

#include <gtest/gtest.h>

#include <string>

namespace bl_sliders_test {
namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;

std::string Text(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(BLSliderLabels, ShowTheValueOnItsScale) {
  const struct {
    void (*label)(int32_t, unsigned char*, bool);
    int32_t value;
    bool unit;
    const char* text;
  } cases[] = {
      {bc::ScaleSliderLabel, bc::kScaleSliderMinimum, true, "25%"},
      {bc::ScaleSliderLabel, bc::kScaleSliderMaximum, true, "800%"},
      {bc::ScaleSliderLabel, int32_t(0.15 * 65536), true, "141%"},
      {bc::ScaleSliderLabel, 0, false, "100"},
      {bc::BrushSizeSliderLabel, bc::kSizeSliderMinimum, true, "1.0"},
      {bc::BrushSizeSliderLabel, bc::kSizeSliderMaximum, true, "749.9"},
      {bc::BrushSizeSliderLabel, int32_t(2.302585 * 65536), true, "10.0"},
  };
  for (const auto& c : cases) {
    unsigned char out[256] = {};
    c.label(c.value, out, c.unit);
    EXPECT_EQ(Text(out), c.text) << c.value;
  }
}

}  // namespace
}  // namespace bl_sliders_test
