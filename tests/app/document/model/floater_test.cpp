#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/document_wiring.h"
#include "app/document/model/Floater.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seam_fixture.h"
#include "platform/toolbox/cursor.h"
#include "support/data_source_log.h"

namespace {

std::vector<std::string>* g_log = nullptr;

// A floater that records its destruction and when its strings are still
// alive.
class logging_group : public cruiser_group {
 public:
  explicit logging_group(std::string tag) : tag_(std::move(tag)) { kind = kFloaterGroup; }
  ~logging_group() override {
    // Runs before the group's children are released and before its strings.
    if (g_log != nullptr) g_log->push_back("group " + tag_ + " name=" + name.ToStdString());
  }
  std::string tag_;
};

class logging_leaf : public cruiser {
 public:
  explicit logging_leaf(std::string tag) : tag_(std::move(tag)) {}
  ~logging_leaf() override {
    if (g_log != nullptr) g_log->push_back("leaf " + tag_);
  }
  std::string tag_;
};

class FloaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_document_seams_for_tests();
    g_log = &log_;
  }
  void TearDown() override {
    g_log = nullptr;
    reset_document_seams_for_tests();
  }
  std::vector<std::string> log_;
};

TEST_F(FloaterTest, GroupReleasesWholeSubtreeChildrenFirst) {
  auto* outer = new logging_group("outer");
  outer->name = "Outer";
  auto* inner = new logging_group("inner");
  append_child(outer, inner);
  append_child(inner, new logging_leaf("a"));
  append_child(outer, new logging_leaf("b"));
  release_cruiser(outer);
  // The group's own destructor body runs first (its strings still valid),
  // then its children are released in list order, each subtree completely.
  std::vector<std::string> want = {"group outer name=Outer", "group inner name=", "leaf a",
                                   "leaf b"};
  EXPECT_EQ(log_, want);
}

int g_cs_calls = 0;
bool g_cs_value = true;

TEST_F(FloaterTest, CloneSourceReleaseNotifiesOnce) {
  g_cs_calls = 0;
  bwtest::DataSourceLog sources;
  sources.on_call = [](const bwtest::DataSourceLog::Call& c) {
    if (c.kind == 'f' && c.id == kDataSourceCSPaletteUpdate) {
      ++g_cs_calls;
      g_cs_value = c.now;
    }
  };
  auto* f = new cruiser();
  f->flags = kFloaterCloneSource;
  release_cruiser(f);
  EXPECT_EQ(g_cs_calls, 1);
  EXPECT_FALSE(g_cs_value);
  release_cruiser(new cruiser());
  EXPECT_EQ(g_cs_calls, 1);
  release_cruiser(nullptr);  // no-op
}

TEST_F(FloaterTest, ChildOfOnlyDirectChildren) {
  cruiser_group top;
  auto* g = new cruiser_group();
  g->kind = kFloaterGroup;
  auto* grandchild = new cruiser();
  append_child(&top, g);
  append_child(g, grandchild);
  cruiser_group other;
  auto* foreign = new cruiser();
  append_child(&other, foreign);
  EXPECT_TRUE(floater_is_child_of(&top, g));
  EXPECT_FALSE(floater_is_child_of(&top, grandchild));
  EXPECT_FALSE(floater_is_child_of(&top, foreign));
  EXPECT_FALSE(floater_is_child_of(&top, nullptr));
}

TEST_F(FloaterTest, IdentityTextsDifferAndUnlinkedFloatersHaveNullLinks) {
  cruiser a, b;
  EXPECT_NE(a.id_text, b.id_text);
  EXPECT_GT(a.id_text.Length(), 0u);
  EXPECT_EQ(a.link.next, nullptr);
  EXPECT_EQ(a.link.previous, nullptr);
  cruiser_group g;
  append_child(&g, &a);
  unlink_floater(&a);
  EXPECT_EQ(a.link.next, nullptr);
  EXPECT_TRUE(list_is_empty(&g.children));
}

