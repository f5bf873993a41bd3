#include "app/databinding/Attributable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/databinding/XmlNode.h"
#include "foundation/VXStatus.h"

namespace {

using namespace Quarn::Brushwerk::DataBinding;

class FakeType : public IAttributeType {
 public:
  FakeType(std::string name, bool standard) : name_(std::move(name)), standard_(standard) {}
  std::string GetTypeName() const override { return name_; }
  bool IsStandardType() const override { return standard_; }
  XmlNode* CreateSchemaNode() const override {
    ++created;
    return standard_ ? nullptr : new XmlNode("xs:simpleType");
  }
  mutable int created = 0;

 private:
  std::string name_;
  bool standard_;
};

class FakeAttribute : public IAttribute {
 public:
  FakeAttribute(Attributable* table, const std::string& name, const FakeType& type) : type_(type) {
    if (table != nullptr) table->AddAttribute(name, this);
  }
  void SetFromText(const std::wstring& text) override { received.push_back(text); }
  const IAttributeType& GetType() const override { return type_; }
  std::vector<std::wstring> received;

 private:
  const FakeType& type_;
};

class AttributableTest : public ::testing::Test {
 protected:
  FakeType boolean_{"xs:boolean", true};
  FakeType thumb_{"Object.attributeType.ThumbOrientation", false};
};

TEST_F(AttributableTest, ReadAttributesAppliesPresentTextsAndFillsMissingNames) {
  Attributable table;
  FakeAttribute enabled(&table, "enabled", boolean_);
  FakeAttribute weight(&table, "weight", boolean_);
  FakeAttribute caption(&table, "caption", boolean_);

  std::map<std::string, std::string> texts{{"enabled", "true"}, {"caption", ""}, {"unknown", "x"}};
  table.ReadAttributes(texts);

  EXPECT_EQ(enabled.received, std::vector<std::wstring>{L"true"});
  EXPECT_TRUE(weight.received.empty());
  EXPECT_TRUE(caption.received.empty());  // an empty text keeps the value
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts.at("weight"), "");
  EXPECT_EQ(texts.at("unknown"), "x");
}

TEST_F(AttributableTest, TextsArriveAsWideTextFromTheSystemEncoding) {
  Attributable table;
  FakeAttribute caption(&table, "caption", boolean_);
  std::map<std::string, std::string> texts{{"caption", "Caf\x8e"}};  // Mac Roman é
  table.ReadAttributes(texts);
  EXPECT_EQ(caption.received, std::vector<std::wstring>{L"Caf\u00e9"});
}

TEST_F(AttributableTest, LaterRegistrationOfANameReplacesTheEarlier) {
  Attributable table;
  FakeAttribute first(&table, "min", boolean_);
  FakeAttribute second(&table, "min", boolean_);
  std::map<std::string, std::string> texts{{"min", "3"}};
  table.ReadAttributes(texts);
  EXPECT_TRUE(first.received.empty());
  EXPECT_EQ(second.received, std::vector<std::wstring>{L"3"});
  EXPECT_EQ(table.Attributes().size(), 1u);
}

TEST_F(AttributableTest, WriteSchemaDeclaresEachAttributeInNameOrder) {
  Attributable table;
  FakeAttribute z(&table, "zeta", boolean_);
  FakeAttribute a(&table, "alpha", thumb_);
  FakeAttribute m(&table, "mid", thumb_);

  XmlNode parent("xs:complexType");
  std::map<std::string, XmlNode*> types;
  EXPECT_EQ(table.WriteSchema(&parent, &types), 0);

  ASSERT_EQ(parent.Children().size(), 3u);
  const char* names[] = {"alpha", "mid", "zeta"};
  const char* typeNames[] = {"Object.attributeType.ThumbOrientation",
                             "Object.attributeType.ThumbOrientation", "xs:boolean"};
  for (size_t i = 0; i < 3; ++i) {
    const XmlNode& n = *parent.Children()[i];
    EXPECT_EQ(n.GetName(), "xs:attribute");
    EXPECT_EQ(n.GetParent(), &parent);
    EXPECT_EQ(n.Attributes().size(), 2u);
    EXPECT_EQ(n.GetAttribute("name"), names[i]);
    EXPECT_EQ(n.GetAttribute("type"), typeNames[i]);
  }
  // The own type is defined once, the standard type never.
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(thumb_.created, 1);
  EXPECT_EQ(boolean_.created, 0);
  std::unique_ptr<XmlNode> definition(types.begin()->second);
  EXPECT_EQ(definition->GetName(), "xs:simpleType");
}

TEST_F(AttributableTest, WriteSchemaWithoutTypesMapMakesNoDefinition) {
  Attributable table;
  FakeAttribute a(&table, "alpha", thumb_);
  XmlNode parent("p");
  EXPECT_EQ(table.WriteSchema(&parent, nullptr), 0);
  EXPECT_EQ(parent.Children().size(), 1u);
  EXPECT_EQ(thumb_.created, 0);
}

TEST_F(AttributableTest, WriteSchemaOfAnEmptyTableWritesNothing) {
  Attributable table;
  XmlNode parent("p");
  EXPECT_EQ(table.WriteSchema(&parent, nullptr), 0);
  EXPECT_TRUE(parent.Children().empty());
}

TEST_F(AttributableTest, WriteSchemaFailsWithoutParent) {
  Attributable table;
  FakeAttribute a(&table, "alpha", thumb_);
  EXPECT_EQ(static_cast<uint32_t>(table.WriteSchema(nullptr, nullptr)), kVXErrGeneral);
}

}  // namespace
