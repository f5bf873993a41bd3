#include "app/document/palettes/PaletteObjectRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>

#include "platform/os/endian.h"

namespace {

class FakeObject : public palette_object {
 public:
  explicit FakeObject(int32_t own_size = 0) : own_size_(own_size) {}
  void initialise(palette_record*, palette_section_record*) override {}
  void dispose_controls(int16_t) override {}
  int32_t packed_data_size() const override { return own_size_; }
  QDRect bounds() const override { return {}; }
  void offset(int16_t, int16_t) override {}
  uint32_t flags() const override { return 0; }
  void set_flags(uint32_t) override {}
  void set_item_number(int16_t) override {}

 private:
  int32_t own_size_;
};

std::array<uint8_t, kPaletteRecordSize> Pattern() {
  std::array<uint8_t, kPaletteRecordSize> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

bool SameRange(const uint8_t* a, const uint8_t* b, size_t from, size_t to_inclusive) {
  return std::memcmp(a + from, b + from, to_inclusive - from + 1) == 0;
}

TEST(PaletteRecords, ConversionKeepsUnconvertedBytesAndIsItsOwnInverse) {
  const auto original = Pattern();
  auto bytes = original;
  swap_palette_record(bytes.data());
  EXPECT_TRUE(SameRange(bytes.data(), original.data(), 10, 15));
  EXPECT_TRUE(SameRange(bytes.data(), original.data(), 66, 131));
  EXPECT_TRUE(SameRange(bytes.data(), original.data(), 138, 143));
  EXPECT_TRUE(SameRange(bytes.data(), original.data(), 22, 25));  // the head's first word
  EXPECT_EQ(bytes[8], original[9]);
  EXPECT_EQ(bytes[9], original[8]);
  EXPECT_EQ(bytes[26], original[29]);  // queue next link
  EXPECT_EQ(bytes[33], original[30]);  // queue previous link
  EXPECT_EQ(bytes[58], original[61]);
  EXPECT_EQ(bytes[144], original[145]);
  swap_palette_record(bytes.data());
  EXPECT_EQ(bytes, original);

  std::array<uint8_t, kPaletteSectionRecordSize> section{};
  for (size_t i = 0; i < section.size(); ++i) section[i] = uint8_t(i + 1);
  const auto section_original = section;
  swap_palette_section_record(section.data());
  EXPECT_TRUE(SameRange(section.data(), section_original.data(), 38, 103));
  EXPECT_TRUE(SameRange(section.data(), section_original.data(), 110, 117));
  EXPECT_TRUE(SameRange(section.data(), section_original.data(), 20, 23));
  EXPECT_EQ(section[10], section_original[13]);
  EXPECT_EQ(section[118], section_original[119]);
  swap_palette_section_record(section.data());
  EXPECT_EQ(section, section_original);
}

TEST(PaletteRecords, StoredFormRoundTripsFieldsAndDropsPointers) {
  auto stored = Pattern();
  palette_record record;
  read_palette_record(stored.data(), &record);
  EXPECT_EQ(record.id, int16_t((stored[8] << 8) | stored[9]));
  EXPECT_EQ(record.name[0], stored[66]);
  EXPECT_EQ(queue_count(&record.objects), 0);  // rebuilt by the reader, not read

  std::array<uint8_t, kPaletteRecordSize> written{};
  write_palette_record(record, written.data());
  for (size_t pointer : {0, 4, 18, 22, 26, 30, 36, 40, 46, 50, 58, 62}) {
    EXPECT_EQ(bw::platform::LoadBE32(written.data() + pointer), 0u) << pointer;
  }
  // Every other byte is the stored one.
  for (auto [from, to] : {std::pair{8, 17}, {34, 35}, {44, 45}, {54, 57}, {66, 145}}) {
    EXPECT_TRUE(SameRange(written.data(), stored.data(), from, to)) << from;
  }

  std::array<uint8_t, kPaletteSectionRecordSize> section_stored{};
  for (size_t i = 0; i < section_stored.size(); ++i) section_stored[i] = uint8_t(200 - i);
  palette_section_record section;
  read_palette_section_record(section_stored.data(), &section);
  EXPECT_EQ(section.next, nullptr);
  std::array<uint8_t, kPaletteSectionRecordSize> section_written{};
  write_palette_section_record(section, section_written.data());
  EXPECT_TRUE(SameRange(section_written.data(), section_stored.data(), 8, 9));
  EXPECT_TRUE(SameRange(section_written.data(), section_stored.data(), 18, 19));
  EXPECT_TRUE(SameRange(section_written.data(), section_stored.data(), 32, 33));
  EXPECT_TRUE(SameRange(section_written.data(), section_stored.data(), 38, 119));
}

TEST(PaletteRecords, CopyKeepsTheDestinationQueueHead) {
  palette_record source;
  source.id = 3;
  source.width = 400;
  source.name[0] = 4;
  std::memcpy(source.name + 1, "Info", 4);
  source.kept_138[2] = 0xAB;
  FakeObject a, b;
  queue_insert_front(&source.objects, &b);
  queue_insert_front(&source.objects, &a);
  source.object_count = 2;

  palette_record copy;
  TQueue* const head = &copy.objects;
  EXPECT_EQ(copy_palette_record(&copy, source), &copy);
  EXPECT_EQ(copy.id, 3);
  EXPECT_EQ(copy.width, 400);
  EXPECT_EQ(0, std::memcmp(copy.name, source.name, sizeof copy.name));
  EXPECT_EQ(copy.kept_138[2], 0xAB);
  EXPECT_EQ(copy.objects.next, &a);
  EXPECT_EQ(copy.objects.previous, &b);
  EXPECT_EQ(&copy.objects, head);
  // Empty lists of the source stay empty lists of the copy.
  EXPECT_EQ(copy.sections.next, &copy.sections);
  EXPECT_EQ(copy.items.previous, &copy.items);

  // An empty source queue never leaves the copy pointing at the source.
  FakeObject c;
  palette_record empty, other;
  queue_insert_front(&other.objects, &c);
  copy_palette_record(&other, empty);
  EXPECT_EQ(other.objects.next, &other.objects);
  EXPECT_EQ(queue_count(&other.objects), 0);

  palette_section_record section_source, section_copy;
  section_source.id = 21;
  section_source.block_38[63] = 9;
  section_source.flag_116 = 1;
  copy_palette_section_record(&section_copy, section_source);
  EXPECT_EQ(section_copy.id, 21);
  EXPECT_EQ(section_copy.block_38[63], 9);
  EXPECT_EQ(section_copy.flag_116, 1);
  EXPECT_EQ(section_copy.objects.next, &section_copy.objects);
}

TEST(PaletteRecords, PackedSizeCountsTheCommonPart) {
  EXPECT_EQ(palette_object_packed_size(FakeObject()), 76);
  EXPECT_EQ(palette_object_packed_size(FakeObject(222)), 298);
}

TEST(PaletteRecords, IteratorWalksTheSectionOrThePalette) {
  palette_record palette;
  palette_section_record section;
  FakeObject in_palette, in_section;
  queue_insert_front(&palette.objects, &in_palette);
  queue_insert_front(&section.objects, &in_section);
  QueueIterator it;
  TQueue* node = nullptr;
  queue_iter_init(&it, &palette, &section);
  ASSERT_TRUE(queue_iter_next(&it, &node));
  EXPECT_EQ(node, &in_section);
  EXPECT_FALSE(queue_iter_next(&it, &node));
  queue_iter_init(&it, &palette, nullptr);
  ASSERT_TRUE(queue_iter_next(&it, &node));
  EXPECT_EQ(node, &in_palette);
  EXPECT_EQ(queue_count(&palette.objects), 1);
}

}  // namespace
