#include "app/framework/ObjectFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/ConversionPolicy.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/ExternObject.h"
#include "app/framework/NativePicture.h"
#include "app/framework/framework_wiring.h"
#include "foundation/TextEncoding.h"
#include "platform/os/system.h"
#include "tests/support/app_alerts.h"
#include "tests/support/content_folders.h"
#include "tests/support/test_env.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace fs = std::filesystem;

namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// An object that logs its life-cycle steps under its "id".
class Node : public fw::Object {
 public:
  explicit Node(fw::IFrameworkObject* parent) : Object(parent) {}
  ~Node() override { Log().push_back("~" + name_); }
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override {
    Object::ReadLayoutAttributes(attributes);
    name_ = attributes["id"];
    Log().push_back("read " + name_);
  }
  void Create() override {
    Object::Create();
    Log().push_back("create " + name_);
  }
  void ApplyInitialState() override {
    Object::ApplyInitialState();
    Log().push_back("init " + name_);
  }
  void OnNotify(const std::string& name, fw::NotifyArguments& arguments) override {
    Log().push_back(name + " " + name_ +
                    " tops=" + std::to_string(fw::ObjectFactory().TopObjects().size()));
    Object::OnNotify(name, arguments);
  }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// A widget that builds one item of its own while it is created.
class Templated : public Node {
 public:
  using Node::Node;
  void Create() override {
    Node::Create();
    std::map<std::string, std::string> item{{"id", Name() + ".item"}};
    fw::ObjectFactory().CreateChildObjects("node", this, item);
  }
};

fw::ObjectCreator<Node> node_creator;
fw::ObjectCreator<Templated> templated_creator;

class ObjectFactoryTest : public testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    install_framework_services();
    fw::RegisterObjectCreator("node", &node_creator);
    fw::RegisterObjectCreator("templated", &templated_creator);
    dir_ = bwtest::FreshDir("layouts");
  }

  std::string Write(const std::string& name, const std::string& body) {
    const fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    bwtest::WriteFileBytes(path, body);
    return path.string();
  }

  // The ids of `object`'s children, in order.
  static std::vector<std::string> ChildNames(fw::IFrameworkObject* object) {
    std::vector<std::string> names;
    for (fw::IFrameworkObject* child : object->GetChildren())
      names.push_back(dynamic_cast<Node*>(child) != nullptr ? dynamic_cast<Node*>(child)->Name()
                                                            : "?");
    return names;
  }

  fs::path dir_;
};

TEST_F(ObjectFactoryTest, OnlyElementsInsideTheRootThatPassTheFiltersAreCreated) {
  bw::platform::SetUserDefaultBool("ShowExtras", true);
  bw::platform::SetUserDefaultBool("HideMe", false);
  struct Case {
    const char* attributes;
    bool created;
  } cases[] = {
      {"", true},
      {"os=\"\"", true},
      {"os=\"mac\"", true},
      {"os=\"mac-leopard\"", true},
      {"os=\"windows\"", false},
      {"enable-key=\"\"", true},
      {"enable-key=\"ShowExtras\"", true},
      {"enable-key=\"HideMe\"", false},
      {"enable-key=\"NoSuchDefault\"", false},
      {"os=\"windows\" enable-key=\"ShowExtras\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    fw::Object parent(nullptr);
    const std::string path = Write("one.xml", std::string("<brushwerk-ui><node id=\"n\" ") +
                                                  c.attributes + "/></brushwerk-ui>");
    ASSERT_TRUE(fw::ObjectFactory().LoadLayoutFile(path, true, &parent));
    EXPECT_EQ(parent.GetChildren().size(), c.created ? 1u : 0u);
  }

  Log().clear();
  fw::Object parent(nullptr);
  const std::string other = Write("other.xml", "<other-ui><node id=\"a\"/></other-ui>");
  const std::string before =
      Write("before.xml", "<outer><node id=\"a\"><node id=\"b\"/></node><brushwerk-ui/></outer>");
  EXPECT_TRUE(fw::ObjectFactory().LoadLayoutFile(other, true, &parent));
  EXPECT_TRUE(fw::ObjectFactory().LoadLayoutFile(before, true, &parent));
  EXPECT_TRUE(parent.GetChildren().empty());
  EXPECT_TRUE(Log().empty());
}

TEST(PlatformKey, LeopardKeyFollowsTheSystemVersion) {
  EXPECT_TRUE(bw::platform::matches_platform_key("mac-leopard", 0x1050));
  EXPECT_FALSE(bw::platform::matches_platform_key("mac-leopard", 0x1049));
  EXPECT_TRUE(bw::platform::matches_platform_key("mac", 0x1040));
  EXPECT_FALSE(bw::platform::matches_platform_key("Mac", 0x1050));
}

TEST_F(ObjectFactoryTest, ChildrenOfSkippedElementsGoToTheNearestCreatedAncestor) {
  const std::string path = Write("tree.xml",
                                 "<brushwerk-ui>"
                                 "<node id=\"root\">"
                                 "  <unknown><node id=\"a\"/></unknown>"
                                 "  <node id=\"skip\" os=\"windows\"><node id=\"b\"/></node>"
                                 "  <node id=\"c\"><node id=\"c1\"/></node>"
                                 "  <node id=\"d\"/>"
                                 "</node>"
                                 "<node id=\"second\"/>"
                                 "</brushwerk-ui>");
  fw::ItemFactory factory;
  ASSERT_TRUE(factory.LoadLayoutFile(path, true, nullptr));
  ASSERT_EQ(factory.TopObjects().size(), 2u);
  fw::IFrameworkObject* root = factory.TopObjects().front();
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "c", "d"}));
  fw::IFrameworkObject* c = *std::next(root->GetChildren().begin(), 2);
  EXPECT_EQ(ChildNames(c), (std::vector<std::string>{"c1"}));
  // Each object is read and created before its children and gets its
  // initial state at its own end.
  const std::vector<std::string> head(Log().begin(), Log().begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{"read root", "create root", "read a", "create a",
                                            "init a", "read b", "create b", "init b"}));
  EXPECT_EQ(Log()[Log().size() - 4], "init root");
  EXPECT_EQ(Log().back(), "init second");
}

