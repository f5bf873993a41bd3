// The script library: opening a library, reading its chains, deleting a
// stored script, and stored previews.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptLibraryDialog.h"
#include "app/scripts/scripts_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "support/script_engine.h"

using namespace bw::scriptcore;

namespace script_library_test {
namespace {

namespace fs = std::filesystem;
using bw::platform::FourCC;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

class ScriptLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_scripts_for_tests();
    bwtest::InstallScriptEngine();
    dir_ = fs::temp_directory_path() / ("bw_library_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    reset_scripts_for_tests();
    fs::remove_all(dir_);
    bw::seams::install(DocumentScriptServices{});
  }
  // A resource library holding one chain of `records` 16-bit parameter
  // records (ten bytes each); its first id.
  int16_t WriteChain(int16_t file, int32_t records) {
    record_stream* s = create_chain_record_stream(ChainKind::kScript, file);
    EXPECT_NE(s, nullptr);
    for (int32_t i = 0; i < records; ++i) stream_command_int16(s, 10, int16_t(i));
    finish_record_stream(s);
    const int16_t first = s->first_id;
    delete s;
    return first;
  }
  int16_t NewResourceFile(const std::string& name) {
    const std::string path = (dir_ / name).string();
    TVXFileHolder h;
    CreateVXFile(&h);
    TVXStringUTF8 p;
    p.SetUTF8(path.c_str());
    h->SetPath(p, false);
    EXPECT_EQ(CreateResourceFile(h.get(), FourCC("rsrc"), FourCC("QZPC")), kVXNoErr);
    EXPECT_TRUE(open_script_library(path, false));
    return ResourceMapOf(CurResFile()) != nullptr ? CurResFile() : 0;
  }
  fs::path dir_;
};

int32_t CountRecords(record_stream* s) {
  ScriptRecordHeader h;
  int32_t n = 0;
  int16_t result = 0;
  while ((result = session_get_bytes(s, &h, 8, kSwapHeader)) == 0) {
    EXPECT_TRUE(skip_record_payload(s, h));
    ++n;
  }
  EXPECT_EQ(result, 1);  // the end of the data, not a bad header
  return n;
}

TEST_F(ScriptLibraryTest, ChainsReadToTheirEndAcrossChunksAndDeleteWhole) {
  const int16_t file = NewResourceFile("lib.rsrc");
  ASSERT_GT(file, 0);
  const int16_t small = WriteChain(file, 3);      // 'RECS' only
  const int16_t large = WriteChain(file, 15000);  // 150,000 bytes: 'RECS' and two 'RECC'
  for (auto [id, count] : {std::pair{small, 3}, std::pair{large, 15000}}) {
    record_stream* s =
        open_record_stream(ScriptLibraryKind::kResourceFile, id, PlaybackKind::kLibraryScript);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags & kStreamCompactHeaders, 0);
    EXPECT_EQ(CountRecords(s), count);
    close_record_stream(s);
    delete s;
  }
  // Whole 10-byte records read raw, those across a chunk's end included
  // (65,536 is no multiple of 10), come in order.
  record_stream* raw =
      open_record_stream(ScriptLibraryKind::kResourceFile, large, PlaybackKind::kLibraryScript);
  ASSERT_NE(raw, nullptr);
  for (int32_t i = 0; i < 15000; ++i) {
    uint8_t bytes[10] = {};
    ASSERT_EQ(session_get_bytes(raw, bytes, 10, kSwapRaw), 0) << i;
    ASSERT_EQ(bw::platform::LoadBE16(bytes + 8), uint16_t(i)) << i;
  }
  close_record_stream(raw);
  delete raw;
  TVXResourceMap* map = ResourceMapOf(file);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->CountOf(FourCC("RECC")), 2);
  // Its preview goes with it; a chunk after a gap in the ids is no part
  // of it and stays.
  for (auto [type, id] :
       {std::pair{FourCC("SESP"), large}, std::pair{FourCC("RECC"), int16_t(large + 5)}}) {
    void* data = VXMemMgr::NewPtr(4);
    ASSERT_NE(data, nullptr);
    auto* r = new TVXResource(data, 4, id, type, TVXString255());
    ASSERT_EQ(map->Add(r), kVXNoErr);
    ASSERT_EQ(map->WriteResource(r), kVXNoErr);
    r->Release();
  }
  EXPECT_TRUE(delete_resource_script(file, large));
  EXPECT_EQ(map->CountOf(FourCC("RECC")), 1);
  EXPECT_EQ(map->CountOf(FourCC("SESP")), 0);
  EXPECT_EQ(map->CountOf(FourCC("RECS")), 1);
  EXPECT_EQ(
      open_record_stream(ScriptLibraryKind::kResourceFile, large, PlaybackKind::kLibraryScript),
      nullptr);
  EXPECT_FALSE(delete_resource_script(file, large));
}

