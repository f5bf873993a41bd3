// Library items: layers cut into tiles and loaded back, groups as member
// records, thumbnails, deletion, replacing an item of the same name, and
// what a read-only or full file does.
#include "app/materials/FloaterRecords.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "rip/PicDB.h"
#include "support/test_env.h"

namespace {

uint32_t PixelAt(int32_t y, int32_t x) {
  return uint32_t(y) << 12 | uint32_t(x);  // opaque, a value per point
}

// A layer at (top, left) of the canvas, every pixel saying where it is.
layer* Layer(int16_t height, int16_t width, int16_t top = 0, int16_t left = 0) {
  layer* l = new_layer(height, width, 0);
  if (l == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) row[size_t(x)] = PixelAt(y, x);
    PutPictureRow(colour_plane_of(l), int16_t(y), 0, width, row.data());
  }
  l->bounds = {top, left, int16_t(top + height), int16_t(left + width)};
  l->origin_v = top;
  l->origin_h = left;
  return l;
}

std::vector<uint32_t> Row(cruiser* c, int16_t y) {
  auto* p = static_cast<picture*>(c);
  std::vector<uint32_t> row(size_t(p->width));
  GetPictureRow(colour_plane_of(p), y, 0, p->width, row.data());
  return row;
}

class FloaterRecords : public ::testing::Test {
 protected:
  void SetUp() override { Make(kImagePortfolioKind); }
  void TearDown() override {
    for (cruiser* c : owned_) release_cruiser(c);
  }
  void Make(uint32_t kind) {
    file_.reset();
    path_ = (bwtest::FreshDir("items") / "Items").string();
    ASSERT_TRUE(create_library_file(path_, kind));
    file_ = open_library_file(path_);
    ASSERT_NE(file_, nullptr);
  }
  cruiser* Own(cruiser* c) {
    owned_.push_back(c);
    return c;
  }
  // The 'FLOT' records as the enumeration meets them: (flags, body size).
  std::vector<std::pair<uint32_t, size_t>> Records() {
    std::vector<std::pair<uint32_t, size_t>> out;
    rewind_library_file(*file_);
    std::vector<uint8_t> body;
    while (next_floater_record(*file_, nullptr, nullptr, &body)) {
      uint32_t flags;
      std::memcpy(&flags, body.data(), 4);
      out.emplace_back(flags, body.size());
    }
    return out;
  }
  std::string path_;
  std::unique_ptr<LibraryRecordFile> file_;
  std::vector<cruiser*> owned_;
};

TEST_F(FloaterRecords, ALayerIsCutIntoTilesAndLoadsBackAsItWas) {
  layer* source = Layer(121, 240, 30, 40);
  ASSERT_NE(Own(source), nullptr);
  Result<RecordLocation> at = add_floater_record(*file_, source, "Tall", true, 10, 5);
  ASSERT_TRUE(at.ok());
  EXPECT_EQ(file_->header.item_count, 1);
  std::vector<uint8_t> body;
  uint32_t type = 0;
  ASSERT_TRUE(read_library_record(*file_, at.value(), &type, &body));
  ASSERT_EQ(body.size(), 248u + 4u * 4u);  // 2 x 2 tiles
  int16_t rows, columns, k1, k2;
  std::memcpy(&rows, &body[8], 2);
  std::memcpy(&columns, &body[10], 2);
  std::memcpy(&k1, &body[16], 2);
  std::memcpy(&k2, &body[18], 2);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(k1, 30);  // the position less the writer's origin
  EXPECT_EQ(k2, 25);

  for (const bool at_origin : {true, false}) {
    SCOPED_TRACE(at_origin);
    cruiser* loaded = Own(load_floater_record(*file_, at.value(), at_origin, 1));
    ASSERT_NE(loaded, nullptr);
    auto* p = static_cast<picture*>(loaded);
    EXPECT_EQ(loaded->name.UTF8String(), "Tall");
    EXPECT_EQ(p->height, 121);
    EXPECT_EQ(p->width, 240);
    EXPECT_EQ(loaded->bounds.bottom - loaded->bounds.top, 121);
    EXPECT_EQ(loaded->bounds.left, at_origin ? 0 : 30);
    for (const int16_t y : {int16_t(0), int16_t(119), int16_t(120)}) {
      const std::vector<uint32_t> row = Row(loaded, y);
      for (int16_t x : {int16_t(0), int16_t(119), int16_t(120), int16_t(239)})
        EXPECT_EQ(row[size_t(x)], PixelAt(y, x)) << y << "," << x;
    }
  }
}