TEST_F(ObjectFactoryTest, ALaterCreatorForATagWinsAndUnknownTagsCreateNothing) {
  fw::RegisterObjectCreator("node", &templated_creator);
  fw::Object parent(nullptr);
  fw::IFrameworkObject* made = fw::ItemFactory::CreateByTag("node", &parent);
  EXPECT_NE(dynamic_cast<Templated*>(made), nullptr);
  EXPECT_EQ(fw::ItemFactory::CreateByTag("nothing", &parent), nullptr);
  EXPECT_EQ(parent.GetChildren().size(), 1u);
}

TEST_F(ObjectFactoryTest, ChildObjectsMadeDuringCreateKeepTheLayoutsParent) {
  const std::string path = Write("t.xml",
                                 "<brushwerk-ui><node id=\"root\">"
                                 "<templated id=\"t\"><node id=\"inner\"/></templated>"
                                 "<node id=\"after\"/>"
                                 "</node></brushwerk-ui>");
  fw::Object parent(nullptr);
  fw::IFrameworkObject* root = fw::CreateObjectFromLayout(path, &parent);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"t", "after"}));
  fw::IFrameworkObject* t = root->GetChildren().front();
  EXPECT_EQ(ChildNames(t), (std::vector<std::string>{"t.item", "inner"}));
  // The item gets its whole life cycle at once, inside its owner's Create.
  const auto item = std::find(Log().begin(), Log().end(), "read t.item");
  ASSERT_NE(item, Log().end());
  EXPECT_EQ(*(item + 1), "create t.item");
  EXPECT_EQ(*(item + 2), "init t.item");

  std::map<std::string, std::string> filtered{{"os", "windows"}};
  EXPECT_EQ(fw::ObjectFactory().CreateChildObjects("node", &parent, filtered), nullptr);
}

TEST_F(ObjectFactoryTest, CreateObjectFromLayoutGivesOneNewTreePerCall) {
  // The last element is filtered out: the tree made before it is still the
  // answer.
  const std::string path = Write("panel.xml",
                                 "<brushwerk-ui><node id=\"panel\"><node id=\"a\"/>"
                                 "<node id=\"gone\" os=\"windows\"/></node></brushwerk-ui>");
  fw::Object parent(nullptr);
  fw::IFrameworkObject* first = fw::CreateObjectFromLayout(path, &parent);
  fw::IFrameworkObject* second = fw::CreateObjectFromLayout(path, &parent);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(parent.GetChildren(), (std::list<fw::IFrameworkObject*>{first, second}));
  EXPECT_EQ(ChildNames(first), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(fw::ObjectFactory().TopObjects().empty());

  // Without a parent the caller owns the tree; a broken file leaves nothing
  // behind (the leak checker sees what would).
  fw::IFrameworkObject* loose = fw::CreateObjectFromLayout(path, nullptr);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->GetParent(), nullptr);
  delete loose;
  // A file of several top elements answers the last one; the others go
  // (the leak checker sees what would stay).
  const std::string several =
      Write("several.xml", "<brushwerk-ui><node id=\"one\"/><node id=\"two\"/></brushwerk-ui>");
  Log().clear();
  loose = fw::CreateObjectFromLayout(several, nullptr);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(dynamic_cast<Node*>(loose)->Name(), "two");
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "~one"), 1);
  delete loose;
  const std::string broken =
      Write("broken.xml", "<brushwerk-ui><node id=\"x\"><node id=\"y\"></brushwerk-ui>");
  EXPECT_EQ(fw::CreateObjectFromLayout(broken, nullptr), nullptr);
  EXPECT_EQ(fw::CreateObjectFromLayout((dir_ / "missing.xml").string(), nullptr), nullptr);
}

