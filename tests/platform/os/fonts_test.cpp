#include "platform/os/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "platform/os/paths.h"
#include "support/test_env.h"

namespace {

using namespace bw::platform;

int32_t DejaVuSans() {
  for (const InstalledFontFace& f : ListInstalledFontFaces())
    if (f.family == "DejaVu Sans" && f.style == "Book") return f.faceId;
  return -1;
}

class PlatformFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    face_ = DejaVuSans();
    if (face_ < 0) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  int32_t face_ = -1;
};

TEST_F(PlatformFonts, ListIsOrderedAndFacesOpen) {
  const std::vector<InstalledFontFace> faces = ListInstalledFontFaces();
  EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end(),
                             [](const auto& a, const auto& b) { return a.family < b.family; }));
  EXPECT_EQ(GetFontFormat(face_), "TrueType");
  std::string family, style;
  ASSERT_TRUE(GetFontFaceNames(face_, family, style));
  EXPECT_EQ(family, "DejaVu Sans");
  bool bold = true, italic = true;
  ASSERT_TRUE(GetFontStyleFlags(face_, bold, italic));
  EXPECT_FALSE(bold);
  EXPECT_FALSE(italic);
  EXPECT_EQ(OpenFontFace("/no/such/font.ttf", 0), -1);
  // Each (file, index) has one id: a listed face opened by its file gets
  // the id it is listed with, and no two listed faces share one.
  std::set<int32_t> ids;
  for (const InstalledFontFace& f : faces) {
    EXPECT_TRUE(ids.insert(f.faceId).second) << f.file;
    EXPECT_EQ(OpenFontFace(f.file, f.index), f.faceId) << f.file;
  }
}

TEST_F(PlatformFonts, FileBytesAreTheSfnt) {
  uint8_t header[12];
  ASSERT_TRUE(ReadFontFileBytes(face_, 0, 12, header));
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[1], 1);  // version 1.0
  EXPECT_FALSE(ReadFontFileBytes(face_, 0xFFFFFFF0u, 32, header));
}

TEST_F(PlatformFonts, FamilyNumbersAreStableAndTheSystemFamilyIsSansSerif) {
  const int16_t n = FontFamilyNumber("DejaVu Sans");
  EXPECT_GE(n, 2);
  EXPECT_EQ(FontFamilyNumber("DejaVu Sans"), n);
  EXPECT_EQ(FontFamilyName(n), "DejaVu Sans");
  EXPECT_EQ(FontFamilyNumber("No Such Family"), 0);
  EXPECT_FALSE(FontFamilyName(0).empty());
  EXPECT_EQ(FontFamilyName(0), FontFamilyName(1));
  EXPECT_EQ(FontFamilyName(SystemFontFamily()), FontFamilyName(0));
  EXPECT_EQ(ApplicationFontFamily(), SystemFontFamily());
}

TEST_F(PlatformFonts, MetricsKerningAndOutlines) {
  FontSizeMetrics m;
  ASSERT_TRUE(GetFontSizeMetrics(face_, 100, m));
  EXPECT_GT(m.ascent, 70);
  EXPECT_LT(m.ascent, 100);
  EXPECT_GT(m.descent, 15);
  EXPECT_GT(m.widMax, 100);
  EXPECT_GE(m.leading, 0);
  EXPECT_FALSE(GetFontSizeMetrics(face_, 0, m));

  int32_t units = 0, em = 0;
  ASSERT_TRUE(GetFontKerning(face_, 'A', 'V', units, em));
  EXPECT_LT(units, 0);
  EXPECT_EQ(em, 2048);

  struct Recorder : GlyphPathSink {
    void MoveTo(float, float y) override {
      ops += 'M';
      minY = std::min(minY, y);
    }
    void LineTo(float, float y) override {
      ops += 'L';
      maxY = std::max(maxY, y);
    }
    void QuadTo(float, float, float, float y) override {
      ops += 'Q';
      maxY = std::max(maxY, y);
    }
    void CubicTo(float, float, float, float, float, float) override { ops += 'C'; }
    void Close() override { ops += 'Z'; }
    std::string ops;
    float minY = 1e9f, maxY = -1e9f;
  } r;
  GlyphMetrics gm;
  ASSERT_TRUE(DecomposeFontGlyph(face_, 'A', 72.0f, r, gm));
  EXPECT_EQ(std::count(r.ops.begin(), r.ops.end(), 'M'), 2);  // outer shape and the counter
  EXPECT_EQ(std::count(r.ops.begin(), r.ops.end(), 'Z'), 2);
  EXPECT_EQ(r.ops.front(), 'M');
  EXPECT_EQ(r.ops.back(), 'Z');
  EXPECT_GT(r.maxY, 40.0f);  // y grows upwards: the apex is above the base line
  EXPECT_GT(gm.advanceX, 40.0f);
}

