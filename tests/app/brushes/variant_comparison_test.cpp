#include "app/brushes/VariantComparison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/PenTypes.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantFields.h"
#include "app/brushes/VariantXml.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"

namespace {

brush_variant sample_variant() {
  brush_variant v;
  v.radius = 10.0f;
  v.min_radius_fraction = 0.5f;
  v.pen_type = 4;
  v.post_diffuse = 1;
  v.variant_name[0] = 3;
  std::memcpy(v.variant_name + 1, "Pen", 3);
  return v;
}

TEST(CompareVariants, FloatsWithinTheEpsilonAreTheSameBrush) {
  const struct {
    float delta;
    bool differs;
  } cases[] = {{0.000005f, false}, {0.00002f, true}, {-0.00002f, true}, {0.0f, false}};
  for (const auto& c : cases) {
    brush_variant a = sample_variant();
    brush_variant b = a;
    b.radius = 1.0f + c.delta;
    a.radius = 1.0f;
    EXPECT_EQ(CompareVariants(a, b), c.differs) << c.delta;
  }
}

TEST(CompareVariants, VersionAndPluginIdentityAreNotComparedButNameAndFlagsAre) {
  const brush_variant a = sample_variant();
  brush_variant b = a;
  b.version_number = 7;
  b.identifier[0] = 2;
  b.identifier[1] = 'x';
  b.res_type = 0x41424344;
  b.private_data[40] = 9;
  EXPECT_FALSE(CompareVariants(a, b));

  b = a;
  b.variant_name[3] = 'N';  // case-sensitive
  EXPECT_TRUE(CompareVariants(a, b));
  b = a;
  b.behavior_flags ^= 0x400000;
  EXPECT_TRUE(CompareVariants(a, b));
  b = a;
  b.brush_tracking_ppower += 0.5f;
  EXPECT_TRUE(CompareVariants(a, b));
}

struct Report {
  char kind;  // 'i', 'f' or 't'
  int16_t id;
  int32_t value;
  std::string text;
  bool operator==(const Report&) const = default;
};

std::vector<Report> diff(const brush_variant& a, const brush_variant& b) {
  std::vector<Report> out;
  VariantDiffReports reports;
  reports.report_int = [](void* c, int16_t id, int16_t value) {
    static_cast<std::vector<Report>*>(c)->push_back({'i', id, value, {}});
  };
  reports.report_fixed = [](void* c, int16_t id, int32_t value) {
    static_cast<std::vector<Report>*>(c)->push_back({'f', id, value, {}});
  };
  reports.report_text = [](void* c, int16_t id, std::string_view text) {
    static_cast<std::vector<Report>*>(c)->push_back({'t', id, 0, std::string(text)});
  };
  DiffVariantParameters(a, &out, b, reports);
  return out;
}

TEST(DiffVariantParameters, EveryRowNamesAFieldOfTheRecord) {
  ASSERT_EQ(variant_diff_rows().size(), 133u);
  for (const VariantDiffRow& row : variant_diff_rows()) {
    if (row.kind == VariantDiffKind::kBuild) continue;
    bool found = false;
    for (const VariantField& field : variant_fields())
      found = found || std::strcmp(field.attribute, row.attribute) == 0;
    EXPECT_TRUE(found) << row.attribute;
  }
}

TEST(DiffVariantParameters, ReportsInTheControlsOrderWithTheFirstRecordsValue) {
  const brush_variant base = sample_variant();
  brush_variant a = base;
  a.radius = 12.25f;
  EXPECT_EQ(diff(a, base),
            (std::vector<Report>{
                {'f', 105, 12 * 65536 + 16384, {}}, {'f', 106, 32768, {}}, {'i', 33, 0, {}}}));
  a = base;
  a.post_diffuse = 3;
  EXPECT_EQ(diff(a, base), (std::vector<Report>{{'f', 49, 3 << 16, {}}}));
  a = base;
  a.behavior_flags = 0x20 | 0x1;  // FullEdge reported, Grain never
  EXPECT_EQ(diff(a, base), (std::vector<Report>{{'i', 39, 1, {}}}));
  a = base;
  a.clone_flags = 0x4;
  a.oil_subtractive = 1;
  EXPECT_EQ(diff(a, base), (std::vector<Report>{{'i', 81, 1, {}}, {'i', 176, 1, {}}}));
  a = base;
  a.jitter = -0.75f;  // rounded half up, then truncated toward zero
  EXPECT_EQ(diff(a, base), (std::vector<Report>{{'f', 8, -49151, {}}}));
  EXPECT_TRUE(diff(base, base).empty());
}

TEST(DiffVariantParameters, PluginMethodsReportTheirIdentifierWhenOneIsCurrent) {
  const brush_variant base = sample_variant();
  brush_variant a = base;
  a.pen_type = 12;
  EXPECT_EQ(diff(a, base), (std::vector<Report>{{'i', 3, 12, {}}}));

  a.pen_type = 104;
  EXPECT_EQ(diff(a, base), (std::vector<Report>{{'i', 3, 2, {}}}));
  // The current variant names a registered plug-in.
  const brush_variant saved = current_brush_variant();
  ASSERT_TRUE(register_brush_plugin_method({"Glow method", "Glow", 104, 0, nullptr}));
  brush_variant& current = current_brush_variant();
  current.pen_type = 2;
  current.identifier[0] = 4;
  std::memcpy(current.identifier + 1, "Glow", 4);
  EXPECT_EQ(diff(a, base), (std::vector<Report>{{'t', 287, 0, "Glow"}}));
  current_brush_variant() = saved;
  reset_brush_plugin_registry_for_tests();
}

// A legacy record, big-endian.
struct Legacy {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kLegacyVariantRecordSize, 0);
  void i16(size_t at, int16_t v) { bw::platform::StoreBE16(&bytes[at], static_cast<uint16_t>(v)); }
  void i32(size_t at, int32_t v) { bw::platform::StoreBE32(&bytes[at], static_cast<uint32_t>(v)); }
  void f32(size_t at, float v) { bw::platform::StoreBEFloat(&bytes[at], v); }
  void fixed(size_t at, double v) { i32(at, static_cast<int32_t>(v * 65536.0)); }
};

