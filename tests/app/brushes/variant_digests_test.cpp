#include "app/brushes/VariantDigests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/VariantFiles.h"
#include "app/formats/FileDigest.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

class VariantDigestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bwtest::FreshDir("variant-digests");
    const std::string rsrc = (dir_ / "Primary.rsrc").string();
    bwtest::MakeRawResourceFile(rsrc, {{"TEXT", 128, std::string("keep")}});
    TVXStringUTF8 p;
    p.SetUTF8(rsrc.c_str());
    file_ = OpenResFileAtPath(p, kResPermReadWrite, true);
    ASSERT_GE(file_, 0);
    map_ = ResourceMapOf(file_);
    ASSERT_NE(map_, nullptr);
    variant_ = (dir_ / "My Round.xml").string();
    bwtest::WriteFileBytes(variant_, "<variant saved='1'/>");
  }
  void TearDown() override {
    set_variant_digest_file(0);
    CloseResFile(file_);
  }

  int32_t StoredCount() const { return map_->CountOf(kVariantDigestType); }

  fs::path dir_;
  ResFileRefNum file_ = -1;
  TVXResourceMap* map_ = nullptr;
  std::string variant_;
};

TEST_F(VariantDigestsTest, StoredDigestPassesAndStoringTwiceKeepsOne) {
  ASSERT_TRUE(store_variant_digest_in(map_, variant_));
  bwtest::WriteFileBytes(variant_, "<variant saved='2'/>");
  ASSERT_TRUE(store_variant_digest_in(map_, variant_));
  EXPECT_EQ(StoredCount(), 1);
  EXPECT_TRUE(check_variant_digest_in(map_, variant_));
  EXPECT_TRUE(fs::exists(variant_));
  EXPECT_TRUE(check_variant_digest_in(map_, (dir_ / "absent.xml").string()));
  // No store to ask: the file is used, and stays where it is.
  bwtest::WriteFileBytes(variant_, "<variant edited='1'/>");
  EXPECT_TRUE(check_variant_digest_in(nullptr, variant_));
  EXPECT_TRUE(fs::exists(variant_));
}

TEST_F(VariantDigestsTest, MismatchSetsTheFileAsideAndReportsIt) {
  ASSERT_TRUE(store_variant_digest_in(map_, variant_));
  bwtest::WriteFileBytes(variant_, "<variant edited='by hand'/>");
  EXPECT_FALSE(check_variant_digest_in(map_, variant_));
  EXPECT_FALSE(fs::exists(variant_));
  EXPECT_EQ(bwtest::ReadFileBytes(variant_ + ".rejected"), "<variant edited='by hand'/>");
}

TEST_F(VariantDigestsTest, NeverStoredIsRejectedAndAFailedDigestKeepsTheOld) {
  const std::string unsaved = (dir_ / "Hand Made.xml").string();
  bwtest::WriteFileBytes(unsaved, "<variant/>");
  EXPECT_FALSE(check_variant_digest_in(map_, unsaved));
  EXPECT_TRUE(fs::exists(unsaved + ".rejected"));

  ASSERT_TRUE(store_variant_digest_in(map_, variant_));
  // The file cannot be read now: the digest stored before stays.
  const std::string moved = variant_ + ".away";
  fs::rename(variant_, moved);
  EXPECT_FALSE(store_variant_digest_in(map_, variant_));
  EXPECT_EQ(StoredCount(), 1);
  fs::rename(moved, variant_);
  EXPECT_TRUE(check_variant_digest_in(map_, variant_));
}

// A large file's digest stored by an earlier version covers its first
// 1,024 bytes only: it is accepted once and replaced by the whole-file
// digest, so an edit past the first block is noticed from then on.
TEST_F(VariantDigestsTest, OlderHeadDigestIsTakenOnceAndReplaced) {
  std::string bytes(size_t(kDigestWholeFileLimit) + 100, 'v');
  bwtest::WriteFileBytes(variant_, bytes);
  ASSERT_TRUE(store_variant_digest_in(map_, variant_));
  TVXString255 name;
  name.Assign("My Round.xml", 12);
  auto stored = [&] {
    TVXResource* r = nullptr;
    Digest16 d{};
    if (map_->GetByName(kVariantDigestType, name, &r, true) == kVXNoErr && r != nullptr) {
      std::memcpy(d.data(), r->Data(), d.size());
      r->Release();
    }
    return d;
  };
  EXPECT_EQ(stored(), *DigestFile(variant_.c_str()));
  // What an earlier version stored.
  const Digest16 head = *DigestFileHead(variant_.c_str());
  ASSERT_NE(head, *DigestFile(variant_.c_str()));
  TVXResource* r = nullptr;
  ASSERT_EQ(map_->GetByName(kVariantDigestType, name, &r, true), kVXNoErr);
  std::memcpy(r->Data(), head.data(), head.size());
  r->Release();

  EXPECT_TRUE(check_variant_digest_in(map_, variant_));
  EXPECT_EQ(stored(), *DigestFile(variant_.c_str()));
  EXPECT_EQ(StoredCount(), 1);
  bytes[bytes.size() - 1] = 'w';
  bwtest::WriteFileBytes(variant_, bytes);
  EXPECT_FALSE(check_variant_digest_in(map_, variant_));
  EXPECT_TRUE(fs::exists(variant_ + ".rejected"));
}

// The brush library's own writer and check reach the file the shell hands
// down; with none handed down nothing is stored.
TEST_F(VariantDigestsTest, WrittenVariantsUseTheHandedDownFile) {
  brush_variant record;
  ASSERT_TRUE(WriteVariantXml(&record, variant_));
  EXPECT_EQ(StoredCount(), 0);

  set_variant_digest_file(file_);
  ASSERT_TRUE(WriteVariantXml(&record, variant_));
  EXPECT_EQ(StoredCount(), 1);
  EXPECT_TRUE(check_variant_file_digest(variant_));
  bwtest::WriteFileBytes(variant_, "<variant edited='by hand'/>");
  EXPECT_FALSE(check_variant_file_digest(variant_));
  EXPECT_TRUE(fs::exists(variant_ + ".rejected"));
}

}  // namespace