// A text an attribute cannot read is reported with its file and element;
// the attribute keeps its value and the load goes on with the next one.
TEST_F(ObjectFactoryTest, AnAttributeThatCannotBeReadIsReportedAndTheLoadGoesOn) {
  const std::string path = Write("bad.xml",
                                 "<brushwerk-ui><node id=\"ok\">"
                                 "<node id=\"bad\" flowable=\"maybe\" weight=\"2\"/>"
                                 "<node id=\"later\"/></node></brushwerk-ui>");
  const bwtest::AlertLog alerts;
  EXPECT_TRUE(fw::ObjectFactory().LoadLayoutFile(path, true, nullptr));
  ASSERT_EQ(fw::ObjectFactory().TopObjects().size(), 1u);
  const auto& children = fw::ObjectFactory().TopObjects().front()->GetChildren();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_TRUE(children.front()->IsFlowable());
  EXPECT_EQ(children.front()->GetWeight(), 2.0f);
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "read later"), 1);
  EXPECT_NE(
      alerts.Text().find(path + ": node \"bad\": attribute \"flowable\" cannot take \"maybe\""),
      std::string::npos)
      << alerts.Text();
  // Loading the whole folder logs a file that does not parse and goes on.
  Write("fine.xml", "<brushwerk-ui><node id=\"fine\"/></brushwerk-ui>");
  const std::string broken = Write("broken.xml", "<brushwerk-ui><node id=\"x\"></brushwerk-ui>");
  EXPECT_EQ(fw::LoadLayoutFolder(dir_.string()), (std::vector<std::string>{broken}));
}

TEST_F(ObjectFactoryTest, LoadAllLayoutsReadsXmlFilesOfTheFolderThenBroadcastsOnce) {
  Write("A.xml", "<brushwerk-ui><node id=\"A\"/></brushwerk-ui>");
  Write("B.XML", "<brushwerk-ui><node id=\"B\"/></brushwerk-ui>");
  Write("notes.txt", "<brushwerk-ui><node id=\"txt\"/></brushwerk-ui>");
  Write("sub/C.xml", "<brushwerk-ui><node id=\"C\"/></brushwerk-ui>");
  fs::create_directories(dir_ / "folder.xml");
  EXPECT_TRUE(fw::LoadAllLayouts(dir_.string()).empty());
  std::vector<std::string> names;
  for (fw::IFrameworkObject* top : fw::ObjectFactory().TopObjects())
    names.push_back(dynamic_cast<Node*>(top)->Name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  const std::string loaded = db::kEventApplicationLoaded;
  EXPECT_EQ(std::count_if(Log().begin(), Log().end(),
                          [&](const std::string& line) { return line.starts_with(loaded); }),
            2);
  EXPECT_NE(std::find(Log().begin(), Log().end(), loaded + " A tops=2"), Log().end());

  fw::ClearTopObjects();
  EXPECT_TRUE(fw::ObjectFactory().TopObjects().empty());
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "~A"), 1);
}

TEST_F(ObjectFactoryTest, BroadcastsReachTopObjectsThenListeners) {
  const std::string path = Write("top.xml", "<brushwerk-ui><node id=\"top\"/></brushwerk-ui>");
  ASSERT_TRUE(fw::ObjectFactory().LoadLayoutFile(path, true, nullptr));
  std::map<std::string, std::string> attributes{{"id", "listener"}};
  Node listener(nullptr);
  listener.ReadLayoutAttributes(attributes);
  fw::ObjectFactory().AddListenerObject(&listener);
  Log().clear();
  fw::ObjectFactory().BroadcastToObjects("ping");
  EXPECT_EQ(Log(), (std::vector<std::string>{"ping top tops=1", "ping listener tops=1"}));
  fw::ObjectFactory().RemoveListenerObject(&listener);
  fw::ObjectFactory().RemoveListenerObject(&listener);
  Log().clear();
  fw::ObjectFactory().BroadcastToObjects("ping");
  EXPECT_EQ(Log(), (std::vector<std::string>{"ping top tops=1"}));
}

