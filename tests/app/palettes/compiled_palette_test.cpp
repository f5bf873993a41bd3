#include "app/palettes/CompiledPalette.h"
#include "app/palettes/EditTextObject.h"
#include "app/palettes/palettes_wiring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

#include "app/services/DataSourceBridge.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace {

namespace pf = bw::platform;

std::vector<uint8_t> shipped_toolbox() {
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  EXPECT_GT(file, 0);
  TVXResourceMap* map = ResourceMapOf(file);
  TVXResource* r = nullptr;
  if (map == nullptr || map->Get(kCompiledPaletteType, 1, &r, true) != kVXNoErr || r == nullptr)
    return {};
  const auto* data = static_cast<const uint8_t*>(r->Data());
  std::vector<uint8_t> bytes(data, data + r->Size());
  r->Release();
  CloseResFile(file);
  return bytes;
}

// A stored object header of a kind with the flags, at (top, left) 10 x 10.
std::vector<uint8_t> object_bytes(int16_t kind, uint32_t flags, int32_t record_size,
                                  const char* name = "") {
  std::vector<uint8_t> b(kPaletteObjectHeaderSize + static_cast<size_t>(record_size));
  pf::StoreBE16(b.data() + 2, static_cast<uint16_t>(kind));
  pf::StoreBE32(b.data() + 4, flags);
  for (int i = 0; i < 2; ++i) {
    pf::StoreBE16(b.data() + 12 + 8 * i, 10);
    pf::StoreBE16(b.data() + 14 + 8 * i, 10);
    pf::StoreBE16(b.data() + 16 + 8 * i, 20);
    pf::StoreBE16(b.data() + 18 + 8 * i, 20);
  }
  b[44] = static_cast<uint8_t>(std::strlen(name));
  std::memcpy(b.data() + 45, name, std::strlen(name));
  return b;
}

// A palette of objects (header counts filled in) and no states.
std::vector<uint8_t> palette_bytes(const std::vector<std::vector<uint8_t>>& objects) {
  std::vector<uint8_t> b(kPaletteRecordSize);
  pf::StoreBE16(b.data() + 8, 7);
  pf::StoreBE16(b.data() + 34, static_cast<uint16_t>(objects.size()));
  for (const auto& o : objects) b.insert(b.end(), o.begin(), o.end());
  return b;
}

TEST(CompiledPalette, TheShippedToolboxReadsAndPacksBackByteForByte) {
  const std::vector<uint8_t> stored = shipped_toolbox();
  ASSERT_FALSE(stored.empty());
  Result<std::unique_ptr<compiled_palette>> read = read_compiled_palette(stored);
  ASSERT_TRUE(read.ok()) << read.status().detail;
  const compiled_palette& p = *read.value();
  EXPECT_EQ(p.header.id, 1);
  EXPECT_EQ(counted_text(p.header.name, sizeof p.header.name), "Toolbox");
  // Hide and Default, a button per tool (the view's rotate tool among them),
  // then the five material selectors.
  ASSERT_EQ(p.objects.size(), 17u);
  bool rotate = false;
  for (const auto& o : p.objects)
    if (const auto* b = dynamic_cast<const push_btn_object*>(o.get()))
      rotate = rotate || b->CommandName() == "Toolbox|Rotate_Page";
  EXPECT_TRUE(rotate);
  const auto* hide = dynamic_cast<const push_btn_object*>(p.objects[0].get());
  const auto* dflt = dynamic_cast<const push_btn_object*>(p.objects[1].get());
  ASSERT_TRUE(hide != nullptr && dflt != nullptr);
  const auto* brush = dynamic_cast<const push_btn_object*>(p.objects[2].get());
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->CommandName(), "Toolbox|Brush");
  EXPECT_EQ(hide->CommandName(), "MenuWindow|Hide_Palettes");
  EXPECT_FALSE(hide->disabled);
  EXPECT_TRUE(dflt->disabled);
  EXPECT_EQ(hide->word_c, 9);
  ASSERT_EQ(p.states.size(), 1u);
  ASSERT_EQ(p.current_state, p.states[0].get());
  ASSERT_EQ(p.current_state->objects.size(), 2u);
  EXPECT_EQ(p.current_state->objects[1]->kind, kPanelHostKind);
  EXPECT_EQ(p.current_state->objects[1]->record_size(), 258);
  EXPECT_EQ(p.current_state->objects[1]->state, p.current_state);
  ASSERT_EQ(p.current_state->groups.size(), 1u);
  EXPECT_EQ(p.current_state->groups[0].first_id, 3);
  EXPECT_EQ(p.current_state->groups[0].count, 2);
  EXPECT_EQ(pack_compiled_palette(p), stored);
}

