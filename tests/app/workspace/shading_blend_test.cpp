#include "app/workspace/ShadingBlend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace shading_blend_test {
namespace {

TEST(ShadingBlendTest, EvaluatesTheLinearBlendOfTheTwoColours) {
  const float colours[8] = {1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.25f, 0.0f};
  void* info = std::malloc(sizeof colours);
  ASSERT_NE(info, nullptr);
  std::memcpy(info, colours, sizeof colours);
  struct Case {
    float t;
    float out[4];
  } cases[] = {
      {0.0f, {1.0f, 0.0f, 0.5f, 1.0f}},
      {0.25f, {0.75f, 0.25f, 0.4375f, 0.75f}},
      {1.0f, {0.0f, 1.0f, 0.25f, 0.0f}},
  };
  for (const Case& c : cases) {
    float out[4] = {-1, -1, -1, -1};
    kShadingBlendCallbacks.evaluate(info, &c.t, out);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.out[i]) << c.t << " " << i;
  }
  float untouched[4] = {-1, -1, -1, -1};
  shading_blend_evaluate(nullptr, &cases[0].t, untouched);
  EXPECT_EQ(untouched[0], -1.0f);
  EXPECT_EQ(kShadingBlendCallbacks.version, 0u);
  // The release frees the block (the leak checker would report it otherwise).
  kShadingBlendCallbacks.release(info);
  shading_blend_release(nullptr);
}

}  // namespace
}  // namespace shading_blend_test