TEST_F(PlatformFonts, ClosedFacesReopenOnUse) {
  set_max_open_font_faces_for_tests(2);
  const std::vector<InstalledFontFace> faces = ListInstalledFontFaces();
  for (const InstalledFontFace& f : faces) GetFontFormat(f.faceId);  // opens and closes in turn
  uint8_t header[4];
  EXPECT_TRUE(ReadFontFileBytes(face_, 0, 4, header));
  for (const InstalledFontFace& f : faces) EXPECT_FALSE(GetFontFormat(f.faceId).empty()) << f.file;
  set_max_open_font_faces_for_tests(0);
}

}  // namespace

// --- Face facts kept between runs ---------------------------------------------

class FontFaceFacts : public PlatformFonts {
 protected:
  void SetUp() override {
    PlatformFonts::SetUp();
    if (IsSkipped()) return;
    copy_ = bwtest::FreshDir("fonts") / "copy.ttf";
    std::filesystem::copy_file(FontFile(face_), copy_);
    copy_face_ = OpenFontFace(copy_.string(), 0);
    ASSERT_GE(copy_face_, 0);
  }
  static std::string FontFile(int32_t face) {
    for (const InstalledFontFace& f : ListInstalledFontFaces())
      if (f.faceId == face) return f.file;
    return {};
  }
  static std::filesystem::path CacheFile() { return UserCacheDir() + "/font-faces"; }
  std::filesystem::path copy_;
  int32_t copy_face_ = -1;
};

