#include "app/workspace/ContentDigests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <sys/stat.h>

#include "app/formats/FileDigest.h"
#include "platform/os/paths.h"
#include "platform/os/record_bytes.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// A list file in the shipped layout.
std::string list_bytes(const std::map<std::string, Digest16>& records, uint32_t count) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char((count >> (8 * i)) & 0xFF);
  for (const auto& [key, digest] : records) {
    std::string name = key;
    name.resize(kDigestListNameBytes, '\0');
    out += name;
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  }
  return out;
}

Digest16 digest_of(const std::string& bytes) {
  return *DigestBuffer(bytes.data(), bytes.size());
}

TVXStringUTF8 utf8(const fs::path& path) {
  TVXStringUTF8 t;
  t.AssignUTF8(path.string().c_str());
  return t;
}

class ContentDigestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_content_digests_for_tests();
    root_ = bwtest::FreshDir("content-digests");
    library_ = root_ / "Brushwerk Brushes";
    fs::create_directories(library_ / "Oils");
    fs::create_directories(library_ / "Pens" / "Nested");
    Put(library_ / "Oils" / "Round.xml", "<variant a='1'/>");
    Put(library_ / "Oils" / "Flat.XmL", "<variant a='2'/>");
    Put(library_ / "Oils" / "notes.txt", "not listed");
    Put(library_ / "Oils" / "README", "no extension");
    Put(library_ / "Pens" / "Nib.xml", "<variant a='3'/>");
    Put(library_ / "Pens" / "Nested" / "Deep.xml", "never walked");
    Put(library_ / "Loose.xml", "never walked");
    records_ = {{"Oils_Round.xml", digest_of("<variant a='1'/>")},
                {"Oils_Flat.XmL", digest_of("<variant a='2'/>")},
                {"Pens_Nib.xml", digest_of("<variant a='3'/>")}};
  }
  void TearDown() override { reset_content_digests_for_tests(); }

  void Put(const fs::path& path, const std::string& bytes) { bwtest::WriteFileBytes(path, bytes); }
  void Load(const std::map<std::string, Digest16>& records, uint32_t count) {
    const fs::path list = root_ / "Brushwerk Keys.keys";
    Put(list, list_bytes(records, count));
    load_digest_list_from(list.string());
  }

  fs::path root_, library_;
  std::map<std::string, Digest16> records_;
};

TEST_F(ContentDigestsTest, MatchingLibraryPasses) {
  Load(records_, uint32_t(records_.size()));
  EXPECT_TRUE(digest_brush_library(library_.string()));
}

TEST_F(ContentDigestsTest, OneEditedByteFails) {
  Load(records_, uint32_t(records_.size()));
  Put(library_ / "Pens" / "Nib.xml", "<variant a='4'/>");
  EXPECT_FALSE(digest_brush_library(library_.string()));
}

TEST_F(ContentDigestsTest, KeysAreCaseSensitiveAndUnlistedFilesFail) {
  auto records = records_;
  records.erase("Oils_Round.xml");
  records["oils_Round.xml"] = digest_of("<variant a='1'/>");
  Load(records, uint32_t(records.size()));
  EXPECT_FALSE(digest_brush_library(library_.string()));
}

TEST_F(ContentDigestsTest, EmptyOrNonXmlFoldersPass) {
  Load({}, 0);
  const fs::path empty = root_ / "Empty";
  fs::create_directories(empty / "Category");
  Put(empty / "Category" / "read me.txt", "x");
  EXPECT_TRUE(digest_brush_library(empty.string()));
  EXPECT_TRUE(digest_brush_library((root_ / "missing").string()));
}

