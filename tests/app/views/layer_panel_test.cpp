// The simplified layer panel: merge-mode keys both ways, the thumbnail list
// and current-layer key of a rebuild, distinct keys for equal names, clicks
// on thumbnails and badges, the refresh tick, the lock overlay and captions.
#include "app/views/LayerPanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/ViewState.h"
#include "app/framework/widgets/Badge.h"
#include "app/framework/widgets/Button.h"
#include "foundation/TVXStringUTF8.h"
#include "tests/support/content_folders.h"
#include "tests/support/feature_rule.h"
#include "tests/support/test_env.h"

namespace layer_panel_test {
namespace {

namespace views = Quarn::Brushwerk::Views;
namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;

template <class Base>
class Plain : public Base {
 public:
  using Base::Base;
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override {}
  void LoadExtern() override {}
};

std::string text_of(const TVXStringUTF8& s) {
  const char* utf8 = s.UTF8CString();
  return utf8 != nullptr ? utf8 : "";
}

int made = 0;
// A 4 x 4 opaque black thumbnail for every item.
ut::NativePicture* black_thumbnail(canvas*, cruiser*, int32_t) {
  ++made;
  const std::vector<uint32_t> pixels(16, 0xFF000000u);
  return new ut::PixelPicture(pixels.data(), 4, 4);
}

class LayerPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    views::reset_layer_panel_for_tests();
    views::install_layer_panel();
    made = 0;
    document_ = NewPicture(20, 20, nullptr, 0xFFFFFFFFu, false);
    ASSERT_NE(document_, nullptr);
    document_->name = "Sketch";
    a_ = Add("A");
    b_ = Add("B");
    set_current_picture(document_);
  }
  void TearDown() override {
    views::reset_layer_panel_for_tests();
    set_current_picture(nullptr);
    release_picture(document_);
    reset_feature_set_for_tests();
  }
  layer* Add(const char* name) {
    layer* l = new_layer(20, 20, 0);
    l->name = name;
    append_child(document_, l);
    return l;
  }
  static std::vector<std::wstring> keys() {
    std::vector<std::wstring> out;
    for (const ut::NativePicturePromise& p : views::Layers::Instance().Thumbnails().GetValue())
      out.push_back(p.GetKey());
    return out;
  }

  canvas* document_ = nullptr;
  layer* a_ = nullptr;
  layer* b_ = nullptr;
};

TEST(MergeModes, KeysAndMethodsMapBothWaysWithNormalForTheRest) {
  struct Case {
    int16_t method;
    const wchar_t* key;
  };
  for (const Case& c :
       {Case{0, L"alg_opacity"}, Case{12, L"alg_screen"}, Case{19, L"alg_difference"},
        Case{16, L"alg_opacity"}, Case{10, L"alg_opacity"}, Case{-3, L"alg_opacity"}})
    EXPECT_STREQ(views::merge_mode_key(c.method), c.key) << c.method;
  EXPECT_EQ(views::merge_mode_method(L"alg_dissolve"), 9);
  EXPECT_EQ(views::merge_mode_method(L"alg_nothing"), 0);
}

TEST_F(LayerPanelTest, ChoosingAModeSetsTheMethodAndPublishingShowsItsKeyOnce) {
  document_->current_floater = b_;
  simplified_composite_method_chosen(0);  // makes sure the source exists
  views::Layers::Instance();
  // The pop-up's source is found by its name.
  auto* mode = dynamic_cast<Quarn::Brushwerk::DataBinding::DataSource<std::wstring>*>(
      Quarn::Brushwerk::DataBinding::GetDataSourceCollection()->Find("current-merge-mode"));
  ASSERT_NE(mode, nullptr);
  mode->SetValue(L"alg_screen");
  EXPECT_EQ(b_->composite_method, 12);
  simplified_composite_method_chosen(16);
  EXPECT_EQ(mode->GetValue(), L"alg_opacity");
  EXPECT_EQ(b_->composite_method, 0);
  // The key already shown is not applied again.
  b_->composite_method = 13;
  simplified_composite_method_chosen(0);
  EXPECT_EQ(b_->composite_method, 13);
}

