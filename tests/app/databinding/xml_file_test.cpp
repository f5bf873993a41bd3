#include "app/databinding/XmlFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>

#include "support/test_env.h"

namespace fs = std::filesystem;
using QrnPref::Detail::BadConversion;

namespace {

std::wstring W(const fs::path& p) {
  return p.wstring();
}

class XmlFileTest : public ::testing::Test {
 protected:
  fs::path dir = bwtest::FreshDir("xmlfile");
  fs::path file = dir / "Prefs.xml";
};

TEST_F(XmlFileTest, NewFileGetsDeclarationAndEntriesInFirstWriteOrder) {
  {
    Qrn::XmlFile x(W(file));
    x.WriteValue(Qrn::PrefEntryPath(L"FullScreenMode").c_str(), true);
    x.WriteValue(Qrn::PrefEntryPath(L"a").c_str(), int32_t{1});
    x.WriteValue(Qrn::PrefEntryPath(L"b").c_str(), int32_t{2});
    x.WriteValue(Qrn::PrefEntryPath(L"a").c_str(), int32_t{3});
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  const std::string bytes = bwtest::ReadFileBytes(file);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
  EXPECT_EQ(bytes.find("standalone"), std::string::npos);

  pugi::xml_document d;
  ASSERT_TRUE(d.load_string(bytes.c_str()));
  pugi::xml_node prefs = d.child("preferences");
  ASSERT_TRUE(prefs);
  std::vector<std::pair<std::string, std::string>> entries;
  for (pugi::xml_node n : prefs.children())
    entries.emplace_back(n.attribute("name").value(), n.text().get());
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                         {"FullScreenMode", "1"}, {"a", "3"}, {"b", "2"}}));
}

TEST_F(XmlFileTest, ReadsAndWritesTouchOnlyTheFirstOfTwinEntries) {
  bwtest::WriteFileBytes(
      file,
      "<preferences><datasource name=\"x\">7</datasource>"
      "<datasource name=\"x\">8</datasource><!-- keep --><other a=\"1\"/></preferences>");
  Qrn::XmlFile x(W(file));
  EXPECT_FALSE(x.LoadFailed());
  bool found = false;
  EXPECT_EQ(x.ReadValue<int32_t>(Qrn::PrefEntryPath(L"x"), &found), 7);
  EXPECT_TRUE(found);
  x.WriteValue(Qrn::PrefEntryPath(L"x").c_str(), int32_t{9});
  ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  const std::string bytes = bwtest::ReadFileBytes(file);
  EXPECT_NE(bytes.find(">9<"), std::string::npos);
  EXPECT_NE(bytes.find(">8<"), std::string::npos);
  EXPECT_NE(bytes.find("<!-- keep -->"), std::string::npos);
  EXPECT_NE(bytes.find("<other a=\"1\""), std::string::npos);
  EXPECT_EQ(bytes.find("<?xml"), std::string::npos) << "a file without declaration keeps none";
}

TEST(XmlPath, JoinPath) {
  struct {
    const wchar_t *a, *b, *joined;
  } cases[] = {
      {L"", L"/p/q", L"/p/q"},          {L"/p/", L"", L"/p/"}, {L"/p//", L"//q", L"/p/q"},
      {L"/p", L"text()", L"/p/text()"}, {L"//", L"q", L"q"},   {L"/p", L"///", L"/p"},
  };
  for (const auto& c : cases) EXPECT_EQ(Qrn::JoinPath(c.a, c.b), c.joined);
}

TEST(XmlPath, IsAttributeXPath) {
  EXPECT_TRUE(Qrn::IsAttributeXPath(L"/a/@b"));
  EXPECT_FALSE(Qrn::IsAttributeXPath(L"/a/b[@c='d']"));
  EXPECT_FALSE(Qrn::IsAttributeXPath(L"@b"));
  EXPECT_FALSE(Qrn::IsAttributeXPath(L"/a/"));
  EXPECT_FALSE(Qrn::IsAttributeXPath(L"/a/@b[1]"));
}

