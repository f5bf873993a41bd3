#include "app/framework/Attribute.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/databinding/XmlNode.h"
#include "app/framework/framework_wiring.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

// An owner that records what its callbacks saw.
struct Owner {
  void Changed(db::IDataSource* source) {
    seen.push_back(source);
    if (target != nullptr) targetWhenCalled.push_back(*target);
  }
  std::vector<db::IDataSource*> seen;
  const int32_t* target = nullptr;
  std::vector<int32_t> targetWhenCalled;
};

using IntAttribute = db::Attribute<int32_t, Owner>;
using BoolAttribute = db::Attribute<bool, Owner>;

TEST(Attribute, BoundAttributesShareTheirSourceBothWays) {
  db::DataSource<int32_t> shared("attribute-test-shared", 3, false);
  db::Attributable mapA;
  Owner a, b;
  IntAttribute first("weight", 1, &mapA, &a, &Owner::Changed);
  IntAttribute second("weight", 2, nullptr, &b, &Owner::Changed);
  EXPECT_EQ(mapA.Attributes().at("weight"), &first);
  EXPECT_EQ(first.GetValue(), 1) << "private default";

  first.SetFromText(L"data-source:  attribute-test-shared ;");
  second.SetFromText(L"data-source:attribute-test-shared;");
  EXPECT_TRUE(first.IsBound());
  EXPECT_EQ(first.GetValue(), 3);
  EXPECT_TRUE(a.seen.empty()) << "binding does not call the owner";

  first.SetValue(9);
  EXPECT_EQ(second.GetValue(), 9);
  second.SetFromText(L"11");
  EXPECT_EQ(first.GetValue(), 11) << "a plain text writes the shared value";
  EXPECT_EQ(shared.GetValue(), 11);
  EXPECT_EQ(a.seen, (std::vector<db::IDataSource*>{&shared, &shared}));
  EXPECT_EQ(b.seen.size(), 2u);

  {
    IntAttribute third("weight", 0, nullptr, nullptr, nullptr);
    third.SetFromText(L"data-source: attribute-test-shared;");
    EXPECT_TRUE(shared.HasPrimaryListener(&third));
  }
  EXPECT_TRUE(shared.HasPrimaryListener(&first));
  EXPECT_EQ(shared.GetValue(), 11) << "the shared source outlives its attributes";
}

TEST(Attribute, UnboundAttributesReadZeroAndIgnoreWrites) {
  db::DataSource<bool> flag("attribute-test-flag", false, false);
  Owner owner;
  for (const wchar_t* text : {L"data-source: attribute-test-shared", L"data-source: ;",
                              L"data-source: attribute-test-nothing;"}) {
    IntAttribute a("weight", 5, nullptr, &owner, &Owner::Changed);
    a.SetFromText(text);
    EXPECT_FALSE(a.IsBound()) << text;
    EXPECT_EQ(a.GetValue(), 0) << "the default is gone: " << text;
    a.SetValue(4);
    EXPECT_EQ(a.GetValue(), 0);
  }
  // A source of another type is listened to but gives no value.
  IntAttribute other("weight", 5, nullptr, &owner, &Owner::Changed);
  other.SetFromText(L"data-source: attribute-test-flag;");
  EXPECT_EQ(other.GetValue(), 0);
  flag.SetValue(true);
  EXPECT_EQ(owner.seen, (std::vector<db::IDataSource*>{&flag}));

  // A shared source that dies first leaves the attribute unbound.
  auto shortLived = std::make_unique<db::DataSource<int32_t>>("attribute-test-short", 7, false);
  IntAttribute orphan("weight", 0);
  orphan.SetFromText(L"data-source: attribute-test-short;");
  EXPECT_EQ(orphan.GetValue(), 7);
  shortLived.reset();
  EXPECT_EQ(orphan.GetValue(), 0);
  orphan.SetValue(1);
}

TEST(Attribute, PlainTextsByType) {
  BoolAttribute enabled("enabled", true);
  for (const auto& [text, value] :
       {std::pair{L"false", false}, {L"1", true}, {L"0", false}, {L"true", true}}) {
    enabled.SetFromText(text);
    EXPECT_EQ(enabled.GetValue(), value) << text;
  }
  EXPECT_THROW(enabled.SetFromText(L"yes"), QrnPref::Detail::BadConversion);
  EXPECT_TRUE(enabled.GetValue()) << "a bad text changes nothing";
  // Command keys and dispatcher references are the layout reader's.
  enabled.SetFromText(L"MenuFile|Save");
  enabled.SetFromText(L"proxy-dispatcher: MenuFile|Save;");
  EXPECT_TRUE(enabled.GetValue());

  GetStringTables().ReadText(
      R"(<s><category key="Dialogs"><string key="OK" value="Fine"/></category></s>)", false, false);
  db::Attribute<std::wstring, Owner> caption("caption", L"");
  caption.SetFromText(L"Dialogs|OK");
  EXPECT_EQ(caption.GetValue(), L"Fine");
  caption.SetFromText(L"Just text");
  EXPECT_EQ(caption.GetValue(), L"Just text");

  db::Attribute<std::string, Owner> source("data-source", "");
  source.SetFromText(L"caf\u00e9");
  EXPECT_EQ(source.GetValue(), "caf\x8E") << "system encoding";
  db::Attribute<float, Owner> weight("weight", 0.f);
  weight.SetFromText(L"0.5");
  EXPECT_EQ(weight.GetValue(), 0.5f);
}

