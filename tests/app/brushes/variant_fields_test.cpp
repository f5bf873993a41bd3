#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>

#include "app/brushes/VariantFields.h"

namespace {

TEST(VariantFieldsTest, TableCoversEveryParameterIdAndWriterPositionOnce) {
  std::set<int> ids;
  std::set<int> positions;
  size_t previous_offset = 0;
  for (const VariantField& field : variant_fields()) {
    EXPECT_TRUE(ids.insert(field.id).second) << field.attribute;
    if (field.writer_order >= 0) {
      EXPECT_TRUE(positions.insert(field.writer_order).second);
    }
    // Record order, no overlap, inside the record.
    EXPECT_GE(field.offset, previous_offset) << field.attribute;
    previous_offset = field.offset + storage_size(field.storage);
    EXPECT_LE(previous_offset, offsetof(brush_variant, active_reader));
    EXPECT_EQ(variant_field_by_id(field.id), &field);
    EXPECT_EQ(variant_field_by_attribute(field.section, field.attribute), &field);
    // Ids 0-39, 41-82 and 96-112 are the ones a definition must carry.
    const bool required = (field.id <= 39) || (field.id >= 41 && field.id <= 82) ||
                          (field.id >= 96 && field.id <= 112);
    EXPECT_EQ(field.required, required) << field.attribute;
    EXPECT_EQ(field.format != nullptr,
              field.writer_order >= 0 && (field.form == VariantValueForm::kFloat ||
                                          field.form == VariantValueForm::kDegrees))
        << field.attribute;
  }
  EXPECT_EQ(ids.size(), 165u);
  EXPECT_EQ(ids.count(kIgnoredVariantParameterId), 0u);
  EXPECT_EQ(*ids.rbegin(), 165);
  EXPECT_EQ(positions.size(), static_cast<size_t>(kVariantWrittenFieldCount));
  EXPECT_EQ(variant_field_by_id(kIgnoredVariantParameterId), nullptr);
  EXPECT_EQ(variant_field_by_id(166), nullptr);
  EXPECT_EQ(variant_field_by_id(-1), nullptr);
  // "direction" and "oil-subtractive" are read but never written.
  EXPECT_EQ(variant_field_by_id(40)->writer_order, -1);
  EXPECT_EQ(variant_field_by_id(131)->writer_order, -1);
}

TEST(VariantFieldsTest, WriterWalksTheSectionsInOrder) {
  auto written = variant_fields_in_writer_order();
  ASSERT_EQ(written.size(), static_cast<size_t>(kVariantWrittenFieldCount));
  for (size_t i = 1; i < written.size(); ++i)
    EXPECT_LE(written[i - 1]->section, written[i]->section) << written[i]->attribute;
  EXPECT_STREQ(written.front()->attribute, "substitution-table");
  EXPECT_STREQ(written.back()->attribute, "brush-control-flags2");
  EXPECT_STREQ(variant_section_name(written[0]->section), "format-control");
  EXPECT_STREQ(variant_section_name(VariantSection::kInterfaceCustomization),
               "interface-customization");
  // An attribute is known in its own section only.
  EXPECT_EQ(variant_field_by_attribute(VariantSection::kBrushType, "radius"), nullptr);
  EXPECT_NE(variant_field_by_attribute(VariantSection::kPhysicalBrush, "radius"), nullptr);
}

// A fresh record holds every optional field at the value a definition
// without it reads as, and every other field at 0: no field is undefined.
TEST(VariantFieldsTest, FreshRecordHoldsTheDefaults) {
  const brush_variant fresh;
  EXPECT_TRUE(variant_is_empty(fresh));
  brush_variant defaults;
  std::memset(static_cast<void*>(&defaults), 0xA5, sizeof defaults);
  for (const VariantField& field : variant_fields()) {
    apply_variant_field_default(&defaults, field);
    if (field.required) {
      EXPECT_EQ(get_variant_field_number(fresh, field), 0.0) << field.attribute;
    } else {
      EXPECT_EQ(get_variant_field_number(fresh, field), get_variant_field_number(defaults, field))
          << field.attribute;
    }
  }
  const VariantField* bias = variant_field_by_id(159);
  ASSERT_NE(bias, nullptr);
  EXPECT_STREQ(bias->attribute, "velocity-bias");
  EXPECT_EQ(fresh.velocity_bias, 1.0f);
  EXPECT_EQ(fresh.oil_profile, 8);
  EXPECT_EQ(fresh.substitution_table, -1);
  EXPECT_EQ(fresh.diffuse_direction, 4.712389f);
}

TEST(VariantFieldsTest, NumbersAreStoredAtTheFieldsWidth) {
  brush_variant v;
  struct Case {
    const char* attribute;
    VariantSection section;
    double value;
    double stored;
  };
  const Case cases[] = {
      {"post-diffuse", VariantSection::kDabApplication, 40000.0, 40000.0 - 65536.0},
      {"radius-animator", VariantSection::kRealtimeExpression, -3.0, -3.0},
      {"wet", VariantSection::kDabApplication, 7.0, 1.0},
      {"clone-type", VariantSection::kCloning, 8.9, 8.0},
      {"opacity", VariantSection::kDabApplication, 0.1, static_cast<double>(0.1f)},
      {"dab-type", VariantSection::kBrushType, std::nan(""), 0.0},
      {"foreground-color", VariantSection::kColor, 0xFF0000, 0xFF0000},
  };
  for (const Case& c : cases) {
    const VariantField* field = variant_field_by_attribute(c.section, c.attribute);
    ASSERT_NE(field, nullptr) << c.attribute;
    set_variant_field_number(&v, *field, c.value);
    EXPECT_EQ(get_variant_field_number(v, *field), c.stored) << c.attribute;
  }
  EXPECT_EQ(v.foreground_color, 0xFF0000u);
}

}  // namespace
