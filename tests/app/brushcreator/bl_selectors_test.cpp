// The header row of the Brush Creator's pages: the category and variant
// selectors as views, their messages, the two-line label, the faded icon,
// and the pages' showing state with their control class.
#include "app/brushcreator/BLSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLCommonTab.h"
#include "app/brushcreator/BLWindow.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "app/brushcreator/creator_library_fixture.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/brush_tree.h"
#include "app/palettes/BrushSelectors.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"

namespace bl_selectors_test {
namespace {

namespace pf = bw::platform;
using Quarn::Brushwerk::BrushCreator::BLBrushSelector;
using Quarn::Brushwerk::BrushCreator::BLCommonTab;
using Quarn::Brushwerk::BrushCreator::BLListener;
using Quarn::Brushwerk::BrushCreator::BLTransposerIcon;
using Quarn::Brushwerk::BrushCreator::BLVariantLabel;
using Quarn::Brushwerk::BrushCreator::BLVariantSelector;
using Quarn::Brushwerk::BrushCreator::BLWindow;
using Quarn::Brushwerk::BrushCreator::kBLCommonTabClass;
using Quarn::Brushwerk::BrushCreator::kBLMsgCategoryChosen;
using Quarn::Brushwerk::BrushCreator::kBLMsgVariantChosen;

std::string text_of(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Category cells of a solid icon colour and size.
void give_categories(BLBrushSelector& selector, const std::vector<std::string>& names,
                     const std::vector<int16_t>& sides, uint32_t colour) {
  selector.items().clear();
  for (size_t i = 0; i < names.size(); ++i) {
    auto cell = std::make_unique<palettes::CDropDownListControl::CellInfo>();
    cell->SetName(names[i]);
    cell->icon = palettes::pixel_handle_from_argb(
        std::vector<uint32_t>(size_t(sides[i]) * size_t(sides[i]), 0xFF000000u | colour), sides[i],
        sides[i]);
    selector.items().push_back(std::move(cell));
  }
  selector.set_item_count(uint32_t(names.size()));
}

struct Heard {
  int32_t message;
  void* parameter;
};
class Recorder : public BLListener {
 public:
  void ListenToMessage(int32_t message, void* parameter) override {
    heard.push_back({message, parameter});
  }
  std::vector<Heard> heard;
};

class Page : public BLCommonTab {
 public:
  using BLCommonTab::BLCommonTab;
  void ListenToMessage(int32_t message, void* /*parameter*/) override { heard.push_back(message); }
  void DrawSelf() override { ++draws; }
  void Row(bool bind_bottom) {
    CreateSelectorRow(0, 0, 30, 300, &category_selector_, &variant_selector_, bind_bottom);
  }
  std::vector<int32_t> heard;
  int32_t draws = 0;
};

class BLSelectorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_brushcreator_for_tests();
    pf::reset_controls_for_tests();
    window = pf::NewWindow(pf::RegionRect{100, 200, 500, 500}, "creator", true, 0, true, false, 0);
    root = new BLWindow(window);
  }
  void TearDown() override {
    delete root;
    pf::DisposeWindow(window);
    reset_brushcreator_for_tests();
    pf::reset_controls_for_tests();
    palettes::dispose_brush_selectors();
  }
  pf::WindowRef window = nullptr;
  BLWindow* root = nullptr;
};

// The transposer's lower pair: a choice there reloads the variants beside
// it and names the category in the label, and the current brush stays.
TEST_F(BLSelectorsTest, ALowerPairChoiceMessagesWithoutTouchingTheCurrentBrush) {
  auto* categories = new BLBrushSelector(QDRect{0, 0, 30, 39});
  auto* variants = new BLVariantSelector(QDRect{0, 43, 30, 82});
  auto* label = new BLVariantLabel(QDRect{0, 89, 30, 300});
  root->AddSubview(categories);
  root->AddSubview(variants);
  root->AddSubview(label);
  ASSERT_NE(label->Label(), nullptr);  // made on attachment
  categories->AddListener(variants);
  categories->AddListener(label);
  variants->AddListener(label);
  Recorder after;
  variants->AddListener(&after);
  categories->SetMakeCurrent(false);
  variants->SetMakeCurrent(false);
  give_categories(*categories, {"Pens", "Airbrushes"}, {30, 30}, 0);
  const std::string category_before = current_brush_category_name();
  const std::string variant_before = current_variant_name();

  categories->SetSelection(1);
  categories->OnItemChosen();
  EXPECT_EQ(current_brush_category_name(), category_before);
  EXPECT_EQ(current_variant_name(), variant_before);
  ASSERT_EQ(after.heard.size(), 1u);  // the reload's re-sync
  EXPECT_EQ(after.heard[0].message, kBLMsgVariantChosen);
  EXPECT_EQ(after.heard[0].parameter, static_cast<void*>(variants));
  EXPECT_EQ(text_of(label->Label()->upper), "Airbrushes");
  // No variant named like the current one in that category: none chosen,
  // yet 9 still went out.
  EXPECT_EQ(variants->SelectedIndex(), -1);
  EXPECT_EQ(text_of(label->Label()->lower), "");

  // Other messages and a label without its object are left alone.
  variants->ListenToMessage(kBLMsgVariantChosen, categories);
  EXPECT_EQ(after.heard.size(), 1u);
  BLVariantLabel detached(QDRect{0, 0, 10, 10});
  detached.ListenToMessage(kBLMsgCategoryChosen, categories);
  EXPECT_EQ(detached.Label(), nullptr);
}

// The header row: a choice made current goes out as the controller's 3
// before the selector's own 8.
TEST_F(BLSelectorsTest, AHeaderRowChoiceBroadcastsTheVariantChangeFirst) {
  static std::vector<int32_t> log;
  log.clear();
  struct Logger : BLListener {
    void ListenToMessage(int32_t message, void* /*parameter*/) override { log.push_back(message); }
  } logger;
  auto* categories = new BLBrushSelector(QDRect{0, 0, 30, 39});
  root->AddSubview(categories);
  give_categories(*categories, {"Pens"}, {30}, 0);
  Quarn::Brushwerk::BrushCreator::BLBrushController::GetInstance().AddListener(&logger);
  categories->AddListener(&logger);
  categories->SetSelection(0);
  categories->OnItemChosen();
  EXPECT_EQ(log, (std::vector<int32_t>{Quarn::Brushwerk::BrushCreator::kBLMsgVariantChanged,
                                       kBLMsgCategoryChosen}));
}

TEST_F(BLSelectorsTest, TheIconFadesTowardsWhiteBySixteenths) {
  auto* categories = new BLBrushSelector(QDRect{0, 0, 30, 39});
  root->AddSubview(categories);
  give_categories(*categories, {"Pens", "Chalk"}, {30, 20}, 0x204060);
  BLTransposerIcon orphan(QDRect{40, 0, 70, 30}, nullptr);
  orphan.Update();
  EXPECT_EQ(orphan.Icon(), nullptr);
  BLTransposerIcon icon(QDRect{40, 0, 70, 30}, categories);
  categories->SetSelection(0);
  struct Case {
    int16_t fade;
    int32_t sixteenths;
  };
  for (const Case c : {Case{0, 0}, Case{40, 5}, Case{100, 13}}) {
    icon.SetFade(c.fade);
    icon.Update();
    ASSERT_NE(icon.Icon(), nullptr);
    uint32_t p = 0;
    std::memcpy(&p, *icon.Icon() + 8 + 4 * 17, 4);
    const int32_t amount = c.sixteenths * 4096;
    const auto moved = [amount](uint32_t ch) { return ch + ((255 - ch) * amount) / 65536; };
    EXPECT_EQ(p & 0xFFFFFFu, moved(0x20) << 16 | moved(0x40) << 8 | moved(0x60)) << c.fade;
    EXPECT_EQ(p >> 24, 0u) << "the transparency stays";
  }
  // Another category's icon of another size: the copy is made anew.
  categories->SetSelection(1);
  icon.Update();
  EXPECT_EQ(palettes::pixel_handle_bounds(icon.Icon()).right, 20);
}

// The header cells show the chosen entry's icon in what the window shows,
// after the whole tree drew.
TEST_F(BLSelectorsTest, TheHeaderCellsShowTheChosenIconInTheWindow) {
  auto* categories = new BLBrushSelector(QDRect{10, 20, 40, 59});
  root->AddSubview(categories);
  give_categories(*categories, {"Pens"}, {30}, 0x204060);
  categories->SetSelection(0);
  root->Draw(nullptr);
  ASSERT_NE(window->surface, nullptr);
  EXPECT_EQ(window->surface->pixel(20 + 15, 10 + 15) & 0xFFFFFFu, 0x204060u);
  EXPECT_EQ(root->GetPort()->pixel(20 + 15, 10 + 15), 0x204060u);
  // Outside the cell the tree's own background stays.
  EXPECT_NE(window->surface->pixel(20 + 15, 10 + 40) & 0xFFFFFFu, 0x204060u);
}

// Pages register the class once, draw through their control, and the
// showing page alone follows the brushes.
TEST_F(BLSelectorsTest, TheShowingPageFollowsTheBrushesAndDrawsThroughItsControl) {
  BLCommonTab::SyncCurrentTabSelectors(true);  // no page: nothing happens
  auto* randomizer = new Page(QDRect{0, 0, 300, 400});
  root->AddSubview(randomizer);
  ASSERT_TRUE(BLCommonTab::sControlClass.registered);
  const pf::ControlClassRef first = BLCommonTab::sControlClass.ref;
  auto* transposer = new Page(QDRect{0, 0, 300, 400});
  root->AddSubview(transposer);
  EXPECT_EQ(BLCommonTab::sControlClass.ref, first);  // not registered again
  pf::ControlClassRef again = nullptr;
  EXPECT_EQ(pf::RegisterControlClass(kBLCommonTabClass, &BLCommonTab::DrawControlHandler, 0,
                                     nullptr, &again),
            pf::kHIObjectClassExistsErr);
  ASSERT_NE(randomizer->Control(), nullptr);
  EXPECT_EQ(pf::GetControlReference(randomizer->Control()),
            reinterpret_cast<uintptr_t>(randomizer));

  pf::EventRef draw = nullptr;
  ASSERT_EQ(pf::CreateEvent(pf::kEventClassControl, pf::kEventControlDraw, &draw), pf::kNoErr);
  EXPECT_EQ(pf::SendEventToEventTarget(draw, pf::GetControlEventTarget(randomizer->Control())),
            pf::kEventParameterNotFoundErr);
  pf::ControlRef control = randomizer->Control();
  pf::SetEventParameter(draw, pf::kEventParamDirectObject, pf::typeControlRef, control);
  EXPECT_EQ(pf::SendEventToEventTarget(draw, pf::GetControlEventTarget(control)), pf::kNoErr);
  EXPECT_EQ(randomizer->draws, 1);
  pf::ReleaseEvent(draw);

  randomizer->Row(true);
  transposer->Row(false);
  EXPECT_TRUE(randomizer->CategorySelector()->GetBindings()->bottom);
  EXPECT_FALSE(transposer->VariantSelector()->GetBindings()->bottom);
  randomizer->VisibilityChanged(true);
  transposer->VisibilityChanged(true);
  EXPECT_EQ(BLCommonTab::sCurrentTab, transposer);
  randomizer->heard.clear();
  transposer->heard.clear();
  install_brushcreator_services();
  brush_preview_services().sync_brush_creator_selectors(true);  // the brushes' call
  EXPECT_TRUE(randomizer->heard.empty());
  ASSERT_FALSE(transposer->heard.empty());
  for (const int32_t message : transposer->heard) EXPECT_EQ(message, kBLMsgVariantChosen);

  randomizer->VisibilityChanged(false);  // not the showing page: nothing
  EXPECT_EQ(BLCommonTab::sCurrentTab, transposer);
  root->RemoveSubview(transposer);
  delete transposer;
  EXPECT_EQ(BLCommonTab::sCurrentTab, nullptr);
}

}  // namespace
}  // namespace bl_selectors_test

