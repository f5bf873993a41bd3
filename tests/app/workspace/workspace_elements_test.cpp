#include "app/workspace/WorkspaceElements.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/brushes/BrushCategoryLookup.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/brush_tree.h"
#include "app/services/StringTables.h"
#include "app/workspace/WorkspaceSeams.h"
#include "platform/toolbox/cg/context.h"

namespace {

namespace fs = std::filesystem;

class WorkspaceElements : public brushtest::BrushTree {
 protected:
  void TearDown() override {
    bw::seams::clear<WorkspaceShellServices>();
    reset_brush_category_lookup_for_tests();
    if (CStringSubstitution* substitution = GetStringSubstitution()) substitution->ClearCache();
    brushtest::BrushTree::TearDown();
  }
  // A category of library "Lib" in one location: its icon and a variant.
  void category(const fs::path& root, const std::string& name, const std::string& variant) {
    fs::create_directories(root / "Lib" / name);
    brushtest::write_image(root / "Lib" / (name + ".jpg"), 30, 30);
    write_variant(root / "Lib" / name / (variant + ".xml"));
  }
  static std::vector<std::string> keys(CWSMElement& element) {
    std::vector<std::string> out;
    for (size_t i = 0; i < element.GetChildCount(); ++i)
      out.push_back(element.GetChild(i)->GetKey());
    return out;
  }
};

TEST_F(WorkspaceElements, ACategoryInBothLocationsIsListedOnceAtTheUsersPlace) {
  brushtest::record().switches.insert("UserContent");
  category(user, "Mine", "Flat");
  category(user, "Pens", "Round");
  category(app, "Acrylics", "Wet");
  category(app, "Pens", "Fine");
  std::unique_ptr<CWSMElement> brushes = MakeWorkspaceGroup("brushes");
  ASSERT_EQ(keys(*brushes), std::vector<std::string>{"Lib"});
  CWSMElement* library = brushes->GetChild(0);
  EXPECT_EQ(library->GetTag(), "brushlibrary");
  EXPECT_TRUE(library->IsContainer());
  EXPECT_EQ(keys(*library), (std::vector<std::string>{"Mine", "Pens", "Acrylics"}));

  // Only a composite key finds a category, and only under its library.
  EXPECT_EQ(brushes->Find("brushcategory", ""), nullptr);
  EXPECT_EQ(brushes->Find("brushcategory", "Pens"), nullptr);
  EXPECT_EQ(brushes->Find("brushcategory", make_category_key("Other", "Pens")), nullptr);
  CWSMElement* pens = brushes->Find("brushcategory", make_category_key("Lib", "Pens"));
  ASSERT_NE(pens, nullptr);
  EXPECT_EQ(pens->GetKey(), "Pens");
  // Its variants come from both locations.
  EXPECT_EQ(keys(*pens), (std::vector<std::string>{"Fine", "Round"}));
  EXPECT_EQ(pens->GetChild(0)->GetTag(), "variant");
  EXPECT_TRUE(pens->IsReorderable());
}

TEST_F(WorkspaceElements, ActivatingACategoryMakesItsLibraryCurrentFirst) {
  category(app, "Pens", "Fine");
  fs::create_directories(app / "Other" / "Inks");
  brushtest::write_image(app / "Other" / "Inks.jpg", 30, 30);
  write_variant(app / "Other" / "Inks" / "Dip.xml");
  std::unique_ptr<CWSMElement> brushes = MakeWorkspaceGroup("brushes");
  // Find looks among the children built so far.
  for (size_t i = 0; i < brushes->GetChildCount(); ++i) brushes->GetChild(i)->GetChildCount();
  CWSMElement* inks = brushes->Find("brushcategory", make_category_key("Other", "Inks"));
  ASSERT_NE(inks, nullptr);
  set_current_library_folder_name("Lib");
  inks->Activate();
  EXPECT_EQ(current_library_folder_name(), "Other");
  // The library's categories were mirrored into the user's copy.
  EXPECT_TRUE(fs::is_directory(user / "Other" / "Inks"));
}

TEST_F(WorkspaceElements, RenamingRulesDifferByKind) {
  CWSMListElement paper("paper", "Basic Paper");
  EXPECT_EQ(paper.GetName(), "Basic Paper");
  paper.SetName("Basic Paper");  // the name shown: nothing recorded
  EXPECT_FALSE(GetStringSubstitution()->HasSubstitution("Basic Paper"));
  paper.SetName("Rough");
  EXPECT_EQ(paper.GetName(), "Rough");

  CWSMBrushLibrary library("Lib");
  CWSMBrushCategory category("Pens", &library);
  EXPECT_EQ(category.GetName(), "Pens");
  category.SetName("Pens");  // a category is always recorded
  EXPECT_TRUE(BrushCategoryLookup::GetInstance().HasOverride("Pens"));
  category.SetName("My Pens");
  EXPECT_EQ(category.GetName(), "My Pens");

  // A library only takes its new name.
  library.SetName("Renamed");
  EXPECT_EQ(library.GetKey(), "Renamed");
  EXPECT_FALSE(GetStringSubstitution()->HasSubstitution("Lib"));
  EXPECT_FALSE(library.IsRenamable());

  CWSMVariant variant("Round", -1, -1);
  EXPECT_EQ(variant.GetName(), "Round");
  EXPECT_EQ(variant.GetSubstitutionTable(), -1);
}

TEST_F(WorkspaceElements, OnlyTheRightHandSquareTogglesVisibility) {
  CWSMListElement item("pattern", "Bricks");
  const WorkspaceRowRect row{10, 40, 210, 61};
  WorkspaceRowRect invalid;
  struct Click {
    int32_t h, v;
    bool handled;
  };
  for (const Click c : {Click{20, 50, false}, Click{188, 50, false}, Click{189, 50, true},
                        Click{209, 40, true}, Click{209, 61, false}, Click{210, 50, false}}) {
    const bool before = item.IsVisible();
    EXPECT_EQ(item.HandleRowClick(c.h, c.v, row, &invalid), c.handled) << c.h << "," << c.v;
    EXPECT_EQ(item.IsVisible(), c.handled ? !before : before) << c.h << "," << c.v;
  }
  EXPECT_EQ(invalid.left, 189);
  EXPECT_EQ(invalid.right, 210);
  EXPECT_EQ(invalid.top, 40);
  EXPECT_EQ(invalid.bottom, 61);
}

// A category's row in the workspace dialog shows the icon its selector
// shows; a category the library no longer lists draws no cell.
TEST_F(WorkspaceElements, ACategoryRowShowsItsIcon) {
  fs::create_directories(app / "Lib" / "Reds");
  brushtest::write_image(app / "Lib" / "Reds.jpg", 30, 30, 0xD02020);
  write_variant(app / "Lib" / "Reds" / "Tip.xml");
  std::unique_ptr<CWSMElement> brushes = MakeWorkspaceGroup("brushes");
  ASSERT_EQ(keys(*brushes->GetChild(0)), std::vector<std::string>{"Reds"});
  CWSMElement* reds = brushes->Find("brushcategory", make_category_key("Lib", "Reds"));
  ASSERT_NE(reds, nullptr);
  bw::platform::cg::Context c(200, 21);
  reds->DrawRow(c, {0, 0, 200, 21}, false);
  const uint32_t p = c.PixelAt(10, 10);
  EXPECT_GT(p >> 16 & 0xFF, 180u);
  EXPECT_LT(p & 0xFF, 80u);
  EXPECT_EQ(c.PixelAt(150, 10), 0xFFFFFFFFu);

  CWSMBrushCategory gone("Gone", static_cast<CWSMBrushLibrary*>(brushes->GetChild(0)));
  bw::platform::cg::Context none(200, 21);
  none.SetRGBFillColor(0, 1, 0, 1);
  none.FillRect(0, 0, 200, 21);
  gone.DrawRow(none, {0, 0, 200, 21}, false);
  EXPECT_EQ(none.PixelAt(150, 10), 0xFF00FF00u);
}

// A variant's row shows the nib picture its category's variant list shows;
// drawing the rows makes no variant current. A variant the list lacks
// draws no cell.
TEST_F(WorkspaceElements, AVariantRowShowsItsNibPicture) {
  fs::create_directories(app / "Lib" / "Inks");
  brushtest::write_image(app / "Lib" / "Inks.jpg", 30, 30);
  write_variant(app / "Lib" / "Inks" / "Blue Pen.xml");
  write_variant(app / "Lib" / "Inks" / "Red Pen.xml");
  brushtest::write_image(app / "Lib" / "Inks" / "Blue Pen.nib", 30, 30, 0x2020D0);
  brushtest::write_image(app / "Lib" / "Inks" / "Red Pen.nib", 30, 30, 0xD02020);
  std::unique_ptr<CWSMElement> brushes = MakeWorkspaceGroup("brushes");
  ASSERT_EQ(keys(*brushes->GetChild(0)), std::vector<std::string>{"Inks"});
  CWSMElement* inks = brushes->Find("brushcategory", make_category_key("Lib", "Inks"));
  ASSERT_NE(inks, nullptr);
  ASSERT_EQ(keys(*inks), (std::vector<std::string>{"Blue Pen", "Red Pen"}));
  const int16_t current = current_variant_number();

  struct Case {
    size_t child;
    bool blue;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.child);
    bw::platform::cg::Context c(200, 21);
    inks->GetChild(k.child)->DrawRow(c, {0, 0, 200, 21}, false);
    const auto nib_coloured = [&](uint32_t p) {
      return (k.blue ? (p & 0xFF) : (p >> 16 & 0xFF)) > 180u &&
             (k.blue ? (p >> 16 & 0xFF) : (p & 0xFF)) < 80u;
    };
    EXPECT_TRUE(nib_coloured(c.PixelAt(10, 10)));
    EXPECT_EQ(c.PixelAt(150, 10), 0xFFFFFFFFu);

    // The preview at its own size: the 30 x 30 nib in the middle.
    CWSMElement* variant = inks->GetChild(k.child);
    variant->CycleViewMode();
    bw::platform::cg::Context preview(60, 60);
    variant->DrawPreview(preview, {0, 0, 60, 60});
    EXPECT_TRUE(nib_coloured(preview.PixelAt(15, 30)));
    EXPECT_TRUE(nib_coloured(preview.PixelAt(44, 30)));
    EXPECT_EQ(preview.PixelAt(14, 30), 0xFFFFFFFFu);
    EXPECT_EQ(preview.PixelAt(45, 30), 0xFFFFFFFFu);
  }
  EXPECT_EQ(current_variant_number(), current);

