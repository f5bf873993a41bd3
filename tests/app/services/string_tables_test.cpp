#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/os/file_stamp.h"
#include "platform/os/paths.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A resources folder of small string files, read as the application reads
// its bundle's.
class StringFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = bwtest::FreshDir("strings");
    setenv("BRUSHWERK_RESOURCES", root_.c_str(), 1);
  }
  void Write(const std::string& name, const std::string& body) {
    bwtest::WriteFileBytes(root_ / name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>" +
                                             body + "</strings>\n");
  }
  static std::string Utf8(const std::wstring& w) { return WStringToUTF8(w); }
  fs::path root_;
};

TEST_F(StringFiles, LaterFilesOverrideEarlierOnesAndFiltersApply) {
  Write(
      "VED_EdadezUrad.xml",
      R"(<category key="Menus"><string key="Open" value="old"/><string key="Only" value="first"/>)"
      R"(</category>)");
  Write(
      "BrandedStrings.xml",
      R"(<category key="About"><string key="Title" value="{FullProductName} and {FullProductName}"/>)"
      R"(<string key="Amp" value="a&amp;b&amp;c&amp;d"/></category>)");
  Write("StringData.xml",
        R"(<string key="Orphan" value="before any category"/>)"
        R"(<category key="Menus"><string key="Open" value="new"/>)"
        R"(<string key="Win" value="x" os="win"/><string key="Any" value="y" os=""/>)"
        R"(<string key="Mac" value="z" os="mac"/><string key="NoValue"/>)"
        R"(<string key="Empty" value=""/><string value="no key"/></category>)"
        R"(<category><string key="Lost" value="no usable category"/></category>)");
  const StringTables& t = GetStringTables();
  EXPECT_EQ(Utf8(t.Lookup(L"Menus", L"Open")), "new");
  EXPECT_EQ(Utf8(t.Lookup(L"Menus", L"Only")), "first");
  EXPECT_EQ(Utf8(t.Lookup(L"About", L"Title")),
            std::string(kFullProductName) + " and {FullProductName}");
  // Branded strings are not stripped of ampersands.
  EXPECT_EQ(Utf8(t.Lookup(L"About", L"Amp")), "a&b&c&d");
  EXPECT_FALSE(t.Contains(L"Menus", L"Win"));
  EXPECT_EQ(Utf8(t.Lookup(L"Menus", L"Any")), "y");
  EXPECT_EQ(Utf8(t.Lookup(L"Menus", L"Mac")), "z");
  EXPECT_FALSE(t.Contains(L"Menus", L"NoValue"));
  ASSERT_TRUE(t.Contains(L"Menus", L"Empty"));
  EXPECT_EQ(t.Lookup(L"Menus", L"Empty"), L"");
  EXPECT_FALSE(t.Contains(L"Menus", L"Orphan"));
  // A category without a key leaves the current one in force.
  EXPECT_EQ(Utf8(t.Lookup(L"Menus", L"Lost")), "no usable category");
  // The later file's sequence numbers replace the earlier ones.
  EXPECT_EQ(t.Find(L"Menus", L"Open")->sequence, 0);
  EXPECT_EQ(t.Find(L"Menus", L"Any")->sequence, 1);  // "Win" was not accepted
  EXPECT_EQ(t.Lookup(L"NoSuch", L"k"), L"~k~");
  EXPECT_FALSE(t.Contains(L"NoSuch", L"k"));
}

TEST_F(StringFiles, FirstAmpersandIsStrippedWhenAsked) {
  StringTables t;
  ASSERT_TRUE(t.ReadText(R"(<r><category key="M"><string key="k" value="a&amp;b&amp;c&amp;d"/>)"
                         R"(</category></r>)",
                         false, true));
  EXPECT_EQ(t.Lookup(L"M", L"k"), L"ab&c&d");
}

TEST_F(StringFiles, SectionSizeCountsEntriesOnce) {
  StringTables t;
  // A key given twice is one entry; a later category block of the same
  // name adds to the section.
  ASSERT_TRUE(t.ReadText(R"(<r><category key="S"><string key="a" value="1"/>)"
                         R"(<string key="b" value="2"/><string key="a" value="3"/></category>)"
                         R"(<category key="S"><string key="c" value="4"/></category></r>)",
                         false, false));
  EXPECT_EQ(t.SectionSize(L"S"), 3);
  EXPECT_EQ(t.SectionSize(L"Missing"), 0);
  EXPECT_EQ(t.FindSection(L"Missing"), nullptr);
}

