#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/document_wiring.h"
#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/Flatten.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/picture_fixture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "rip/CompositeMethods.h"

using namespace bw::scriptcore;

using namespace doctest;

namespace {

class CollapseTest : public PictureTest {
 protected:
  static inline std::vector<int16_t> records;

  void SetUp() override {
    PictureTest::SetUp();
    reset_flatten_for_tests();
    doc_ = Doc(100, 100, 0xFFFFFFFF);
    ASSERT_NE(doc_, nullptr);
    static EditArea view;
    set_current_edit_area(&view);
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void* data, int32_t, int16_t kind) {
                          if (kind != kRecordParameter) return;
                          int16_t type;
                          std::memcpy(&type, data, 2);
                          records.push_back(type);
                        });
  }
  void TearDown() override {
    records.clear();
    undo_stack_faults() = UndoStackFaults{};
    reset_document_seams_for_tests();
    ResetCompositeState();
    PictureTest::TearDown();
  }
  layer* Filled(const QDRect& r, const char* name) {
    layer* l = new_layer_for_rect(doc_, r, 0xFF000000);
    EXPECT_NE(l, nullptr);
    l->bounds = r;
    l->name = name;
    l->selected = 1;
    append_child(doc_, l);
    return l;
  }
  canvas* doc_ = nullptr;
};

TEST_F(CollapseTest, TwoSelectedLayersBecomeOneNamedAfterTheTopmost) {
  Filled(QDRect{0, 0, 20, 20}, "A");
  layer* b = Filled(QDRect{10, 10, 30, 30}, "B");
  doc_->current_floater = b;
  collapse_layers(0, 0, true, 0xFFFF, true);
  ASSERT_NE(first_child(doc_), nullptr);
  EXPECT_EQ(next_floater(first_child(doc_), &doc_->children), nullptr);
  EXPECT_EQ(first_child(doc_)->name.ToStdString(), "B");
  EXPECT_EQ(first_child(doc_)->kind, kFloaterPixel);
  const std::vector<undo_stack_entry*> entries = undo_entries(doc_);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0]->kind, kUndoUngrouped);
  EXPECT_EQ(records, std::vector<int16_t>{kRecordCollapse});
}

// A collapse that cannot keep its undo step changes nothing and says why;
// played, its record answers the failure, so the script stops there rather
// than going on as if the layers were one.
TEST_F(CollapseTest, ACollapseWithoutItsUndoStepFailsAndAPlayedOneStops) {
  Filled(QDRect{0, 0, 20, 20}, "A");
  layer* b = Filled(QDRect{10, 10, 30, 30}, "B");
  doc_->current_floater = b;
  ASSERT_TRUE(collapse_layers(0, 0, true, 0xFFFF, true));
  // The record as a script holds it: type, flags and length, big-endian.
  const std::vector<uint8_t> collapse{0, uint8_t(kRecordCollapse), 0, 0, 0, 0, 0, 8};

  Filled(QDRect{40, 40, 50, 50}, "C");
  layer* d = Filled(QDRect{45, 45, 60, 60}, "D");
  doc_->current_floater = d;
  records.clear();
  undo_stack_faults().pushes_before_failure = 0;
  {
    FailureScope scope;
    EXPECT_FALSE(collapse_layers(0, 0, true, 0xFFFF, true));
    EXPECT_EQ(scope.take().message, kAlertUndoFailed);
  }
  {
    FailureScope scope;
    EXPECT_FALSE(play_layer_script_record(collapse.data(), collapse.size(), {}));
    EXPECT_EQ(scope.take().message, kAlertUndoFailed);
  }
  EXPECT_TRUE(records.empty());
  std::vector<std::string> names;
  for (cruiser* f = first_child(doc_); f != nullptr; f = next_floater(f, &doc_->children))
    names.push_back(f->name.ToStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "C", "D"}));
}

}  // namespace
