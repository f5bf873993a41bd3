#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/document_wiring.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewOverlays.h"
#include "app/formats/psd/PsdBlendKeys.h"
#include "app/formats/psd/PsdReader.h"
#include "foundation/TVXiostream.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/feature_rule.h"
#include "support/raw_resource_file.h"
#include "support/read_result.h"
#include "support/test_env.h"
#include "tests/app/formats/psd/psd_builder.h"

namespace {

using bw::platform::FourCC;
using psdtest::Build;
using psdtest::Bytes;
using psdtest::File;
using psdtest::Layer;
using psdtest::Plane;

class PsdReader : public ::testing::Test {
 protected:
  void SetUp() override { install_document_services(); }
};

canvas* OpenPsd(const std::vector<uint8_t>& bytes, bool clear_top = false,
                bool interactive = false) {
  std::vector<uint8_t> copy = bytes;
  TVXstrstream s(reinterpret_cast<char*>(copy.data()), int32_t(copy.size()), TVXiostream::kRead);
  return bwtest::ShownOnFailure(
      read_photoshop_file(s, "/x/test.psd", false, false, clear_top, false, interactive));
}

uint32_t PsdPixel(picture* p, int32_t x, int32_t y) {
  uint32_t v = 0;
  ReadPictureRow(colour_plane_of(p), y, x, 1, &v);
  return v;
}

std::vector<cruiser*> PsdChildren(cruiser_group* g) {
  std::vector<cruiser*> out;
  for (ListLinks* l = g->children.next; l != &g->children; l = l->next)
    out.push_back(floater_of(l));
  return out;
}

std::vector<mask_channel*> PsdMasks(canvas* c) {
  std::vector<mask_channel*> out;
  for (ListLinks* l = c->channels.next; l != &c->channels; l = l->next)
    out.push_back(mask_channel_of(l));
  return out;
}

std::string PsdName(const TVXStringUTF8& s) {
  return s.UTF8CString() != nullptr ? s.UTF8CString() : "";
}

File PsdRgb(uint32_t w, uint32_t h, uint16_t channels) {
  File f;
  f.width = w;
  f.height = h;
  f.channels = channels;
  for (uint16_t c = 0; c < channels; ++c) f.composite.push_back(Plane(w, h, uint8_t(10 + 40 * c)));
  return f;
}

// The feature switches a test turns on.
std::vector<std::string>& Switches() {
  static std::vector<std::string> on;
  return on;
}
struct SwitchScope {
  explicit SwitchScope(std::vector<std::string> keys) {
    Switches() = std::move(keys);
    bwtest::UseFeatureRule([](const char* key) {
      for (const std::string& k : Switches())
        if (k == key) return true;
      return false;
    });
  }
  ~SwitchScope() { bwtest::SwitchEveryFeatureOff(); }
};

TEST(PsdBlendKeys, BothDirections) {
  EXPECT_EQ(psd_method_for_blend_key(FourCC("mul "), 0), 11);
  EXPECT_EQ(psd_method_for_blend_key(FourCC("lum "), 0), 24);
  EXPECT_EQ(psd_method_for_blend_key(FourCC("pass"), 5), 5);
  EXPECT_EQ(psd_method_for_blend_key(FourCC("lbrn"), 0), 0);
  struct Case {
    int16_t method;
    bool wet;
    const char* key;
  };
  for (const Case& k : {Case{0, false, "norm"}, Case{1, true, "mul "}, Case{1, false, "dark"},
                        Case{2, false, "colr"}, Case{4, false, "mul "}, Case{5, false, "lite"},
                        Case{7, false, "norm"}, Case{10, false, "norm"}, Case{16, false, "norm"},
                        Case{20, false, "norm"}, Case{19, false, "diff"}, Case{99, false, "norm"}})
    EXPECT_EQ(psd_blend_key_for_method(k.method, k.wet),
              FourCC(*reinterpret_cast<const char(*)[5]>(k.key)))
        << k.method;
  EXPECT_EQ(psd_opacity_from_byte(128), 32896);
  EXPECT_EQ(psd_opacity_byte(65535), 255);
  EXPECT_EQ(psd_opacity_byte(256), 0);
  EXPECT_EQ(psd_record_flags(PsdRecordKind::kLayer, true), 0x2A);
  EXPECT_EQ(psd_record_flags(PsdRecordKind::kSection, true), 0x3A);
  EXPECT_EQ(psd_record_flags(PsdRecordKind::kBackground, false), 0x29);
  EXPECT_TRUE(psd_flags_hidden(0x02));
  EXPECT_FALSE(psd_flags_hidden(0x01));
}

TEST_F(PsdReader, CompositeRawAndPackedWithTopByte) {
  for (bool packed : {false, true}) {
    for (bool clear : {false, true}) {
      File f = PsdRgb(300, 3, 3);
      f.packed = packed;
      canvas* c = OpenPsd(Build(f), clear);
      ASSERT_NE(c, nullptr) << psd_last_failure();
      EXPECT_EQ(c->width, 300);
      EXPECT_EQ(c->height, 3);
      const uint32_t top = clear ? 0u : 0xFF000000u;
      // Pixel (x, y): byte base + y * 300 + x of each plane.
      const size_t i = 1 * 300 + 7;
      EXPECT_EQ(PsdPixel(c, 7, 1), top | uint32_t(uint8_t(10 + i)) << 16 |
                                       uint32_t(uint8_t(50 + i)) << 8 | uint8_t(90 + i));
      EXPECT_TRUE(PsdMasks(c).empty());
      EXPECT_FLOAT_EQ(c->resolution, 72.0f);
      EXPECT_EQ(c->marquee_shown, 0);
      release_picture(c);
    }
  }
  // Grey: the value in all three colour bytes.
  File g = PsdRgb(2, 1, 1);
  g.mode = 1;
  canvas* c = OpenPsd(Build(g));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PsdPixel(c, 1, 0), 0xFF0B0B0Bu);
  release_picture(c);
}