namespace bl_selectors_library_test {
namespace {

namespace pf = bw::platform;
using Quarn::Brushwerk::BrushCreator::BLBrushSelector;
using Quarn::Brushwerk::BrushCreator::BLCommonTab;
using Quarn::Brushwerk::BrushCreator::BLVariantLabel;
using Quarn::Brushwerk::BrushCreator::BLVariantSelector;
using Quarn::Brushwerk::BrushCreator::BLWindow;

class Page : public BLCommonTab {
 public:
  using BLCommonTab::BLCommonTab;
  void ListenToMessage(int32_t /*message*/, void* /*parameter*/) override {}
  void Row() { CreateSelectorRow(0, 0, 30, 300, &category_selector_, &variant_selector_, false); }
};

std::string text_of(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A library of two categories, as the brushes read it from disk.
class BLSelectorsOnALibrary : public brushcreatortest::CreatorOnALibrary {
 protected:
  BLSelectorsOnALibrary() : CreatorOnALibrary(pf::RegionRect{100, 200, 500, 500}) {}
  void WriteLibrary() override {
    for (const char* v : {"Flat", "Round"})
      write_variant(app / "Lib" / "Pens" / (std::string(v) + ".xml"));
    write_variant(app / "Lib" / "Washes" / "Wet.xml");
    brushtest::write_image(app / "Lib" / "Pens.jpg", 30, 30);
    brushtest::write_image(app / "Lib" / "Washes.jpg", 30, 30);
  }
};

TEST_F(BLSelectorsOnALibrary, TheHeaderRowChoosesAndFollowsTheCurrentBrush) {
  auto* page = new Page(QDRect{0, 0, 300, 400});
  root->AddSubview(page);
  page->Row();
  page->VisibilityChanged(true);
  BLBrushSelector* categories = page->CategorySelector();
  BLVariantSelector* variants = page->VariantSelector();
  ASSERT_EQ(categories->GetItemCount(), 2);
  const auto* label = dynamic_cast<BLVariantLabel*>(page->Subviews().at(2));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(text_of(label->Label()->upper), "Pens");
  EXPECT_EQ(text_of(label->Label()->lower), "Flat");

  // Choosing the other category makes it and its variant current, and the
  // row shows them.
  categories->SelectByName(std::string("Washes"));
  categories->OnItemChosen();
  EXPECT_EQ(current_brush_category_name(), "Washes");
  EXPECT_EQ(current_variant_name(), "Wet");
  EXPECT_EQ(variants->GetItemCount(), 1);
  EXPECT_EQ(variants->GetSelectedItemName(), "Wet");
  EXPECT_EQ(text_of(label->Label()->upper), "Washes");
  EXPECT_EQ(text_of(label->Label()->lower), "Wet");

  // The variant selector's choice, then a brush chosen elsewhere.
  ASSERT_TRUE(set_current_brush("Lib", "Pens", "Flat").ok());
  EXPECT_EQ(categories->GetSelectedItemName(), "Pens");
  EXPECT_EQ(variants->GetSelectedItemName(), "Flat");
  variants->SelectByName(std::string("Round"));
  variants->OnItemChosen();
  EXPECT_EQ(current_variant_name(), "Round");
  EXPECT_EQ(text_of(label->Label()->lower), "Round");
}

}  // namespace
}  // namespace bl_selectors_library_test
