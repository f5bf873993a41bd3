// Shape layers through a native document with the shape data record, as the
// shapes' own kind writes and reads it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/services/Alerts.h"
#include "app/shapes/ShapeData.h"
#include "app/shapes/ShapeLayerKind.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "support/canvas_ptr.h"
#include "support/feature_rule.h"

namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace shape_documents_test {
namespace {

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> list;
  return list;
}

using bwtest::CanvasPtr;

class ShapeDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    alerts().clear();
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
    bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "LayerGroups"; });
    register_shape_layer_kind();
  }
  void TearDown() override {
    reset_floater_kinds_for_tests();
    set_shown_message_watcher(nullptr);
  }
};

shape* MakeShape(int16_t n, int32_t seed, const char* name, const char* link) {
  auto* s = new shape();
  s->name.AssignUTF8(name);
  s->url.AssignUTF8(link);
  s->point_count = n;
  s->outline = bp::NewHandle(bp::Size((n + 1) * kShapePointBytes));
  auto* words = reinterpret_cast<int32_t*>(*s->outline);
  for (int i = 0; i < (n + 1) * 10; ++i) words[i] = seed * 7919 + i * 65536;
  s->flags = 0x6;
  s->bounds = QDRect{1, 2, 30, int16_t(40 + seed)};
  s->fill_colour = 0x00102030u + uint32_t(seed);
  s->stroke_width = 0x30000;
  s->cap_join = 0x12;
  s->fill_opacity = 0x4000;
  return s;
}

std::vector<uint8_t> Write(canvas* c) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(bf::write_native_document_bytes(c, &bytes));
  return bytes;
}

const shape* AsShape(cruiser* f) {
  return f != nullptr && f->kind == kFloaterShape ? dynamic_cast<const shape*>(f) : nullptr;
}

// The same shape: its record, which holds every field it keeps, is the
// same.
std::vector<uint8_t> RecordOf(const shape* s) {
  std::vector<uint8_t> out;
  write_shape_section_record(s, &out);
  return out;
}

std::vector<size_t> LayerSections(const std::vector<uint8_t>& file) {
  std::vector<size_t> out;
  size_t at = 0;
  for (uint32_t next = bp::LoadBE32(file.data() + 56); next != 0;
       next = bp::LoadBE32(file.data() + at + 56)) {
    at += next;
    out.push_back(at);
  }
  return out;
}

}  // namespace

TEST_F(ShapeDocuments, ShapeLayersComeBackWithTheirLinksAndMembers) {
  CanvasPtr c(NewPicture(40, 60, "shapes", 0, false));
  layer* pixels = new_layer_for_rect(c.get(), QDRect{0, 0, 4, 4}, 0);
  pixels->bounds = QDRect{0, 0, 4, 4};
  pixels->name = "pixels";
  append_child(c.get(), pixels);
  shape* compound = MakeShape(4, 1, "compound", "odd");
  list_insert_after(compound->compound_members.previous, &MakeShape(2, 2, "m1", "even")->link);
  list_insert_after(compound->compound_members.previous, &MakeShape(3, 3, "m2", "")->link);
  append_child(c.get(), compound);
  cruiser_group* group = new_layer_group();
  append_child(c.get(), group);
  shape* inner = MakeShape(1, 4, "inner", "http://example.org/x");
  append_child(group, inner);

  CanvasPtr back(bf::read_native_document_bytes(Write(c.get())));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(alerts().empty());
  cruiser* first = first_child(back.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name.UTF8String(), "pixels");
  const shape* read = AsShape(next_floater(first, &back->children));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(RecordOf(read), RecordOf(compound));
  EXPECT_EQ(read->url.UTF8String(), "odd");
  EXPECT_EQ(list_count(&read->compound_members), 2);
  cruiser* read_group = last_child(back.get());
  ASSERT_EQ(read_group->kind, kFloaterGroup);
  const shape* read_inner = AsShape(first_child(read_group));
  ASSERT_NE(read_inner, nullptr);
  EXPECT_EQ(RecordOf(read_inner), RecordOf(inner));
}

TEST_F(ShapeDocuments, ACorruptShapeRecordKeepsTheLayersBeforeIt) {
  CanvasPtr c(NewPicture(40, 60, "shapes", 0, false));
  append_child(c.get(), MakeShape(2, 1, "kept", ""));
  append_child(c.get(), MakeShape(2, 2, "corrupt", ""));
  append_child(c.get(), MakeShape(2, 3, "after", ""));
  std::vector<uint8_t> file = Write(c.get());
  // The second shape's record claims version 1.
  bp::StoreBE16(file.data() + LayerSections(file)[1] + 64 + 2, 1);
  CanvasPtr back(bf::read_native_document_bytes(file));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(alerts(), (std::vector<int16_t>{bf::kAlertNativeNoShape}));
  ASSERT_NE(first_child(back.get()), nullptr);
  EXPECT_EQ(first_child(back.get())->name.UTF8String(), "kept");
  EXPECT_EQ(first_child(back.get()), last_child(back.get()));
}

}  // namespace shape_documents_test
