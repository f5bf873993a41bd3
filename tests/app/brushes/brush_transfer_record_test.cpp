// The brush transfer record that brush drags carry.
#include "app/brushes/BrushTransferRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/brushes/BrushTracker.h"
#include "app/brushes/VariantComparison.h"
#include "app/brushes/VariantFields.h"

namespace brush_transfer_record_test {
namespace {

BrushEntry pen() {
  BrushEntry e;
  e.display_name = "Fine Pen";
  e.variant_name = "Fine_Pen";
  e.brush_style = "Pens";
  e.variant.pen_type = 2;
  e.variant.radius = 5.0f;
  e.variant.opacity = 0.75f;
  e.variant.foreground_color = 0x123456;
  e.variant.variant_name[0] = 3;
  e.variant.variant_name[1] = 'P';
  return e;
}

TEST(BrushTransferRecord, EveryFileFieldFitsAndTravelsBigEndian) {
  size_t bytes = 0;
  for (const VariantField& field : variant_fields()) bytes += storage_size(field.storage);
  EXPECT_LE(kBrushTransferVariantOffset + bytes, kBrushTransferRecordBytes);

  const BrushEntry entry = pen();
  const BrushTransferRecord record = encode_brush_transfer_record(entry);
  EXPECT_EQ(record[0], 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[1]), 8), "Fine Pen");
  EXPECT_EQ(record[512], 4);
  // The version number leads the variant, big-endian.
  EXPECT_EQ(record[768], 0);
  BrushEntry back;
  ASSERT_TRUE(decode_brush_transfer_record(record.data(), record.size(), &back));
  EXPECT_EQ(back.display_name, entry.display_name);
  EXPECT_EQ(back.variant_name, entry.variant_name);
  EXPECT_EQ(back.brush_style, entry.brush_style);
  EXPECT_FALSE(CompareVariants(back.variant, entry.variant));
  EXPECT_EQ(back.variant.foreground_color, 0x123456u);
}

TEST(BrushTransferRecord, OtherSizesAndVariantsWithoutASizeAreRefused) {
  const BrushTransferRecord good = encode_brush_transfer_record(pen());
  BrushEntry out;
  out.display_name = "untouched";
  EXPECT_FALSE(decode_brush_transfer_record(good.data(), good.size() - 1, &out));
  EXPECT_FALSE(decode_brush_transfer_record(nullptr, good.size(), &out));
  for (float radius : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
    BrushEntry bad = pen();
    bad.variant.radius = radius;
    const BrushTransferRecord record = encode_brush_transfer_record(bad);
    EXPECT_FALSE(decode_brush_transfer_record(record.data(), record.size(), &out)) << radius;
  }
  EXPECT_EQ(out.display_name, "untouched");
}

TEST(BrushTransferRecord, LongNamesAreCutAndTextLengthsStayInTheirFields) {
  BrushEntry entry = pen();
  entry.display_name = std::string(300, 'x');
  BrushTransferRecord record = encode_brush_transfer_record(entry);
  EXPECT_EQ(record[0], 255);
  // A record from elsewhere whose variant name claims more than it holds.
  record[768 + 2] = 200;
  BrushEntry back;
  ASSERT_TRUE(decode_brush_transfer_record(record.data(), record.size(), &back));
  EXPECT_EQ(back.display_name.size(), 255u);
  EXPECT_EQ(back.variant.variant_name[0], 63);
}

}  // namespace
}  // namespace brush_transfer_record_test