TEST_F(LayerPanelTest, ARebuildListsTheCanvasFirstAndTheLastSelectedLayerIsCurrent) {
  views::Layers& layers = views::Layers::Instance();
  layer_list_changed(false);
  EXPECT_EQ(keys(), (std::vector<std::wstring>{L"Sketch", L"A", L"B"}));
  EXPECT_EQ(text_of(layers.CurrentLayer().GetValue()), "Sketch");
  a_->selected = 1;
  b_->selected = 1;
  layers.Rebuild();
  EXPECT_EQ(text_of(layers.CurrentLayer().GetValue()), "B");
  // Shutdown empties the panel.
  views::clear_layer_panel();
  EXPECT_TRUE(layers.Thumbnails().GetValue().empty());
  EXPECT_EQ(layers.LayerForKey(L"A"), nullptr);
}

TEST_F(LayerPanelTest, EqualNamesGetDistinctKeysSoClicksReachTheirOwnLayer) {
  b_->name = "A";
  layer* c = Add("Sketch");
  views::Layers& layers = views::Layers::Instance();
  layers.Rebuild();
  EXPECT_EQ(keys(), (std::vector<std::wstring>{L"Sketch", L"A", L"A (2)", L"Sketch (2)"}));
  EXPECT_EQ(layers.LayerForKey(L"A (2)"), b_);
  EXPECT_EQ(layers.LayerForKey(L"Sketch (2)"), c);
  EXPECT_EQ(layers.LayerForKey(L"Sketch"), document_);
  layers.ToggleVisibilityByKey(L"A (2)");
  EXPECT_TRUE(floater_hidden(b_));
  EXPECT_FALSE(floater_hidden(a_));
  EXPECT_FALSE(layers.Entries().at(L"A (2)").visible->GetValue());
  EXPECT_TRUE(layers.Entries().at(L"A").visible->GetValue());
  // The badges of the image list show these flags.
  EXPECT_EQ(layers.VisibilitySource(L"A (2)"), layers.Entries().at(L"A (2)").visible.get());
  EXPECT_EQ(layers.VisibilitySource(L"none"), nullptr);
}

TEST_F(LayerPanelTest, ClicksOnAThumbnailSelectAndOnABadgeToggleVisibility) {
  views::Layers& layers = views::Layers::Instance();
  layers.Rebuild();
  Plain<fw::Button> thumbnail(nullptr);
  const std::wstring a = L"A", canvas_key = L"Sketch";
  thumbnail.SetCompareText(&a);
  auto* select = Quarn::Brushwerk::DataBinding::GetEventResponderRegistry()->Find("onSelectLayer");
  ASSERT_NE(select, nullptr);
  select->OnClick(&thumbnail, nullptr);
  EXPECT_EQ(document_->current_floater, a_);
  EXPECT_EQ(text_of(layers.CurrentLayer().GetValue()), "A");
  // The canvas deselects every layer, and the click rebuilds nothing.
  const std::vector<ut::NativePicturePromise> before = layers.Thumbnails().GetValue();
  thumbnail.SetCompareText(&canvas_key);
  select->OnClick(&thumbnail, nullptr);
  EXPECT_EQ(document_->current_floater, nullptr);
  EXPECT_EQ(a_->selected, 0);
  EXPECT_EQ(text_of(layers.CurrentLayer().GetValue()), "Sketch");
  EXPECT_EQ(layers.Thumbnails().GetValue(), before);

  Plain<fw::Badge> badge(nullptr);
  badge.SetCompareText(&a);
  auto* eye =
      Quarn::Brushwerk::DataBinding::GetEventResponderRegistry()->Find("visibility-badge-click");
  ASSERT_NE(eye, nullptr);
  eye->OnClick(&thumbnail, nullptr);  // a button is no badge
  EXPECT_FALSE(floater_hidden(a_));
  eye->OnClick(&badge, nullptr);
  EXPECT_TRUE(floater_hidden(a_));
}

