#include "app/databinding/XmlNode.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/databinding/Attributable.h"
#include "support/test_env.h"

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

std::unique_ptr<XmlNode> Load(const std::string& xml) {
  XmlNode* root = nullptr;
  EXPECT_TRUE(XmlNode::LoadText(root, xml)) << xml;
  return std::unique_ptr<XmlNode>(root);
}

TEST(XmlNode, WritesTheFixedLayout) {
  XmlNode empty("r");
  EXPECT_EQ(XmlNode::SaveText(empty), kDeclaration + "\n<r />");

  XmlNode worded("r");
  worded.SetText("two words");
  EXPECT_EQ(XmlNode::SaveText(worded), kDeclaration + "\n<r >two words\n</r>");
  EXPECT_EQ(Load(XmlNode::SaveText(worded))->GetText(), "two words");

  auto tree = Load("<r z='1' a='2'><c b='x'/><d>t<e/></d></r>");
  EXPECT_EQ(XmlNode::SaveText(*tree), kDeclaration +
                                          "\n<r a=\"2\" z=\"1\" >"
                                          "\n\t<c b=\"x\" />"
                                          "\n\t<d >t"
                                          "\n\t\t<e />"
                                          "\n\t</d>"
                                          "\n</r>");
  // The writer's own line breaks and indents are not text when read back.
  EXPECT_EQ(XmlNode::SaveText(*Load(XmlNode::SaveText(*tree))), XmlNode::SaveText(*tree));
}

TEST(XmlNode, ValuesWithMarkupAndNonAsciiTextSurviveASaveAndLoad) {
  const auto dir = bwtest::FreshDir("xml");
  const std::string path = (dir / "doc.xml").string();
  XmlNode root("r");
  root.SetAttribute("v", "a \"q\" & <b> 'c'");
  root.SetText("x < y & \xC3\xA9t\xC3\xA9");
  ASSERT_TRUE(XmlNode::SaveFile(&root, path));
  for (int round = 0; round < 2; ++round) {
    XmlNode* read = nullptr;
    ASSERT_TRUE(XmlNode::LoadFile(read, path));
    EXPECT_EQ(read->GetAttribute("v"), "a \"q\" & <b> 'c'");
    EXPECT_EQ(read->GetText(), "x < y & \xC3\xA9t\xC3\xA9");
    ASSERT_TRUE(XmlNode::SaveFile(read, path));
    delete read;
  }
}

// Tabs, line feeds and carriage returns read from character references come
// back from a save: in an attribute all three, in text the carriage return
// (text drops its tabs and line feeds with the indentation).
TEST(XmlNode, WhitespaceFromCharacterReferencesSurvivesASave) {
  auto read = Load("<r v='a&#9;b&#10;c&#13;d'>x&#13;y</r>");
  ASSERT_EQ(read->GetAttribute("v"), "a\tb\nc\rd");
  ASSERT_EQ(read->GetText(), "x\ry");
  for (int round = 0; round < 2; ++round) {
    read = Load(XmlNode::SaveText(*read));
    EXPECT_EQ(read->GetAttribute("v"), "a\tb\nc\rd");
    EXPECT_EQ(read->GetText(), "x\ry");
  }
}

TEST(XmlNode, BadOrMissingFilesLeaveNoTree) {
  const auto dir = bwtest::FreshDir("xml");
  XmlNode* root = new XmlNode("old");
  EXPECT_FALSE(XmlNode::LoadFile(root, (dir / "missing.xml").string()));
  EXPECT_EQ(root, nullptr);
  for (const char* bad : {"", "<r><a></r>", "<r/><s/>"}) {
    EXPECT_FALSE(XmlNode::LoadText(root, bad)) << bad;
    EXPECT_EQ(root, nullptr);
  }
  XmlNode kept("r");
  std::string error;
  EXPECT_FALSE(XmlNode::SaveFile(&kept, (dir / "no" / "such" / "f.xml").string(), &error));
  EXPECT_FALSE(error.empty());
}

TEST(XmlNode, FindsChildrenByNameWithOneCursor) {
  auto root = Load("<r><a n='1'/><b n='3'/><a n='2'/></r>");
  EXPECT_EQ(root->FindChild("a")->GetAttribute("n"), "1");
  EXPECT_EQ(root->FindNextChild("a")->GetAttribute("n"), "2");
  EXPECT_EQ(root->FindNextChild("a"), nullptr);
  EXPECT_EQ(root->FindNextChild("a")->GetAttribute("n"), "1");
  EXPECT_EQ(root->FindNthChild("a", 1)->GetAttribute("n"), "2");
  EXPECT_EQ(root->FindNthChild("a", 2), nullptr);
  EXPECT_EQ(root->FindChild("z"), nullptr);
  EXPECT_EQ(root->GetAttribute("missing"), "");

  // By-name order: a, a, b; then back to the first.
  std::string order;
  for (XmlNode* c = root->FirstChild(); c != nullptr; c = root->NextChild())
    order += c->GetAttribute("n");
  EXPECT_EQ(order, "123");
  EXPECT_EQ(root->NextChild()->GetAttribute("n"), "1");
  EXPECT_EQ(root->Children()[1]->GetAttribute("n"), "3") << "document order kept";
  EXPECT_EQ(root->Children()[1]->GetParent(), root.get());
}

TEST(XmlNode, EntityTable) {
  struct {
    const char* plain;
    const char* escaped;
  } cases[] = {
      {"<&", "&lt;&amp;"},
      {"a>'\"b", "a&gt;&apos;&quot;b"},
      {"&lt;", "&amp;lt;"},
      {"&&", "&amp;&amp;"},
  };
  for (const auto& c : cases) {
    std::string text = c.plain;
    ReplaceXmlEntities(text, true);
    EXPECT_EQ(text, c.escaped);
    ReplaceXmlEntities(text, false);
    EXPECT_EQ(text, c.plain);
  }
}

class AttributeOfType : public Quarn::Brushwerk::DataBinding::IAttribute,
                        public Quarn::Brushwerk::DataBinding::IAttributeType {
 public:
  void SetFromText(const std::wstring&) override {}
  const IAttributeType& GetType() const override { return *this; }
  std::string GetTypeName() const override { return "xs:boolean"; }
  bool IsStandardType() const override { return true; }
  XmlNode* CreateSchemaNode() const override { return nullptr; }
};

TEST(XmlNode, SchemaOfAnAttributeTableIsWrittenIntoNodes) {
  Quarn::Brushwerk::DataBinding::Attributable table;
  AttributeOfType visible;
  table.AddAttribute("visible", &visible);
  XmlNode parent("xs:complexType");
  EXPECT_EQ(table.WriteSchema(&parent, nullptr), 0);
  EXPECT_EQ(XmlNode::SaveText(parent),
            kDeclaration +
                "\n<xs:complexType >\n\t<xs:attribute name=\"visible\" type=\"xs:boolean\" />"
                "\n</xs:complexType>");
}

}  // namespace
