#include "app/formats/FileDigest.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string hex_of(const std::string& bytes) {
  return digest_hex(*DigestBuffer(bytes.data(), bytes.size()));
}

TEST(FileDigest, KnownDigests) {
  std::string digits;
  for (int i = 0; i < 8; ++i) digits += "1234567890";
  struct Case {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {digits, "57edf4a22be3c955ac49da2e2107b67a"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex_of(c.text), c.hex) << c.text.size();
  // 55 and 56 bytes: the padding spills into a second block at 56.
  EXPECT_EQ(hex_of(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
  EXPECT_EQ(hex_of(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_FALSE(DigestBuffer(nullptr, 0).has_value());
}

class FileDigestFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bw-digest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

// The older fingerprint, kept for the digests made with it.
TEST_F(FileDigestFiles, HeadDigestCoversTheFirstBlockOfALargeFile) {
  std::string whole(size_t(kDigestWholeFileLimit), '\0');
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = char((i * 7) & 0xFF);
  EXPECT_EQ(DigestFileHead(Write("limit", whole).c_str()),
            DigestBuffer(whole.data(), whole.size()));

  std::string larger = whole + "x";
  const std::string first(larger.data(), kDigestBlockBytes);
  EXPECT_EQ(DigestFileHead(Write("larger", larger).c_str()),
            DigestBuffer(first.data(), first.size()));
  larger[larger.size() - 1] = 'y';
  EXPECT_EQ(DigestFileHead(Write("changed", larger).c_str()),
            DigestBuffer(first.data(), first.size()));
  larger[10] = '!';
  EXPECT_NE(DigestFileHead(Write("early", larger).c_str()),
            DigestBuffer(first.data(), first.size()));

  EXPECT_EQ(digest_hex(*DigestFileHead(Write("empty", "").c_str())),
            "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_FALSE(DigestFileHead((dir_ + "/missing").c_str()).has_value());
}

// The digest new checks use covers every byte, so an edit anywhere in a
// large file is noticed.
TEST_F(FileDigestFiles, WholeFileDigestCoversEveryByte) {
  std::string larger(size_t(kDigestWholeFileLimit) * 3 + 17, '\0');
  for (size_t i = 0; i < larger.size(); ++i) larger[i] = char((i * 13) & 0xFF);
  const std::optional<Digest16> before = DigestFile(Write("large", larger).c_str());
  EXPECT_EQ(before, DigestBuffer(larger.data(), larger.size()));
  larger[larger.size() - 2] ^= 1;
  const std::optional<Digest16> after = DigestFile(Write("large", larger).c_str());
  ASSERT_TRUE(after.has_value());
  EXPECT_NE(after, before);
  EXPECT_EQ(after, DigestBuffer(larger.data(), larger.size()));

  EXPECT_EQ(digest_hex(*DigestFile(Write("empty", "").c_str())),
            "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_FALSE(DigestFile((dir_ + "/missing").c_str()).has_value());
  EXPECT_FALSE(DigestFile(nullptr).has_value());
  EXPECT_FALSE(DigestFile(dir_.c_str()).has_value());  // a folder cannot be read
}

}  // namespace