TEST_F(StringFiles, TextsAreReadAsUtf8) {
  StringTables t;
  ASSERT_TRUE(
      t.ReadText("<r><category key=\"M\"><string key=\"k\" value=\"caf&#233; \u20ac "
                 "\U0001F58C\"/><string key=\"\u00e9t\u00e9\" value=\"x\"/></category></r>",
                 false, false));
  EXPECT_EQ(t.Lookup(L"M", L"k"), L"caf\u00e9 \u20ac \U0001F58C");
  EXPECT_TRUE(t.Contains(L"M", L"\u00e9t\u00e9"));
}

TEST_F(StringFiles, ParseErrorKeepsWhatWasReadAndMissingFilesAreSkipped) {
  Write("BrushwerkStrings.xml", R"(<category key="S"><string key="a" value="1"/><string key=)");
  const StringTables& t = GetStringTables();
  EXPECT_EQ(t.Lookup(L"S", L"a"), L"1");
  EXPECT_FALSE(t.Contains(L"S", L"b"));
}

TEST_F(StringFiles, NumberedStringsUseTheStrSection) {
  Write("StringData.xml", R"(<category key="Str#"><string key="1_87" value="eighty-seven"/>)"
                          R"(<string key="-1_5" value="negative"/></category>)");
  EXPECT_EQ(MakeIndexedStringKey(-1, 5), L"-1_5");
  EXPECT_EQ(MakeIndexedStringKey(9876, 3), L"9876_3");
  std::wstring out;
  EXPECT_TRUE(LookupIndexedString(out, -1, 5));
  EXPECT_EQ(out, L"negative");
  EXPECT_TRUE(HasIndexedString(1, 87));
  EXPECT_FALSE(HasIndexedString(1, 88));
  EXPECT_FALSE(LookupIndexedString(out, 1, 88));
  EXPECT_EQ(out, L"~1_88~");
  unsigned char p[256];
  EXPECT_TRUE(LoadLocalizedString(p, 1, 87));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "eighty-seven");
}

// The keys of numbered strings are the digits std::to_wstring writes, over
// the whole range of both numbers.
TEST_F(StringFiles, NumberedKeysSpellNumbersAsToWstring) {
  const int16_t numbers[] = {-32768, -32767, -1000, -999, -10, -9,   -1,   0,
                             1,      9,      10,    99,   100, 4000, 32767};
  for (const int16_t table : numbers)
    for (const int16_t index : numbers)
      EXPECT_EQ(MakeIndexedStringKey(table, index),
                std::to_wstring(table) + L"_" + std::to_wstring(index));
}

TEST_F(StringFiles, LongTextsAreCutAt255Bytes) {
  unsigned char p[256];
  wide_to_pascal_string(p, std::wstring(300, L'x'));
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(pascal_to_wide_string(p), std::wstring(255, L'x'));
}

TEST_F(StringFiles, SubstitutionResolvesReferencesAndDefaults) {
  CStringSubstitution* s = GetStringSubstitution();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->IsFileOpen());
  std::string out;
  // A reference to a string that exists nowhere, with a default text.
  EXPECT_TRUE(s->Resolve("<str t=00400 i=012>Hello</str>", out));
  EXPECT_EQ(out, "Hello");
  // No default text: the name itself.
  EXPECT_TRUE(s->Resolve("<str t=00400 i=012></str>", out));
  EXPECT_EQ(out, "<str t=00400 i=012></str>");
  EXPECT_FALSE(s->Resolve("Plain name", out));
  EXPECT_EQ(out, "Plain name");
  EXPECT_FALSE(s->Resolve("<str t=abc>", out));
  s->CacheName("Plain name", "Shown name");
  EXPECT_TRUE(s->Resolve("Plain name", out));
  EXPECT_EQ(out, "Shown name");
  // A default longer than a length byte holds is cut, never wrapped.
  unsigned char p[256];
  ASSERT_TRUE(CStringSubstitution::EmbeddedDefaultText(
      "<str t=00001 i=001>" + std::string(300, 'd') + "</str>", p));
  EXPECT_EQ(p[0], 255);
}