TEST(Attribute, ValueBindingsFillTheirTargetBeforeTheOwnerHears) {
  db::DataSource<int32_t> shared("attribute-test-shared", 3, false);
  Owner owner;
  int32_t target = 0;
  owner.target = &target;
  db::AttributeBinding<int32_t, Owner> binding;
  EXPECT_FALSE(binding.Bind("data-source: attribute-test-none;", &target, &owner, &Owner::Changed));
  EXPECT_FALSE(binding.HasName());
  EXPECT_EQ(binding.GetTypedSource(), nullptr);

  ASSERT_TRUE(
      binding.Bind("data-source: attribute-test-shared ;", &target, &owner, &Owner::Changed));
  EXPECT_EQ(binding.GetName(), "attribute-test-shared");
  EXPECT_EQ(owner.targetWhenCalled, (std::vector<int32_t>{3})) << "called during Bind";
  shared.SetValue(8);
  EXPECT_EQ(target, 8);
  EXPECT_EQ(owner.targetWhenCalled, (std::vector<int32_t>{3, 8}));
  EXPECT_EQ(binding.GetTypedSource(), &shared);
  target = 1;
  EXPECT_EQ(shared.GetValue(), 8) << "one-way";

  db::AttributeBinding<int32_t, Owner> bare;
  EXPECT_TRUE(bare.Bind("attribute-test-shared", nullptr, &owner, &Owner::Changed));
}

// The mirrors of a dialog's data object: no owner, no callback, the bare
// name of a 16-bit or bool source; the global follows the source only while
// the mirror lives.
TEST(Attribute, MirrorsCopyIntoTheirGlobalWhileTheyLive) {
  db::DataSource<int16_t> atLaunch("attribute-test-at-launch", 3, false);
  db::DataSource<bool> scrolls("attribute-test-scrolls", true, false);
  int16_t atLaunchGlobal = 1;
  bool scrollsGlobal = false;
  {
    db::AttributeBinding<int16_t, Owner> shortMirror;
    db::AttributeBinding<bool, Owner> boolMirror;
    ASSERT_TRUE(shortMirror.Bind("attribute-test-at-launch", &atLaunchGlobal, nullptr, nullptr));
    ASSERT_TRUE(boolMirror.Bind("attribute-test-scrolls", &scrollsGlobal, nullptr, nullptr));
    EXPECT_EQ(atLaunchGlobal, 3) << "notified at once";
    EXPECT_TRUE(scrollsGlobal);
    atLaunch.SetValue(2);
    scrolls.SetValue(false);
    EXPECT_EQ(atLaunchGlobal, 2);
    EXPECT_FALSE(scrollsGlobal);
    // A source of another type leaves the global alone.
    db::AttributeBinding<bool, Owner> wrongType;
    bool untouched = true;
    EXPECT_TRUE(wrongType.Bind("attribute-test-at-launch", &untouched, nullptr, nullptr));
    EXPECT_TRUE(untouched);
    EXPECT_EQ(wrongType.GetTypedSource(), nullptr);
  }
  // Gone: later changes write nowhere (the sanitizer sees any stray write).
  atLaunch.SetValue(0);
  EXPECT_EQ(atLaunchGlobal, 2);
}

TEST(Attribute, SchemaNamesTheValueTypes) {
  install_framework_services();
  db::Attributable map;
  BoolAttribute enabled("enabled", true, &map);
  IntAttribute retry("flow-retry", 0, &map);
  db::Attribute<std::string, Owner> source("data-source", "", &map);
  XmlNode parent("p");
  ASSERT_EQ(map.WriteSchema(&parent, nullptr), 0);
  std::string types;
  for (const XmlNode* child : parent.Children())
    types += child->GetAttribute("name") + "=" + child->GetAttribute("type") + ";";
  EXPECT_EQ(types, "data-source=xs:string;enabled=xs:boolean;flow-retry=xs:long;");
}

}  // namespace
