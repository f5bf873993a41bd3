// The clone-source marker: an exclusive-or crosshair in the source's window
// that moves with the stroke, erases itself when drawn twice, is clipped
// to the edit area and is drawn only for a source shown in a window.
#include "app/effects/dialogs/CloneMarker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BrushEngine/host/EngineState.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/DialogEffectSeams.h"
#include "app/document/view_fixture.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "platform/toolbox/surface.h"

namespace clone_marker_test {
namespace {

using namespace bw::effectsdialogs;

class CloneMarker : public ::testing::Test {
 protected:
  void SetUp() override {
    begin_view_fixture(200);
    doc_ = make_view_fixture_canvas(40, 0x00FFFFFF, &area_, &surface_);
    doc_->is_document = 1;
    install_effectsdialogs_services();
    picture_globals().clone_source = doc_;
  }
  void TearDown() override {
    reset_effectsdialogs_for_tests();
    end_view_fixture(doc_);
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) out.push_back(surface_.pixel(x, y));
    return out;
  }
  canvas* doc_ = nullptr;
  EditArea area_;
  bw::platform::Surface surface_{40, 40};
};

TEST_F(CloneMarker, ACrosshairThatMovesErasesItselfAndIsClipped) {
  const std::vector<uint32_t> blank = Pixels();
  // The engine's packed position: x high, y low.
  engine_state().callbacks.update_clone_source_marker((uint32_t(20) << 16) | 10);
  EXPECT_TRUE(area_.clone_marker_shown);
  EXPECT_NE(surface_.pixel(20, 2), 0x00FFFFFFu);  // the vertical arm's top
  EXPECT_NE(surface_.pixel(20, 18), 0x00FFFFFFu);
  EXPECT_EQ(surface_.pixel(20, 19), 0x00FFFFFFu);
  EXPECT_NE(surface_.pixel(12, 10), 0x00FFFFFFu);
  EXPECT_NE(surface_.pixel(28, 10), 0x00FFFFFFu);
  EXPECT_EQ(surface_.pixel(21, 11), 0x00FFFFFFu);
  // The view drawing takes it off and puts it back.
  document_dialog_effect_services().toggle_clone_marker(&area_);
  EXPECT_EQ(Pixels(), blank);
  document_dialog_effect_services().toggle_clone_marker(&area_);
  // Moved near the corner: the old one is gone, the new one clipped.
  show_clone_source_marker(2, 3);
  EXPECT_EQ(surface_.pixel(20, 2), 0x00FFFFFFu);
  EXPECT_NE(surface_.pixel(2, 0), 0x00FFFFFFu);
  EXPECT_NE(surface_.pixel(0, 3), 0x00FFFFFFu);
  hide_clone_source_marker();
  EXPECT_FALSE(area_.clone_marker_shown);
  EXPECT_EQ(Pixels(), blank);
  // A source in no window shows nothing.
  doc_->edit_area = nullptr;
  show_clone_source_marker(20, 20);
  EXPECT_EQ(Pixels(), blank);
  doc_->edit_area = &area_;
}

}  // namespace
}  // namespace clone_marker_test