TEST_F(PsdReader, AlphaChannelsNamesAndDisplay) {
  File f = PsdRgb(4, 2, 5);
  Bytes names;
  for (const char* n : {"One", "Two"}) {
    names.u8(uint32_t(std::string(n).size()));
    for (const char* p = n; *p != 0; ++p) names.u8(uint8_t(*p));
  }
  f.resources.push_back({1006, names.v, ""});
  Bytes display;
  for (uint16_t pct : {50, 100}) {
    display.u16(0);
    display.u16(0xFFFF);
    display.u16(0);
    display.u16(257 * 16);
    display.u16(0);
    display.u16(pct);
    display.u8(pct == 50 ? 0 : 1);
    display.u8(0);
  }
  f.resources.push_back({1007, display.v, ""});
  canvas* c = OpenPsd(Build(f));
  ASSERT_NE(c, nullptr) << psd_last_failure();
  std::vector<mask_channel*> masks = PsdMasks(c);
  ASSERT_EQ(masks.size(), 2u);
  EXPECT_EQ(PsdName(masks[0]->name), "One");
  EXPECT_EQ(PsdName(masks[1]->name), "Two");
  EXPECT_EQ(masks[0]->opacity, 32768);
  EXPECT_EQ(masks[1]->opacity, 65535);
  EXPECT_EQ(masks[0]->colour & 0xFFFFFFu, 0xFF0010u);
  EXPECT_EQ(masks[0]->view_masked, 1);
  EXPECT_EQ(masks[1]->view_masked, 0);
  uint8_t b = 0;
  read_channel_bytes(masks[1], 1, 2, 1, &b);
  EXPECT_EQ(b, uint8_t(10 + 40 * 4 + 6));
  release_picture(c);

  // Unicode names win; 0 % opacity gives 0.
  f.resources.push_back({1045,
                         [] {
                           std::vector<uint8_t> u = psdtest::Unicode(u"Ä1");
                           std::vector<uint8_t> v = psdtest::Unicode(u"Zwei");
                           u.insert(u.end(), v.begin(), v.end());
                           return u;
                         }(),
                         ""});
  f.resources[1].data[10] = 0;
  f.resources[1].data[11] = 0;
  c = OpenPsd(Build(f));
  ASSERT_NE(c, nullptr);
  masks = PsdMasks(c);
  ASSERT_EQ(masks.size(), 2u);
  EXPECT_EQ(PsdName(masks[0]->name),
            "\xC3\x84"
            "1");
  EXPECT_EQ(PsdName(masks[1]->name), "Zwei");
  EXPECT_EQ(masks[0]->opacity, 0);
  release_picture(c);

  // 40 alpha channels: the first 32 are kept.
  c = OpenPsd(Build(PsdRgb(2, 2, 43)));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PsdMasks(c).size(), 32u);
  release_picture(c);
}