TEST_F(FontFaceFacts, KeptInTheCacheFileUntilTheFontFileChanges) {
  const std::string facts(
      "names\0and\xFF"
      "bytes",
      15);
  std::string read;
  EXPECT_FALSE(LookUpFontFaceFacts(copy_face_, "test kind", &read));
  StoreFontFaceFacts(copy_face_, "test kind", facts);
  StoreFontFaceFacts(copy_face_, "other kind", "x");
  ASSERT_TRUE(SaveFontFaceFacts());
  ASSERT_TRUE(std::filesystem::exists(CacheFile()));

  forget_font_face_facts_for_tests();  // as the next run
  ASSERT_TRUE(LookUpFontFaceFacts(copy_face_, "test kind", &read));
  EXPECT_EQ(read, facts);
  EXPECT_FALSE(LookUpFontFaceFacts(copy_face_, "no such kind", &read));
  EXPECT_FALSE(LookUpFontFaceFacts(-1, "test kind", &read));

  // Its permissions changed (an unreadable font may have taught nothing):
  // learnt anew.
  std::filesystem::permissions(
      copy_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  forget_font_face_facts_for_tests();
  EXPECT_FALSE(LookUpFontFaceFacts(copy_face_, "test kind", &read));
  StoreFontFaceFacts(copy_face_, "test kind", facts);
  ASSERT_TRUE(SaveFontFaceFacts());
  forget_font_face_facts_for_tests();
  ASSERT_TRUE(LookUpFontFaceFacts(copy_face_, "test kind", &read));

  // The font file replaced by another of a different size: nothing is kept.
  std::filesystem::copy_file(FontFile(face_), copy_,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(copy_, std::filesystem::file_size(copy_) + 4);
  forget_font_face_facts_for_tests();
  EXPECT_FALSE(LookUpFontFaceFacts(copy_face_, "test kind", &read));
  EXPECT_FALSE(LookUpFontFaceFacts(copy_face_, "other kind", &read));
}

TEST_F(FontFaceFacts, ADamagedCacheFileIsIgnoredAndRewritten) {
  StoreFontFaceFacts(copy_face_, "test kind", "facts");
  ASSERT_TRUE(SaveFontFaceFacts());
  const std::string whole = bwtest::ReadFileBytes(CacheFile());
  std::string read;
  for (const std::string& damaged :
       {whole.substr(0, whole.size() - 3), whole + "extra", std::string("BWFF"), std::string()}) {
    bwtest::WriteFileBytes(CacheFile(), damaged);
    forget_font_face_facts_for_tests();
    EXPECT_FALSE(LookUpFontFaceFacts(copy_face_, "test kind", &read)) << damaged.size();
  }
  StoreFontFaceFacts(copy_face_, "test kind", "facts");
  ASSERT_TRUE(SaveFontFaceFacts());
  forget_font_face_facts_for_tests();
  ASSERT_TRUE(LookUpFontFaceFacts(copy_face_, "test kind", &read));
  EXPECT_EQ(read, "facts");
}

// Each look-up answers from the cache folder the environment names then.
TEST_F(FontFaceFacts, FollowTheCacheFolderTheEnvironmentNames) {
  StoreFontFaceFacts(copy_face_, "test kind", "facts");
  ASSERT_TRUE(SaveFontFaceFacts());
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  ASSERT_NE(cache, nullptr);
  ASSERT_NE(home, nullptr);
  const std::string savedCache = cache, savedHome = home;
  std::string same = savedCache;
  same.back() = same.back() == 'x' ? 'y' : 'x';
  std::string read;
  for (const std::string& other : {savedCache + "/elsewhere", same}) {
    setenv("XDG_CACHE_HOME", other.c_str(), 1);
    EXPECT_FALSE(LookUpFontFaceFacts(copy_face_, "test kind", &read)) << other;
    setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    ASSERT_TRUE(LookUpFontFaceFacts(copy_face_, "test kind", &read)) << other;
    EXPECT_EQ(read, "facts");
  }
  // Another home under the same cache folder reads the same file again.
  setenv("HOME", (savedHome + "/other").c_str(), 1);
  EXPECT_TRUE(LookUpFontFaceFacts(copy_face_, "test kind", &read));
  setenv("HOME", savedHome.c_str(), 1);
}

// Whether a face covers the system encoding is learnt once: a later run
// answers the same for every installed face without opening one.
TEST_F(FontFaceFacts, EncodingCoverageIsAnsweredAlikeFromTheCache) {
  std::vector<bool> learnt;
  for (const InstalledFontFace& f : ListInstalledFontFaces())
    learnt.push_back(FontFaceCoversSystemEncoding(f.faceId));
  EXPECT_TRUE(FontFaceCoversSystemEncoding(face_));  // DejaVu Sans has every Mac Roman glyph
  ASSERT_TRUE(SaveFontFaceFacts());
  forget_font_face_facts_for_tests();
  const uint64_t opens = font_face_opens_for_tests();
  size_t i = 0;
  for (const InstalledFontFace& f : ListInstalledFontFaces())
    EXPECT_EQ(FontFaceCoversSystemEncoding(f.faceId), learnt[i++]) << f.file;
  EXPECT_EQ(font_face_opens_for_tests(), opens);
}

// The cache file read back and written again, unchanged, is the same bytes:
// what a start keeps of it is all it held, in its order.
TEST_F(FontFaceFacts, ACacheFileReadBackIsWrittenAgainAlike) {
  const std::string tall(300, 't');
  // Kinds stored out of their order, one replaced, one of many bytes.
  StoreFontFaceFacts(copy_face_, "z kind", "last");
  StoreFontFaceFacts(copy_face_, "a kind", "first");
  StoreFontFaceFacts(copy_face_, "m kind", "middle");
  StoreFontFaceFacts(copy_face_, "m kind", tall);
  StoreFontFaceFacts(face_, "a kind", "installed");
  ASSERT_TRUE(SaveFontFaceFacts());
  const std::string written = bwtest::ReadFileBytes(CacheFile());

  forget_font_face_facts_for_tests();
  std::string read;
  ASSERT_TRUE(LookUpFontFaceFacts(copy_face_, "m kind", &read));
  EXPECT_EQ(read, tall);
  StoreFontFaceFacts(copy_face_, "a kind", "changed");
  StoreFontFaceFacts(copy_face_, "a kind", "first");  // back as it was
  ASSERT_TRUE(SaveFontFaceFacts());
  EXPECT_EQ(bwtest::ReadFileBytes(CacheFile()), written);
  for (const auto& [face, kind, want] :
       {std::tuple{copy_face_, "a kind", "first"}, std::tuple{copy_face_, "z kind", "last"},
        std::tuple{face_, "a kind", "installed"}}) {
    ASSERT_TRUE(LookUpFontFaceFacts(face, kind, &read)) << kind;
    EXPECT_EQ(read, want) << kind;
  }
}

// A collection whose two faces share one font file: one look at the file
// answers for both, and a change of the file forgets both.
TEST_F(FontFaceFacts, FacesOfOneCollectionAreCheckedAgainstTheSameFile) {
  // The font as a collection of two faces sharing its tables: a 20-byte
  // collection header, then the font with its table offsets moved past it.
  std::string font = bwtest::ReadFileBytes(copy_);
  ASSERT_GT(font.size(), 12u);
  auto be16 = [&](size_t at) { return unsigned(uint8_t(font[at])) << 8 | uint8_t(font[at + 1]); };
  const size_t tables = be16(4);
  for (size_t t = 0; t < tables; ++t) {
    const size_t at = 12 + 16 * t + 8;
    uint32_t offset = 0;
    for (size_t i = 0; i < 4; ++i) offset = offset << 8 | uint8_t(font[at + i]);
    offset += 20;
    for (size_t i = 0; i < 4; ++i) font[at + i] = char(offset >> (24 - 8 * i));
  }
  const std::string header("ttcf\0\1\0\0\0\0\0\2\0\0\0\x14\0\0\0\x14", 20);
  const std::filesystem::path collection = copy_.parent_path() / "pair.ttc";
  bwtest::WriteFileBytes(collection, header + font);
  const int32_t first = OpenFontFace(collection.string(), 0);
  const int32_t second = OpenFontFace(collection.string(), 1);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_NE(first, second);
  StoreFontFaceFacts(first, "test kind", "first");
  StoreFontFaceFacts(second, "test kind", "second");
  ASSERT_TRUE(SaveFontFaceFacts());

  std::string read;
  forget_font_face_facts_for_tests();
  for (const auto& [face, want] : {std::pair{second, "second"}, std::pair{first, "first"}}) {
    ASSERT_TRUE(LookUpFontFaceFacts(face, "test kind", &read)) << want;
    EXPECT_EQ(read, want);
  }

  // The file changes: the first face is learnt anew, and the second, learnt
  // from the file as it was, is not taken for current by the first's look.
  std::filesystem::resize_file(collection, std::filesystem::file_size(collection) + 4);
  forget_font_face_facts_for_tests();
  EXPECT_FALSE(LookUpFontFaceFacts(first, "test kind", &read));
  StoreFontFaceFacts(first, "test kind", "first again");
  EXPECT_FALSE(LookUpFontFaceFacts(second, "test kind", &read));
  ASSERT_TRUE(LookUpFontFaceFacts(first, "test kind", &read));
  EXPECT_EQ(read, "first again");
}

// A batch of look-ups answers as single ones; once it ends, the cache
// folder the environment names is followed again.
TEST_F(FontFaceFacts, ABatchAsksTheCacheFolderOnceAndThenFollowsItAgain) {
  StoreFontFaceFacts(copy_face_, "test kind", "facts");
  ASSERT_TRUE(SaveFontFaceFacts());
  forget_font_face_facts_for_tests();
  std::string read;
  {
    const FontFaceFactsBatch batch;
    const FontFaceFactsBatch inner;  // batches nest
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(LookUpFontFaceFacts(copy_face_, "test kind", &read));
      EXPECT_EQ(read, "facts");
    }
  }
  const std::string saved = std::getenv("XDG_CACHE_HOME");
  setenv("XDG_CACHE_HOME", (saved + "/elsewhere").c_str(), 1);
  EXPECT_FALSE(LookUpFontFaceFacts(copy_face_, "test kind", &read));
  setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  EXPECT_TRUE(LookUpFontFaceFacts(copy_face_, "test kind", &read));
}

// --- Fontconfig's answers kept between runs -------------------------------------

namespace {

struct FaceRow {
  std::string file, family, style, format;
  int32_t faceId, index, weight, slant;
  bool operator==(const FaceRow&) const = default;
};

std::vector<FaceRow> ListedRows() {
  std::vector<FaceRow> rows;
  for (const InstalledFontFace& f : ListInstalledFontFaces())
    rows.push_back({f.file, f.family, f.style, f.format, f.faceId, f.index, f.weight, f.slant});
  return rows;
}

bool Lists(const std::vector<FaceRow>& rows, const std::filesystem::path& file) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const FaceRow& r) { return r.file == file.string(); });
}