TEST(XmlPath, SplitUnquoted) {
  using V = std::vector<std::wstring>;
  EXPECT_EQ(Qrn::SplitUnquoted(L"", L"/"), V{});
  EXPECT_EQ(Qrn::SplitUnquoted(L"//a//b/", L"/"), (V{L"a", L"b"}));
  EXPECT_EQ(Qrn::SplitUnquoted(L"/p/d[@name='a/b']", L"/"), (V{L"p", L"d[@name='a/b']"}));
  EXPECT_EQ(Qrn::SplitUnquoted(L"/p/d[@n=\"it's/x\"]", L"/"), (V{L"p", L"d[@n=\"it's/x\"]"}));
  EXPECT_EQ(Qrn::SplitUnquoted(L"item[@id][@k='v']", L"[]"), (V{L"item", L"@id", L"@k='v'"}));
  EXPECT_EQ(Qrn::SplitUnquoted(L"a/'b", L"/"), (V{L"a"})) << "ends inside a quote";
  EXPECT_EQ(Qrn::SplitUnquoted(L"a/'b'", L"/"), (V{L"a"})) << "ends with a quote";
}

TEST_F(XmlFileTest, ElementPathsAndSteps) {
  Qrn::XmlFile x(W(file));
  for (const wchar_t* bad : {L"", L"/", L"a/b", L"/a/"})
    EXPECT_FALSE(Qrn::GetOrCreateElementByPath(x, bad)) << bad;
  EXPECT_FALSE(Qrn::GetOrCreateElementByPath(x, nullptr));

  pugi::xml_node ab = Qrn::GetOrCreateElementByPath(x, L"/a/b");
  ASSERT_TRUE(ab);
  EXPECT_EQ(Qrn::GetOrCreateElementByPath(x, L"/a//b"), ab);

  pugi::xml_node slash = Qrn::GetOrCreateElementByPath(x, L"/a/d[@name='a/b']");
  ASSERT_TRUE(slash);
  EXPECT_STREQ(slash.attribute("name").value(), "a/b");
  EXPECT_EQ(slash.parent(), ab.parent());

  // [@id] asks only that the attribute exists.
  pugi::xml_node a = ab.parent();
  pugi::xml_node made = Qrn::GetOrCreateChildElement(x, a, L"item[@id]");
  ASSERT_TRUE(made);
  EXPECT_TRUE(made.attribute("id"));
  EXPECT_STREQ(made.attribute("id").value(), "");
  made.attribute("id").set_value("5");
  EXPECT_EQ(Qrn::GetOrCreateChildElement(x, a, L"item[@id]"), made);
  EXPECT_EQ(Qrn::GetOrCreateChildElement(x, a, L"item[@id='5']"), made);
  EXPECT_NE(Qrn::GetOrCreateChildElement(x, a, L"item[@id='6']"), made);

  // A document keeps one root element.
  EXPECT_FALSE(Qrn::GetOrCreateElementByPath(x, L"/other/c"));
}

TEST_F(XmlFileTest, AttributePathsWriteAndReadAttributes) {
  Qrn::XmlFile x(W(file));
  x.WriteValue(L"/x/y/@z", std::wstring(L"v1"));
  x.WriteValue(L"/x/y/@z", std::wstring(L"v2"));
  bool found = false;
  EXPECT_EQ(x.ReadString(L"/x/y/@z", &found), L"v2");
  EXPECT_TRUE(found);
  EXPECT_EQ(x.RootElement().child("y").attribute("z").next_attribute(), pugi::xml_attribute());
  EXPECT_EQ(std::string(x.RootElement().child("y").text().get()), "");
}