TEST_F(PsdReader, ResourcesGridGuidesResolution) {
  grid_settings().spacing_h = 12.5f;
  grid_settings().spacing_v = 12.5f;
  File f = PsdRgb(200, 2, 3);
  Bytes grid;
  grid.u32(1);
  grid.u32(320);
  grid.u32(640);
  grid.u32(2);
  grid.u32(3200);
  grid.u8(0);
  grid.u32(64);
  grid.u8(1);
  // An odd-sized resource with a one-character name first.
  f.resources.push_back({4000, {1, 2, 3}, "x"});
  f.resources.push_back({1032, grid.v, ""});
  Bytes res;
  res.u32(300u << 16);
  res.u16(2);
  res.u16(2);
  res.u32(300u << 16);
  res.u16(2);
  res.u16(2);
  f.resources.push_back({1005, res.v, ""});
  canvas* c = OpenPsd(Build(f));
  ASSERT_NE(c, nullptr) << psd_last_failure();
  ASSERT_NE(c->guides, nullptr);
  ListLinks* vertical = guide_list(c->guides, true);
  ASSERT_NE(vertical->next, vertical);
  EXPECT_EQ(guide_of(vertical->next)->position, 6553600);
  ListLinks* horizontal = guide_list(c->guides, false);
  ASSERT_NE(horizontal->next, horizontal);
  EXPECT_EQ(guide_of(horizontal->next)->position, 2 * 65536);
  EXPECT_EQ(c->guides->shown, 1);
  EXPECT_EQ(grid_settings().spacing_h, 10.0f);
  EXPECT_EQ(grid_settings().spacing_v, 20.0f);
  EXPECT_NEAR(c->resolution, 762.0f, 1e-3);
  EXPECT_EQ(c->resolution_settings[3], 2);
  release_picture(c);

  // Without 1032 the user's grid is left alone; resources after the
  // thumbnail are not read.
  File g = PsdRgb(2, 2, 3);
  g.resources.push_back({1036, {0, 0}, ""});
  g.resources.push_back({1032, grid.v, ""});
  grid_settings().spacing_h = 12.5f;
  c = OpenPsd(Build(g));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(grid_settings().spacing_h, 12.5f);
  EXPECT_EQ(guide_count(c), 0);
  release_picture(c);
}

Layer PsdPixelLayer(int32_t top, int32_t left, int32_t bottom, int32_t right, bool alpha) {
  Layer l;
  l.top = top;
  l.left = left;
  l.bottom = bottom;
  l.right = right;
  const uint32_t w = uint32_t(right - left), h = uint32_t(bottom - top);
  if (alpha) l.channels.push_back({-1, std::vector<uint8_t>(size_t(w) * h, 255)});
  for (int16_t id = 0; id < 3; ++id) l.channels.push_back({id, Plane(w, h, uint8_t(100 + id))});
  return l;
}