// The (table, index) a variant file declares, in either order and past the
// first 1,024-byte block; files that declare one, none, or do not parse give
// nothing.
TEST_F(StringFiles, VariantFilesDeclareTheirSubstitution) {
  struct Case {
    const char* what;
    std::string text;
    bool found;
    int16_t table, index;
  };
  const std::string pad = "<!--" + std::string(3000, 'x') + "-->";
  const Case cases[] = {
      {"both", R"(<format-control-parameters substitution-table="7" substitution-index="12"/>)",
       true, 7, 12},
      {"index first",
       R"(<format-control-parameters substitution-index="3" substitution-table="-1"/>)", false, -1,
       -1},
      {"index first, both",
       R"(<format-control-parameters substitution-index="3" substitution-table="40"/>)", true, 40,
       3},
      {"late",
       pad + R"(<format-control-parameters substitution-table="2" )"
             R"(substitution-index="5" variant-name="Caf)"
             "\xE9"
             R"("/>)",
       true, 2, 5},
      {"only one", R"(<format-control-parameters substitution-table="7"/>)", false, -1, -1},
      {"other element", R"(<brush substitution-table="7" substitution-index="1"/>)", false, -1, -1},
      {"broken", R"(<format-control-parameters substitution-table="7")", false, -1, -1},
  };
  for (const Case& c : cases) {
    const fs::path file = root_ / "variant.xml";
    bwtest::WriteFileBytes(file, c.text);
    int16_t table = -1, index = -1;
    EXPECT_EQ(ReadVariantSubstitution(file.string(), &table, &index), c.found) << c.what;
    EXPECT_EQ(table, c.table) << c.what;
    EXPECT_EQ(index, c.index) << c.what;
  }
  int16_t table = -1, index = -1;
  EXPECT_FALSE(ReadVariantSubstitution((root_ / "missing.xml").string(), &table, &index));
}

// Every entry of the sections named, as "section|key|sequence|text" lines.
std::string dump(const StringTables& t, const std::vector<std::wstring>& sections) {
  std::string out;
  for (const std::wstring& name : sections) {
    const StringTables::Section* section = t.FindSection(name);
    if (section == nullptr) continue;
    for (const auto& [key, entry] : *section)
      out += WStringToUTF8(name + L"|" + key + L"|" + std::to_wstring(entry.sequence) + L"|" +
                           entry.text) +
             "\n";
  }
  return out;
}