TEST_F(XmlFileTest, FailedReadsRestoreTheBaseAndReportNotFound) {
  bwtest::WriteFileBytes(file,
                         "<?xml version=\"1.0\"?><preferences><datasource name=\"e\"/>"
                         "<datasource name=\"n\">12</datasource><datasource "
                         "name=\"t\">yes</datasource></preferences>");
  Qrn::XmlFile x(W(file));
  bool found = true;
  EXPECT_EQ(x.ReadString(Qrn::PrefEntryPath(L"missing"), &found), L"");
  EXPECT_FALSE(found);
  EXPECT_EQ(x.Base(), L"");
  EXPECT_THROW(x.ReadString(Qrn::PrefEntryPath(L"missing")), BadConversion);
  EXPECT_EQ(x.Base(), L"");
  found = true;
  EXPECT_EQ(x.ReadValue<int16_t>(Qrn::PrefEntryPath(L"missing"), &found), 0);
  EXPECT_FALSE(found);
  EXPECT_THROW(x.ReadValue<int16_t>(Qrn::PrefEntryPath(L"missing")), BadConversion);
  EXPECT_EQ(x.Base(), L"");

  EXPECT_EQ(x.ReadValue<int16_t>(Qrn::PrefEntryPath(L"n"), &found), 12);
  EXPECT_TRUE(found);

  EXPECT_EQ(x.ReadString(Qrn::PrefEntryPath(L"e"), &found), L"");
  EXPECT_TRUE(found) << "an empty entry is an empty text";
  EXPECT_EQ(x.ReadValue<int32_t>(Qrn::PrefEntryPath(L"e"), &found), 0);
  EXPECT_FALSE(found) << "but not a number";
  EXPECT_FALSE(x.ReadValue<bool>(Qrn::PrefEntryPath(L"t"), &found));
  EXPECT_FALSE(found);

  x.SetBase(L"/preferences");
  EXPECT_EQ(x.ReadString(L"datasource[@name='n']", &found), L"12");
  EXPECT_EQ(x.Base(), L"/preferences");
}

TEST_F(XmlFileTest, EveryReadOfANewDocumentIsNotFound) {
  Qrn::XmlFile x(W(dir / "absent.xml"));
  EXPECT_FALSE(x.LoadFailed());
  bool found = true;
  EXPECT_EQ(x.ReadString(L"/preferences", &found), L"");
  EXPECT_FALSE(found);
  EXPECT_THROW(x.PathExists(L"/preferences"), BadConversion);
}

TEST_F(XmlFileTest, NamesWithQuotes) {
  Qrn::XmlFile x(W(file));
  const std::wstring path = Qrn::PrefEntryPath(L"it's");
  x.WriteValue(path.c_str(), std::wstring(L"ok"));
  bool found = false;
  EXPECT_EQ(x.ReadString(path, &found), L"ok");
  EXPECT_TRUE(found);
  EXPECT_STREQ(x.RootElement().child("datasource").attribute("name").value(), "it's");
  EXPECT_EQ(Qrn::PrefEntryPath(L"say \"it's\""), L"");
  x.WriteValue(Qrn::PrefEntryPath(L"say \"it's\"").c_str(),
               int32_t{1});  // refused, nothing happens
  EXPECT_EQ(std::distance(x.RootElement().children().begin(), x.RootElement().children().end()), 1);
}

