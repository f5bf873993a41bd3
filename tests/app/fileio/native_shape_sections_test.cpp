// Shape layers in native documents: the section the writer makes of each
// (no rows, streams or chunks; the shape code's record after the header),
// where the reader puts the shapes, and what a refused record costs.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeFormat.h"
#include "app/fileio/fileio_wiring.h"
#include "app/services/Alerts.h"
#include "platform/os/endian.h"
#include "support/canvas_ptr.h"
#include "support/feature_rule.h"

namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace native_shape_test {
namespace {

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> list;
  return list;
}

// A stand-in record: 'S', the level, the fill colour, the name's length and
// bytes. Refused unless it is exactly that.
class RecordKind : public ShapeKind {
 public:
  bool write_record(const shape* s, std::vector<uint8_t>* out) override {
    const std::string name = s->name.UTF8String();
    const size_t at = out->size();
    out->resize(at + 8 + name.size());
    uint8_t* d = out->data() + at;
    d[0] = 'S';
    bp::StoreBE16(d + 1, uint16_t(s->nesting_depth));
    bp::StoreBE32(d + 3, s->fill_colour);
    d[7] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), d + 8);
    return true;
  }
  bool read_record(shape* s, const uint8_t* d, size_t size) override {
    if (size < 8 || d[0] != 'S' || size < size_t(8 + d[7])) return false;
    s->nesting_depth = int16_t(bp::LoadBE16(d + 1));
    s->fill_colour = bp::LoadBE32(d + 3);
    s->name.AssignUTF8(std::string(reinterpret_cast<const char*>(d + 8), d[7]).c_str());
    return true;
  }
};

using bwtest::CanvasPtr;

class NativeShapeSectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alerts().clear();
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
    bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "LayerGroups"; });
    reset_fileio_for_tests();
    register_shape_kind(std::make_unique<RecordKind>());
  }
  void TearDown() override { reset_floater_kinds_for_tests(); }
};

std::vector<uint8_t> Write(canvas* c) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  EXPECT_EQ(bf::WriteRiffDocument(&out, c, true, false), 0);
  const std::string s = out.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

canvas* Read(const std::vector<uint8_t>& bytes) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
  return bf::ReadRiffDocument(&in, "shapes", bf::RiffReadOptions{});
}

shape* AddShape(cruiser_group* parent, const char* name, uint32_t fill) {
  auto* s = new shape();
  s->name = name;
  s->fill_colour = fill;
  s->bounds = QDRect{2, 3, 12, 13};
  append_child(parent, s);
  return s;
}

layer* AddLayer(canvas* c, cruiser_group* parent, const char* name) {
  const QDRect r{0, 0, 4, 4};
  layer* l = new_layer_for_rect(c, r, 0);
  l->bounds = r;
  l->name = name;
  append_child(parent, l);
  return l;
}

// The offsets of every section after the canvas's.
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

std::vector<std::string> Names(cruiser* parent) {
  std::vector<std::string> out;
  for (cruiser* f = first_child(parent); f != nullptr; f = next_floater(f, child_list(parent)))
    out.push_back(f->name.UTF8String());
  return out;
}

}  // namespace