// Everything a run asks of the fonts, in the order a start asks it.
struct Answers {
  bool folderTaken = false;
  std::vector<FaceRow> faces;
  std::string systemFamily;
  std::vector<int32_t> matches;
  bool operator==(const Answers&) const = default;
};

Answers AskAsARun(const std::filesystem::path& folder) {
  Answers a;
  a.folderTaken = ActivateApplicationFontFolder(folder.string());
  a.faces = ListedRows();
  a.systemFamily = FontFamilyName(0);
  for (const char* family : {"DejaVu Sans", "DejaVu Serif", "sans-serif", "No Such Family", "Mono"})
    for (const bool bold : {false, true})
      for (const bool italic : {false, true})
        a.matches.push_back(MatchFontFace(family, bold, italic));
  return a;
}

class FontSetupCache : public PlatformFonts {
 protected:
  void SetUp() override {
    PlatformFonts::SetUp();
    if (IsSkipped()) return;
    dejavu_ = FontFile(face_);
    folder_ = bwtest::FreshDir("app-fonts");
    std::filesystem::create_directories(folder_ / "nested");
    std::filesystem::copy_file(dejavu_, folder_ / "nested" / "shipped.ttf");
    forget_font_setup_for_tests();  // as a new run with no cache
  }
  void TearDown() override {
    DeactivateApplicationFonts();
    forget_font_setup_for_tests();
  }
  static std::string FontFile(int32_t face) {
    for (const InstalledFontFace& f : ListInstalledFontFaces())
      if (f.faceId == face) return f.file;
    return {};
  }
  static std::filesystem::path SetupFile() {
    return UserCacheDir() + "/font-list-" + program_invocation_short_name;
  }
  std::string dejavu_;
  std::filesystem::path folder_;
};

