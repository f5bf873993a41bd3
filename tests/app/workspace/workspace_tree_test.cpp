#include "app/workspace/WorkspaceTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/brushes/BrushCategoryLookup.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/services/StringTables.h"
#include "platform/os/paths.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// A list item of a library: renamable, its visibility stored.
class Item : public CWSMElement {
 public:
  explicit Item(std::string name) : name_(std::move(name)) {}
  std::string GetName() const override {
    std::string out = name_;
    if (CStringSubstitution* s = GetStringSubstitution()) s->Resolve(name_, out);
    return out;
  }
  std::string GetKey() const override { return name_; }
  bool IsRenamable() const override { return true; }
  bool IsVisible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  const std::string& GetTag() const override {
    static const std::string tag = "paper";
    return tag;
  }

 private:
  std::string name_;
  bool visible_ = true;
};

// The papers group over a list of papers, built lazily.
class Papers : public CWSMElement {
 public:
  explicit Papers(std::vector<std::string> names) : names_(std::move(names)) {}
  std::string GetName() const override { return "Papers"; }
  bool IsVisible() const override { return true; }
  const std::string& GetTag() const override {
    static const std::string tag = "papers";
    return tag;
  }
  void BuildChildren() override {
    for (const std::string& n : names_) AddChild(std::make_unique<Item>(n));
  }

 private:
  std::vector<std::string> names_;
};

CWSMElement& install_papers(CWSMRootElement& root, std::vector<std::string> names) {
  CWSMElement* libraries = root.Find("libraries", "");
  EXPECT_NE(libraries, nullptr);
  libraries->AddChild(std::make_unique<Papers>(std::move(names)));
  return *root.Find("papers", "");
}

std::vector<std::string> keys_of(CWSMElement& group) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < group.GetChildCount(); ++i) keys.push_back(group.GetChild(i)->GetKey());
  return keys;
}

class WorkspaceTree : public ::testing::Test {
 protected:
  fs::path dir = bwtest::FreshDir("workspace-tree");
  std::string file = (dir / "Workspace.xml").string();

  void TearDown() override {
    DeleteStringSubstitution();
    reset_brush_category_lookup_for_tests();
  }
  // Applies `xml` to a fresh root.
  bool Load(CWSMRootElement& root, const std::string& xml) {
    bwtest::WriteFileBytes(file, xml);
    return LoadWorkspaceTree(root, file);
  }
};

TEST_F(WorkspaceTree, TheFileIsExactText) {
  CWSMRootElement root;
  EXPECT_EQ(WorkspaceTreeText(root),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
            "<document key=\"Root\" visible=\"1\" name=\"\" version=\"Tintly!\">\n"
            "\t<brushes key=\"Brushes\" visible=\"1\" name=\"\">\n"
            "\t</brushes>\n"
            "\t<libraries key=\"Libraries\" visible=\"1\" name=\"\">\n"
            "\t\t<papers key=\"Papers\" visible=\"1\" name=\"\">\n"
            "\t\t</papers>\n"
            "\t\t<patterns key=\"Patterns\" visible=\"1\" name=\"\">\n"
            "\t\t</patterns>\n"
            "\t\t<gradients key=\"Gradients\" visible=\"1\" name=\"\">\n"
            "\t\t</gradients>\n"
            "\t\t<weaves key=\"Weaves\" visible=\"1\" name=\"\">\n"
            "\t\t</weaves>\n"
            "\t\t<looks key=\"Looks\" visible=\"1\" name=\"\">\n"
            "\t\t</looks>\n"
            "\t\t<nozzles key=\"Nozzles\" visible=\"1\" name=\"\">\n"
            "\t\t</nozzles>\n"
            "\t</libraries>\n"
            "\t<portfolios key=\"Portfolios\" visible=\"1\" name=\"\">\n"
            "\t\t<imageportfolio key=\"Images\" visible=\"1\" name=\"\">\n"
            "\t\t</imageportfolio>\n"
            "\t\t<selectionportfolio key=\"Selections\" visible=\"1\" name=\"\">\n"
            "\t\t</selectionportfolio>\n"
            "\t</portfolios>\n"
            "</document>\n");
}