TEST_F(NativeShapeSectionsTest, ShapeLayersComeBackInPlaceWithTheirRecords) {
  CanvasPtr c(NewPicture(20, 30, "s", 0, false));
  AddLayer(c.get(), c.get(), "below");
  shape* top = AddShape(c.get(), "top shape", 0x00112233u);
  cruiser_group* group = new_layer_group();
  group->name = "group";
  append_child(c.get(), group);
  AddShape(group, "inner", 0x00445566u);
  AddLayer(c.get(), group, "inner layer");
  top->selected = 1;
  const std::vector<uint8_t> file = Write(c.get());

  // Section 2 is the top-level shape: no rows, no chunks, the shape flag and
  // the selected flag, its corner, and the record right after the header.
  const std::vector<size_t> sections = LayerSections(file);
  ASSERT_EQ(sections.size(), 5u);
  const uint8_t* h = file.data() + sections[1];
  EXPECT_EQ(bp::LoadBE32(h + 4), 0u);
  EXPECT_EQ(bp::LoadBE16(h + 8) & (bf::kRiffShapeLayer | bf::kRiffSelectedLayer),
            bf::kRiffShapeLayer | bf::kRiffSelectedLayer);
  EXPECT_EQ(bp::LoadBE16(h + 36), 2u);
  EXPECT_EQ(bp::LoadBE16(h + 38), 3u);
  EXPECT_EQ(bp::LoadBE32(h + 52), 0u);  // no chunks
  EXPECT_EQ(h[64], 'S');
  EXPECT_EQ(bp::LoadBE16(h + 65), 1u);  // its level

  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(Names(back.get()), (std::vector<std::string>{"below", "top shape", "group"}));
  cruiser* read_top = next_floater(first_child(back.get()), &back->children);
  ASSERT_EQ(read_top->kind, kFloaterShape);
  EXPECT_EQ(static_cast<shape*>(read_top)->fill_colour, 0x00112233u);
  EXPECT_EQ(back->current_floater, read_top);
  cruiser* read_group = last_child(back.get());
  EXPECT_EQ(Names(read_group), (std::vector<std::string>{"inner", "inner layer"}));
  EXPECT_EQ(first_child(read_group)->kind, kFloaterShape);
  // A shape never holds what follows it.
  EXPECT_EQ(first_child(first_child(read_group)), nullptr);
}

// Without the shape code the kind keeps no record: shapes are left out and
// the rest of the document is written and read as before.
TEST_F(NativeShapeSectionsTest, AShapeWithoutARecordIsLeftOut) {
  reset_floater_kinds_for_tests();
  CanvasPtr c(NewPicture(20, 30, "s", 0, false));
  AddLayer(c.get(), c.get(), "a");
  AddShape(c.get(), "dropped", 1);
  AddLayer(c.get(), c.get(), "b");
  AddShape(c.get(), "dropped last", 2);
  const std::vector<uint8_t> file = Write(c.get());
  EXPECT_EQ(LayerSections(file).size(), 2u);
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Names(back.get()), (std::vector<std::string>{"a", "b"}));
}

// A refused record tells the user once, drops the shape and ends the read;
// the layers before it stay.
TEST_F(NativeShapeSectionsTest, ARefusedRecordKeepsTheLayersReadBeforeIt) {
  CanvasPtr c(NewPicture(20, 30, "s", 0, false));
  AddLayer(c.get(), c.get(), "kept");
  AddShape(c.get(), "bad", 1);
  AddLayer(c.get(), c.get(), "after");
  std::vector<uint8_t> file = Write(c.get());
  file[LayerSections(file)[1] + 64] = 'X';
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(alerts(), (std::vector<int16_t>{bf::kAlertNativeNoShape}));
  EXPECT_EQ(Names(back.get()), (std::vector<std::string>{"kept"}));
}

// Every cut of a file ending in a shape section reads without reading past
// the input: a cut inside the record is refused, one before it loses it.
TEST_F(NativeShapeSectionsTest, EveryCutOfAShapeSectionIsReadSafely) {
  CanvasPtr c(NewPicture(4, 4, "s", 0, false));
  AddLayer(c.get(), c.get(), "kept");
  AddShape(c.get(), "last shape", 7);
  const std::vector<uint8_t> file = Write(c.get());
  const size_t shape_at = LayerSections(file)[1];
  for (size_t cut = shape_at + 64; cut < file.size(); ++cut) {
    alerts().clear();
    CanvasPtr back(Read(std::vector<uint8_t>(file.begin(), file.begin() + long(cut))));
    ASSERT_NE(back, nullptr) << cut;
    EXPECT_EQ(Names(back.get()), (std::vector<std::string>{"kept"})) << cut;
    EXPECT_EQ(alerts(), (std::vector<int16_t>{bf::kAlertNativeNoShape})) << cut;
  }
}

}  // namespace native_shape_test
