// A change under a plug-in layer that renders from the pixels beneath it:
// the wired plug-in host has the layer draw itself again over the changed
// rectangle, in its own coordinates, and the document's windows redraw it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/view/ViewState.h"
#include "rip/Lists.h"
#include "support/wired_process.h"

namespace dynamic_layer_redraw_test {
namespace {

struct Redraw {
  cruiser* layer;
  QDRect rect;
};
std::vector<Redraw>& redraws() {
  static std::vector<Redraw> r;
  return r;
}
std::vector<QDRect>& window_rects() {
  static std::vector<QDRect> r;
  return r;
}
void note_window_rect(canvas*, const QDRect& r) {
  window_rects().push_back(r);
}

// Renders from the picture it names in source_picture.
struct FromSource : PluginLayerKind {
  bool renders_from(cruiser* f, picture* target) override {
    return static_cast<cruiser_plugin*>(f)->source_picture == target;
  }
  void rerender_rect(cruiser* f, const QDRect& r) override { redraws().push_back({f, r}); }
};

bool same(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class DynamicLayerRedraw : public ::testing::Test {
 protected:
  void SetUp() override {
    bwtest::WireProcess();
    register_plugin_layer_kind(std::make_unique<FromSource>());
    picture_rect_invalidated.connect(&note_window_rect);
    doc_ = bwtest::NoisePicture(40, 48, "/docs/art/redraw.rif", 3);
    ASSERT_NE(doc_, nullptr);
    set_current_picture(doc_);
    under_ = new_layer(20, 20, 0);
    ASSERT_NE(under_, nullptr);
    under_->origin_h = 5;
    under_->origin_v = 7;
    append_child(doc_, under_);
    for (picture* source : {static_cast<picture*>(under_), static_cast<picture*>(doc_)}) {
      auto* p = new cruiser_plugin;
      p->kind = kFloaterPlugin;
      p->origin_h = 2;
      p->origin_v = 3;
      p->source_picture = source;  // not a reference: cleared before release
      append_child(doc_, p);
      plugins_.push_back(p);
    }
    redraws().clear();
    window_rects().clear();
  }
  void TearDown() override {
    for (cruiser_plugin* p : plugins_) p->source_picture = nullptr;
    picture_rect_invalidated.disconnect(&note_window_rect);
    set_current_picture(nullptr);
    release_picture(doc_);
    register_plugin_layer_kind(std::make_unique<PluginLayerKind>());
  }
  canvas* doc_ = nullptr;
  layer* under_ = nullptr;
  std::vector<cruiser_plugin*> plugins_;
};

TEST_F(DynamicLayerRedraw, OnlyTheLayersRenderingFromTheChangedPictureDrawAgain) {
  const auto invalidate = document_plugin_host_services().invalidate_dynamic_layers_in_rect;
  ASSERT_NE(invalidate, nullptr);

  // The rectangle is in document pixels: (6, 9)-(9, 13) is (4, 6)-(7, 10)
  // of a plug-in layer at (2, 3).
  invalidate(under_, QDRect{9, 6, 13, 9});
  ASSERT_EQ(redraws().size(), 1u);
  EXPECT_EQ(redraws()[0].layer, plugins_[0]);
  EXPECT_TRUE(same(redraws()[0].rect, QDRect{6, 4, 10, 7}));
  ASSERT_EQ(window_rects().size(), 1u);
  EXPECT_TRUE(same(window_rects()[0], QDRect{9, 6, 13, 9}));

  // A change of the document itself reaches the layers rendering from it.
  redraws().clear();
  window_rects().clear();
  invalidate(doc_, QDRect{10, 10, 20, 30});
  ASSERT_EQ(redraws().size(), 1u);
  EXPECT_EQ(redraws()[0].layer, plugins_[1]);
  EXPECT_TRUE(same(redraws()[0].rect, QDRect{7, 8, 17, 28}));
  ASSERT_EQ(window_rects().size(), 1u);
  EXPECT_TRUE(same(window_rects()[0], QDRect{10, 10, 20, 30}));

  // An empty rectangle, and a layer of no open document, change nothing.
  redraws().clear();
  window_rects().clear();
  invalidate(under_, QDRect{4, 4, 4, 9});
  layer* stray = new_layer(4, 4, 0);
  ASSERT_NE(stray, nullptr);
  invalidate(stray, QDRect{0, 0, 2, 2});
  release_picture(stray);
  EXPECT_TRUE(redraws().empty());
  EXPECT_TRUE(window_rects().empty());
}

}  // namespace
}  // namespace dynamic_layer_redraw_test