  CWSMVariant gone("Gone", -1, -1, static_cast<CWSMBrushCategory*>(inks));
  bw::platform::cg::Context none(200, 21);
  none.SetRGBFillColor(0, 1, 0, 1);
  none.FillRect(0, 0, 200, 21);
  gone.DrawRow(none, {0, 0, 200, 21}, false);
  EXPECT_EQ(none.PixelAt(10, 10), 0xFF00FF00u);
  EXPECT_EQ(none.PixelAt(150, 10), 0xFF00FF00u);
}

TEST_F(WorkspaceElements, LibraryGroupsListTheirSelectorsItems) {
  std::unique_ptr<CWSMElement> papers = MakeWorkspaceGroup("papers");
  EXPECT_EQ(papers->GetChildCount(), 0u);  // no selector: no live items

  WorkspaceShellServices shell;
  shell.list_library_items = [](const char* tag, std::vector<std::string>* names) {
    if (std::string(tag) != "papers") return false;
    *names = {"Basic Paper", "Charcoal", "Basic Paper"};
    return true;
  };
  bw::seams::install(shell);
  papers = MakeWorkspaceGroup("papers");
  EXPECT_EQ(keys(*papers), (std::vector<std::string>{"Basic Paper", "Charcoal"}));
  EXPECT_EQ(papers->GetChild(1)->GetTag(), "paper");
  EXPECT_TRUE(papers->GetChild(1)->IsVisible());
  EXPECT_EQ(MakeWorkspaceGroup("weaves")->GetChildCount(), 0u);
  EXPECT_EQ(MakeWorkspaceGroup("imageportfolio")->GetRowHeight(), 35);
  EXPECT_EQ(WorkspaceItemTag("selectionportfolio"), "selection");
}

}  // namespace
