#include <gtest/gtest.h>

#include <vector>

#include "app/document/CommitCollapse.h"
#include "app/document/CompositingServices.h"
#include "app/document/Flatten.h"
#include "app/document/UndoEntry.h"
#include "picture_fixture.h"
#include "rip/CompositeMethods.h"
#include "tree_fixture.h"

using namespace doctest;

namespace {

class CollapseTest : public PictureTest {
 protected:
  static inline std::vector<undo_stack_entry*> entries;
  static inline std::vector<cruiser*> removed;
  static inline std::vector<int16_t> records;

  void SetUp() override {
    PictureTest::SetUp();
    reset_flatten_state();
    doc_ = Doc(100, 100, 0xFFFFFFFF);
    ASSERT_NE(doc_, nullptr);
    DocumentServices& s = document_services();
    static int view = 0;
    s.views.current_edit_area = []() -> void* { return &view; };
    s.layer_commands.has_current_layer = [](canvas*) { return true; };
    s.layers.push_undo_entry = [](canvas*, int16_t kind, int16_t op,
                                  uint8_t) -> base_undo_stack_entry* {
      auto* e = new undo_stack_entry();
      e->kind = kind;
      e->command_id = op;
      entries.push_back(e);
      return e;
    };
    s.layers.new_undo_change_record = [](void*, int32_t, canvas*) { return true; };
    s.layers.new_undo_queue_record = [](cruiser* item, canvas*) {
      removed.push_back(item);
      unlink_floater(item);
      return true;
    };
    s.scripts.write_script_field = [](const void* data, int32_t, int16_t kind) {
      if (kind != 6) return;
      int16_t type;
      std::memcpy(&type, data, 2);
      records.push_back(type);
    };
  }
  void TearDown() override {
    for (undo_stack_entry* e : entries) {
      e->held_floater = nullptr;
      delete e;
    }
    entries.clear();
    for (cruiser* f : removed) release_cruiser(f);
    removed.clear();
    records.clear();
    reset_compositing_services();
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
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0]->kind, 13);
  EXPECT_EQ(records, std::vector<int16_t>{kRecordCollapse});
}

}  // namespace