// What a start read from the string files is read back from the record
// while the files stay as they were, to the same tables; a file changed
// since, a damaged record and a file changed just now are parsed.
TEST_F(StringFiles, TheRecordStandsForAFileOnlyWhileItIsAsRecorded) {
  const std::vector<std::wstring> sections = {L"Menus", L"About", L"Empty", L"Str#"};
  Write("BrandedStrings.xml",
        R"(<category key="About"><string key="Title" value="{FullProductName} &#x1F58C;"/>)"
        R"(</category><category key="Empty"/>)");
  Write("StringData.xml",
        R"(<category key="Menus"><string key="Open" value="new"/><string key="Win" value="x" )"
        R"(os="win"/><string key="Any" value="y"/></category><category key="Menus">)"
        R"(<string key="Open" value="again"/></category>)");
  const fs::path record = fs::path(bw::platform::UserCacheDir()) / "string-tables";
  auto start = [&](int64_t settling) {
    reset_string_tables_for_tests();
    set_string_record_settling_for_tests(settling);
    return dump(GetStringTables(), sections);
  };

  // Files changed just now are parsed and not recorded.
  const std::string parsed = start(-1);
  EXPECT_FALSE(fs::exists(record));
  EXPECT_NE(parsed.find("Menus|Open|0|again"), std::string::npos);
  EXPECT_NE(parsed.find("About|Title|0|Brushwerk \xF0\x9F\x96\x8C"), std::string::npos);
  EXPECT_TRUE(GetStringTables().FindSection(L"Empty") != nullptr);

  EXPECT_EQ(start(0), parsed);
  ASSERT_TRUE(fs::exists(record));
  EXPECT_EQ(start(0), parsed);
  EXPECT_TRUE(GetStringTables().FindSection(L"Empty") != nullptr);

  // The record is what is read while the file stands: a text changed in
  // it (UTF-32 big-endian "again" made "AGAIN") shows.
  auto utf32 = [](const std::string& ascii) {
    std::string out;
    for (const char c : ascii) out += std::string(3, '\0') + c;
    return out;
  };
  std::string bytes = bwtest::ReadFileBytes(record);
  const size_t at = bytes.find(utf32("again"));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 20, utf32("AGAIN"));
  bwtest::WriteFileBytes(record, bytes);
  EXPECT_NE(start(0).find("Menus|Open|0|AGAIN"), std::string::npos);

  // The file written again, even with the same bytes, is parsed. (Its
  // times are set apart: a write in the same clock tick could leave them
  // as they were, which is why a start records no file changed just now.)
  Write("StringData.xml",
        R"(<category key="Menus"><string key="Open" value="new"/><string key="Win" value="x" )"
        R"(os="win"/><string key="Any" value="y"/></category><category key="Menus">)"
        R"(<string key="Open" value="again"/></category>)");
  fs::last_write_time(root_ / "StringData.xml",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(start(0), parsed);
  EXPECT_EQ(start(0), parsed);

  // A damaged record is parsed past, whatever is cut off.
  const std::string whole = bwtest::ReadFileBytes(record);
  for (const size_t cut : {size_t(0), size_t(3), size_t(40), whole.size() / 2, whole.size() - 1}) {
    bwtest::WriteFileBytes(record, whole.substr(0, cut));
    EXPECT_EQ(start(0), parsed) << "record cut at " << cut;
  }
  // A file that is not well-formed is not recorded.
  Write("StringData.xml", R"(<category key="Menus"><string key="Open" value="cut)");
  const std::string cut_short = start(0);
  EXPECT_EQ(cut_short.find("Menus|Open|0|again"), std::string::npos);
  EXPECT_EQ(start(0), cut_short);
  EXPECT_EQ(bwtest::ReadFileBytes(record).find("StringData.xml"), std::string::npos);
}

