// Text layers turned into pixel layers and into shape layers: what takes the
// text layer's place, its name and selection, and the undo that gives the
// text layer back.
#include "app/text/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/layers/CommitCollapse.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/text/TextLayerKind.h"
#include "app/text/TextScriptRecords.h"
#include "platform/os/seams.h"
#include "rip/Lists.h"
#include "text_layer_fixture.h"

namespace text_conversion_test {
namespace {

using text_layer_fixture::TextLayerTest;
using text_layer_fixture::Utf8;

class TextConversion : public TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    if (IsSkipped()) return;
    set_current_picture(doc_.get());
    below_ = NewLayer(10, 10, "below");
    layers_.pop_back();  // owned by the document once linked
    append_child(doc_.get(), below_);
    layer_ = new_text_layer(LongPoint{50 << 16, 60 << 16}, doc_.get(), nullptr);
    ASSERT_NE(layer_, nullptr);
    append_child(doc_.get(), layer_);
    layer_->text_attributes->SetText(Utf8("Hello"));
    layer_->selected = 1;
    doc_->current_floater = layer_;
    MarkDocumentChanged(doc_.get(), false);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    TextLayerTest::TearDown();
  }
  TextAttributes* a() const { return layer_->text_attributes; }
  // The document's top-level floaters, bottom first.
  std::vector<cruiser*> top() const { return children(doc_.get()); }
  static std::vector<cruiser*> children(cruiser_group* g) {
    std::vector<cruiser*> out;
    for (ListLinks* l = g->children.next; l != &g->children; l = l->next)
      out.push_back(floater_of(l));
    return out;
  }
  int UndoEntries() const { return doc_->undo_head ? list_count(doc_->undo_head) : 0; }

  text_cruiser* below_ = nullptr;
  text_cruiser* layer_ = nullptr;
};

TEST_F(TextConversion, TheNameHasBlanksForLineBreaksAndAtMost31Characters) {
  a()->SetText(Utf8("one\rtwo"));
  EXPECT_EQ(std::string(converted_text_name(a()).UTF8String()), "one two");
  a()->SetText(Utf8("0123456789012345678901234567890123456789"));
  EXPECT_EQ(std::string(converted_text_name(a()).UTF8String()), "0123456789012345678901234567890");
}

TEST_F(TextConversion, AShadowedTextBecomesAGroupOfTwoLayersInItsPlaceAndUndoGivesItBack) {
  a()->SetText(Utf8("0123456789012345678901234567890123456789"));
  a()->SetShadowState(1);
  ASSERT_TRUE(convert_text_to_layers(layer_, true));
  const std::vector<cruiser*> now = top();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0], below_);
  auto* group = dynamic_cast<cruiser_group*>(now[1]);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(std::string(group->name.UTF8String()), "0123456789012345678901234567890");
  const std::vector<cruiser*> inside = children(group);
  ASSERT_EQ(inside.size(), 2u);
  for (cruiser* c : inside) EXPECT_TRUE(is_pixel_kind(c));
  EXPECT_EQ(doc_->current_floater, group);
  EXPECT_EQ(group->selected, 1);
  EXPECT_TRUE(DocumentIsChanged(doc_.get()));
  EXPECT_EQ(UndoEntries(), 1);

  undo_command(false);
  const std::vector<cruiser*> back = top();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1], layer_);
}

TEST_F(TextConversion, WhatIsVisibleDecidesTheLayersMade) {
  // Invisible: left as it is.
  a()->SetOpacity(0.0f);
  EXPECT_FALSE(convert_text_to_layers(layer_, true));
  EXPECT_EQ(top().back(), layer_);
  EXPECT_EQ(UndoEntries(), 0);
  EXPECT_FALSE(DocumentIsChanged(doc_.get()));

  // Only the shadow shows: one layer, no group.
  a()->SetShadowState(1);
  ASSERT_TRUE(convert_text_to_layers(layer_, true));
  ASSERT_EQ(top().size(), 2u);
  EXPECT_TRUE(is_pixel_kind(top().back()));
  EXPECT_EQ(doc_->current_floater, top().back());
}