class ExternObjectTest : public ObjectFactoryTest {
 protected:
  void SetUp() override {
    ObjectFactoryTest::SetUp();
    const char* old = std::getenv("BRUSHWERK_RESOURCES");
    if (old != nullptr) saved_ = old;
    had_ = old != nullptr;
    resources_ = bwtest::FreshDir("bundle");
    setenv("BRUSHWERK_RESOURCES", resources_.c_str(), 1);
    fs::create_directories(resources_ / "Framework");
    bwtest::WriteFileBytes(resources_ / "Framework/one.xml",
                           "<brushwerk-ui><node id=\"one\"/></brushwerk-ui>");
    bwtest::WriteFileBytes(resources_ / "Framework/two.xml",
                           "<brushwerk-ui><node id=\"two\"/></brushwerk-ui>");
  }
  void TearDown() override {
    if (had_)
      setenv("BRUSHWERK_RESOURCES", saved_.c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
  }

  fs::path resources_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(ExternObjectTest, LoadsItsSourceInItsPlaceAndSwitchesOnDemand) {
  const std::string path = Write("host.xml",
                                 "<brushwerk-ui><node id=\"root\"><node id=\"a\"/>"
                                 "<extern id=\"slot\" src=\"one.xml\" weight=\"2\"/>"
                                 "<node id=\"b\"/></node></brushwerk-ui>");
  fw::Object parent(nullptr);
  fw::IFrameworkObject* root = fw::CreateObjectFromLayout(path, &parent);
  ASSERT_NE(root, nullptr);
  fw::ExternObject* slot = fw::FindExternObject("slot");
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "one", "?", "b"}));
  EXPECT_FLOAT_EQ(slot->GetLoadedObject()->GetWeight(), 2.0f);
  EXPECT_FLOAT_EQ(slot->GetWeight(), 0.0f);

  Log().clear();
  slot->SwitchSource("one.xml");
  EXPECT_TRUE(Log().empty());
  // Another object asks for the switch through its extern settings.
  fw::Object asker(nullptr);
  asker.SetExtern("two.xml", "slot", fw::Object::kExternLoad);
  asker.LoadExtern();
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front(), "~one");
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "two", "?", "b"}));
  EXPECT_FLOAT_EQ(slot->GetLoadedObject()->GetWeight(), 2.0f);

  // A missing source leaves the extern empty.
  slot->SwitchSource("missing.xml");
  EXPECT_EQ(slot->GetLoadedObject(), nullptr);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "?", "b"}));

  parent.RemoveChild(root);
  delete root;
  EXPECT_EQ(fw::FindExternObject("slot"), nullptr);
}

TEST(ShippedLayouts, EveryLayoutOfTheResourcesLoads) {
  install_framework_services();
  const fs::path folder = bwtest::SourceResources() / "Support";
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().string());
    fw::ItemFactory factory;
    EXPECT_TRUE(factory.LoadLayoutFile(entry.path().string(), true, nullptr));
  }
}

// The framework images the interface names by fixed name are shipped, and
// every shipped one reads as a picture.
TEST(ShippedImages, EveryImageTheInterfaceNamesLoads) {
  const fs::path images = bwtest::SourceResources() / "Support" / "Images";
  bwtest::ContentFoldersForTest folders(bwtest::SourceResources(), {{1003, 6, "Support"}});
  for (const char* name :
       {"Presets/add.png", "Presets/minus.png", "ImageList/ArrowUp.png", "ImageList/ArrowDown.png",
        "LayersPalette/Visible.png", "LayersPalette/Hidden.png", "LayersPalette/Lock.png",
        "toolbox/toolbox-flyout-overlay.png", "toolbox/tb-normal-othertool.png",
        "toolbox/tb-hover-othertool.png", "toolbox/tb-active-othertool.png",
        "toolbox/tb-mousedown-othertool.png", "selected-brush.png"})
    EXPECT_EQ(fw::GetFrameworkImagePathNarrow(name), UTF8ToWString((images / name).string()))
        << name;
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(images)) {
    if (entry.path().extension() != ".png") continue;
    ++count;
    std::unique_ptr<Quarn::Brushwerk::Utility::NativePicture> picture(
        Quarn::Brushwerk::Utility::LoadNativePicture(entry.path().string(), 0, true));
    ASSERT_NE(picture, nullptr) << entry.path();
    EXPECT_GT(picture->GetWidth(), 0) << entry.path();
  }
  EXPECT_GE(count, 12);
}

}  // namespace