TEST_F(PsdReader, LayersBackgroundAttributesAndNames) {
  for (bool packed : {false, true}) {
    File f = PsdRgb(8, 6, 3);
    f.layer_section = true;
    f.packed = packed;
    Layer bg = PsdPixelLayer(0, 0, 6, 8, false);
    bg.name = "Background";
    Layer top = PsdPixelLayer(1, 2, 4, 6, true);
    top.opacity = 128;
    top.key = "mul ";
    top.flags = 0x0A;
    top.name = "short";
    top.blocks.push_back({"luni", psdtest::Unicode(u"Über")});
    Layer pass = PsdPixelLayer(0, 0, 0, 0, true);  // empty: the whole picture
    pass.key = "pass";
    pass.name = "Empty";
    f.layers = {bg, top, pass};
    canvas* c = OpenPsd(Build(f));
    ASSERT_NE(c, nullptr) << psd_last_failure();
    std::vector<cruiser*> layers = PsdChildren(c);
    ASSERT_EQ(layers.size(), 2u);
    // The background's pixels are the canvas.
    EXPECT_EQ(PsdPixel(c, 3, 2) & 0xFFFFFFu, uint32_t(uint8_t(100 + 19)) << 16 |
                                                 uint32_t(uint8_t(101 + 19)) << 8 |
                                                 uint8_t(102 + 19));
    auto* l = static_cast<layer*>(layers[0]);
    EXPECT_EQ(PsdName(l->name),
              "\xC3\x9C"
              "ber");
    EXPECT_EQ(l->layer_opacity, 32896);
    EXPECT_EQ(l->composite_method, 11);
    EXPECT_TRUE(floater_hidden(l));
    EXPECT_EQ(l->bounds.left, 2);
    EXPECT_EQ(l->bounds.bottom, 4);
    // Record pixel (1, 1) at canvas (3, 2): opaque (alpha 255).
    EXPECT_EQ(PsdPixel(l, 3 - l->origin_h, 2 - l->origin_v), uint32_t(uint8_t(100 + 5)) << 16 |
                                                                 uint32_t(uint8_t(101 + 5)) << 8 |
                                                                 uint8_t(102 + 5));
    auto* e = static_cast<layer*>(layers[1]);
    EXPECT_EQ(PsdName(e->name), "Empty");
    EXPECT_EQ(e->composite_method, 0);
    EXPECT_FALSE(floater_hidden(e));
    EXPECT_EQ(e->bounds.right, 8);
    EXPECT_EQ(e->bounds.bottom, 6);
    release_picture(c);
  }
}

TEST_F(PsdReader, TransparentBottomKeepsEveryRecordAndPaper) {
  File f = PsdRgb(4, 4, 4);
  f.layer_section = true;
  f.layers = {PsdPixelLayer(0, 0, 4, 4, true)};
  canvas* c = OpenPsd(Build(f));
  ASSERT_NE(c, nullptr) << psd_last_failure();
  EXPECT_EQ(PsdChildren(c).size(), 1u);
  EXPECT_EQ(PsdPixel(c, 1, 1), 0xFF000000u | (c->paper_colour & 0xFFFFFFu));
  // The fourth channel is the merged transparency: no mask channel.
  EXPECT_TRUE(PsdMasks(c).empty());
  release_picture(c);
}

TEST_F(PsdReader, PaperColourComesFromTheApplicationsNewPictureRecord) {
  File f = PsdRgb(4, 4, 4);
  f.layer_section = true;
  f.layers = {PsdPixelLayer(0, 0, 4, 4, true)};
  const std::vector<uint8_t> file = Build(f);
  // Without the record: the current paper colour.
  canvas* c = OpenPsd(file);
  ASSERT_NE(c, nullptr) << psd_last_failure();
  EXPECT_EQ(c->paper_colour, current_paper_colour() & 0xFFFFFFu);
  release_picture(c);
  // 'NEWP' 0 of the application's file: the word at offset 18.
  std::string record(22, '\0');
  record[19] = '\x12';
  record[20] = '\x34';
  record[21] = '\x56';
  const std::string path = (bwtest::FreshDir("psd_paper") / "app.rsrc").string();
  bwtest::MakeRawResourceFile(path, {{"NEWP", 0, record}});
  const ResFileRefNum ref = OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermRead, true);
  ASSERT_GT(ref, 0);
  const int16_t saved = engine_host_store().app_resource_file;
  engine_host_store().app_resource_file = ref;
  c = OpenPsd(file);
  engine_host_store().app_resource_file = saved;
  CloseResFile(ref);
  ASSERT_NE(c, nullptr) << psd_last_failure();
  EXPECT_EQ(c->paper_colour, 0x123456u);
  EXPECT_EQ(PsdPixel(c, 1, 1), 0xFF123456u);
  release_picture(c);
}