TEST_F(TextConversion, InsideTheCallersEntryTextAndShadowCollapseIntoOneNamedLayer) {
  a()->SetShadowState(1);
  ASSERT_NE(prepare_undo(kConvertTextToLayersOperation, doc_.get()), nullptr);
  ASSERT_TRUE(text_kind().convert_to_pixels(layer_));
  finish_undo_entry();
  ASSERT_EQ(top().size(), 2u);
  cruiser* one = top().back();
  EXPECT_TRUE(is_pixel_kind(one));
  EXPECT_EQ(std::string(one->name.UTF8String()), "Hello");
  EXPECT_EQ(UndoEntries(), 1);
}

TEST_F(TextConversion, CommittingTheCurrentTextLayerIsOneUndoEntryOfItsOwn) {
  a()->SetShadowState(1);
  commit_current_layer();
  ASSERT_EQ(top().size(), 2u);
  EXPECT_TRUE(is_pixel_kind(top().back()));
  EXPECT_EQ(UndoEntries(), 1);
  undo_command(false);
  EXPECT_EQ(top().back(), layer_);
}

TEST_F(TextConversion, ShapesAreRefusedForABlurredTextUnlessTheBlurIsDirectional) {
  struct Case {
    float blur;
    bool shadow;  // the blur on the shadow instead
    uint8_t directional;
    bool converts;
  };
  for (const Case& c :
       {Case{2.0f, false, 0, false}, Case{2.0f, true, 0, false}, Case{2.0f, false, 2, true}}) {
    SCOPED_TRACE(c.blur);
    if (c.shadow) {
      a()->shadowState = 1;
      a()->shadowBlur = c.blur;
      a()->shadowDirectionalBlur = c.directional;
    } else {
      a()->blur = c.blur;
      a()->directionalBlur = c.directional;
    }
    EXPECT_EQ(convert_text_to_shapes(), c.converts);
    EXPECT_EQ(DocumentIsChanged(doc_.get()), c.converts);
    a()->shadowState = 0;
    a()->shadowBlur = 0.0f;
    a()->blur = 0.0f;
  }
}

TEST_F(TextConversion, ShapesTakeTheTextsPlaceInANamedGroupAndUndoGivesItBack) {
  ASSERT_TRUE(convert_text_to_shapes());
  auto* group = dynamic_cast<cruiser_group*>(top().back());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(std::string(group->name.UTF8String()), "Hello");
  EXPECT_FALSE(children(group).empty());
  EXPECT_EQ(doc_->current_floater, group);
  EXPECT_EQ(UndoEntries(), 1);
  undo_command(false);
  EXPECT_EQ(top().back(), layer_);
}

std::vector<int16_t>& recorded() {
  static std::vector<int16_t> r;
  return r;
}

// A session holds only the conversions that happened.
TEST_F(TextConversion, OnlyAConversionThatHappenedIsRecorded) {
  DocumentScriptServices scripts;
  scripts.record_simple_command = [](int16_t type) { recorded().push_back(type); };
  bw::seams::install(scripts);
  recorded().clear();
  a()->SetOpacity(0.0f);
  EXPECT_FALSE(convert_text_to_layers(layer_, true));
  a()->blur = 2.0f;
  EXPECT_FALSE(convert_text_to_shapes());
  EXPECT_TRUE(recorded().empty());
  a()->blur = 0.0f;
  a()->SetOpacity(1.0f);
  ASSERT_TRUE(convert_text_to_shapes());
  EXPECT_EQ(recorded(), std::vector<int16_t>{kRecordTextToShapes});
  bw::seams::install(DocumentScriptServices{});
}

}  // namespace
}  // namespace text_conversion_test