// A push button read with a data source's name listens to it until it goes.
TEST(CompiledPalette, APushButtonListensToItsDataSource) {
  std::vector<uint8_t> record(push_btn_object::kRecordSize, 0);
  const char name[] = "Zoom Factor";
  record[142] = uint8_t(sizeof name - 1);
  std::memcpy(record.data() + 143, name, sizeof name - 1);
  {
    push_btn_object button;
    button.read_record(record);
    EXPECT_NE(button.flags() & kObjectListensToSource, 0u);
    enable_data_source(false, 348, false);
    EXPECT_TRUE(button.disabled);
    enable_data_source(true, 348, false);
    EXPECT_FALSE(button.disabled);
  }
  // Gone, it is no longer told.
  enable_data_source(false, 348, false);
  push_btn_object quiet;
  quiet.read_record(std::vector<uint8_t>(push_btn_object::kRecordSize, 0));
  EXPECT_EQ(quiet.flags() & kObjectListensToSource, 0u);
}

TEST(CompiledPalette, PackedSizesFollowTheContent) {
  compiled_palette empty;
  EXPECT_EQ(pack_compiled_palette(empty).size(), kPaletteRecordSize);

  Result<std::unique_ptr<compiled_palette>> two = read_compiled_palette(
      palette_bytes({object_bytes(4, 0, 0), object_bytes(kSliderKind, 0, 222)}));
  ASSERT_TRUE(two.ok()) << two.status().detail;
  auto state = std::make_unique<compiled_palette_state>();
  state->groups.emplace_back();
  two.value()->states.push_back(std::move(state));
  const std::vector<uint8_t> packed = pack_compiled_palette(*two.value());
  EXPECT_EQ(packed.size(), 146u + 76 + 76 + 222 + 120 + 154);
  Result<std::unique_ptr<compiled_palette>> again = read_compiled_palette(packed);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value()->states.size(), 1u);
  EXPECT_EQ(again.value()->states[0]->groups.size(), 1u);
}

