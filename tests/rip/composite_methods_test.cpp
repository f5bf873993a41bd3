// Choosing a row kernel for a composite method, opacity and flags.
#include "rip/CompositeKernels.h"
#include "rip/CompositeMethods.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using V = CompositeVariant;
using Row = CompositeRow;

class CompositeSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCompositeState(); }
  void TearDown() override { ResetCompositeState(); }
  RIPGlobals* g = GetRIPGlobals();
};

struct Flags {
  bool mask_view, use_source_alpha, coverage, use_mask, invert_mask, transparent;
};

std::vector<Flags> AllFlags() {
  std::vector<Flags> all;
  for (int bits = 0; bits < 64; ++bits)
    all.push_back({bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16),
                   bool(bits & 32)});
  return all;
}

CompositeSelection ChooseEx(uint16_t opacity, int16_t method, const Flags& f) {
  return ChooseCompositeKernelEx(opacity, f.mask_view, method, f.use_source_alpha, f.coverage,
                                 f.use_mask, f.invert_mask, f.transparent);
}

TEST_F(CompositeSelectionTest, NothingIsInstalledBeforeTheFirstSelection) {
  // The record starts with a kernel that does nothing, never a null one.
  EXPECT_EQ(GetCompositeKernel(g), composite_none);
  EXPECT_EQ(g->prologue, nullptr);
  uint32_t d[2] = {0x12345678, 0x9ABCDEF0};
  const uint32_t s[2] = {0, 0};
  GetCompositeKernel(g)(d, s, 2);
  EXPECT_EQ(d[0], 0x12345678u);
  SetCompositeKernel(g, nullptr);
  EXPECT_EQ(GetCompositeKernel(g), composite_none);
  SetCompositeKernel(g, composite_multiply);
  EXPECT_EQ(GetCompositeKernel(g), composite_multiply);
}

TEST_F(CompositeSelectionTest, OpacityZeroSelectsNoneWhateverTheMethodAndFlags) {
  for (int16_t method : {0, 1, 9, 13, 25, 7, -3}) {
    EXPECT_EQ(ChooseCompositeKernel(0, method).kernel, composite_none);
    for (const Flags& f : AllFlags()) {
      const CompositeSelection s = ChooseEx(0, method, f);
      EXPECT_EQ(s.kernel, composite_none);
      EXPECT_EQ(s.prologue, nullptr);
    }
  }
  SelectCompositeKernelEx(g, 0, false, 0, true, false, false, false, false);
  uint32_t d = 0x80FF0000;
  const uint32_t s = 0x000000FF;
  GetCompositeKernel(g)(&d, &s, 1);
  EXPECT_EQ(d, 0x80FF0000u);
}

TEST_F(CompositeSelectionTest, AliasedMethodsSelectTheSameKernels) {
  for (uint16_t opacity : {uint16_t(1), uint16_t(0x8000), uint16_t(0xFFFE), uint16_t(0xFFFF)}) {
    EXPECT_EQ(ChooseCompositeKernel(opacity, 8).kernel, ChooseCompositeKernel(opacity, 0).kernel);
    EXPECT_EQ(ChooseCompositeKernel(opacity, 4).kernel, ChooseCompositeKernel(opacity, 11).kernel);
    for (const Flags& f : AllFlags()) {
      EXPECT_EQ(ChooseEx(opacity, 8, f).kernel, ChooseEx(opacity, 0, f).kernel);
      EXPECT_EQ(ChooseEx(opacity, 4, f).kernel, ChooseEx(opacity, 11, f).kernel);
    }
  }
}

TEST_F(CompositeSelectionTest, FullOpacityNormal) {
  EXPECT_EQ(ChooseCompositeKernel(0xFFFF, 0).kernel, composite_normal_opaque);
  EXPECT_EQ(ChooseCompositeKernel(0xFFFE, 0).kernel, composite_normal);
  EXPECT_EQ(ChooseCompositeKernelEx(0xFFFF, false, 0, true, false, false, false, false).kernel,
            composite_normal_opaque);
  EXPECT_EQ(ChooseCompositeKernelEx(0xFFFE, false, 0, true, false, false, false, false).kernel,
            composite_normal);
  // No full-opacity kernel onto a transparent destination: the normal one.
  const CompositeKernel onto = CompositeKernelFor(Row::normal, V::onto_transparent);
  EXPECT_EQ(ChooseCompositeKernelEx(0xFFFF, false, 0, true, false, false, false, true).kernel,
            onto);
  EXPECT_EQ(CompositeKernelFor(Row::normal_full_opacity, V::onto_transparent), onto);
  // Other variants at full opacity come from the full-opacity row.
  EXPECT_EQ(ChooseCompositeKernelEx(0xFFFF, false, 0, false, false, true, false, false).kernel,
            CompositeKernelFor(Row::normal_full_opacity, V::masked));
  EXPECT_NE(CompositeKernelFor(Row::normal_full_opacity, V::masked),
            CompositeKernelFor(Row::normal, V::masked));
  // Other methods have no full-opacity row.
  EXPECT_EQ(ChooseCompositeKernel(0xFFFF, 11).kernel, composite_multiply);
}