TEST_F(PsdReader, LayerMaskFromItsChannel) {
  File f = PsdRgb(6, 6, 3);
  f.layer_section = true;
  Layer l = PsdPixelLayer(0, 0, 6, 6, true);
  l.has_mask = true;
  l.mtop = 1;
  l.mleft = 1;
  l.mbottom = 3;
  l.mright = 4;
  l.mask_default = 0;
  l.mask_flags = 2;
  l.channels.push_back({-2, std::vector<uint8_t>{9, 8, 7, 6, 5, 4}});
  f.layers = {l};
  canvas* c = OpenPsd(Build(f));
  ASSERT_NE(c, nullptr) << psd_last_failure();
  auto* made = static_cast<layer*>(PsdChildren(c).at(0));
  ASSERT_NE(made->mask_entry, nullptr);
  EXPECT_EQ(made->mask_entry->enabled, 0);
  EXPECT_EQ(made->mask_entry->state_flag, 1);
  EXPECT_EQ(layer_mask_value(made->mask_entry, 2, 2), 5);
  EXPECT_EQ(layer_mask_value(made->mask_entry, 0, 0), 0);
  release_picture(c);
}

TEST_F(PsdReader, GroupsFollowTheSwitch) {
  File f = PsdRgb(4, 4, 4);
  f.layer_section = true;
  Layer divider = PsdPixelLayer(0, 0, 0, 0, true);
  divider.flags = 0x18;
  divider.name = "</Layer group>";
  divider.blocks = {{"lnsr", {'l', 's', 'e', 't'}}, {"lsct", {0, 0, 0, 3}}};
  Layer folder = divider;
  folder.name = "Group";
  folder.blocks[1].data = {0, 0, 0, 2};
  Layer a = PsdPixelLayer(0, 0, 2, 2, true), b = PsdPixelLayer(1, 1, 3, 3, true);
  a.blocks = b.blocks = {{"luni", psdtest::Unicode(u"L")}};
  f.layers = {divider, a, b, folder};
  {
    SwitchScope on({"ft_PhotoShop_Group"});
    canvas* c = OpenPsd(Build(f));
    ASSERT_NE(c, nullptr) << psd_last_failure();
    std::vector<cruiser*> top = PsdChildren(c);
    ASSERT_EQ(top.size(), 1u);
    auto* g = dynamic_cast<cruiser_group*>(top[0]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(PsdName(g->name), "Group");
    EXPECT_EQ(g->expanded, 0);
    EXPECT_EQ(PsdChildren(g).size(), 2u);
    release_picture(c);
  }
  // Off: four layers, the two section records empty.
  canvas* c = OpenPsd(Build(f), false, false);
  ASSERT_NE(c, nullptr) << psd_last_failure();
  EXPECT_EQ(PsdChildren(c).size(), 4u);
  release_picture(c);
}

struct AlertLog {
  static inline int shown = 0;
  static inline int16_t answer = 2;
};

TEST_F(PsdReader, LostFeaturesQuestion) {
  File f = PsdRgb(4, 4, 4);
  f.layer_section = true;
  Layer l = PsdPixelLayer(0, 0, 2, 2, true);
  l.blocks = {{"levl", {0, 0}}};
  f.layers = {l, l};
  bw::platform::SetAlertRunner([](bw::platform::Alert&) -> int16_t {
    ++AlertLog::shown;
    return AlertLog::answer;
  });
  AlertLog::shown = 0;
  EXPECT_EQ(OpenPsd(Build(f), false, true), nullptr);
  EXPECT_EQ(AlertLog::shown, 1);
  EXPECT_STREQ(psd_last_failure(), "");
  AlertLog::answer = 1;
  canvas* c = OpenPsd(Build(f), false, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(AlertLog::shown, 2);
  release_picture(c);
  // Batch work goes on without asking.
  c = OpenPsd(Build(f), false, false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(AlertLog::shown, 2);
  release_picture(c);
  bw::platform::SetAlertRunner(nullptr);
}

TEST_F(PsdReader, Refusals) {
  // The keyed messages, as the alert log has them.
  bwtest::AlertLog texts;
  struct Case {
    const char* what;
    File file;
    const char* failure;
  };
  std::vector<Case> cases;
  File sixteen = PsdRgb(2, 2, 3);
  sixteen.depth = 16;
  cases.push_back({"16-bit", sixteen, "16 bit Photoshop"});
  for (uint16_t mode : {2, 4, 9}) {
    File m = PsdRgb(2, 2, 4);
    m.mode = mode;
    cases.push_back({"mode", m, "Str#|1_33"});
  }
  File comp = PsdRgb(2, 2, 3);
  comp.compression_override = 2;
  cases.push_back({"compression 2", comp, "Str#|1_209"});
  File wide = PsdRgb(2, 2, 3);
  wide.width = 70000;
  cases.push_back({"70,000 px", wide, "alert 73"});
  File few = PsdRgb(2, 2, 2);
  cases.push_back({"two channels of RGB", few, "Str#|1_31"});
  for (Case& k : cases) {
    texts.Clear();
    EXPECT_EQ(OpenPsd(Build(k.file), false, true), nullptr) << k.what;
    EXPECT_EQ(std::string(psd_last_failure()), k.failure) << k.what;
  }
  ASSERT_FALSE(texts.Lines().empty());
  EXPECT_EQ(texts.Lines().back(), bwtest::KeyedMessageLine("Str#", "1_31", ""));
  texts.Clear();
  EXPECT_EQ(OpenPsd(Build(sixteen), false, true), nullptr);
  EXPECT_EQ(texts.Lines(), std::vector<std::string>{bwtest::KeyedMessageLine(
                               "Error Messages", "16 bit Photoshop", "test.psd")});

  // A packed row that claims more than any packing of the row, and one
  // whose runs pass the end of the row.
  File packed = PsdRgb(8, 2, 3);
  packed.packed = true;
  for (auto& p : packed.composite) p.assign(p.size(), 5);
  std::vector<uint8_t> bytes = Build(packed);
  // Six rows of two bytes (a run of 8), after six counts.
  const size_t table = bytes.size() - 6 * 2 - 6 * 2;
  ASSERT_EQ(bytes[table + 1], 2);
  std::vector<uint8_t> longer = bytes;
  longer[table] = 0x7F;
  EXPECT_EQ(OpenPsd(longer), nullptr);
  EXPECT_STREQ(psd_last_failure(), "Str#|1_31");
  std::vector<uint8_t> overrun = bytes;
  overrun[table + 12] = 0x81;  // repeat 128 times into an 8-byte row
  EXPECT_EQ(OpenPsd(overrun), nullptr);
  EXPECT_STREQ(psd_last_failure(), "Str#|1_31");
  // Eight grey bytes packed as two literals of four and a no-op: one byte
  // more than the tightest packing, as other writers pad their rows. A count
  // past the row buffer (8 x 4 + 16 bytes) is still refused.
  File padded = PsdRgb(8, 1, 1);
  padded.mode = 1;
  padded.composite = {Plane(8, 1, 10)};
  std::vector<uint8_t> grey = Build(padded);
  grey.resize(grey.size() - 8);
  const std::vector<uint8_t> row = {3, 10, 11, 12, 13, 3, 14, 15, 16, 17, 0x80};
  grey[grey.size() - 1] = 1;  // compression: PackBits
  grey.push_back(0);
  grey.push_back(uint8_t(row.size()));
  grey.insert(grey.end(), row.begin(), row.end());
  canvas* g = OpenPsd(grey);
  ASSERT_NE(g, nullptr) << psd_last_failure();
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(PsdPixel(g, x, 0) & 0xFFu, uint32_t(10 + x)) << x;
  release_picture(g);
  std::vector<uint8_t> past = grey;
  past[past.size() - row.size() - 1] = 49;
  past.insert(past.end(), 49 - row.size(), 0x80);
  EXPECT_EQ(OpenPsd(past), nullptr);
  EXPECT_STREQ(psd_last_failure(), "Str#|1_31");
  past[past.size() - 49 - 1] = 48;
  past.pop_back();
  g = OpenPsd(past);
  EXPECT_NE(g, nullptr) << psd_last_failure();
  release_picture(g);
  // Cut anywhere: refused, never read past the end.
  File layered = PsdRgb(4, 4, 4);
  layered.layer_section = true;
  layered.layers = {PsdPixelLayer(0, 0, 4, 4, true)};
  std::vector<uint8_t> whole = Build(layered);
  // (The composite of a file whose bottom layer is transparent is not
  // needed, so the cuts stop before it: 2 + 4 x 16 bytes.)
  for (size_t n = 0; n + 66 < whole.size(); n += 3) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
    EXPECT_EQ(OpenPsd(cut), nullptr) << n;
  }
}

TEST_F(PsdReader, Probe) {
  std::vector<uint8_t> f = Build(PsdRgb(300, 20, 3));
  TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  int16_t h = -1, w = -1;
  probe_photoshop_file(s, &h, &w);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(w, 300);
  f[1] = 'X';
  TVXstrstream t(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  probe_photoshop_file(t, &h, &w);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(w, 0);
}

}  // namespace

namespace {

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

// The fuzz seeds (tests/fixtures/psd/make_psd.py) open; the damaged files
// beside them are refused.
TEST_F(PsdReader, SeedsOpenAndDamagedFilesAreRefused) {
  SwitchScope on({"ft_PhotoShop_Group", "ft_PhotoShop_CMYK"});
  struct Seed {
    const char* name;
    size_t layers;
    size_t masks;
  };
  for (const Seed& k :
       {Seed{"rgb_raw.psd", 0, 0}, Seed{"rgb_packed_resources.psd", 0, 2}, Seed{"grey.psd", 0, 0},
        Seed{"multichannel_alpha.psd", 0, 2}, Seed{"cmyk.psd", 0, 1}, Seed{"layers.psd", 2, 0},
        Seed{"groups.psd", 1, 0}, Seed{"negative_count.psd", 1, 1}, Seed{"lost_features.psd", 1, 0},
        Seed{"raw_layers.psd", 1, 0}}) {
    std::vector<uint8_t> bytes =
        ReadWhole((bwtest::SourceDir() / "fuzz/corpus/psd" / k.name).string());
    ASSERT_FALSE(bytes.empty()) << k.name;
    canvas* c = OpenPsd(bytes);
    ASSERT_NE(c, nullptr) << k.name << " " << psd_last_failure();
    EXPECT_EQ(PsdChildren(c).size(), k.layers) << k.name;
    EXPECT_EQ(PsdMasks(c).size(), k.masks) << k.name;
    release_picture(c);
  }
  for (const char* name : {"cut_in_records.psd", "wide.psd", "sixteen_bit.psd",
                           "huge_resource_section.psd", "long_packed_row.psd"}) {
    std::vector<uint8_t> bytes = ReadWhole(bwtest::Fixture("bad/psd").string() + "/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(OpenPsd(bytes), nullptr) << name;
    EXPECT_STRNE(psd_last_failure(), "") << name;
  }
}

}  // namespace

// A Unicode name's count is a 32-bit word: one past 65,535 is bounded by the
// units present (and the block limit), never wrapped to a short that cuts the
// name or reads it as empty.
TEST_F(PsdReader, UnicodeNameCountIsBoundedNotWrapped) {
  struct Case {
    uint32_t count;
    std::u16string units;
    const char* name;
  };
  const Case cases[] = {
      {0x00010000u, u"abc", "abc"},  // a wrap would give 0 units
      {0x00010001u, u"abc", "abc"},  // a wrap would give 1 unit
      {2u, u"abc", "ab"},            // a small count still limits
      {0xFFFFFFFFu, u"xy", "xy"},
  };
  for (const Case& k : cases) {
    File f = PsdRgb(4, 4, 3);
    f.layer_section = true;
    Layer bg = PsdPixelLayer(0, 0, 4, 4, false);
    Layer top = PsdPixelLayer(0, 0, 2, 2, true);
    top.name = "pascal";
    std::vector<uint8_t> luni = psdtest::Unicode(k.units);
    luni[0] = uint8_t(k.count >> 24);
    luni[1] = uint8_t(k.count >> 16);
    luni[2] = uint8_t(k.count >> 8);
    luni[3] = uint8_t(k.count);
    top.blocks.push_back({"luni", luni});
    f.layers = {bg, top};
    canvas* c = OpenPsd(Build(f));
    ASSERT_NE(c, nullptr) << psd_last_failure();
    std::vector<cruiser*> layers = PsdChildren(c);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(PsdName(layers[0]->name), k.name) << k.count;
    release_picture(c);
  }
}