TEST_F(FloaterTest, NewLayerGroupShowsBusyCursorAndIsKindOne) {
  static std::vector<int> cursors;
  cursors.clear();
  bw::platform::cursor_shown.connect([](int32_t id) { cursors.push_back(id); });
  cruiser_group* g = new_layer_group();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, kFloaterGroup);
  EXPECT_TRUE(list_is_empty(&g->children));
  EXPECT_EQ(cursors, (std::vector<int>{4, -1}));
  release_cruiser(g);
}

TEST_F(FloaterTest, PictureReleaseCountsReferences) {
  static int destroyed = 0;
  destroyed = 0;
  struct counted : layer {
    ~counted() override { ++destroyed; }
  };
  auto* p = new counted();
  p->ref_count = 2;
  release_picture(p);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(p->ref_count, 1);
  release_picture(p);
  EXPECT_EQ(destroyed, 1);
  release_picture(new counted());  // ref_count 0 counts as the last
  EXPECT_EQ(destroyed, 2);
}

TEST_F(FloaterTest, NeedsRenderTellsLayerPanel) {
  static cruiser* told = nullptr;
  floater_render_changed.connect([](cruiser* f) { told = f; });
  cruiser f;
  set_layer_needs_render(&f, true);
  EXPECT_EQ(f.render_cache_stale, 1);
  EXPECT_EQ(told, &f);
  set_floater_note(&f, TVXStringUTF8("hello"));
  EXPECT_EQ(f.note.ToStdString(), "hello");
}

// --- TQueue and the queue iterators ---

struct Item : TQueue {
  explicit Item(char c) : tag(c) {}
  char tag;
};

std::string walk(QueueIterator& it) {
  std::string s;
  TQueue* q = nullptr;
  while (queue_iter_next(&it, &q)) s += static_cast<Item*>(q)->tag;
  return s;
}

TEST(QueueIteratorTest, ForwardBackwardAndEmpty) {
  TQueue head;
  QueueIterator it;
  queue_iter_init(&it, &head, nullptr);
  TQueue* out = reinterpret_cast<TQueue*>(&it);  // any non-null marker
  EXPECT_FALSE(queue_iter_next(&it, &out));
  EXPECT_EQ(out, nullptr);

  Item a('a'), b('b'), c('c');
  queue_insert_front(&head, &c);
  queue_insert_front(&head, &b);
  queue_insert_front(&head, &a);
  EXPECT_EQ(queue_count(&head), 3);

  queue_iter_init(&it, &head, nullptr);
  EXPECT_EQ(walk(it), "abc");
  queue_iter_init_backward(&it, &head, nullptr, nullptr);
  EXPECT_EQ(walk(it), "cba");

  // A second list takes precedence; a third only for backward iterators.
  TQueue section;
  Item x('x');
  queue_insert_front(&section, &x);
  queue_iter_init(&it, &head, &section);
  EXPECT_EQ(walk(it), "x");
  queue_iter_init_backward(&it, &head, nullptr, &section);
  EXPECT_EQ(walk(it), "x");

  // An iterator without a list reports nothing and leaves out alone.
  QueueIterator none;
  out = &a;
  EXPECT_FALSE(queue_iter_next(&none, &out));
  EXPECT_EQ(out, &a);
}

TEST(QueueIteratorTest, RemovingEachReturnedItemVisitsAll) {
  TQueue head;
  Item a('a'), b('b'), c('c');
  queue_insert_front(&head, &c);
  queue_insert_front(&head, &b);
  queue_insert_after(&head, &b, &a);  // b a c
  QueueIterator it;
  queue_iter_init(&it, &head, nullptr);
  std::string seen;
  TQueue* q = nullptr;
  while (queue_iter_next(&it, &q)) {
    seen += static_cast<Item*>(q)->tag;
    queue_iter_remove(&it, q);
  }
  EXPECT_EQ(seen, "bac");
  EXPECT_EQ(queue_count(&head), 0);
  queue_iter_remove(&it, nullptr);
}

}  // namespace