TEST_F(FontSetupCache, AnUnchangedConfigurationIsAnsweredAlikeWithoutFontconfig) {
  const Answers live = AskAsARun(folder_);
  ASSERT_TRUE(live.folderTaken);
  ASSERT_TRUE(Lists(live.faces, folder_ / "nested" / "shipped.ttf"));
  ASSERT_TRUE(SaveFontFaceFacts());
  ASSERT_TRUE(std::filesystem::exists(SetupFile()));
  const auto written = std::filesystem::last_write_time(SetupFile());

  forget_font_setup_for_tests();
  EXPECT_EQ(AskAsARun(folder_), live);
  EXPECT_FALSE(fontconfig_started_for_tests());
  ASSERT_TRUE(SaveFontFaceFacts());  // nothing learnt: not written again
  EXPECT_EQ(std::filesystem::last_write_time(SetupFile()), written);

  // A question not asked before goes to Fontconfig, which gets the folder
  // too, and answers as it does without the cache.
  const int32_t mono = MatchFontFace("DejaVu Sans Mono", true, false);
  EXPECT_TRUE(fontconfig_started_for_tests());
  ASSERT_TRUE(SaveFontFaceFacts());
  // Written again with what it was read with: the next run answers the
  // list and both matches from it.
  forget_font_setup_for_tests();
  EXPECT_EQ(AskAsARun(folder_), live);
  EXPECT_EQ(MatchFontFace("DejaVu Sans Mono", true, false), mono);
  EXPECT_FALSE(fontconfig_started_for_tests());
  forget_font_setup_for_tests();
  std::filesystem::remove(SetupFile());
  ASSERT_TRUE(ActivateApplicationFontFolder(folder_.string()));
  EXPECT_EQ(MatchFontFace("DejaVu Sans Mono", true, false), mono);
  EXPECT_EQ(ListedRows(), live.faces);
}