TEST(ConvertLegacyVariant, OldFixedPointRecordsAreUpgraded) {
  Legacy l;
  l.i16(114, 0);    // version
  l.i16(116, 3);    // pen-type
  l.i16(118, 0x1);  // Grain
  l.fixed(6, 2.5);  // radius
  l.fixed(2, 1.25);
  l.fixed(120, 0.75);  // grain
  l.i16(0, 0x8);       // PenSpeckle
  l.f32(22, 123.0f);   // spread: float records only
  l.i32(230, 0x8000);  // h-jitter 0.5
  brush_variant v;
  v.private_data[40] = 0xEE;  // stale bytes of an earlier variant
  ASSERT_TRUE(ConvertLegacyVariant(&v, l.bytes, "Old Pen"));
  EXPECT_EQ(v.pen_type, 9);
  EXPECT_FLOAT_EQ(v.radius, 2.5f);
  EXPECT_FLOAT_EQ(v.min_radius_fraction, 0.5f);
  EXPECT_FLOAT_EQ(v.opacity, 0.75f);  // taken from the grain before version 3
  EXPECT_FLOAT_EQ(v.factor, 0.25f);
  EXPECT_FLOAT_EQ(v.speckle_scale, 5.0f);
  EXPECT_FLOAT_EQ(v.spread, 0.68f);
  EXPECT_EQ(v.dab_type, 2);
  EXPECT_EQ(v.version_number, 6);
  EXPECT_EQ(v.behavior_flags, 0x1u);
  EXPECT_FLOAT_EQ(v.h_jitter, 0.5f);
  EXPECT_EQ(v.resat, 65535.0f / 65536.0f);
  EXPECT_EQ(v.private_data[40], 0);
  EXPECT_EQ(v.variant_name[0], 7);
  EXPECT_EQ(std::memcmp(v.variant_name + 1, "Old Pen", 7), 0);
  EXPECT_EQ(v.z_drawing_type, 1);
  EXPECT_EQ(v.rank1_animator, 1);
}

TEST(ConvertLegacyVariant, FloatRecordsAndEdgeCases) {
  Legacy l;
  l.i16(114, 6);
  l.f32(6, 3.0f);
  l.f32(2, 0.4f);
  l.f32(82, 0.6f);  // factor
  l.f32(22, 0.9f);  // spread
  l.i16(116, 23);
  l.bytes[200] = 0x3;  // DepthInvert, Rank1Invert
  brush_variant v;
  ASSERT_TRUE(ConvertLegacyVariant(&v, l.bytes, "F"));
  EXPECT_FLOAT_EQ(v.min_radius_fraction, 0.4f);  // not divided from version 6
  EXPECT_FLOAT_EQ(v.factor, 0.6f);
  EXPECT_FLOAT_EQ(v.spread, 0.9f);
  EXPECT_EQ(v.dab_flags & 0x60u, 0x60u);
  EXPECT_EQ(v.pen_type, 36);
  EXPECT_EQ(v.behavior_flags, 0x30000u);
  EXPECT_FLOAT_EQ(v.volume, 1.2f);

  // An empty legacy size keeps a whole minimum rather than dividing by 0.
  Legacy empty;
  empty.i16(114, 5);
  empty.fixed(2, 0.5);
  ASSERT_TRUE(ConvertLegacyVariant(&v, empty.bytes, "E"));
  EXPECT_EQ(v.min_radius_fraction, 1.0f);

  brush_variant untouched;
  EXPECT_FALSE(ConvertLegacyVariant(
      &untouched, std::span(l.bytes).first(kLegacyVariantRecordSize - 1), "Short"));
  EXPECT_EQ(untouched.variant_name[0], 0);
}