// One object of every kind a palette can hold, on the palette and on a
// page, read back packs to bytes that read and pack again the same; the
// four words the
// format keeps unswapped are little-endian on disk, the rest big-endian.
TEST(CompiledPalette, EveryKindRoundTripsAndTheUnswappedWordsAreLittleEndian) {
  install_palettes_services();
  const int16_t kinds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 17,
                           18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31};
  compiled_palette p;
  p.header.id = 0x0102;
  pf::StoreLE16(p.header.kept_128, 0x1234);
  pf::StoreLE16(p.header.kept_130, 0x2345);
  pf::StoreLE16(p.header.kept_142, 0x3456);
  p.header.width = 0x0203;
  auto page = std::make_unique<compiled_palette_state>();
  page->record.id = 0x0304;
  pf::StoreLE16(page->record.kept_102, 0x4567);
  page->groups.emplace_back();
  int16_t id = 1;
  for (const int16_t kind : kinds) {
    for (auto* list : {&p.objects, &page->objects}) {
      std::unique_ptr<palette_obj_base> o = new_palette_object_of_kind(kind, 0);
      ASSERT_NE(o, nullptr) << kind;
      o->id = id++;
      o->kind = kind;
      o->bounds_ = o->frame = QDRect{10, 10, 30, 60};
      list->push_back(std::move(o));
    }
  }
  p.states.push_back(std::move(page));

  const std::vector<uint8_t> first = pack_compiled_palette(p);
  Result<std::unique_ptr<compiled_palette>> read = read_compiled_palette(first);
  ASSERT_TRUE(read.ok()) << read.status().detail;
  ASSERT_EQ(read.value()->objects.size(), std::size(kinds));
  for (size_t i = 0; i < std::size(kinds); ++i)
    EXPECT_EQ(read.value()->objects[i]->kind, kinds[i]) << i;
  const std::vector<uint8_t> second = pack_compiled_palette(*read.value());
  Result<std::unique_ptr<compiled_palette>> again = read_compiled_palette(second);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(pack_compiled_palette(*again.value()), second);
  // Reading sets the run-time bits of a few kinds' flags (anchors, a
  // listened source): only the bytes change, not where anything lies.
  EXPECT_EQ(second.size(), first.size());

  struct Word {
    size_t at;
    uint8_t first, second;
  };
  for (const Word& w : {Word{8, 0x01, 0x02}, Word{128, 0x34, 0x12}, Word{130, 0x45, 0x23},
                        Word{132, 0x02, 0x03}, Word{142, 0x56, 0x34}}) {
    EXPECT_EQ(second[w.at], w.first) << w.at;
    EXPECT_EQ(second[w.at + 1], w.second) << w.at;
  }
  size_t state_at = kPaletteRecordSize;
  for (const auto& o : read.value()->objects)
    state_at += kPaletteObjectHeaderSize + size_t(o->record_size());
  EXPECT_EQ(pf::LoadBE16(second.data() + state_at + 8), 0x0304);
  EXPECT_EQ(pf::LoadLE16(second.data() + state_at + 102), 0x4567);
}

TEST(CompiledPalette, BadDataIsRefusedWithItsReason) {
  // A slider in its edit form is read from the slider's 222 bytes (once the
  // edit field is registered) and packs as the edit field's 200.
  install_palettes_services();
  Result<std::unique_ptr<compiled_palette>> field =
      read_compiled_palette(palette_bytes({object_bytes(kSliderKind, kObjectEditForm, 222)}));
  ASSERT_TRUE(field.ok());
  EXPECT_NE(dynamic_cast<edit_text_object*>(field.value()->objects.at(0).get()), nullptr);
  EXPECT_EQ(pack_compiled_palette(*field.value()).size(),
            palette_bytes({object_bytes(kEditTextKind, kObjectEditForm, 200)}).size());
  EXPECT_FALSE(read_compiled_palette(palette_bytes({object_bytes(kSliderKind, 0, 200)})).ok());

  for (int16_t kind : {int16_t{0}, int16_t{10}, int16_t{14}, int16_t{15}, int16_t{16},
                       kScoreCardKind, int16_t{32}, int16_t{-1}}) {
    Result<std::unique_ptr<compiled_palette>> r =
        read_compiled_palette(palette_bytes({object_bytes(kind, 0, 0)}));
    ASSERT_FALSE(r.ok()) << kind;
    EXPECT_EQ(r.status().message, 11) << kind;
  }

  const std::vector<uint8_t> whole = shipped_toolbox();
  ASSERT_FALSE(whole.empty());
  // Cut inside the header, an object's header, its record and the state.
  for (size_t cut :
       {size_t{0}, size_t{145}, size_t{146 + 40}, size_t{146 + 76 + 100}, whole.size() - 1}) {
    Result<std::unique_ptr<compiled_palette>> r =
        read_compiled_palette(std::span<const uint8_t>(whole.data(), cut));
    ASSERT_FALSE(r.ok()) << cut;
    EXPECT_EQ(r.status().code, kVXErrBadPosition) << cut;
    EXPECT_NE(r.status().detail.find("runs past the end"), std::string::npos) << cut;
  }
}

