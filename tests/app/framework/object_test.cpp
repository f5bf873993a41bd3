#include "app/framework/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/databinding/DataSnapshot.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/framework_wiring.h"
#include "app/services/InterfaceState.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;

namespace {

constexpr int32_t kUnsetObject = ut::kUnsetLength;

// An object that records what the tree did to it.
class Probe : public fw::Object {
 public:
  explicit Probe(fw::IFrameworkObject* parent, std::vector<std::string>* log = nullptr,
                 std::string name = "")
      : Object(parent), log_(log), name_(std::move(name)) {}
  ~Probe() override { ++destroyed()[this]; }
  static std::map<const void*, int>& destroyed() {
    static std::map<const void*, int> counts;
    return counts;
  }

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override {
    if (GetParent() != nullptr) lastChildWhenRead = GetParent()->GetChildren().back() == this;
    Object::ReadLayoutAttributes(attributes);
  }
  void ApplyAnchor() override { ++anchored; }
  void ApplyDock() override { ++docked; }
  void OnNotify(const std::string& name, fw::NotifyArguments& arguments) override {
    if (log_ != nullptr) log_->push_back(name_ + ":" + arguments["docked-area-changed"]);
    Object::OnNotify(name, arguments);
  }
  void OnDataChanged(db::IDataSource* source) override { heard.push_back(source); }
  ut::DrawingTraits* GetDrawingTraits() override {
    return traits != nullptr ? traits : Object::GetDrawingTraits();
  }

