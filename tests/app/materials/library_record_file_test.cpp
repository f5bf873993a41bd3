// Library record files: the layout of a new file, first-fit placement with
// splits, whole takes and new chain blocks, the enumeration order, blocks,
// tiles and names, a read-only file, and damaged or foreign files.
#include "app/materials/LibraryRecordFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/finderinfo.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

uint32_t Word(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutWord(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// A 'FLOT' body (native order) with flags and a name.
std::vector<uint8_t> Item(uint32_t flags, const std::string& name, uint32_t marker = 0) {
  std::vector<uint8_t> body(252, 0);
  std::memcpy(body.data(), &flags, 4);
  body[56] = uint8_t(name.size());
  std::memcpy(&body[57], name.data(), name.size());
  std::memcpy(&body[248], &marker, 4);
  return body;
}

class LibraryRecordFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (bwtest::FreshDir("records") / "Patterns.ptl").string();
    ASSERT_TRUE(create_library_file(path_, kPatternLibraryKind));
    file_ = open_library_file(path_);
    ASSERT_NE(file_, nullptr);
  }
  std::string Bytes() const { return bwtest::ReadFileBytes(path_); }
  RecordLocation Add(int32_t size, uint32_t type = 0x54455354) {
    std::vector<uint8_t> body(size_t(size), 0x5A);
    return add_attr_record(*file_, body.data(), size, type);
  }
  std::string path_;
  std::unique_ptr<LibraryRecordFile> file_;
};

TEST_F(LibraryRecordFiles, ANewFileIsOneBlockWithOneFreeRecord) {
  const std::string bytes = Bytes();
  ASSERT_EQ(bytes.size(), 57856u);
  const uint32_t header[] = {kPatternLibraryKind, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 164, 1, 0, 1};
  for (size_t i = 0; i < std::size(header); ++i) EXPECT_EQ(Word(bytes, 4 * i), header[i]) << i;
  for (size_t at = 36; at < 164; ++at) EXPECT_EQ(bytes[at], 0);
  EXPECT_EQ(Word(bytes, 164), 57692u);
  EXPECT_EQ(Word(bytes, 168), kFreeRecordType);
  EXPECT_EQ(Word(bytes, 180), 0xFFFFFFFFu);
  EXPECT_EQ(Word(bytes, 184), 0u);
  EXPECT_FALSE(library_file_is_read_only(*file_));
  EXPECT_EQ(file_->header.block_count, 1);
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path_, &info), 0);
  EXPECT_EQ(info.type, kPatternLibraryKind);
  EXPECT_EQ(info.creator, kLibraryCreator);
}

TEST_F(LibraryRecordFiles, RecordsSplitFromTheEndTakeAFitWholeAndElseOpenAChainBlock) {
  EXPECT_EQ(Add(100), (RecordLocation{0, 57740}));
  std::string bytes = Bytes();
  EXPECT_EQ(Word(bytes, 57740), 116u);
  EXPECT_EQ(Word(bytes, 164), 57576u);  // the free record shrinks in place
  EXPECT_EQ(file_->header.free_record_count, 1);

  // A record exactly the free record's length takes it whole.
  EXPECT_EQ(Add(57576 - 16), (RecordLocation{0, 164}));
  EXPECT_EQ(file_->header.free_record_count, 0);
  EXPECT_EQ(file_->header.free_record_block, -1);

  // Nothing fits: a chain block right after block 0, the record at its end.
  EXPECT_EQ(Add(100), (RecordLocation{1, 57740}));
  EXPECT_EQ(file_->header.first_chain_block, 1);
  bytes = Bytes();
  ASSERT_EQ(bytes.size(), 2u * 57856u);
  EXPECT_EQ(Word(bytes, 57856), 0xFFFFFFFFu);  // the chain ends after it
  EXPECT_EQ(Word(bytes, 57856 + 4), 57856u);
  EXPECT_EQ(Word(bytes, 57856 + 24), 57832u - 116u);

  // A record that would leave 1 to 24 bytes of the free record passes it by.
  const int32_t left = 57832 - 116;
  EXPECT_EQ(Add(left - 16 - 10).block, 2);
  EXPECT_EQ(file_->header.first_chain_block, 2);
  EXPECT_EQ(Word(Bytes(), 2 * 57856), 1u);  // the newer block leads to the older
}

