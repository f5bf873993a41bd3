#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/brushes/VariantFiles.h"
#include "platform/os/finderinfo.h"
#include "support/test_env.h"

namespace {

ino_t inode_of(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A file that already holds the text and the variant files' mark is left as
// it is; any difference (bytes, mark, flags) makes a new file, as before.
TEST(VariantTextFiles, AFileHoldingTheTextAlreadyIsNotWrittenAgain) {
  const std::string text = "<variant>one</variant>\n";
  bw::platform::FinderInfo marked;
  marked.type = kVariantFileType;
  marked.creator = kVariantFileCreator;
  bw::platform::FinderInfo flagged = marked;
  flagged.flags = bw::platform::kFinderFlagInvisible;
  const struct {
    const char* what;
    std::string held;
    bw::platform::FinderInfo info;
    bool rewritten;
  } cases[] = {
      {"same bytes, marked", text, marked, false},
      {"other bytes", "<variant>two</variant>\n", marked, true},
      {"a prefix of the text", text.substr(0, 10), marked, true},
      {"not marked", text, bw::platform::FinderInfo{}, true},
      {"flags set", text, flagged, true},
  };
  const std::filesystem::path dir = bwtest::FreshDir("variant-text");
  int n = 0;
  for (const auto& c : cases) {
    const std::filesystem::path path = dir / ("v" + std::to_string(++n) + ".xml");
    bwtest::WriteFileBytes(path, c.held);
    ASSERT_EQ(bw::platform::WriteFinderInfo(path.string(), c.info), 0) << c.what;
    const ino_t before = inode_of(path);
    ASSERT_TRUE(write_variant_text_file(path.string(), text)) << c.what;
    EXPECT_EQ(inode_of(path) != before, c.rewritten) << c.what;
    EXPECT_EQ(bwtest::ReadFileBytes(path), text) << c.what;
    bw::platform::FinderInfo info;
    ASSERT_EQ(bw::platform::ReadFinderInfo(path.string(), &info), 0) << c.what;
    EXPECT_EQ(info.type, kVariantFileType) << c.what;
    EXPECT_EQ(info.creator, kVariantFileCreator) << c.what;
  }
}

}  // namespace