TEST(PaletteObject, TheHeaderSetsNameAnchorsAndRectangles) {
  std::vector<uint8_t> cr = object_bytes(4, 0, 0, "\r");
  packed_palette_object o(0);
  o.read_header(cr.data());
  EXPECT_EQ(o.name[0], 0);  // a lone CR reads as no name
  EXPECT_EQ(o.flags(), kObjectLeftFixed | kObjectTopFixed);
  o.grow(30, 40);
  EXPECT_EQ(o.bounds().left, 10);
  EXPECT_EQ(o.bounds().bottom, 20);

  struct Case {
    uint32_t flags;
    int16_t left, right, top, bottom;
  };
  const Case cases[] = {
      {kObjectRightFollows | kObjectLeftFixed | kObjectTopFixed, 10, 25, 10, 20},   // widens
      {kObjectRightFollows | kObjectTopFixed, 15, 25, 10, 20},                      // moves right
      {kObjectBottomFollows | kObjectTopFixed | kObjectLeftFixed, 10, 20, 10, 27},  // grows down
      {kObjectBottomFollows | kObjectLeftFixed, 10, 20, 17, 27},                    // moves down
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = object_bytes(4, c.flags, 0);
    o.read_header(b.data());
    o.label_rect = {30, 30, 40, 40};
    o.grow(5, 7);
    EXPECT_EQ(o.bounds().left, c.left) << c.flags;
    EXPECT_EQ(o.bounds().right, c.right) << c.flags;
    EXPECT_EQ(o.bounds().top, c.top) << c.flags;
    EXPECT_EQ(o.bounds().bottom, c.bottom) << c.flags;
    EXPECT_EQ(o.frame.right, c.right) << c.flags;
    EXPECT_EQ(o.label_rect.left, 30) << "grow leaves the label alone";
  }
  o.offset(1, 2);
  EXPECT_EQ(o.label_rect.left, 31);
  EXPECT_EQ(o.label_rect.top, 32);
  EXPECT_EQ(o.extra_rect.left, 1);

  // A 31-character name stays whole; the length byte never runs past it.
  std::vector<uint8_t> long_name = object_bytes(4, 0, 0, "0123456789012345678901234567890");
  o.read_header(long_name.data());
  EXPECT_EQ(counted_text(o.name, sizeof o.name).size(), 31u);
  long_name[44] = 200;
  o.read_header(long_name.data());
  EXPECT_EQ(o.name[0], 31);
}

TEST(PaletteObject, HitsAndTheBaseAnswers) {
  std::vector<uint8_t> b = object_bytes(4, 0, 0);
  packed_palette_object o(0);
  o.read_header(b.data());
  o.label_rect = {30, 30, 40, 40};
  EXPECT_TRUE(o.hit_test(10, 10));
  EXPECT_TRUE(o.hit_test(19, 19));
  EXPECT_FALSE(o.hit_test(20, 15));  // bottom and right edges are outside
  EXPECT_FALSE(o.hit_test(15, 20));
  EXPECT_FALSE(o.hit_test(35, 35));  // the base's label takes no hits
  EXPECT_EQ(o.object_at(35, 35), nullptr);

  EXPECT_FALSE(o.HasFixedValue() || o.HasShortValue() || o.HasBoolValue() || o.HasStringValue());
  EXPECT_EQ(o.GetFixedValue(), -65536);
  EXPECT_EQ(o.GetShortValue(), -1);
  EXPECT_EQ(o.cursor_id(pf::EventRecord{}), -1);
  EXPECT_FALSE(o.click(pf::EventRecord{}, 15, 15));
  // Not in a palette: nothing to redraw, also at once.
  EXPECT_FALSE(o.redraw(true));
}

}  // namespace