TEST_F(CompositeSelectionTest, VariantsFollowTheFlags) {
  struct Case {
    bool alpha, coverage, mask, invert, transparent;
    V expected;
  } cases[] = {
      {false, false, false, false, false, V::plain},
      {false, true, false, false, true, V::plain},  // coverage and transparency need alpha
      {false, false, true, false, false, V::masked},
      {false, false, true, true, false, V::inverse_masked},
      {false, false, false, true, false, V::plain},  // inversion needs the mask
      {true, false, false, false, false, V::alpha},
      {true, false, false, false, true, V::onto_transparent},
      {true, false, true, false, true, V::alpha_masked},
      {true, false, true, true, false, V::alpha_inverse_masked},
      {true, true, false, false, false, V::coverage},
      {true, true, false, false, true, V::coverage},
      {true, true, true, false, false, V::coverage_masked},
      {true, true, true, true, true, V::coverage_inverse_masked},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseCompositeVariant(c.alpha, c.coverage, c.mask, c.invert, c.transparent),
              c.expected);
    EXPECT_EQ(ChooseCompositeKernelEx(0x8000, false, 13, c.alpha, c.coverage, c.mask, c.invert,
                                      c.transparent)
                  .kernel,
              CompositeKernelFor(Row::overlay, c.expected));
  }
  // The plain selection is the alpha kernel of the row.
  EXPECT_EQ(ChooseCompositeKernel(0x8000, 13).kernel, CompositeKernelFor(Row::overlay, V::alpha));
  EXPECT_EQ(CompositeKernelFor(Row::overlay, V::alpha), composite_overlay);
}

TEST_F(CompositeSelectionTest, MaskView) {
  EXPECT_EQ(ChooseCompositeKernelEx(0xFFFF, true, 13, true, false, false, false, false).kernel,
            composite_mask_grey_opaque);
  EXPECT_EQ(ChooseCompositeKernelEx(0x8000, true, 7, true, false, false, false, false).kernel,
            composite_mask_grey);
  // Ignored when the destination keeps transparency.
  EXPECT_EQ(ChooseCompositeKernelEx(0x8000, true, 13, true, false, false, false, true).kernel,
            CompositeKernelFor(Row::overlay, V::onto_transparent));
}

TEST_F(CompositeSelectionTest, DissolvePrologueOnlyThroughTheExtendedSelection) {
  SelectCompositeKernelEx(g, 0x8000, false, 9, true, false, false, false, false);
  EXPECT_EQ(g->prologue, dissolve_seed);
  EXPECT_EQ(GetCompositeKernel(g), composite_dissolve);
  CallCompositePrologue(g, 17, 23);
  EXPECT_EQ(DissolveCounter(), 17u);
  EXPECT_EQ(DissolveSeed(), 23);

  SelectCompositeKernel(g, 0x8000, 9);
  EXPECT_EQ(g->prologue, nullptr);
  EXPECT_EQ(GetCompositeKernel(g), composite_dissolve);
  CallCompositePrologue(g, 99, 99);  // does nothing: the draws continue
  EXPECT_EQ(DissolveCounter(), 17u);
  EXPECT_EQ(DissolveSeed(), 23);

  // Every selection clears the prologue and stores the opacity.
  SelectCompositeKernelEx(g, 0x8000, false, 9, true, false, false, false, false);
  SelectCompositeKernelEx(g, 0x1234, false, 0, true, false, false, false, false);
  EXPECT_EQ(g->prologue, nullptr);
  EXPECT_EQ(GetCompositeOpacity(g), 0x1234);
  SetCompositeOpacity(g, 0x4321);
  EXPECT_EQ(GetCompositeOpacity(g), 0x4321);
  EXPECT_EQ(GetCompositeKernel(g), composite_normal);
}