TEST_F(ScriptLibraryTest, AResourceLibraryListsEachChainWithItsBytes) {
  const int16_t file = NewResourceFile("sizes.rsrc");
  ASSERT_GT(file, 0);
  const int16_t small = WriteChain(file, 3);
  const int16_t large = WriteChain(file, 15000);
  // A chunk after a gap in the ids is no part of the chain.
  void* data = VXMemMgr::NewPtr(4);
  ASSERT_NE(data, nullptr);
  auto* stray = new TVXResource(data, 4, int16_t(large + 5), FourCC("RECC"), TVXString255());
  TVXResourceMap* map = ResourceMapOf(file);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->Add(stray), kVXNoErr);
  ASSERT_EQ(map->WriteResource(stray), kVXNoErr);
  stray->Release();
  std::vector<int32_t> sizes(2, -1);
  for (const LibraryScript& s : library_scripts()) {
    if (s.id == small) sizes[0] = s.size;
    if (s.id == large) sizes[1] = s.size;
  }
  EXPECT_EQ(sizes, (std::vector<int32_t>{30, 150000}));
}

TEST_F(ScriptLibraryTest, ASmallSessionFileIsReplacedByANewOne) {
  const std::string path = (dir_ / "scripts.k4sd").string();
  std::ofstream(path, std::ios::binary) << std::string(500, 'x');
  ASSERT_TRUE(open_script_library(path, true));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 65536);
  ASSERT_NE(script_library_session_file(), nullptr);
  EXPECT_EQ(session_entry_count(script_library_session_file()), 0);
  // Opening it again keeps the pooled file open.
  SessionDataFile* const first = script_library_session_file();
  ASSERT_TRUE(open_script_library(path, true));
  EXPECT_EQ(script_library_session_file(), first);
  EXPECT_EQ(session_entry_count(first), 0);
  // A file that is no library is refused and the library stays.
  const std::string junk = (dir_ / "junk.k4sd").string();
  std::ofstream(junk, std::ios::binary) << std::string(2000, 'x');
  EXPECT_FALSE(open_script_library(junk, true));
  EXPECT_NE(script_library_session_file(), nullptr);
}

TEST_F(ScriptLibraryTest, StoredPreviewsOfBothFormsAndNoOther) {
  std::vector<uint8_t> old(8 + 2 * 4096, 0);
  StoreBE16(old.data() + 4, 64);
  StoreBE16(old.data() + 6, 64);
  StoreBE16(old.data() + 8, 0x7C00);   // red 31
  StoreBE16(old.data() + 10, 0x0210);  // green 16, blue 16
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(read_stored_preview(old.data(), old.size(), &pixels));
  EXPECT_EQ(pixels[0], 0x00FF0000u);
  EXPECT_EQ(pixels[1], 0x00008484u);  // 16 x 33 / 4 = 132
  std::vector<uint8_t> full(kPreviewBytes, 0);
  StoreBE16(full.data() + 4, 64);
  StoreBE16(full.data() + 6, 64);
  StoreBE32(full.data() + 8, 0x00123456);
  ASSERT_TRUE(read_stored_preview(full.data(), full.size(), &pixels));
  EXPECT_EQ(pixels[0], 0x00123456u);
  std::vector<uint8_t> wrong_rect = full;
  StoreBE16(wrong_rect.data() + 4, 32);
  EXPECT_FALSE(read_stored_preview(wrong_rect.data(), wrong_rect.size(), &pixels));
  EXPECT_FALSE(read_stored_preview(full.data(), 7, &pixels));
  EXPECT_FALSE(read_stored_preview(full.data(), 5000, &pixels));
}

}  // namespace
}  // namespace script_library_test