TEST_F(LayerPanelTest, TheTickRefreshesOnlyAfterAChangeAndNotDuringAStroke) {
  views::set_layer_thumbnail_maker(&black_thumbnail);
  views::Layers& layers = views::Layers::Instance();
  a_->selected = 1;
  layers.Rebuild();
  // The list widget asks the source's own promises, as the image list does.
  auto& shown = const_cast<views::LayerPromises&>(layers.Thumbnails().GetValue());
  for (ut::NativePicturePromise& p : shown) ASSERT_NE(p.Get(), nullptr);
  EXPECT_EQ(made, 3);
  layers.OnTimer();
  EXPECT_EQ(layers.UseCount(L"Sketch"), 1);  // nothing let go
  layer_thumbnails_invalidated(document_);
  layers.SetPaused(true);
  layers.OnTimer();
  EXPECT_TRUE(layers.Dirty());
  EXPECT_EQ(layers.UseCount(L"Sketch"), 1);
  layers.SetPaused(false);
  layers.OnTimer();
  EXPECT_FALSE(layers.Dirty());
  // The canvas's and the current layer's pictures are let go and made
  // again when asked; the other layer's is kept.
  EXPECT_FALSE(layers.HasEntry(L"Sketch"));
  EXPECT_FALSE(layers.HasEntry(L"A"));
  EXPECT_EQ(layers.UseCount(L"B"), 1);
  for (const ut::NativePicturePromise& p : layers.Thumbnails().GetValue())
    ASSERT_NE(const_cast<ut::NativePicturePromise&>(p).Get(), nullptr);
  EXPECT_EQ(made, 5);
}

TEST_F(LayerPanelTest, ALockedLayersThumbnailHasTheLockAndCaptionsFollowTheInterface) {
  views::set_layer_thumbnail_maker(&black_thumbnail);
  views::Layers& layers = views::Layers::Instance();
  b_->flags |= kFloaterLocked;
  layers.Rebuild();
  // Without a lock picture in the bundle the thumbnail stays as made.
  ut::NativePicturePromise locked = layers.Thumbnails().GetValue()[2];
  ASSERT_NE(locked.Get(), nullptr);
  EXPECT_EQ(locked.Get()->GetWidth(), 4);
  EXPECT_EQ(layers.GetName(L"Sketch"), L"Sketch");
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Scriblo-UI"; });
  EXPECT_EQ(layers.GetName(L"Sketch"), L"");
}

TEST_F(LayerPanelTest, TheLockIsDrawnOverALockedLayersThumbnailOnly) {
  const std::filesystem::path resources = bwtest::FreshDir("layer-panel-resources");
  const std::filesystem::path images = resources / "Support" / "Images" / "LayersPalette";
  std::filesystem::create_directories(images);
  const std::vector<uint32_t> white(64, 0xFFFFFFFFu);
  ut::PixelPicture lock(white.data(), 8, 8);
  ASSERT_TRUE(lock.SaveAsPNG((images / "Lock.png").string()));
  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Support"}});
  views::set_layer_thumbnail_maker(&black_thumbnail);
  views::Layers& layers = views::Layers::Instance();
  b_->flags |= kFloaterLocked;
  layers.Rebuild();
  auto& promises = const_cast<views::LayerPromises&>(layers.Thumbnails().GetValue());
  const bw::platform::cg::ArgbImage* unlocked = promises[1].Get()->GetImage();
  const bw::platform::cg::ArgbImage* locked = promises[2].Get()->GetImage();
  ASSERT_NE(unlocked, nullptr);
  ASSERT_NE(locked, nullptr);
  // Half the thumbnail's size, in its middle, at half strength.
  EXPECT_EQ(unlocked->At(2, 2) & 0xFFFFFFu, 0u);
  EXPECT_NE(locked->At(2, 2) & 0xFFFFFFu, 0u);
  EXPECT_LT(locked->At(2, 2) & 0xFFu, 0xFFu);
  EXPECT_EQ(locked->At(0, 0) & 0xFFFFFFu, 0u);
}

}  // namespace
}  // namespace layer_panel_test
