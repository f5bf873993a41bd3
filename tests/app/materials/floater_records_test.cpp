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
#include "app/document/selection/selection_fixture.h"
#include "app/materials/NozzleState.h"
#include "rip/MipMap.h"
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

// The pixel of item point (y, x) of a layer, wherever its plane puts it.
uint32_t ItemPixel(cruiser* c, int32_t y, int32_t x) {
  auto* p = static_cast<picture*>(c);
  uint32_t pixel = 0;
  GetPictureRow(colour_plane_of(p), int16_t(c->bounds.top - c->origin_v + y),
                int16_t(c->bounds.left - c->origin_h + x), 1, &pixel);
  return pixel;
}

template <class T>
T At(const std::vector<uint8_t>& body, size_t at) {
  T v;
  std::memcpy(&v, &body[at], sizeof v);
  return v;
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
  // Writes `source` as "Item" and answers its record's body.
  RecordLocation Add(cruiser* source, std::vector<uint8_t>* body) {
    Result<RecordLocation> at = add_floater_record(*file_, source, "Item", true, 0, 0);
    EXPECT_TRUE(at.ok());
    if (!at.ok()) return kNoRecord;
    uint32_t type = 0;
    EXPECT_TRUE(read_library_record(*file_, at.value(), &type, body));
    return at.value();
  }
  cruiser* Load(RecordLocation at, bool at_origin, const QDPoint* point = nullptr,
                bool as_layer = true) {
    return Own(load_floater_record(*file_, at, at_origin, 1, as_layer, point).value_or(nullptr));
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
    cruiser* loaded = Own(load_floater_record(*file_, at.value(), at_origin, 1).value_or(nullptr));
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
  // Only the group has a thumbnail: members point at none.
  rewind_library_file(*file_);
  std::vector<uint8_t> body;
  while (next_floater_record(*file_, nullptr, nullptr, &body))
    EXPECT_EQ(At<int32_t>(body, 40) >= 0, (At<uint32_t>(body, 0) & kTopLevelItemFlag) != 0);

  cruiser* loaded = Load(at.value(), true);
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
  std::optional<std::vector<uint32_t>> t = make_item_thumbnail(wide, false);
  ASSERT_TRUE(t.has_value());
  for (int32_t row = 0; row < 32; ++row) {
    const bool content = row >= 12 && row < 20;
    SCOPED_TRACE(row);
    EXPECT_EQ((*t)[size_t(row) * 32 + 5], content ? PixelAt((row - 12) * 2, 10) : 0x00FFFFFFu);
    EXPECT_EQ((*t)[size_t(row) * 32 + 31], content ? PixelAt((row - 12) * 2, 62) : 0x00FFFFFFu);
  }
  // Blended into white, a layer that composites through its transparency
  // shows white where it is transparent, and its colour where it is not.
  wide->masking_options[1] = 1;
  const uint32_t clear = 0xFF000000u | PixelAt(0, 10);
  PutPictureRow(colour_plane_of(wide), 0, 10, 1, &clear);
  std::optional<std::vector<uint32_t>> blended = make_item_thumbnail(wide, true);
  ASSERT_TRUE(blended.has_value());
  EXPECT_EQ((*blended)[12 * 32 + 5], 0x00FFFFFFu);
  EXPECT_EQ((*blended)[12 * 32 + 31], PixelAt(0, 62));
  EXPECT_EQ((*make_item_thumbnail(wide, false))[12 * 32 + 5], PixelAt(0, 10));
  // Empty bounds give none, and such a layer is not written.
  wide->bounds = {0, 0, 0, 64};
  EXPECT_FALSE(make_item_thumbnail(wide, false).has_value());
  EXPECT_FALSE(make_item_thumbnail(wide, true).has_value());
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

TEST_F(FloaterRecords, APatternKeepsItsWrapStateAndLoadsWithOneMipMap) {
  Make(kPatternLibraryKind);
  layer* source = Layer(30, 40);
  ASSERT_NE(Own(source), nullptr);
  source->wrap_on = 1;
  source->wrap_mode = 2;
  source->wrap_shift = 7;
  source->wrap_values[0] = 3;
  source->wrap_values[1] = 4;
  std::vector<uint8_t> body;
  const RecordLocation at = Add(source, &body);
  EXPECT_EQ(At<int16_t>(body, 16), 2);
  EXPECT_EQ(At<int16_t>(body, 18), 7);
  EXPECT_EQ(At<int16_t>(body, 120), 3);
  EXPECT_EQ(At<int16_t>(body, 122), 4);

  auto* loaded = static_cast<layer*>(Load(at, true));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->wrap_on, 1);
  EXPECT_EQ(loaded->wrap_mode, 2);
  EXPECT_EQ(loaded->wrap_shift, 7);
  EXPECT_EQ(loaded->wrap_values[1], 4);
  EXPECT_EQ(loaded->bounds.bottom, 30);
  Mip* mip = layer_mip_map(loaded);
  ASSERT_NE(mip, nullptr);
  EXPECT_EQ(mip->cols * mip->rows, 1);
  EXPECT_GT(mip->level_count, 1);
}

TEST_F(FloaterRecords, ANozzleItemCarriesTheNozzlesGridAndOneWithoutAnItemSizeIsRefused) {
  Make(kNozzleLibraryKind);
  reset_nozzle_state_for_tests();
  NozzleState& nozzle = current_nozzle();
  nozzle.rank_items[0] = 4;
  nozzle.rank_items[1] = 2;
  nozzle.rank_items[2] = 1;
  nozzle.ranks = 2;
  nozzle.item_width = 10;
  nozzle.item_height = 15;
  nozzle.use_brush_grid = 1;
  layer* sheet = Layer(30, 40);
  ASSERT_NE(Own(sheet), nullptr);
  std::vector<uint8_t> body;
  const RecordLocation at = Add(sheet, &body);
  EXPECT_EQ(At<uint32_t>(body, 20), 10u << 16 | 15u);
  EXPECT_EQ(At<uint32_t>(body, 0) & kFurtherItemFlag, kFurtherItemFlag);
  EXPECT_EQ(At<int16_t>(body, 122), 2);

  reset_nozzle_state_for_tests();
  cruiser* loaded = Load(at, true);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(static_cast<layer*>(loaded)->layer_opacity, 0xFFFF);
  EXPECT_EQ(current_nozzle().rank_items[0], 4);
  EXPECT_EQ(current_nozzle().ranks, 2);
  EXPECT_EQ(current_nozzle().use_brush_grid, 1);
  EXPECT_EQ(current_nozzle().columns, 4);
  EXPECT_EQ(current_nozzle().rows, 2);
  Mip* mip = layer_mip_map(static_cast<picture*>(loaded));
  ASSERT_NE(mip, nullptr);
  EXPECT_EQ(mip->cols, 4);
  EXPECT_EQ(mip->rows, 2);
  EXPECT_EQ(mip->weighted, 1);

  // No item size would divide the sheet by zero: the item does not load and
  // the current nozzle stays.
  current_nozzle().item_height = 0;
  const RecordLocation flat = Add(sheet, &body);
  current_nozzle().item_height = 15;
  EXPECT_FALSE(load_floater_record(*file_, flat, true, 1).ok());
  EXPECT_EQ(current_nozzle().columns, 4);
  reset_nozzle_state_for_tests();
}

TEST_F(FloaterRecords, ADocumentLayerKeepsItsMaskFlagsAndOpacityAndLoadsAtAPoint) {
  doctest::Document document;
  layer* source = new_layer_for_rect(document.doc, QDRect{5, 6, 25, 36}, 0);
  ASSERT_NE(Own(source), nullptr);
  source->bounds = {5, 6, 25, 36};
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t pixel = PixelAt(y, x);
      PutPictureRow(colour_plane_of(source), int16_t(5 - source->origin_v + y),
                    int16_t(6 - source->origin_h + x), 1, &pixel);
    }
  source->masking_options[0] = source->masking_options[1] = 1;
  source->layer_opacity = 0x8000;
  source->composite_method = 3;
  source->layer_value_set = 1;
  source->layer_value = 77;
  std::vector<uint8_t> body;
  const RecordLocation at = Add(source, &body);
  EXPECT_EQ(At<uint32_t>(body, 0), 0x1Eu);
  EXPECT_EQ(At<uint32_t>(body, 20), 0x8000u);
  EXPECT_EQ(At<int16_t>(body, 120), 3);

  const QDPoint point{3, 4};  // v, h
  auto* loaded = static_cast<layer*>(Load(at, false, &point));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->margin_layer, 1);
  EXPECT_EQ(loaded->bounds.top, 8);
  EXPECT_EQ(loaded->bounds.left, 10);
  EXPECT_EQ(ItemPixel(loaded, 0, 0), PixelAt(0, 0));
  EXPECT_EQ(ItemPixel(loaded, 19, 29), PixelAt(19, 29));
  EXPECT_EQ(loaded->masking_options[0] + loaded->masking_options[1], 2);
  EXPECT_EQ(loaded->layer_opacity, 0x8000);
  EXPECT_EQ(loaded->composite_method, 3);
  EXPECT_EQ(loaded->layer_value_set, 1);
  EXPECT_EQ(loaded->layer_value, 77);

  // Another layer's flags and opacity are not kept: it loads opaque.
  layer* plain = Layer(10, 10);
  ASSERT_NE(Own(plain), nullptr);
  plain->masking_options[1] = 1;
  plain->layer_opacity = 0x8000;
  Add(plain, &body);
  EXPECT_EQ(At<uint32_t>(body, 0), kTopLevelItemFlag);
  EXPECT_EQ(At<uint32_t>(body, 20), 0u);
}