// The walk takes entries as std::filesystem names and types them: links
// followed, an extension from the last "." that does not lead the name, a
// broken link a file that cannot be digested, other names through the
// text conversions of file_digest_matches.
TEST_F(ContentDigestsTest, EntriesAsTheWalkTakesThem) {
  const fs::path elsewhere = root_ / "Elsewhere";
  fs::create_directories(elsewhere / "Folder.xml");
  Put(elsewhere / "Dab.xml", "<variant a='5'/>");
  fs::create_directory_symlink(elsewhere, library_ / "Linked");
  fs::create_directory_symlink(elsewhere / "Folder.xml", library_ / "Oils" / "Linked.xml");
  fs::create_symlink(root_ / "nothing here", library_ / "Oils" / "Gone.xml");
  for (const char* name : {".xml", "Round.xml.bak", "Round.", "Roundxml", "Round.xmls"})
    Put(library_ / "Oils" / name, "not a variant");
  fs::create_directories(library_ / u8"Öle");
  Put(library_ / u8"Öle" / "Rund.xml", "<variant a='6'/>");
  TVXStringUTF8 converted;
  converted.AssignUTF8(reinterpret_cast<const char*>(u8"Öle_Rund.xml"));
  auto records = records_;
  records["Linked_Dab.xml"] = digest_of("<variant a='5'/>");
  records["Linked_Folder.xml"] = digest_of("never walked");
  records[converted.ToStdString()] = digest_of("<variant a='6'/>");

  struct Case {
    const char* what;
    const char* key_left_out;
    const char* key_added;
    bool passes;
  } const cases[] = {
      {"as listed", nullptr, nullptr, true},
      {"a linked category is walked", "Linked_Dab.xml", nullptr, false},
      {"a broken link matches only a missing entry", nullptr, "Oils_Gone.xml", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_content_digests_for_tests();
    auto listed = records;
    if (c.key_left_out != nullptr) listed.erase(c.key_left_out);
    if (c.key_added != nullptr) listed[c.key_added] = digest_of("");
    Load(listed, uint32_t(listed.size()));
    EXPECT_EQ(digest_brush_library(library_.string()), c.passes);
  }
}

TEST_F(ContentDigestsTest, ListCountBeyondTheRecordsKeepsThoseThere) {
  // Claims 9 records, holds 3 and a cut-off fourth.
  std::string bytes = list_bytes(records_, 9) + std::string(100, 'x');
  EXPECT_EQ(parse_digest_list(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 3u);
  EXPECT_TRUE(digest_brush_library(library_.string()));
  EXPECT_EQ(parse_digest_list(reinterpret_cast<const uint8_t*>(bytes.data()), 3), 0u);
}

TEST_F(ContentDigestsTest, MissingListFailsEveryListedFile) {
  load_digest_list_from((root_ / "no such list").string());
  EXPECT_FALSE(digest_brush_library(library_.string()));
  // Read once: a list that appears later is not read.
  Load(records_, uint32_t(records_.size()));
  EXPECT_FALSE(digest_brush_library(library_.string()));
}

TEST_F(ContentDigestsTest, FolderXmlFilesByName) {
  const fs::path support = root_ / "Support";
  fs::create_directories(support);
  Put(support / "Panels.xml", "<panels/>");
  Put(support / "README.txt", "x");
  Load({{"Panels.xml", digest_of("<panels/>")}}, 1);
  EXPECT_TRUE(check_folder_xml_digests(utf8(support)));
  Put(support / "Extra.xml", "<extra/>");
  EXPECT_FALSE(check_folder_xml_digests(utf8(support)));
}

// The digest record's bytes for files as they are now, in its layout, each
// with the digest given.
std::string record_bytes(const std::map<fs::path, Digest16>& files) {
  using bw::platform::PutU32;
  using bw::platform::PutU64;
  std::string out;
  PutU32(&out, 0x42574344);
  PutU32(&out, 1);
  PutU32(&out, uint32_t(files.size()));
  for (const auto& [path, digest] : files) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    bw::platform::PutText(&out, path.string());
    PutU64(&out, uint64_t(st.st_size));
    PutU64(&out, uint64_t(st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec));
    PutU64(&out, uint64_t(st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec));
    PutU64(&out, uint64_t(st.st_ino));
    PutU64(&out, uint64_t(st.st_dev));
    out.push_back(1);
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  }
  return out;
}

TEST_F(ContentDigestsTest, TheRecordStandsForAFileOnlyWhileItIsAsRecorded) {
  const fs::path record = fs::path(bw::platform::UserCacheDir()) / "content-digests";
  const fs::path nib = library_ / "Pens" / "Nib.xml";
  set_content_digest_settling_for_tests(0);
  Load(records_, uint32_t(records_.size()));
  ASSERT_TRUE(digest_brush_library(library_.string()));
  save_content_digest_record();
  ASSERT_TRUE(fs::exists(record));

  // A recorded digest is taken for the file as long as nothing about it
  // moved: a wrong one recorded for the unchanged file fails it.
  Put(record, record_bytes({{nib, digest_of("something else")}}));
  reset_content_digests_for_tests();
  Load(records_, uint32_t(records_.size()));
  EXPECT_FALSE(digest_brush_library(library_.string()));

  struct Case {
    const char* what;
    void (*change)(const fs::path& file);
  } const cases[] = {{"same size, modification time put back",
                      [](const fs::path& file) {
                        const auto when = fs::last_write_time(file);
                        bwtest::WriteFileBytes(file, "<variant a='3'/>");
                        fs::last_write_time(file, when);
                      }},
                     {"replaced by a copy", [](const fs::path& file) {
                        const fs::path copy = file.string() + ".new";
                        fs::copy_file(file, copy);
                        fs::rename(copy, file);
                      }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(record, record_bytes({{nib, digest_of("something else")}}));
    c.change(nib);
    reset_content_digests_for_tests();
    Load(records_, uint32_t(records_.size()));
    EXPECT_TRUE(digest_brush_library(library_.string()));
  }

  // A damaged record, or one of another layout, is not read at all.
  const std::string wrong = record_bytes({{nib, digest_of("something else")}});
  std::string other_layout = wrong;
  other_layout[7] = 2;
  for (const std::string& bytes : {wrong.substr(0, wrong.size() - 1), other_layout}) {
    Put(record, bytes);
    reset_content_digests_for_tests();
    Load(records_, uint32_t(records_.size()));
    EXPECT_TRUE(digest_brush_library(library_.string()));
  }
}

TEST_F(ContentDigestsTest, AFileJustChangedIsNotRecorded) {
  const fs::path record = fs::path(bw::platform::UserCacheDir()) / "content-digests";
  fs::remove(record);
  Load(records_, uint32_t(records_.size()));
  ASSERT_TRUE(digest_brush_library(library_.string()));
  save_content_digest_record();
  // Every file here was written a moment ago.
  EXPECT_FALSE(fs::exists(record));
}

// The list tools/make_digest_list.py wrote for the shipped content: a
// content change without a new list fails here first.
TEST(ShippedContentDigests, ShippedListMatchesTheShippedContent) {
  reset_content_digests_for_tests();
  const fs::path resources = bwtest::SourceResources();
  load_digest_list_from((resources / "Brushwerk Keys.keys").string());
  EXPECT_TRUE(digest_brush_library((resources / "Brushes" / "Brushwerk Brushes").string()))
      << "run tools/make_digest_list.py";
  EXPECT_TRUE(check_folder_xml_digests(utf8(resources / "Support")));
  EXPECT_TRUE(file_digest_matches(utf8("ItemData.xml"), utf8(resources / "ItemData.xml")));
  reset_content_digests_for_tests();
}

}  // namespace