// A start that replays the record builds the tables a parse builds, entry
// for entry: keys out of order, a key given twice in one file and again in
// a later file, a section spread over blocks and files, texts beyond the
// basic plane, empty texts and an entry before any category. A record
// written again around entries replayed from it holds the bytes a record
// written from fresh parses holds.
TEST_F(StringFiles, ReplayedTablesEqualParsedOnes) {
  Write("VED_EdadezUrad.xml",
        R"(<category key="Str#"><string key="9_1" value="nine"/><string key="10_1" value="ten"/>)"
        R"(<string key="1_1" value="one"/><string key="10_1" value="ten again"/></category>)"
        R"(<category key="Menus"><string key="Zoom" value="Zoom &#x1F50D;"/>)"
        R"(<string key="Apple" value=""/></category>)");
  Write("BrandedStrings.xml",
        R"(<string key="Orphan" value="lost"/><category key="Str#">)"
        R"(<string key="1_1" value="{ShortProductName} one"/><string key="2_1" value="two"/>)"
        R"(</category><category key="Menus"><string key="M&#xE9;nu" value="caf&#xE9;"/>)"
        R"(</category><category key="Str#"><string key="0_1" value="zero"/></category>)");
  const std::vector<std::wstring> sections = {L"Str#", L"Menus"};
  const std::string expected =
      "Str#|0_1|0|zero\n"
      "Str#|10_1|3|ten again\n"
      "Str#|1_1|0|Brushwerk one\n"
      "Str#|2_1|1|two\n"
      "Str#|9_1|0|nine\n"
      "Menus|Apple|1|\n"
      "Menus|M\xC3\xA9nu|0|caf\xC3\xA9\n"
      "Menus|Zoom|0|Zoom \xF0\x9F\x94\x8D\n";
  const fs::path record = fs::path(bw::platform::UserCacheDir()) / "string-tables";
  auto start = [&] {
    reset_string_tables_for_tests();
    set_string_record_settling_for_tests(0);
    return dump(GetStringTables(), sections);
  };
  EXPECT_EQ(start(), expected);  // parsed and recorded
  ASSERT_TRUE(fs::exists(record));
  EXPECT_EQ(start(), expected);  // replayed
  EXPECT_EQ(GetStringTables().SectionSize(L"Str#"), 5);
  // A replayed section's entries are stored on its first look-up: a copy
  // made before that keeps them through the record's end.
  reset_string_tables_for_tests();
  set_string_record_settling_for_tests(0);
  const StringTables copy = GetStringTables();
  reset_string_tables_for_tests();
  EXPECT_EQ(copy.SectionSize(L"Menus"), 3);
  EXPECT_EQ(dump(copy, sections), expected);

  // One file parsed again, the other replayed, then the record written.
  Write("BrandedStrings.xml",
        R"(<string key="Orphan" value="lost"/><category key="Str#">)"
        R"(<string key="1_1" value="{ShortProductName} one"/><string key="2_1" value="two"/>)"
        R"(</category><category key="Menus"><string key="M&#xE9;nu" value="caf&#xE9;"/>)"
        R"(</category><category key="Str#"><string key="0_1" value="zero"/></category>)");
  fs::last_write_time(root_ / "BrandedStrings.xml",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(start(), expected);
  const std::string rewritten = bwtest::ReadFileBytes(record);
  EXPECT_EQ(start(), expected);
  fs::remove(record);
  EXPECT_EQ(start(), expected);
  EXPECT_EQ(bwtest::ReadFileBytes(record), rewritten);
}

// A key looked up alone in a section replayed from the record gets what a
// parse of the files gives it, before and after the whole section is
// asked for and whatever was asked before: a key defined by several files
// and twice in one, by a file parsed between two replayed ones, by none,
// and a section made only of parsed entries. An entry stays where it was
// when the rest of its section is stored.
TEST_F(StringFiles, OneKeyOfAReplayedSectionReadsAsParsed) {
  Write("VED_EdadezUrad.xml",
        R"(<category key="Str#"><string key="1_1" value="one"/><string key="1_2" value="two"/>)"
        R"(<string key="1_3" value="three"/><string key="1_2" value="two again"/>)"
        R"(<string key="" value="no key"/><string key="1_30" value=""/></category>)"
        R"(<category key="Menus"><string key="Open" value="Open"/></category>)");
  Write("BrushwerkStrings.xml",
        R"(<category key="Str#"><string key="1_3" value="three, second file"/>)"
        R"(<string key="2_1" value="&#x1F58C;"/></category>)"
        R"(<category key="Parsed"><string key="p" value="parsed"/></category>)");
  Write("BrandedStrings.xml",
        R"(<category key="Str#"><string key="1_1" value="{ShortProductName} one"/>)"
        R"(<string key="3_1" value="third file"/></category>)"
        R"(<category key="Menus"><string key="Close" value="Close"/></category>)");
  StringTables parsed;
  for (const StringFileSpec& file : kStringFiles)
    parsed.ReadFile((root_ / file.name).string(), file.substitute_product_placeholders,
                    file.strip_first_ampersand);
  const std::vector<std::pair<std::wstring, std::wstring>> keys = {
      {L"Str#", L"1_2"},   {L"Str#", L"1_1"}, {L"Str#", L"1_2"},   {L"Str#", L"1_3"},
      {L"Str#", L"2_1"},   {L"Str#", L"3_1"}, {L"Str#", L"1_30"},  {L"Str#", L"1_4"},
      {L"Str#", L""},      {L"Str#", L"1_"},  {L"Menus", L"Open"}, {L"Menus", L"Close"},
      {L"Menus", L"Quit"}, {L"Parsed", L"p"}, {L"Parsed", L"q"},   {L"None", L"1_1"}};
  const std::vector<std::wstring> sections = {L"Str#", L"Menus", L"Parsed"};
  auto start = [&] {
    reset_string_tables_for_tests();
    set_string_record_settling_for_tests(0);
    return &GetStringTables();
  };
  auto check = [&](const char* what) {
    const StringTables& t = *start();
    std::vector<const StringTableEntry*> found;
    for (const auto& [section, key] : keys) {
      const StringTableEntry* want = parsed.Find(section, key);
      const StringTableEntry* got = t.Find(section, key);
      found.push_back(got);
      ASSERT_EQ(got != nullptr, want != nullptr) << what << " " << Utf8(section + L"|" + key);
      if (want == nullptr) continue;
      EXPECT_EQ(got->text, want->text) << what << " " << Utf8(key);
      EXPECT_EQ(got->sequence, want->sequence) << what << " " << Utf8(key);
      EXPECT_EQ(t.Lookup(section, key), parsed.Lookup(section, key)) << what;
    }
    EXPECT_EQ(dump(t, sections), dump(parsed, sections)) << what;
    for (size_t i = 0; i < keys.size(); ++i)
      EXPECT_EQ(t.Find(keys[i].first, keys[i].second), found[i]) << what << " " << i;
  };
  check("parsed");
  ASSERT_TRUE(fs::exists(fs::path(bw::platform::UserCacheDir()) / "string-tables"));
  check("replayed");
  // The middle file parsed, the others replayed.
  Write("BrushwerkStrings.xml",
        R"(<category key="Str#"><string key="1_3" value="three, second file"/>)"
        R"(<string key="2_1" value="&#x1F58C;"/></category>)"
        R"(<category key="Parsed"><string key="p" value="parsed"/></category>)");
  fs::last_write_time(root_ / "BrushwerkStrings.xml",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  check("one file parsed");
  check("replayed again");
}

// The record's bytes: "BWST", layout 1, the product texts, the entries with
// their path, options, file stamp and steps, wide texts in UTF-32
// big-endian.
TEST_F(StringFiles, TheRecordKeepsItsLayout) {
  Write("StringData.xml", R"(<category key="K"><string key="a" value="&#x1F58C;"/></category>)");
  reset_string_tables_for_tests();
  set_string_record_settling_for_tests(0);
  (void)GetStringTables();
  const std::string path = bw::platform::ResourcesDir() + "/StringData.xml";
  bw::platform::FileStamp stamp;
  ASSERT_TRUE(bw::platform::ReadFileStamp(path, &stamp));
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto be64 = [&](uint64_t v) { return be32(uint32_t(v >> 32)) + be32(uint32_t(v)); };
  auto text = [&](const std::string& t) { return be32(uint32_t(t.size())) + t; };
  std::string expected = "BWST" + be32(1);
  for (const char* product :
       {kShortProductName, kSimpleProductName, kFullProductName, kCopyrightYear})
    expected += text(product);
  expected += be32(1) + text(path) + std::string(1, '\0');
  expected += be64(stamp.size) + be64(uint64_t(stamp.modified_ns)) +
              be64(uint64_t(stamp.changed_ns)) + be64(stamp.inode) + be64(stamp.device);
  expected += be32(2);                                     // steps
  expected += std::string(1, '\1') + be32(1) + be32('K');  // category "K"
  expected += std::string(1, '\0') + be32(1) + be32('a') + be32(0) + be32(1) + be32(0x1F58C);
  EXPECT_EQ(bwtest::ReadFileBytes(fs::path(bw::platform::UserCacheDir()) / "string-tables"),
            expected);
}

// Display texts map back to the names they were resolved from; what was
// never recorded passes through, and the last record of a text wins.
TEST_F(StringFiles, ReverseLookupGivesBackStoredNames) {
  CReverseLookup lookup;
  std::string shown;
  GetStringSubstitution()->CacheName("Oil", "Huile");
  EXPECT_TRUE(GetStringSubstitution()->ResolveAndRemember("Oil", shown, lookup));
  EXPECT_EQ(shown, "Huile");
  EXPECT_EQ(lookup.Lookup("Huile"), "Oil");
  EXPECT_EQ(lookup.Lookup("huile"), "huile");
  lookup.Add("Huile", "Oil 2");
  std::string text = "Huile";
  lookup.LookupInPlace(&text);
  EXPECT_EQ(text, "Oil 2");
  EXPECT_FALSE(lookup.Holds(""));
  EXPECT_EQ(lookup.Lookup(""), "");
  lookup.Add("", "Unnamed");
  EXPECT_EQ(lookup.Lookup(""), "Unnamed");
  lookup.Add("Long", std::string(300, 'n'));
  EXPECT_EQ(lookup.Lookup("Long").size(), 255u);
}

}  // namespace