// A font added to or removed from a folder (the application's, nested, or
// one Fontconfig scans) shows in the next run's list.
TEST_F(FontSetupCache, AChangedFontFolderIsListedAsItIsNow) {
  const Answers first = AskAsARun(folder_);
  ASSERT_TRUE(SaveFontFaceFacts());
  const std::filesystem::path added = folder_ / "nested" / "added.ttf";
  std::filesystem::copy_file(dejavu_, added);

  forget_font_setup_for_tests();
  const Answers second = AskAsARun(folder_);
  EXPECT_TRUE(fontconfig_started_for_tests());
  EXPECT_FALSE(Lists(first.faces, added));
  EXPECT_TRUE(Lists(second.faces, added));
  ASSERT_TRUE(SaveFontFaceFacts());

  std::filesystem::remove(folder_ / "nested" / "shipped.ttf");
  forget_font_setup_for_tests();
  const Answers third = AskAsARun(folder_);
  EXPECT_TRUE(fontconfig_started_for_tests());
  EXPECT_TRUE(Lists(third.faces, added));
  EXPECT_FALSE(Lists(third.faces, folder_ / "nested" / "shipped.ttf"));

  // Another application folder, or none, is not answered from this one's.
  ASSERT_TRUE(SaveFontFaceFacts());
  forget_font_setup_for_tests();
  const std::vector<FaceRow> without = ListedRows();
  EXPECT_TRUE(fontconfig_started_for_tests());
  EXPECT_FALSE(Lists(without, added));
}

TEST_F(FontSetupCache, ADamagedSetupFileIsNotUsed) {
  const Answers live = AskAsARun(folder_);
  ASSERT_TRUE(SaveFontFaceFacts());
  const std::string whole = bwtest::ReadFileBytes(SetupFile());
  for (const std::string& damaged :
       {whole.substr(0, whole.size() - 3), whole + "extra", std::string("BWFL"), std::string()}) {
    bwtest::WriteFileBytes(SetupFile(), damaged);
    forget_font_setup_for_tests();
    EXPECT_EQ(AskAsARun(folder_), live) << damaged.size();
    EXPECT_TRUE(fontconfig_started_for_tests()) << damaged.size();
  }
}

}  // namespace