// Saved, the root rebuilt (a workspace switch: the renames forgotten, the
// groups unbuilt) and read again: visibility, order and renames come back,
// content new since follows, and an item gone from the content stays as a
// placeholder that is written back.
TEST_F(WorkspaceTree, StateComesBackIntoLazyGroups) {
  const std::string odd = "A&<>'\" &amp; Caf\xC3\xA9";
  {
    CWSMRootElement root;
    CWSMElement& papers = install_papers(root, {"Cold Press", odd, "Rough", "Gone"});
    ASSERT_EQ(papers.GetChildCount(), 4u);
    papers.SwapChildren(papers.GetChild(0), papers.GetChild(2));  // Rough, odd, Cold Press
    papers.GetChild(0)->SetVisible(false);
    papers.GetChild(2)->SetName("Mine & Yours");
    papers.GetChild(1)->SetName(papers.GetChild(1)->GetName());  // no rename: nothing recorded
    ASSERT_TRUE(SaveWorkspaceTree(root, file));
    EXPECT_EQ(root.GetVersion(), kWorkspaceVersion);
  }
  const std::string text = bwtest::ReadFileBytes(file);
  EXPECT_NE(text.find("\t\t\t<paper key=\"A&amp;&lt;&gt;&apos;&quot; &amp;amp; Caf\xC3\xA9\" "
                      "visible=\"1\" name=\"\">\n\t\t\t</paper>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<paper key=\"Cold Press\" visible=\"1\" name=\"Mine &amp; Yours\">"),
            std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);

  GetStringSubstitution()->ClearCache();
  CWSMRootElement root;
  CWSMElement& papers = install_papers(root, {"New", "Cold Press", "Rough", odd});
  ASSERT_TRUE(LoadWorkspaceTree(root, file));
  EXPECT_EQ(root.GetVersion(), kWorkspaceVersion);
  EXPECT_EQ(keys_of(papers), (std::vector<std::string>{"Rough", odd, "Cold Press", "Gone", "New"}));
  EXPECT_FALSE(papers.GetChild(0)->IsVisible());
  EXPECT_TRUE(papers.GetChild(1)->IsVisible());
  EXPECT_EQ(papers.GetChild(2)->GetName(), "Mine & Yours");
  EXPECT_TRUE(papers.GetChild(3)->IsPlaceholder());
  EXPECT_TRUE(papers.GetChild(4)->IsVisible());
  EXPECT_EQ(papers.GetRealChildCount(), 4u);
  EXPECT_EQ(root.Find("paper", odd), papers.GetChild(1));

  // Rebuilt directly and read again: the content's order stands, the
  // state is applied.
  papers.ClearChildren();
  papers.BuildChildren();
  ASSERT_TRUE(LoadWorkspaceTree(root, file));
  EXPECT_EQ(keys_of(papers), (std::vector<std::string>{"New", "Cold Press", "Rough", odd, "Gone"}));
  EXPECT_FALSE(papers.GetChild(2)->IsVisible());
}

TEST_F(WorkspaceTree, PlaceholdersKeepWhatTheFileSays) {
  CWSMRootElement root;
  ASSERT_TRUE(Load(root,
                   "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                   "<document key=\"Root\" visible=\"1\" name=\"\">\n"
                   "\t<brushes key=\"Brushes\" visible=\"1\" name=\"\">\n"
                   "\t\t<brushlibrary key=\"Uninstalled\" visible=\"1\" name=\"\">\n"
                   "\t\t\t<brushcategory key=\"Pens\" visible=\"1\" name=\"\"></brushcategory>\n"
                   "\t\t</brushlibrary>\n"
                   "\t</brushes>\n"
                   "\t<libraries key=\"Libraries\" visible=\"1\" name=\"\">\n"
                   "\t\t<papers key=\"Papers\" visible=\"1\" name=\"\">\n"
                   "\t\t\t<zpaper key=\"Z\" visible=\"1\" name=\"\"></zpaper>\n"
                   "\t\t\t<paper key=\"Old\" visible=\"1\" name=\"Kept &amp;amp;\" "
                   "substitution-table=\"7\" substitution-index=\"12\" colour=\"red\"></paper>\n"
                   "\t\t\t<paper key=\"Hidden\" name=\"\"></paper>\n"
                   "\t\t\t<paper visible=\"1\"></paper>\n"
                   "\t\t</papers>\n"
                   "\t</libraries>\n"
                   "</document>\n"));
  EXPECT_EQ(root.GetVersion(), "");  // the file's root had none
  CWSMElement& papers = *root.Find("papers", "");
  // Grouped by tag in byte order, each tag's in file order.
  EXPECT_EQ(keys_of(papers), (std::vector<std::string>{"Old", "Hidden", "", "Z"}));
  EXPECT_TRUE(papers.GetChild(0)->IsVisible());
  EXPECT_FALSE(papers.GetChild(1)->IsVisible());
  EXPECT_EQ(papers.GetChild(0)->GetName(), "Kept &amp;");
  EXPECT_EQ(papers.GetChild(0)->GetSubstitutionTable(), 7);
  EXPECT_EQ(papers.GetChild(0)->GetSubstitutionIndex(), 12);
  EXPECT_EQ(papers.GetChild(1)->GetSubstitutionTable(), -1);

  // Categories are found by library and category only.
  EXPECT_EQ(root.Find("brushcategory", ""), nullptr);
  EXPECT_EQ(root.Find("brushcategory", "Pens"), nullptr);
  CWSMElement* pens =
      root.Find("brushcategory", std::string("Uninstalled") + kCategoryKeySeparator + "Pens");
  ASSERT_NE(pens, nullptr);
  EXPECT_EQ(pens->GetKey(), "Pens");
  EXPECT_EQ(root.Find("brushcategory", std::string("Other") + kCategoryKeySeparator + "Pens"),
            nullptr);

  // The unbuilt library is dropped; the rest is written back as read
  // (the unknown attribute aside).
  ASSERT_TRUE(SaveWorkspaceTree(root, file));
  const std::string text = bwtest::ReadFileBytes(file);
  EXPECT_EQ(text.find("brushlibrary"), std::string::npos);
  EXPECT_NE(text.find("\t\t\t<paper key=\"Old\" visible=\"1\" name=\"Kept &amp;amp;\" "
                      "substitution-table=\"7\" substitution-index=\"12\">\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<paper key=\"Hidden\" visible=\"0\" name=\"\">"), std::string::npos);
  EXPECT_NE(text.find("<zpaper key=\"Z\" visible=\"1\" name=\"\">"), std::string::npos);
}