TEST_F(FloaterRecords, AGroupIsItsMembersRecordsAndOneThumbnail) {
  cruiser_group* group = new_layer_group();
  ASSERT_NE(Own(group), nullptr);
  for (int16_t i = 0; i < 3; ++i) {
    layer* member = Layer(20, 30, int16_t(10 * i), int16_t(5 * i));
    member->name.AssignUTF8(("Member " + std::to_string(i)).c_str());
    list_insert_after(group->children.previous, &member->link);
  }
  update_group_bounds(group);
  Result<RecordLocation> at = add_floater_record(*file_, group, "Group", true, 0, 0);
  ASSERT_TRUE(at.ok());
  // The group with the top-level bit and a 24-byte table, and its members
  // without it; placed last, from the end of the free record, the group
  // comes first.
  EXPECT_EQ(Records(), (std::vector<std::pair<uint32_t, size_t>>{
                           {0x11u, 272u}, {0u, 252u}, {0u, 252u}, {0u, 252u}}));
  std::vector<uint8_t> thumbnail;
  ASSERT_TRUE(
      get_item_thumbnail(*file_, reinterpret_cast<const unsigned char*>("\005Group"), &thumbnail));
  EXPECT_EQ(thumbnail.size(), 4096u);

  cruiser* loaded = Own(load_floater_record(*file_, at.value(), true, 1));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->kind, kFloaterGroup);
  auto* g = static_cast<cruiser_group*>(loaded);
  ASSERT_EQ(list_count(&g->children), 3);
  auto* third = static_cast<cruiser*>(queue_of(g->children.previous));
  EXPECT_EQ(third->name.UTF8String(), "Member 2");
  EXPECT_EQ(third->bounds.top, 20);  // relative to the group
  EXPECT_EQ(third->nesting_depth, 2);

  // Deleting the group frees its members' tiles and records.
  const int32_t free_blocks = file_->header.free_block_count;
  ASSERT_TRUE(delete_item_by_name(*file_, reinterpret_cast<const unsigned char*>("\005Group")));
  EXPECT_EQ(file_->header.free_block_count, free_blocks + 3);
  EXPECT_EQ(file_->header.item_count, 0);
  EXPECT_TRUE(Records().empty());
}

TEST_F(FloaterRecords, TheThumbnailKeepsTheAspectAndIsCentredOnWhite) {
  layer* wide = Layer(16, 64);
  ASSERT_NE(Own(wide), nullptr);
  std::optional<std::vector<uint32_t>> t = make_item_thumbnail(wide);
  ASSERT_TRUE(t.has_value());
  for (int32_t row = 0; row < 32; ++row) {
    const bool content = row >= 12 && row < 20;
    SCOPED_TRACE(row);
    EXPECT_EQ((*t)[size_t(row) * 32 + 5], content ? PixelAt((row - 12) * 2, 10) : 0x00FFFFFFu);
    EXPECT_EQ((*t)[size_t(row) * 32 + 31], content ? PixelAt((row - 12) * 2, 62) : 0x00FFFFFFu);
  }
  // Empty bounds give none, and such a layer is not written.
  wide->bounds = {0, 0, 0, 64};
  EXPECT_FALSE(make_item_thumbnail(wide).has_value());
  Result<RecordLocation> at = add_floater_record(*file_, wide, "Empty", true, 0, 0);
  EXPECT_FALSE(at.ok());
  EXPECT_EQ(at.status().message, kItemNotWrittenMessage);
}

TEST_F(FloaterRecords, AReadOnlyFileRefusesTheItemAndStaysAsItWas) {
  ASSERT_TRUE(add_floater_record(*file_, Own(Layer(10, 10)), "Kept", true, 0, 0).ok());
  file_.reset();
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  const std::string before = bwtest::ReadFileBytes(path_);
  file_ = open_library_file(path_);
  ASSERT_NE(file_, nullptr);
  Result<RecordLocation> at = add_floater_record(*file_, Own(Layer(10, 10)), "Kept", true, 0, 0);
  EXPECT_FALSE(at.ok());
  EXPECT_EQ(at.status().message, kItemNotWrittenMessage);
  EXPECT_FALSE(delete_item_by_name(*file_, reinterpret_cast<const unsigned char*>("\004Kept")));
  file_.reset();
  EXPECT_EQ(bwtest::ReadFileBytes(path_), before);
}

TEST_F(FloaterRecords, AnItemOfTheSameNameIsReplacedOnlyOnceTheNewOneIsWritten) {
  const auto* name = reinterpret_cast<const unsigned char*>("\004Same");
  ASSERT_TRUE(add_floater_record(*file_, Own(Layer(10, 10)), "Same", true, 0, 0).ok());
  ASSERT_TRUE(add_floater_record(*file_, Own(Layer(12, 14)), "Same", true, 0, 0).ok());
  EXPECT_EQ(file_->header.item_count, 1);
  EXPECT_EQ(Records().size(), 1u);
  std::vector<uint8_t> body;
  ASSERT_TRUE(find_item_by_name(*file_, name, &body));
  int16_t height;
  std::memcpy(&height, &body[4], 2);
  EXPECT_EQ(height, 12);

  // The file cannot grow: the new item fails and the old one stays.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = rlim_t(bwtest::ReadFileBytes(path_).size());
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  Result<RecordLocation> failed =
      add_floater_record(*file_, Own(Layer(300, 300)), "Same", true, 0, 0);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(failed.ok());
  ASSERT_TRUE(find_item_by_name(*file_, name, &body));
  std::memcpy(&height, &body[4], 2);
  EXPECT_EQ(height, 12);
  EXPECT_EQ(file_->header.item_count, 1);
}

}  // namespace
