// The marquee helpers: the marquee dropped only for a document without
// friskets whose marquee is not shown, and the first selected path of the
// paths list announced on data source 257 (nothing announced without one).
#include <gtest/gtest.h>

#include "app/document/model/Picture.h"
#include "app/document/selection/MarqueeHelpers.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "support/data_source_log.h"

namespace marquee_helpers_test {
namespace {

class MarqueeHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_marquee_helpers_for_tests();
  }
  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(MarqueeHelpersTest, TheMarqueeGoesOnlyWhenNoFrisketAndNoShownMarqueeHoldIt) {
  struct Case {
    const char* what;
    bool frisket;
    uint8_t marquee_shown;
    bool reset;
  };
  for (const Case& k : {Case{"friskets keep it", true, 0, false},
                        Case{"friskets keep it shown or not", true, 1, false},
                        Case{"a shown marquee stays", false, 1, false},
                        Case{"nothing left: drawing anywhere again", false, 0, true}}) {
    free_frisket_list(&c->friskets);
    if (k.frisket) append_frisket(&c->friskets, seltest::square(4, 4, 8));
    c->marquee_shown = k.marquee_shown;
    c->selection_draw_mode = 2;
    hide_marquee_when_unselected(&view);
    EXPECT_EQ(c->selection_draw_mode, k.reset ? 0 : 2) << k.what;
    EXPECT_EQ(c->marquee_shown, k.marquee_shown) << k.what;
  }
  free_frisket_list(&c->friskets);
}

TEST_F(MarqueeHelpersTest, TheFirstSelectedPathInWalkOrderIsAnnounced) {
  bwtest::DataSourceLog log;
  // Nothing selected: id 0 and no word on 257.
  append_frisket(&c->friskets, seltest::square(1, 1, 4));
  append_frisket(&c->friskets, seltest::square(10, 10, 4));
  announce_selected_frisket();
  EXPECT_EQ(selected_frisket_id(), 0);
  EXPECT_TRUE(log.of('c').empty());
  // The walk goes from the end of the list: the last path is row 1, then
  // an open group (row 2) whose selected member is row 3; the selected
  // group itself and the selected first path come later and are passed.
  append_frisket(&c->friskets, seltest::square(20, 20, 4, kFrisketActive));
  frisket* first = frisket_of(c->friskets.next);
  first->flags |= kFrisketActive;
  append_frisket(&c->friskets, seltest::group({seltest::square(30, 30, 2, kFrisketActive)}, true,
                                              kFrisketActive));
  append_frisket(&c->friskets, seltest::square(40, 40, 4));
  announce_selected_frisket();
  EXPECT_EQ(selected_frisket_id(), 3);
  ASSERT_EQ(log.of('c').size(), 1u);
  EXPECT_EQ(log.of('c')[0].id, kSelectedFrisketDataSource);
  // Without a document there is nothing to announce.
  set_current_picture(nullptr);
  announce_selected_frisket();
  EXPECT_EQ(selected_frisket_id(), 0);
  free_frisket_list(&c->friskets);
}

}  // namespace
}  // namespace marquee_helpers_test