  bool lastChildWhenRead = false;
  int anchored = 0;
  int docked = 0;
  std::vector<db::IDataSource*> heard;
  ut::DrawingTraits* traits = nullptr;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// Reads, creates and applies the initial state, as a layout load does.
void Build(fw::Object& object, std::map<std::string, std::string> attributes) {
  object.ReadLayoutAttributes(attributes);
  object.ResolveUnsetBounds();
  object.Create();
  object.ApplyInitialState();
}

TEST(Object, LifeCycleUnderItsParent) {
  fw::Object root(nullptr);
  auto* child = new Probe(&root);
  Build(*child, {{"id", "c"}, {"weight", "2.5"}});
  EXPECT_TRUE(child->lastChildWhenRead);
  EXPECT_EQ(child->GetID(), "c");
  EXPECT_EQ(child->GetWeight(), 2.5f);
  EXPECT_EQ(child->GetBounds(), (ut::Rect{0, 0, kUnsetObject, kUnsetObject}))
      << "no preferred size";
  EXPECT_EQ(child->GetDataSource(), nullptr);

  struct {
    const char* visible;
    bool shown;
  } cases[] = {{"false", false}, {"FALSE", true}, {"", true}, {"no", true}};
  for (const auto& c : cases) {
    fw::Object o(nullptr);
    o.Hide();
    Build(o, {{"visible", c.visible}});
    EXPECT_EQ(o.IsVisible(), c.shown) << c.visible;
  }

  // A data source named by the layout is listened to from Create, told at once.
  db::DataSource<int32_t> level("object-test-level", 4, false);
  Probe bound(nullptr);
  Build(bound, {{"data-source", "object-test-level"}});
  EXPECT_EQ(bound.GetDataSource(), &level);
  EXPECT_EQ(bound.heard, (std::vector<db::IDataSource*>{&level}));
}

TEST(Object, BoundsStylesAndIndents) {
  Probe o(nullptr);
  o.SetBounds(1, 2, 30, 40);
  o.SetBounds(10, 20, kUnsetObject, kUnsetObject);
  EXPECT_EQ(o.GetBounds(), (ut::Rect{10, 20, 30, 40}));
  EXPECT_EQ(o.GetLocalBounds(), (ut::Rect{0, 0, 30, 40}));
  EXPECT_EQ(o.anchored, 2);
  EXPECT_EQ(o.docked, 2);
  o.SetPosition(kUnsetObject, 5);
  EXPECT_EQ(o.GetBounds().x, kUnsetObject);

  EXPECT_EQ(o.GetIndentX(), 0);
  EXPECT_EQ(o.GetSpacingY(), 0);
  o.IndentX() = fw::Object::Length(6);
  EXPECT_EQ(o.GetIndentX(), 6);
  fw::Object parent(nullptr);
  parent.SetBounds(100, 100, 10, 10);
  EXPECT_EQ(o.GetPositionIn(&parent), (fw::Point{kUnsetObject, 5}));

  struct {
    uint32_t before, given, after;
  } styles[] = {
      {17, 0x200, 0x211},  {17, 0x2, 0x12},       {17, 0x20, 0x21},
      {0x211, 0x0, 0x211}, {0x211, 0x444, 0x444},
  };
  for (const auto& s : styles) {
    fw::Object t(nullptr);
    t.SetTextStyle(s.before & 0x7);  // from the default 17
    t.SetTextStyle(s.before);
    ASSERT_EQ(t.GetTextStyle(), s.before);
    t.SetTextStyle(s.given);
    EXPECT_EQ(t.GetTextStyle(), s.after) << std::hex << s.given;
  }
}

TEST(Object, ModalStateHoldsTheEnabledState) {
  db::DataSource<bool> allowed("object-test-allowed", true, false);
  fw::Object o(nullptr);
  Build(o, {{"enabled", "data-source: object-test-allowed;"}});
  ASSERT_TRUE(o.IsEnabled());
  o.Notify(db::kEventShowModal);
  EXPECT_FALSE(o.IsEnabled());
  EXPECT_TRUE(o.IsInModalState());
  allowed.SetValue(true);
  EXPECT_FALSE(o.IsEnabled()) << "kept disabled while modal";
  o.Notify(db::kEventShowModal);
  o.Notify(db::kEventCloseModal);
  EXPECT_TRUE(o.IsEnabled());
  EXPECT_FALSE(o.IsInModalState());
  o.Notify(db::kEventCloseModal);
  EXPECT_TRUE(o.IsEnabled());

  // The object's own enabled state was disabled in the modal state: the
  // remembered state, not the source's, is what the end applies.
  o.Notify(db::kEventShowModal);
  EXPECT_FALSE(allowed.GetValue());
  o.Notify(db::kEventCloseModal);
  EXPECT_TRUE(allowed.GetValue());

  fw::Object free(nullptr);
  Build(free, {{"respect-modal-state", "false"}});
  free.Notify(db::kEventShowModal);
  EXPECT_TRUE(free.IsEnabled());
  EXPECT_FALSE(free.IsInModalState());

  // A command key in "enabled" is the enabling key, not a bad boolean; a
  // key the command table lacks has no rule to keep the object disabled.
  fw::Object keyed(nullptr);
  Build(keyed, {{"enabled", "MenuNowhere|Nothing"}});
  EXPECT_EQ(keyed.GetEnablingCommandKey(), "MenuNowhere|Nothing");
  EXPECT_TRUE(keyed.IsEnabled());
}

TEST(Object, BroadcastsReachEveryDescendantInChildOrder) {
  for (const bool chromeless : {false, true}) {
    set_silent_mode(chromeless);
    std::vector<std::string> log;
    auto root = std::make_unique<Probe>(nullptr, &log, "root");
    auto* a = new Probe(root.get(), &log, "a");
    new Probe(a, &log, "a1");
    auto* b = new Probe(root.get(), &log, "b");
    b->SetVisibleAtStart(true);
    b->Hide();
    root->Notify(db::kEventApplicationLoaded);
    const std::string v = chromeless ? "true" : "";
    EXPECT_EQ(log, (std::vector<std::string>{"root:", "a:" + v, "a1:" + v, "b:" + v}));
    EXPECT_TRUE(b->IsVisible()) << "shown at application-loaded";
  }
}

TEST(Object, TreeSearchesTraitsAndDestruction) {
  Probe::destroyed().clear();
  auto* root = new Probe(nullptr);
  auto* a = new Probe(root);
  auto* a1 = new Probe(a);
  auto* b = new Probe(root);
  a1->SetToolTip(L"tip");
  b->SetToolTip(L"tip");
  EXPECT_EQ(root->FindByToolTip(L"tip"), a1) << "depth first";
  EXPECT_EQ(root->FindByToolTip(L"none"), nullptr);
  EXPECT_EQ(b->GetToolTipControl().Text(), L"tip");

  int token = 0;
  root->traits = reinterpret_cast<ut::DrawingTraits*>(&token);
  EXPECT_EQ(a1->GetDrawingTraits(), root->traits) << "asked up the tree";
  fw::Object alone(nullptr);
  EXPECT_EQ(alone.GetDrawingTraits(), nullptr);

  b->GetParent()->RemoveChild(b);
  delete b;
  delete root;
  EXPECT_EQ(Probe::destroyed(), (std::map<const void*, int>{{root, 1}, {a, 1}, {a1, 1}, {b, 1}}));
}

TEST(ObjectDeathTest, DestroyingAChildStillInItsParentAsserts) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds";
#else
  fw::Object root(nullptr);
  auto* child = new fw::Object(&root);
  EXPECT_DEATH(delete child, "");
  root.RemoveChild(child);
  delete child;
#endif
}

TEST(Object, SnapshotsWalkTheObjectTree) {
  install_framework_services();
  db::DataSource<int32_t> level("object-test-level", 4, false);
  fw::Object root(nullptr);
  auto* child = new fw::Object(&root);
  Build(*child, {{"data-source", "object-test-level"}});
  fw::ValueSnapshot snapshot;
  snapshot.Init(&root);
  ASSERT_TRUE(snapshot.Capture());
  level.SetValue(9);
  snapshot.Restore();
  EXPECT_EQ(level.GetValue(), 4);
}

}  // namespace
