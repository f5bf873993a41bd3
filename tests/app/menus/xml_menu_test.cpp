// Menus read from XML files and resources kept in plain files.
#include "app/menus/XmlMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "app/menus/menus_wiring.h"
#include "app/services/StringTables.h"
#include "platform/os/memory.h"
#include "support/test_env.h"

namespace {

using namespace Quarn::Brushwerk::Legacy;

std::string write(const std::string& name, const std::string& bytes) {
  const std::string path = (bwtest::FreshDir("xml_menu") / name).string();
  bwtest::WriteFileBytes(path, bytes);
  return path;
}

TEST(XmlMenu, ItemsAreCountedFromOneInDocumentOrder) {
  const std::string path = write("m.xml",
                                 "<root><menu title=\"First\"/><group><item title=\"Sketch\"/>"
                                 "<item/><item title=\"\xC3\x89tude\" other=\"x\"/></group>"
                                 "<menu title=\"Styles\"/></root>");
  const XmlMenu menu(path);
  EXPECT_EQ(menu.GetTitle(), L"Styles");  // the later menu element wins
  ASSERT_EQ(menu.CountItems(), 3u);
  EXPECT_EQ(menu.GetItem(1), L"Sketch");
  EXPECT_EQ(menu.GetItem(2), L"");
  EXPECT_EQ(menu.GetItem(3), L"\u00C9tude");
  EXPECT_EQ(menu.GetItem(0), L"");
  EXPECT_EQ(menu.GetItem(4), L"");
  EXPECT_EQ(menu.GetItem(-1), L"");
}

TEST(XmlMenu, AFaultyFileKeepsWhatCameBeforeTheFault) {
  const XmlMenu broken(write("b.xml", "<menu title=\"T\"><item title=\"one\"/><item title="));
  EXPECT_EQ(broken.GetTitle(), L"T");
  ASSERT_EQ(broken.CountItems(), 1u);
  EXPECT_EQ(broken.GetItem(1), L"one");
  const XmlMenu missing("/nonexistent/menu.xml");
  EXPECT_EQ(missing.CountItems(), 0u);
  EXPECT_EQ(missing.GetTitle(), L"");
}

TEST(XmlMenu, PathTemplateReplacesEveryPlaceholderAndIsKept) {
  reset_xml_menus_for_tests();
  ASSERT_TRUE(
      GetStringTables().ReadText("<s><category key=\"NTS_General\"><string key=\"XML menu path\" "
                                 "value=\"Menus/{Menu Name}/{Menu Name}.xml\"/></category></s>",
                                 false, false));
  const std::wstring path = XmlMenuPath(L"Smart Strokes");
  EXPECT_TRUE(path.ends_with(L"/Menus/Smart Strokes/Smart Strokes.xml")) << path;
  // Read once: a later change of the tables does not move the menus.
  ASSERT_TRUE(GetStringTables().ReadText(
      "<s><category key=\"NTS_General\"><string key=\"XML menu path\" value=\"Fixed.xml\"/>"
      "</category></s>",
      false, false));
  EXPECT_TRUE(XmlMenuPath(L"A").ends_with(L"/Menus/A/A.xml"));
  reset_xml_menus_for_tests();
  EXPECT_EQ(XmlMenuPath(L"A"), XmlMenuPath(L"B"));
  EXPECT_TRUE(XmlMenuPath(L"A").ends_with(L"/Fixed.xml"));
  reset_string_tables_for_tests();
  reset_xml_menus_for_tests();
}

TEST(LegacyResource, NameThenDataInHostOrder) {
  // A type without a layout is kept as it is; 'WRAP' (16-bit values) is
  // swapped into host order.
  const std::string bytes =
      std::string("abc", 3) + '\0' + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10);
  const std::string path = write("r.rsrc", bytes);
  ASSERT_EQ(bytes.size(), 14u);
  const Resource plain(path, 0x3F3F3F3F);  // '????'
  EXPECT_EQ(plain.GetName().UTF8String(), "abc");
  ASSERT_EQ(plain.GetSize(), 10);
  EXPECT_EQ(plain.GetData()[0], 1);
  EXPECT_EQ(plain.GetData()[9], 10);
  bw::platform::Handle h = plain.GetHandle();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(bw::platform::GetHandleSize(h), 10);
  EXPECT_EQ((*h)[9], 10);
  bw::platform::DisposeHandle(h);
  const Resource words(path, 0x57524150);  // 'WRAP'
  ASSERT_EQ(words.GetSize(), 10);
  const uint16_t first = uint16_t(words.GetData()[0] | (words.GetData()[1] << 8));
  EXPECT_EQ(first, 0x0102);
}

TEST(LegacyResource, UnreadableOrNamelessFilesGiveAnEmptyResource) {
  const Resource missing("/nonexistent/r.rsrc", 0);
  EXPECT_EQ(missing.GetSize(), 0);
  EXPECT_EQ(missing.GetName().Length(), 0u);
  const Resource nameless(write("n.rsrc", std::string(2000, 'x')), 0);
  EXPECT_EQ(nameless.GetSize(), 0);
  EXPECT_EQ(nameless.GetName().Length(), 0u);
  const Resource empty_data(write("e.rsrc", std::string("name", 4) + '\0'), 0);
  EXPECT_EQ(empty_data.GetName().UTF8String(), "name");
  EXPECT_EQ(empty_data.GetSize(), 0);
}

}  // namespace