TEST_F(WorkspaceTree, CategoryRenamesGoToTheCategoryLookup) {
  CWSMRootElement root;
  ASSERT_TRUE(Load(root,
                   "<document key=\"Root\" visible=\"1\" name=\"\" version=\"Old\">"
                   "<brushes key=\"Brushes\" visible=\"1\" name=\"\">"
                   "<brushlibrary key=\"Oils\" visible=\"1\" name=\"\">"
                   "<brushcategory key=\"Pens\" visible=\"1\" name=\"Quills\"/>"
                   "<brushcategory key=\"Inks\" visible=\"0\" name=\"\"/>"
                   "</brushlibrary></brushes></document>"));
  EXPECT_EQ(root.GetVersion(), "Old");
  BrushCategoryLookup& lookup = BrushCategoryLookup::GetInstance();
  EXPECT_TRUE(lookup.HasOverride("Pens"));
  EXPECT_FALSE(lookup.HasOverride("Inks"));
  const std::string oils = std::string("Oils") + kCategoryKeySeparator;
  EXPECT_EQ(root.Find("brushcategory", oils + "Pens")->GetName(), "Quills");
  EXPECT_FALSE(GetStringSubstitution()->HasSubstitution("Pens"));
  // A placeholder library that has been built is written with its children.
  CWSMElement* library = root.Find("brushlibrary", "Oils");
  ASSERT_NE(library, nullptr);
  library->GetChildCount();
  ASSERT_TRUE(SaveWorkspaceTree(root, file));
  const std::string text = bwtest::ReadFileBytes(file);
  EXPECT_NE(text.find("\t\t\t<brushcategory key=\"Pens\" visible=\"1\" name=\"Quills\">\n"
                      "\t\t\t</brushcategory>\n"
                      "\t\t\t<brushcategory key=\"Inks\" visible=\"0\" name=\"\">\n"),
            std::string::npos)
      << text;
}

TEST_F(WorkspaceTree, FilesThatDoNotFitChangeNothing) {
  CWSMRootElement root;
  CWSMElement& papers = install_papers(root, {"Rough"});
  papers.GetChildCount();
  root.SetVersion("Before");
  for (const char* xml : {"<document key=\"Other\" visible=\"0\" version=\"x\">"
                          "<libraries key=\"Libraries\"/></document>",
                          "<workspace key=\"Root\" visible=\"0\"/>"}) {
    EXPECT_FALSE(Load(root, xml)) << xml;
    EXPECT_EQ(root.GetVersion(), "Before");
    EXPECT_TRUE(papers.GetChild(0)->IsVisible());
  }
  // Missing or malformed: the tree stays as built, the version is ours.
  for (const char* xml :
       {"<document key=\"Root\" visible=\"1\"><libraries key=\"Libr", "\xFF\xFE not xml"}) {
    root.SetVersion("Before");
    EXPECT_FALSE(Load(root, xml));
    EXPECT_EQ(root.GetVersion(), kWorkspaceVersion);
    EXPECT_EQ(papers.GetChildCount(), 1u);
  }
  root.SetVersion("Before");
  EXPECT_FALSE(LoadWorkspaceTree(root, (dir / "none.xml").string()));
  EXPECT_EQ(root.GetVersion(), kWorkspaceVersion);
}

TEST_F(WorkspaceTree, AFailedSaveKeepsTheOldFile) {
  CWSMRootElement root;
  bwtest::WriteFileBytes(file, "old workspace");
  bw::platform::set_atomic_write_sync_errno_for_tests(EIO);
  std::string error;
  EXPECT_FALSE(SaveWorkspaceTree(root, file, &error));
  bw::platform::set_atomic_write_sync_errno_for_tests(0);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(bwtest::ReadFileBytes(file), "old workspace");
  EXPECT_FALSE(SaveWorkspaceTree(root, (dir / "no" / "Workspace.xml").string()));
  ASSERT_TRUE(SaveWorkspaceTree(root, file));
  EXPECT_EQ(bwtest::ReadFileBytes(file), WorkspaceTreeText(root));
}

}  // namespace