TEST_F(LibraryRecordFiles, EnumerationVisitsBlockZeroThenTheChainNewestFirstAndOnlyItems) {
  const std::vector<uint8_t> a = Item(kTopLevelItemFlag, "A", 1);
  const std::vector<uint8_t> big(50000, 0);
  ASSERT_FALSE(add_attr_record(*file_, a.data(), int32_t(a.size()), kFloaterRecordType).none());
  for (const uint32_t type : {kThumbnailRecordType, kOutlineRecordType})
    ASSERT_FALSE(add_attr_record(*file_, big.data(), 4000, type).none());
  // Two chain blocks, each holding an item.
  for (const uint32_t marker : {2u, 3u}) {
    ASSERT_FALSE(add_attr_record(*file_, big.data(), 50000, 0x54455354).none());
    const std::vector<uint8_t> item = Item(kTopLevelItemFlag, "B", marker);
    ASSERT_FALSE(
        add_attr_record(*file_, item.data(), int32_t(item.size()), kFloaterRecordType).none());
  }
  ASSERT_EQ(file_->header.block_count, 3);
  const RecordLocation freed = Add(20);
  ASSERT_TRUE(free_library_record(*file_, freed));

  rewind_library_file(*file_);
  std::vector<int32_t> blocks;
  std::vector<uint32_t> markers;
  uint32_t type = 0;
  RecordLocation at;
  std::vector<uint8_t> body;
  while (next_floater_record(*file_, &type, &at, &body)) {
    EXPECT_EQ(type, kFloaterRecordType);
    blocks.push_back(at.block);
    uint32_t marker;
    std::memcpy(&marker, &body[248], 4);
    markers.push_back(marker);
  }
  EXPECT_EQ(blocks, (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(markers, (std::vector<uint32_t>{1, 3, 2}));
  // Of two items of one name, the first the enumeration meets.
  const unsigned char b[] = "\001B";
  ASSERT_TRUE(find_item_by_name(*file_, b, &body));
  uint32_t marker;
  std::memcpy(&marker, &body[248], 4);
  EXPECT_EQ(marker, 3u);
}

TEST_F(LibraryRecordFiles, NamesFindOnlyTopLevelItemsAndTheirThumbnails) {
  std::vector<uint8_t> thumbnail(4096);
  for (size_t i = 0; i < thumbnail.size(); ++i) thumbnail[i] = uint8_t(i);
  const RecordLocation pict =
      add_attr_record(*file_, thumbnail.data(), int32_t(thumbnail.size()), kThumbnailRecordType);
  std::vector<uint8_t> member = Item(0, "Leaf");
  std::vector<uint8_t> top = Item(kTopLevelItemFlag, "Leaf");
  std::memcpy(&top[40], &pict.block, 4);
  std::memcpy(&top[44], &pict.offset, 4);
  const RecordLocation member_at =
      add_attr_record(*file_, member.data(), int32_t(member.size()), kFloaterRecordType);
  const RecordLocation top_at =
      add_attr_record(*file_, top.data(), int32_t(top.size()), kFloaterRecordType);
  ASSERT_FALSE(member_at.none());
  RecordLocation found;
  ASSERT_TRUE(
      find_item_location(*file_, reinterpret_cast<const unsigned char*>("\004Leaf"), &found));
  EXPECT_EQ(found, top_at);
  EXPECT_FALSE(
      find_item_location(*file_, reinterpret_cast<const unsigned char*>("\003Lea"), &found));
  EXPECT_EQ(found, kNoRecord);
  std::vector<uint8_t> got;
  ASSERT_TRUE(get_item_thumbnail(*file_, reinterpret_cast<const unsigned char*>("\004Leaf"), &got));
  EXPECT_EQ(got, thumbnail);
  // The thumbnail is big-endian words in the file; the item body field by field.
  const std::string bytes = Bytes();
  EXPECT_EQ(Word(bytes, size_t(pict.offset) + 16), 0x03020100u);  // bytes 0 1 2 3 read natively
  EXPECT_EQ(Word(bytes, size_t(top_at.offset) + 16), kTopLevelItemFlag);
  EXPECT_EQ(bytes.substr(size_t(top_at.offset) + 16 + 56, 5), "\004Leaf");
}

TEST_F(LibraryRecordFiles, AFreedRecordWithoutABodyStaysOutOfTheFreeList) {
  // No room for the link: written there it would overwrite the next record.
  const RecordLocation next = Add(8);
  const RecordLocation empty = Add(0);
  ASSERT_EQ(empty.offset + 16, next.offset);
  ASSERT_TRUE(free_library_record(*file_, empty));
  EXPECT_EQ(file_->header.free_record_count, 1);
  uint32_t type = 0;
  std::vector<uint8_t> body;
  ASSERT_TRUE(read_library_record(*file_, next, &type, &body));
  EXPECT_EQ(body, std::vector<uint8_t>(8, 0x5A));
  ASSERT_TRUE(read_library_record(*file_, empty, &type, nullptr));
  EXPECT_EQ(type, kFreeRecordType);
}

TEST_F(LibraryRecordFiles, BlocksComeFromTheFreeListOrAreAppendedAndTilesAreBigEndian) {
  ASSERT_TRUE(reserve_free_blocks(*file_, 3));
  EXPECT_EQ(file_->header.block_count, 4);
  EXPECT_EQ(file_->header.free_block_count, 3);
  EXPECT_EQ(Bytes().size(), 4u * 57856u);
  // The last appended block heads the list.
  EXPECT_EQ(alloc_library_blocks(*file_, 1), 3);
  EXPECT_EQ(alloc_library_blocks(*file_, 1), 2);
  ASSERT_TRUE(free_library_block(*file_, 3));
  EXPECT_EQ(alloc_library_blocks(*file_, 1), 3);
  // More than one block is always appended, in one run.
  EXPECT_EQ(alloc_library_blocks(*file_, 2), 4);
  EXPECT_EQ(file_->header.block_count, 6);
  EXPECT_EQ(file_->header.free_block_count, 1);

  std::vector<uint32_t> tile(static_cast<size_t>(kLibraryTilePixels));
  for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint32_t(i * 0x01010101u);
  ASSERT_TRUE(write_tile_block(*file_, 5, tile.data()));
  std::vector<uint32_t> back(tile.size());
  ASSERT_TRUE(read_tile_block(*file_, 5, back.data()));
  EXPECT_EQ(back, tile);
  EXPECT_EQ(Word(Bytes(), 5 * 57856 + 4), 0x01010101u);
}

TEST_F(LibraryRecordFiles, OffsetsPastTwoGigabytesAreNotWrapped) {
  // 37,200 blocks reach 2.15 GB; the file is sparse.
  const int32_t first = alloc_library_blocks(*file_, 37200);
  ASSERT_EQ(first, 1);
  std::vector<uint32_t> tile(size_t(kLibraryTilePixels), 0xA1B2C3D4u);
  ASSERT_TRUE(write_tile_block(*file_, 37200, tile.data()));
  EXPECT_EQ(fs::file_size(path_), uint64_t(37201) * 57856u);
  std::vector<uint32_t> back(tile.size());
  ASSERT_TRUE(read_tile_block(*file_, 37200, back.data()));
  EXPECT_EQ(back, tile);
}

TEST_F(LibraryRecordFiles, ABodyTooLongForABlockIsRefusedWithoutGrowingTheFile) {
  EXPECT_EQ(Add(kLargestRecordBody + 1), kNoRecord);
  EXPECT_EQ(Bytes().size(), 57856u);
  const RecordLocation longest = Add(kLargestRecordBody);
  EXPECT_EQ(longest.block, 1);
  EXPECT_EQ(longest.offset, 57856 - (kLargestRecordBody + 16));
}

TEST_F(LibraryRecordFiles, ALockedFileOpensReadOnlyAndStaysAsItWas) {
  ASSERT_FALSE(Add(100).none());
  file_.reset();
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  const std::string before = Bytes();
  file_ = open_library_file(path_);
  ASSERT_NE(file_, nullptr);
  EXPECT_TRUE(library_file_is_read_only(*file_));
  EXPECT_EQ(Add(100), kNoRecord);
  EXPECT_EQ(Add(60000), kNoRecord);
  EXPECT_EQ(alloc_library_blocks(*file_, 1), -1);
  EXPECT_FALSE(reserve_free_blocks(*file_, 2));
  EXPECT_FALSE(free_library_record(*file_, {0, 57740}));
  // It still reads.
  uint32_t type = 0;
  ASSERT_TRUE(read_library_record(*file_, {0, 57740}, &type, nullptr));
  EXPECT_EQ(type, 0x54455354u);
  file_.reset();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(LibraryRecordFiles, DamagedAndForeignFilesAreReadWithBoundsAndNeverWritten) {
  ASSERT_FALSE(Add(100).none());
  file_.reset();
  const std::string good = Bytes();
  struct Case {
    const char* what;
    void (*damage)(std::string&);
    bool opens, writable;
  } const cases[] = {
      {"foreign kind", [](std::string& b) { PutWord(b, 0, 0x54455854); }, false, false},
      {"cut short", [](std::string& b) { b.resize(100); }, false, false},
      {"length off the blocks", [](std::string& b) { b.resize(b.size() - 1); }, true, false},
      {"more blocks counted than held", [](std::string& b) { PutWord(b, 32, 7); }, true, false},
      {"free head outside the file", [](std::string& b) { PutWord(b, 16, 9); }, true, false},
      {"chain outside the file", [](std::string& b) { PutWord(b, 12, 5); }, true, false},
      // A free record linked to itself: the walk ends instead of looping.
      {"free list loop",
       [](std::string& b) {
         PutWord(b, 24, 2);
         PutWord(b, 180, 0);
         PutWord(b, 184, 164);
       },
       true, true},
      // A record length of 0: the enumeration ends instead of looping.
      {"record of no length", [](std::string& b) { PutWord(b, 164, 0); }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    {
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::unique_ptr<LibraryRecordFile> f = open_library_file(path_);
    ASSERT_EQ(f != nullptr, c.opens);
    if (f == nullptr) continue;
    EXPECT_EQ(library_file_is_read_only(*f), !c.writable);
    rewind_library_file(*f);
    while (next_floater_record(*f, nullptr, nullptr, nullptr)) {
    }
    std::vector<uint8_t> big(57545, 1);
    const RecordLocation at = add_attr_record(*f, big.data(), int32_t(big.size()), 0x54455354);
    if (!c.writable) {
      EXPECT_EQ(at, kNoRecord);
      f.reset();
      EXPECT_EQ(Bytes(), bytes);
    }
  }
}

TEST(LibraryRecordFileOpen, AMissingFileOrAFolderGivesNoFile) {
  const fs::path dir = bwtest::FreshDir("records_missing");
  EXPECT_EQ(open_library_file((dir / "none.ptl").string()), nullptr);
  EXPECT_EQ(open_library_file(dir.string()), nullptr);
  // A new file replaces what was at the path, in one step.
  const std::string path = (dir / "Old.nzl").string();
  { std::ofstream(path) << "not a library"; }
  ASSERT_TRUE(create_library_file(path, kNozzleLibraryKind));
  std::unique_ptr<LibraryRecordFile> f = open_library_file(path);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->header.kind, kNozzleLibraryKind);
}

}  // namespace