TEST_F(FloaterRecords, AnItemLoadsAsANewUntitledDocumentOverThePaper) {
  layer* source = Layer(10, 12);
  ASSERT_NE(Own(source), nullptr);
  const uint32_t clear = 0xFF000000u | PixelAt(2, 3);
  PutPictureRow(colour_plane_of(source), 2, 3, 1, &clear);
  std::vector<uint8_t> body;
  const RecordLocation at = Add(source, &body);
  auto* document = dynamic_cast<canvas*>(Load(at, true, nullptr, false));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->height, 10);
  EXPECT_EQ(document->width, 12);
  EXPECT_EQ(document->name.UTF8String().rfind("Untitled-", 0), 0u) << document->name.UTF8String();
  uint32_t pixels[2];
  GetPictureRow(colour_plane_of(document), 2, 2, 2, pixels);
  EXPECT_EQ(pixels[0] & 0xFFFFFFu, PixelAt(2, 2));
  EXPECT_EQ(pixels[1] & 0xFFFFFFu, document->paper_colour & 0xFFFFFFu);
}

TEST_F(FloaterRecords, SelectedOutlinesMoveByTheOffsetOfTheLoadInHand) {
  using seltest::kPx;
  layer* source = Layer(20, 20);
  ASSERT_NE(Own(source), nullptr);
  append_frisket(&source->friskets, seltest::square(2, 2, 5, kFrisketSelected));
  append_frisket(&source->friskets, seltest::square(10, 10, 3));
  std::vector<uint8_t> body;
  const RecordLocation at = Add(source, &body);
  // The left edges of the layer's selected and other outline.
  auto lefts = [](cruiser* c) {
    auto* p = static_cast<picture*>(c);
    return std::make_pair(frisket_of(p->friskets.next)->points[0].x,
                          frisket_of(p->friskets.next->next)->points[0].x);
  };

  doctest::Document document;
  const QDPoint point{30, 40};
  cruiser* placed = Load(at, true, &point);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(lefts(placed), std::make_pair(42 * kPx, 10 * kPx));
  // A load that is not at the origin moves nothing, whatever came before.
  cruiser* kept = Load(at, false);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(lefts(kept), std::make_pair(2 * kPx, 10 * kPx));
}

}  // namespace