TEST_F(CompositeSelectionTest, DyeBlendOnlyThroughTheExtendedSelection) {
  EXPECT_EQ(ChooseCompositeKernelEx(0x8000, false, 25, true, false, false, false, false).kernel,
            composite_dye_blend);
  EXPECT_FALSE(ChooseCompositeKernel(0x8000, 25).method_defined);
  EXPECT_EQ(ChooseCompositeKernel(0x8000, 25).kernel, composite_none);
}

TEST_F(CompositeSelectionTest, UndefinedMethodsDrawNothingInsteadOfTheLastKernel) {
  // Methods without a kernel of their own used to leave the previous layer's
  // kernel installed, to be run at the new opacity.
  for (int16_t method : {7, 10, 16, 20, 26, 1000, -1, -32768}) {
    SelectCompositeKernelEx(g, 0x8000, false, 9, true, false, false, false, false);
    ASSERT_EQ(GetCompositeKernel(g), composite_dissolve);
    SelectCompositeKernelEx(g, 0x4000, false, method, true, false, false, false, false);
    EXPECT_EQ(GetCompositeKernel(g), composite_none) << method;
    EXPECT_EQ(g->prologue, nullptr);
    EXPECT_EQ(GetCompositeOpacity(g), 0x4000);

    SelectCompositeKernel(g, 0x8000, 11);
    SelectCompositeKernel(g, 0x4000, method);
    EXPECT_EQ(GetCompositeKernel(g), composite_none) << method;
    EXPECT_FALSE(ChooseCompositeKernel(0x4000, method).method_defined);
    EXPECT_FALSE(CompositeMethodRow(method, true, nullptr));

    uint32_t d = 0x00102030;
    const uint32_t s = 0x00FFFFFF;
    GetCompositeKernel(g)(&d, &s, 1);
    EXPECT_EQ(d, 0x00102030u);
  }
}

TEST_F(CompositeSelectionTest, MethodKeys) {
  EXPECT_STREQ(CompositeMethodKey(0), "alg_opacity");
  EXPECT_STREQ(CompositeMethodKey(1), "alg_dye_absorption");
  EXPECT_STREQ(CompositeMethodKey(9), "alg_dissolve");
  EXPECT_STREQ(CompositeMethodKey(19), "alg_difference");
  EXPECT_EQ(CompositeMethodKey(8), nullptr);
  EXPECT_EQ(CompositeMethodKey(-1), nullptr);
  EXPECT_EQ(CompositeMethodKey(26), nullptr);
}

TEST_F(CompositeSelectionTest, EveryRowAndVariantHasItsOwnKernel) {
  std::vector<CompositeKernel> seen;
  for (int r = 0; r < kCompositeRowCount; ++r) {
    for (int v = 0; v < kCompositeVariantCount; ++v) {
      const CompositeKernel k = CompositeKernelFor(Row(r), V(v));
      ASSERT_NE(k, nullptr);
      if (Row(r) == Row::normal_full_opacity && V(v) == V::onto_transparent) continue;
      for (CompositeKernel other : seen) EXPECT_NE(k, other) << r << " " << v;
      seen.push_back(k);
    }
  }
  EXPECT_EQ(CompositeKernelFor(Row(kCompositeRowCount), V::plain), composite_none);
}

}  // namespace

// A wholly transparent source pixel leaves the destination as it was under
// every method and opacity of the layer selection (the mask view, which
// draws transparency as grey, aside): dropping a wet-media layer skips its
// empty tiles on the strength of it.
TEST_F(CompositeSelectionTest, AWhollyTransparentSourceLeavesTheDestinationAsItIs) {
  constexpr int kCount = 257;
  std::vector<uint32_t> destination(kCount), source(kCount);
  for (int i = 0; i < kCount; ++i) {
    destination[size_t(i)] = 0xFF000000u | ((uint32_t(i) * 2654435761u) & 0xFFFFFFu);
    source[size_t(i)] = 0xFF000000u | ((uint32_t(i) * 40503u + 7u) & 0xFFFFFFu);
  }
  for (int16_t method = 0; method <= 25; ++method)
    for (uint16_t opacity : {kFullOpacity, uint16_t(0x9000), uint16_t(1)}) {
      SelectCompositeKernelEx(g, opacity, false, method, true, false, false, false, false);
      std::vector<uint32_t> out = destination;
      CallCompositePrologue(g, 3, 5);
      GetCompositeKernel(g)(out.data(), source.data(), int16_t(kCount));
      EXPECT_EQ(out, destination) << "method " << method << " opacity " << opacity;
    }
}
