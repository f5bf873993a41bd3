#include "app/databinding/ExpatReader.h"

#include <gtest/gtest.h>

#include "support/test_env.h"

namespace fw = Quarn::Brushwerk::Framework;

namespace {

struct Seen {
  int elements = 0;
  std::string text;
};

void XMLCALL Start(void* user, const XML_Char*, const XML_Char**) {
  ++static_cast<Seen*>(user)->elements;
}
void XMLCALL End(void*, const XML_Char*) {}
void XMLCALL Text(void* user, const XML_Char* s, int n) {
  static_cast<Seen*>(user)->text.append(s, n);
}

// A document of exactly `size` bytes.
std::string DocumentOf(size_t size) {
  const std::string head = "<r>";
  const std::string tail = "</r>";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST(ExpatReader, ParsesWholeFilesAcrossChunkEdges) {
  const auto dir = bwtest::FreshDir("expat");
  for (size_t size : {size_t{1023}, size_t{1024}, size_t{1025}, size_t{5000}}) {
    const auto path = dir / "f.xml";
    bwtest::WriteFileBytes(path, DocumentOf(size));
    Seen seen;
    EXPECT_TRUE(fw::ParseXmlFileWithExpat(nullptr, path.string(), &Start, &End, &Text, &seen));
    EXPECT_EQ(seen.text.size(), size - 7) << size;
  }
  // Declared encodings are honoured: the Latin-1 byte E9 arrives as UTF-8.
  const auto latin = dir / "latin.xml";
  bwtest::WriteFileBytes(latin, "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9</r>");
  Seen seen;
  EXPECT_TRUE(fw::ParseXmlFileWithExpat(nullptr, latin.string(), &Start, &End, &Text, &seen));
  EXPECT_EQ(seen.text, "\xC3\xA9");
}

TEST(ExpatReader, FailuresAndACallersParser) {
  const auto dir = bwtest::FreshDir("expat");
  Seen seen;
  EXPECT_FALSE(
      fw::ParseXmlFileWithExpat(nullptr, (dir / "none").string(), &Start, &End, nullptr, &seen));
  bwtest::WriteFileBytes(dir / "empty.xml", "");
  EXPECT_FALSE(fw::ParseXmlFileWithExpat(nullptr, (dir / "empty.xml").string(), &Start, &End,
                                         nullptr, &seen));
  bwtest::WriteFileBytes(dir / "bad.xml", "<r><a/><b></r>");
  EXPECT_FALSE(
      fw::ParseXmlFileWithExpat(nullptr, (dir / "bad.xml").string(), &Start, &End, nullptr, &seen));
  EXPECT_EQ(seen.elements, 3) << "handlers ran up to the fault";

  XML_Parser mine = XML_ParserCreate(nullptr);
  bwtest::WriteFileBytes(dir / "ok.xml", "<r/>");
  EXPECT_TRUE(
      fw::ParseXmlFileWithExpat(mine, (dir / "ok.xml").string(), &Start, &End, nullptr, &seen));
  EXPECT_EQ(XML_GetErrorCode(mine), XML_ERROR_NONE) << "the caller's parser is still alive";
  XML_ParserFree(mine);
}

TEST(ExpatReader, AttributeArraysKeepTheFirstOfADuplicateName) {
  const XML_Char* pairs[] = {"b", "1", "a", "2", "b", "3", nullptr};
  std::map<std::string, std::string> narrow;
  EXPECT_EQ(fw::ReadExpatAttributes(pairs, &narrow), 3);
  EXPECT_EQ(narrow, (std::map<std::string, std::string>{{"a", "2"}, {"b", "1"}}));
  EXPECT_EQ(fw::ReadExpatAttributes(pairs, nullptr), 3);
  const XML_Char* wide_pairs[] = {"k", "\xC3\xA9", nullptr};
  std::map<std::wstring, std::wstring> wide;
  EXPECT_EQ(fw::ReadExpatAttributesWide(wide_pairs, &wide), 1);
  EXPECT_EQ(wide.at(L"k"), L"\u00e9");
}

}  // namespace