TEST_F(XmlFileTest, ByteOrderMarkOnlyWhenTheLoadedFileHadOne) {
  const std::string body =
      "<preferences><datasource name=\"\xC3\xA9\">\xE2\x82\xAC</datasource></preferences>";
  bwtest::WriteFileBytes(file, "\xEF\xBB\xBF" + body);
  {
    Qrn::XmlFile x(W(file));
    EXPECT_EQ(x.ReadString(Qrn::PrefEntryPath(L"\u00e9")), L"\u20ac");
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  EXPECT_EQ(bwtest::ReadFileBytes(file).rfind("\xEF\xBB\xBF", 0), 0u);
  bwtest::WriteFileBytes(file, body);
  {
    Qrn::XmlFile x(W(file));
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  const std::string saved = bwtest::ReadFileBytes(file);
  EXPECT_NE(saved.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(saved.find("\xE2\x82\xAC"), std::string::npos);
}

TEST_F(XmlFileTest, OtherEncodingsAreReadAndSavedAsUTF8) {
  bwtest::WriteFileBytes(file,
                         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><preferences><datasource "
                         "name=\"k\">\xE9</datasource></preferences>");
  {
    Qrn::XmlFile x(W(file));
    EXPECT_EQ(x.ReadString(Qrn::PrefEntryPath(L"k")), L"\u00e9");
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  Qrn::XmlFile again(W(file));
  EXPECT_EQ(again.ReadString(Qrn::PrefEntryPath(L"k")), L"\u00e9");
}

TEST_F(XmlFileTest, EmptyAndBrokenFiles) {
  bwtest::WriteFileBytes(file, "");
  {
    Qrn::XmlFile x(W(file));
    EXPECT_FALSE(x.LoadFailed());
    x.WriteValue(Qrn::PrefEntryPath(L"a").c_str(), true);
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  EXPECT_EQ(bwtest::ReadFileBytes(file).find("<?xml"), std::string::npos)
      << "an empty file gets no declaration";

  bwtest::WriteFileBytes(
      file, "<preferences><datasource name=\"a\">1</datasource><datasource name=\"b\">2</datas");
  Qrn::XmlFile broken(W(file));
  EXPECT_TRUE(broken.LoadFailed());
  EXPECT_FALSE(broken.LoadError().empty());
  EXPECT_TRUE(broken.ReadValue<bool>(Qrn::PrefEntryPath(L"a")));
}

TEST_F(XmlFileTest, TextsSurviveASaveAndReload) {
  const std::wstring texts[] = {L"   ", L"  a  b ", L"<&>'\"", L"line\nnext", L"\u4e2d\u00e9"};
  {
    Qrn::XmlFile x(W(file));
    for (size_t i = 0; i < std::size(texts); ++i)
      x.WriteValue(Qrn::PrefEntryPath(L"t" + std::to_wstring(i)).c_str(), texts[i]);
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  Qrn::XmlFile x(W(file));
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(x.ReadString(Qrn::PrefEntryPath(L"t" + std::to_wstring(i))), texts[i]) << i;
}

TEST_F(XmlFileTest, FailedSaveLeavesTheOldFile) {
  bwtest::WriteFileBytes(file, "<preferences/>");
  Qrn::XmlFile x(W(file));
  x.WriteValue(Qrn::PrefEntryPath(L"a").c_str(), true);
  const fs::path missingFolder = dir / "no" / "such" / "Prefs.xml";
  EXPECT_FALSE(x.SaveAs(W(missingFolder).c_str()));
  EXPECT_FALSE(x.SaveAs(nullptr));
  EXPECT_EQ(bwtest::ReadFileBytes(file), "<preferences/>");
  EXPECT_TRUE(x.SaveAs(W(file).c_str()));
}

// One node goes, and only when the expression selects exactly one.
TEST_F(XmlFileTest, RemoveNodeTakesOutExactlyOneNode) {
  bwtest::WriteFileBytes(file, R"(<r><p name="A"/><p name="B" k="1"/><p name="A"/></r>)");
  Qrn::XmlFile x(W(file));
  EXPECT_FALSE(x.RemoveNode(L"/r/p[@name='A']"));    // two
  EXPECT_FALSE(x.RemoveNode(L"/r/p[@name='C']"));    // none
  EXPECT_FALSE(x.RemoveNode(L"count(/r/p)"));        // not a node set
  EXPECT_FALSE(x.RemoveNode(L"/r/p[@name='"));       // not XPath
  EXPECT_TRUE(x.RemoveNode(L"/r/p[@name='B']/@k"));  // an attribute
  EXPECT_TRUE(x.RemoveNode(L"/r/p[@name='B']"));
  EXPECT_FALSE(x.RemoveNode(L"/r/p[@name='B']"));
  EXPECT_EQ(x.RootElement().select_nodes("p").size(), 2u);
  Qrn::XmlFile empty(W(dir / "none.xml"));
  EXPECT_FALSE(empty.RemoveNode(L"/r"));
}

// Any text can be compared in XPath once quoted by XPathLiteral.
TEST_F(XmlFileTest, XPathLiteralsQuoteAnyText) {
  const std::wstring names[] = {L"plain", L"it's", L"say \"hi\"", L"it's \"both\"'", L"''", L""};
  Qrn::XmlFile x(W(file));
  for (const std::wstring& name : names) {
    pugi::xml_node root = x.RootElement() ? x.RootElement() : x.Document().append_child("r");
    root.remove_children();
    root.append_child("p").append_attribute("name") = Qrn::Detail::ToUTF8(name).c_str();
    EXPECT_TRUE(x.PathExists((L"/r/p[@name=" + Qrn::XPathLiteral(name) + L"]").c_str()))
        << Qrn::XPathLiteral(name);
  }
  EXPECT_EQ(Qrn::XPathLiteral(L"a'b\"c"), L"concat('a',\"'\",'b\"c')");
}

}  // namespace

// Damaged or odd preference files of tests/fixtures/bad/prefs/: whatever was
// loaded, a save writes a file that loads back whole, and saving it again
// changes nothing.
TEST_F(XmlFileTest, EverySaveLoadsBack) {
  struct Case {
    const char* file;
    bool damaged;     // LoadFailed on the first load
    bool keepsEntry;  // entry "a" (1) was read from it
  } cases[] = {
      {"xmlfile_truncated_declaration.xml", true, false},
      {"xmlfile_unquoted_declaration.xml", true, false},
      {"xmlfile_late_declaration.xml", false, true},
      {"xmlfile_encoding_spelling.xml", false, true},
      {"xmlfile_plain_text.xml", true, false},
  };
  for (const Case& c : cases) {
    bwtest::WriteFileBytes(
        file, bwtest::ReadFileBytes(bwtest::Fixture(std::string("bad/prefs/") + c.file)));
    {
      Qrn::XmlFile x(W(file));
      EXPECT_EQ(x.LoadFailed(), c.damaged) << c.file;
      x.WriteValue(Qrn::PrefEntryPath(L"k").c_str(), std::wstring(L"caf\u00e9"));
      ASSERT_TRUE(x.SaveAs(W(file).c_str())) << c.file;
    }
    const std::string first = bwtest::ReadFileBytes(file);
    for (int round = 0; round < 2; ++round) {
      Qrn::XmlFile x(W(file));
      EXPECT_FALSE(x.LoadFailed()) << c.file << ": " << x.LoadError() << "\n" << first;
      bool found = false;
      EXPECT_EQ(x.ReadString(Qrn::PrefEntryPath(L"k"), &found), L"caf\u00e9") << c.file;
      EXPECT_TRUE(found) << c.file;
      found = false;
      x.ReadString(Qrn::PrefEntryPath(L"a"), &found);
      EXPECT_EQ(found, c.keepsEntry) << c.file;
      ASSERT_TRUE(x.SaveAs(W(file).c_str())) << c.file;
    }
    EXPECT_EQ(bwtest::ReadFileBytes(file), first) << c.file << ": a save changed the file";
  }
}

// Element texts come back exactly as written: after a comment, with a
// carriage return, and for an entry named like an attribute test.
TEST_F(XmlFileTest, WrittenTextsReadBackExactly) {
  bwtest::WriteFileBytes(file,
                         "<preferences><datasource name=\"c\"><!-- note -->old</datasource>"
                         "<datasource name=\"d\"><![CDATA[cdata]]></datasource></preferences>");
  const std::pair<std::wstring, std::wstring> entries[] = {
      {L"c", L"new"}, {L"d", L"one\rtwo"}, {L"e", L"a\r\nb\rc"}, {L"<>", L"marker"}};
  {
    Qrn::XmlFile x(W(file));
    for (const auto& [name, text] : entries) x.WriteValue(Qrn::PrefEntryPath(name).c_str(), text);
    for (const auto& [name, text] : entries)
      EXPECT_EQ(x.ReadString(Qrn::PrefEntryPath(name)), text) << "before saving";
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  Qrn::XmlFile x(W(file));
  for (const auto& [name, text] : entries) {
    bool found = false;
    EXPECT_EQ(x.ReadString(Qrn::PrefEntryPath(name), &found), text);
    EXPECT_TRUE(found);
  }
  EXPECT_NE(bwtest::ReadFileBytes(file).find("<!-- note -->"), std::string::npos);
}

namespace {

ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A save that would write the bytes the file holds leaves the file alone; a
// change makes a new file as before.
TEST_F(XmlFileTest, SavingUnchangedSettingsLeavesTheFileAsItIs) {
  {
    Qrn::XmlFile x(W(file));
    x.WriteValue(Qrn::PrefEntryPath(L"a").c_str(), int32_t{1});
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  const std::string first = bwtest::ReadFileBytes(file);
  const ino_t written = inode_of(file);
  {
    Qrn::XmlFile x(W(file));
    x.WriteValue(Qrn::PrefEntryPath(L"a").c_str(), int32_t{1});
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  EXPECT_EQ(inode_of(file), written);
  EXPECT_EQ(bwtest::ReadFileBytes(file), first);
  {
    Qrn::XmlFile x(W(file));
    x.WriteValue(Qrn::PrefEntryPath(L"a").c_str(), int32_t{2});
    ASSERT_TRUE(x.SaveAs(W(file).c_str()));
  }
  EXPECT_NE(inode_of(file), written);
  EXPECT_NE(bwtest::ReadFileBytes(file), first);
  // The same bytes under another name are written there.
  const fs::path other = dir / "Other.xml";
  bwtest::WriteFileBytes(other, first + " ");
  {
    Qrn::XmlFile x(W(file));
    ASSERT_TRUE(x.SaveAs(W(other).c_str()));
  }
  EXPECT_EQ(bwtest::ReadFileBytes(other), bwtest::ReadFileBytes(file));
}

}  // namespace

// What a preference read answers, taken through the document directly for a
// plain path, against the XPath evaluator taking every path: the same texts,
// the same found/not found, the same failures, on a document with twins,
// empty entries, nested elements, attributes and comments, before and after
// writes and a removal.
TEST_F(XmlFileTest, DirectReadsAnswerAsTheEvaluator) {
  bwtest::WriteFileBytes(
      file,
      "<?xml version=\"1.0\"?><!-- c --><preferences v=\"1\" v=\"2\">"
      "<datasource name=\"e\"/><datasource name=\"n\">12</datasource>"
      "<datasource name=\"twin\"><!-- x --></datasource><datasource name=\"twin\">b</datasource>"
      "<datasource name=\"d\" name=\"dup\" k=\"v\">both<x/>tail</datasource>"
      "<datasource name=\"c\"><![CDATA[<cdata>]]></datasource>"
      "<datasource name=\"\xC3\xA9\" at=\"\xE2\x82\xAC\">\xE2\x82\xAC</datasource>"
      "<datasource name=\"Brushwerk/Preferences/x\">slash</datasource>"
      "<datasource name=\"xmlns\" xmlns=\"u\">ns</datasource>"
      "<a><b n=\"1\"><c>first</c></b><b n=\"1\"><c>second</c><c>third</c></b></a>"
      "<div>d</div><and-or.x>k</and-or.x></preferences>");
  const std::wstring paths[] = {
      Qrn::PrefEntryPath(L"e"),
      Qrn::PrefEntryPath(L"n"),
      Qrn::PrefEntryPath(L"missing"),
      Qrn::PrefEntryPath(L"twin"),
      Qrn::PrefEntryPath(L"d"),
      Qrn::PrefEntryPath(L"dup"),
      Qrn::PrefEntryPath(L"c"),
      Qrn::PrefEntryPath(L"\u00e9"),
      Qrn::PrefEntryPath(L"it's"),
      Qrn::PrefEntryPath(L"Brushwerk/Preferences/x"),
      Qrn::PrefEntryPath(L"xmlns"),
      Qrn::PrefEntryPath(L""),
      L"/preferences/datasource[@name='d'][@k='v']",
      L"/preferences/datasource[@name='d'][@k='w']",
      L"/preferences/datasource[@k='v'][@name='dup']",
      L"/preferences/datasource[@name='dup']/@k",
      L"/preferences/datasource[@k]",
      L"/preferences/datasource[@name=\"d\"]/@k",
      L"/preferences/datasource[@name='\u00e9']/@at",
      L"/preferences/datasource[@name='n']/@k",
      L"/preferences/datasource[@xmlns='u']",
      L"/preferences/datasource[@name='xmlns']/@xmlns",
      L"/preferences/@v",
      L"/preferences",
      L"/preferences/a/b/c",
      L"/preferences/a/b[@n='1']/c",
      L"/preferences/a/b/c[2]",
      L"/preferences/div",
      L"/preferences/and-or.x",
      L"/preferences/datasource",
      L"/preferences//c",
      L"/preferences/datasource[@name='n'] | /preferences/a",
      L"/preferences/datasource[ @name='n' ]",
      L"/preferences/datasource[@name='n']/",
      L"/preferences/datasource[@name='n']/text()",
      L"/other",
      L"preferences/datasource[@name='n']",
      L"datasource[@name='n']",
      L"/",
      L"",
      L"/preferences/datasource[@name='n",
      L"/preferences/datasource[@name=n]",
      L"/preferences/@",
      L"/preferences/1a",
      L"count(/preferences)",
      std::wstring(L"/preferences/datasource[@name='n']\0/x", 37),
      L"/preferences/datasource[@name='\xD800']",
      L"/p\u00e9/x",
  };
  Qrn::XmlFile x(W(file));
  // The failure as a kind: 0 none, 1 BadConversion, 2 an XPath error.
  const auto answer = [&](bool direct, const std::wstring& base) {
    x.SetBase(base);
    std::wstring text = L"unset";
    int failure = 0;
    bool found = false;
    try {
      found = direct ? Qrn::TryEvaluatePrefXPath(x, &text)
                     : Qrn::Detail::TryEvaluateThroughXPath(x, &text);
    } catch (const BadConversion&) {
      failure = 1;
    } catch (const pugi::xpath_exception&) {
      failure = 2;
    }
    x.SetBase(L"");
    return std::make_tuple(found, found ? text : L"", failure);
  };
  const auto compareAll = [&](const char* when) {
    for (size_t i = 0; i < std::size(paths); ++i)
      EXPECT_EQ(answer(true, paths[i]), answer(false, paths[i])) << when << ": path " << i;
  };
  compareAll("as loaded");
  EXPECT_EQ(answer(true, Qrn::PrefEntryPath(L"twin")),
            std::make_tuple(true, std::wstring(L"b"), 0));
  EXPECT_EQ(answer(true, L"/preferences/a/b/c"), std::make_tuple(true, std::wstring(L"first"), 0));

  x.WriteValue(Qrn::PrefEntryPath(L"missing").c_str(), int32_t{7});
  x.WriteValue(Qrn::PrefEntryPath(L"e").c_str(), std::wstring(L"now"));
  x.WriteValue(L"/preferences/datasource[@name='n']/@k", std::wstring(L"w"));
  EXPECT_TRUE(x.RemoveNode(L"/preferences/a/b[1]"));
  compareAll("after writes and a removal");
  EXPECT_EQ(answer(true, L"/preferences/a/b/c"), std::make_tuple(true, std::wstring(L"second"), 0));

  Qrn::XmlFile empty(W(dir / "none.xml"));
  empty.SetBase(Qrn::PrefEntryPath(L"n"));
  std::wstring text;
  EXPECT_THROW(Qrn::TryEvaluatePrefXPath(empty, &text), BadConversion);
}

// The ASCII shortcut of the conversion keeps what the general one does with a
// 0 (the text ends there) and with a character that is not a scalar value.
TEST(XmlPath, ToUTF8) {
  EXPECT_EQ(Qrn::Detail::ToUTF8(L"/a[@b='c']"), "/a[@b='c']");
  EXPECT_EQ(Qrn::Detail::ToUTF8(L""), "");
  EXPECT_EQ(Qrn::Detail::ToUTF8(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(Qrn::Detail::ToUTF8(std::wstring(L"ab\0\u00e9", 4)), "ab");
  EXPECT_EQ(Qrn::Detail::ToUTF8(L"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Qrn::Detail::ToUTF8(L"a\xD800"), "");
  EXPECT_EQ(Qrn::Detail::ToUTF8(std::wstring(L"a\0", 2) + L"\xD800"), "");
}

// Finding the element of a path that has it, taken directly for a plain path,
// against the step-by-step walk that also creates: the same element found
// and the same document after each, twins and repeated attributes included.
TEST_F(XmlFileTest, DirectFindingOfElementsAnswersAsTheWalk) {
  const std::string body =
      "<preferences><datasource name=\"n\">12</datasource>"
      "<datasource name=\"twin\"/><datasource name=\"twin\" k=\"v\">b</datasource>"
      "<datasource name=\"d\" name=\"dup\" k=\"v\"/>"
      "<datasource name=\"\xC3\xA9\"/><datasource name=\"a/b\"/><datasource name=\"it's\"/>"
      "<a><b/></a><a><b><c/></b></a><xmlns/></preferences>";
  const std::wstring paths[] = {
      Qrn::PrefEntryPath(L"n"),
      Qrn::PrefEntryPath(L"twin"),
      Qrn::PrefEntryPath(L"d"),
      Qrn::PrefEntryPath(L"dup"),
      Qrn::PrefEntryPath(L"\u00e9"),
      Qrn::PrefEntryPath(L"a/b"),
      Qrn::PrefEntryPath(L"it's"),
      Qrn::PrefEntryPath(L"new"),
      L"/preferences/datasource[@name='twin'][@k='v']",
      L"/preferences/datasource[@k='v'][@name='twin']",
      L"/preferences/datasource[@k='w'][@k='v']",
      L"/preferences/datasource[@k]",
      L"/preferences/a/b/c",
      L"/preferences/a/b",
      L"/preferences/xmlns",
      L"/preferences",
      L"/other",
      L"/preferences/datasource[@name='n']/@k",
      L"/preferences//a",
      L"/preferences/datasource[@name=n]",
      L"/preferences/datasource[@name='n']x",
      L"/preferences/\u00e9",
      L"/",
      L"preferences",
  };
  bwtest::WriteFileBytes(file, body);
  Qrn::XmlFile direct(W(file));
  Qrn::XmlFile walked(W(file));
  const auto text = [](Qrn::XmlFile& x) {
    std::ostringstream out;
    x.Document().save(out);
    return out.str();
  };
  for (size_t i = 0; i < std::size(paths); ++i) {
    pugi::xml_node a = Qrn::GetOrCreateElementByPath(direct, paths[i].c_str());
    pugi::xml_node b = Qrn::Detail::GetOrCreateElementStepByStep(walked, paths[i].c_str());
    EXPECT_EQ(a.path(), b.path()) << "path " << i;
    EXPECT_EQ(static_cast<bool>(a), static_cast<bool>(b)) << "path " << i;
    // The same element: a mark set on each is found at the same place.
    if (a && b) {
      a.append_attribute("mark") = static_cast<unsigned>(i);
      b.append_attribute("mark") = static_cast<unsigned>(i);
    }
    EXPECT_EQ(text(direct), text(walked)) << "path " << i;
  }
}
