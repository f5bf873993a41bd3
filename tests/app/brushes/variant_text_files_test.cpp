#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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

// A file found holding the text is looked at by its stamp the next times;
// any change to it since (its bytes, the file replaced, its mark taken off)
// makes a new file again, and a file changed before its stamp could be
// trusted (within one tick of the clock) is read anew.
TEST(VariantTextFiles, AFileChangedSinceItWasFoundHoldingTheTextIsWrittenAgain) {
  namespace fs = std::filesystem;
  const std::string text = "<variant>one</variant>\n";
  bw::platform::FinderInfo marked;
  marked.type = kVariantFileType;
  marked.creator = kVariantFileCreator;
  const struct {
    const char* what;
    bool settled;  // the stamp is trusted at once (else only after the usual wait)
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"other bytes", true,
       [](const fs::path& p) { bwtest::WriteFileBytes(p, "<variant>three</variant>\n"); }},
      {"replaced", true,
       [&](const fs::path& p) {
         const fs::path other = p.string() + ".new";
         bwtest::WriteFileBytes(other, "<variant>uno</variant>\n");
         ASSERT_EQ(bw::platform::WriteFinderInfo(other.string(), marked), 0);
         fs::rename(other, p);
       }},
      {"mark taken off", true,
       [](const fs::path& p) {
         ASSERT_EQ(bw::platform::WriteFinderInfo(p.string(), bw::platform::FinderInfo{}), 0);
       }},
      {"mark taken off at once", false,
       [](const fs::path& p) {
         ASSERT_EQ(bw::platform::WriteFinderInfo(p.string(), bw::platform::FinderInfo{}), 0);
       }},
  };
  const fs::path dir = bwtest::FreshDir("variant-text-stamps");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    forget_held_category_data_for_tests();
    if (c.settled) set_variant_files_settle_time_for_tests(0);
    const fs::path path = dir / ("v" + std::to_string(++n) + ".xml");
    bwtest::WriteFileBytes(path, text);
    ASSERT_EQ(bw::platform::WriteFinderInfo(path.string(), marked), 0);
    // File times move in ticks of the kernel's clock: what follows must fall
    // in later ticks.
    if (c.settled) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const ino_t first = inode_of(path);
    for (int again = 0; again < 2; ++again) {
      ASSERT_TRUE(write_variant_text_file(path.string(), text));
      EXPECT_EQ(inode_of(path), first);
    }
    c.change(path);
    const ino_t changed = inode_of(path);
    ASSERT_TRUE(write_variant_text_file(path.string(), text));
    EXPECT_NE(inode_of(path), changed);
    EXPECT_EQ(bwtest::ReadFileBytes(path), text);
    bw::platform::FinderInfo info;
    ASSERT_EQ(bw::platform::ReadFinderInfo(path.string(), &info), 0);
    EXPECT_EQ(info.type, kVariantFileType);
  }
  forget_held_category_data_for_tests();
}

}  // namespace