// A converted record holds only what its definition file holds: it is
// written as a text the reader takes without a fault and that is written
// again byte for byte, and every value the file had no place for is named.
TEST(ConvertLegacyVariant, ConvertedDefinitionsReadBackAsWritten) {
  struct Case {
    const char* what;
    void (*fill)(Legacy*);
    std::string replaced;  // the status's detail; empty: nothing replaced
  };
  const Case cases[] = {
      {"a record of zeros", [](Legacy*) {}, "pen-type, profile"},
      {"a method past the plug-ins",
       [](Legacy* l) {
         l->i16(114, 6);
         l->i16(116, 300);
         l->i16(54, 1);
       },
       "pen-type"},
      {"a stroke type between the named ones and the plug-ins",
       [](Legacy* l) {
         l->i16(114, 6);
         l->i16(116, 2);
         l->i16(54, 3);
         l->i16(224, 7);
       },
       "stroke-type"},
      {"a wet fringe that is not a number",
       [](Legacy* l) {
         l->i16(114, 6);
         l->i16(116, 2);
         l->i16(54, 3);
         l->f32(190, std::numeric_limits<float>::quiet_NaN());
         l->f32(70, -std::numeric_limits<float>::infinity());  // damping
       },
       "wet-fringe, damping"},
      {"a colour variability of 255 and a large radius",
       [](Legacy* l) {
         l->i16(114, 6);
         l->i16(116, 2);
         l->i16(54, 3);
         l->bytes[174] = 0xFF;
         l->f32(6, 2000.03f);
         l->f32(82, 0.3333333f);  // factor
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Legacy l;
    c.fill(&l);
    brush_variant v;
    Status replaced = Status::alert(1);
    ASSERT_TRUE(ConvertLegacyVariant(&v, l.bytes, "Converted", &replaced));
    EXPECT_EQ(replaced.ok(), c.replaced.empty());
    EXPECT_EQ(replaced.detail, c.replaced);
    if (!c.replaced.empty()) {
      EXPECT_EQ(replaced.key, "Error Messages|Brush Values Replaced");
    }

    brush_variant copy = v;
    std::string text;
    FormatVariantXml(&copy, &text, false);
    brush_variant back;
    std::vector<int16_t> errors;
    ASSERT_TRUE(ParseVariantXml(&back, std::string_view(text), "Converted", &errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(CompareVariants(back, copy));
    EXPECT_EQ(back.radius, copy.radius);
    std::string again;
    FormatVariantXml(&back, &again, false);
    EXPECT_EQ(again, text);
  }

  Legacy l;
  l.i16(114, 6);
  l.bytes[174] = 0xFF;
  brush_variant v;
  ASSERT_TRUE(ConvertLegacyVariant(&v, l.bytes, "Unsigned"));
  EXPECT_EQ(v.color_variability_type, 255);
  EXPECT_EQ(v.pen_type, kPenOpacity);
  EXPECT_EQ(v.profile, 8);
}

TEST(ConvertLegacyVariant, PluginBrushesTakeTheirPluginsMethod) {
  Legacy l;
  l.i16(114, 6);
  l.i16(116, 120);
  l.i16(450, 0x100);
  l.bytes[322] = 4;
  std::memcpy(&l.bytes[323], "Glow", 4);
  ASSERT_TRUE(register_brush_plugin_method({"Glow method", "Glow", 131, 0, nullptr}));
  brush_variant v;
  ASSERT_TRUE(ConvertLegacyVariant(&v, l.bytes, "P"));
  EXPECT_EQ(v.pen_type, 131);
  EXPECT_EQ(v.identifier[0], 4);
  reset_brush_plugin_registry_for_tests();
  ASSERT_TRUE(ConvertLegacyVariant(&v, l.bytes, "P"));
  EXPECT_EQ(v.pen_type, 120);  // no plug-in: the method as copied
}

}  // namespace
